// What one client can spend on the real server program: password checks, failed logins and
// sessions that never log in.
#include "contract/ServerIdentity.h"
#include "contract/WireCodec.h"
#include "server/DemoData.h"
#include "tests/server/network/DemoServerTest.h"
#include "tests/server/network/NetworkClient.h"
#include "tests/server/network/RuvelEdits.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStringView>
#include <QThread>
#include <atomic>
#include <thread>

namespace cnm::test {
namespace {

namespace pb = cnmruvel::wire;

const QString refusedLogin = QStringLiteral("Usuario o contraseña no válidos");
const QString backingOff = QStringLiteral("Demasiados intentos fallidos");

QString text(const char16_t* value) {
    return QStringView(value).toString();
}

QString classicClass() {
    return text(ModuleClassicGUID);
}

// Runs `work(i)` on `count` threads at once and waits for them all.
template <typename Work> void runTogether(int count, Work work) {
    // Each thread works on its own copy of `work`, but what that captured by reference is shared,
    // so it must bear use from several threads at once, as an atomic counter does.
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back(work, i);
    for (std::thread& thread : threads)
        thread.join();
}

// `result` and `error` are filled only when `status` is ok; after a call that failed at the gRPC
// level `result` stays -1. The tests here expect 1 for a refused login, with the reason in
// `error`, and 2 for a successful one.
struct LoginOutcome {
    grpc::Status status;
    int result = -1;
    QString error;
};

// Checks nothing itself, unlike RawClient::openLoggedIn, so that a test can examine a refusal.
LoginOutcome logIn(RawClient& client, const std::string& session, const QString& user,
                   const QString& password) {
    pb::CallRequest request;
    request.set_method("ProgramLogin");
    wire::encode(loginArray(user, password), *request.add_arguments());
    wire::encode(Variant(), *request.add_arguments());
    wire::encode(QString(), *request.add_arguments());
    pb::CallReply reply;
    LoginOutcome outcome;
    outcome.status = client.call(session, request, &reply);
    if (outcome.status.ok()) {
        outcome.result = wire::decode(reply.result()).toInt();
        // The reply carries the arguments back by position; index 2 is the error text, sent empty
        // above.
        outcome.error = wire::decode(reply.arguments(2)).toString();
    }
    return outcome;
}

// Logs in with the right password once the back-off of earlier failures has passed.
LoginOutcome logInOnceAllowed(RawClient& client, const std::string& session, const QString& user,
                              const QString& password) {
    // Only a back-off answer is tried again; a success or a plain refusal returns at once. After
    // 20 seconds the last back-off answer is returned, and the caller's check on `result` then
    // fails.
    const QDeadlineTimer deadline(20000);
    LoginOutcome outcome = logIn(client, session, user, password);
    while (outcome.error.startsWith(backingOff) && !deadline.hasExpired()) {
        QThread::msleep(200);
        outcome = logIn(client, session, user, password);
    }
    return outcome;
}

// The seconds a back-off refusal asks to wait, 0 for another answer.
int secondsToWait(const LoginOutcome& outcome) {
    // "Demasiados intentos fallidos; espere 3 segundos" gives 3. The pattern is anchored at both
    // ends, so text before or after it, or other wording, gives 0.
    static const QRegularExpression wait(QStringLiteral("^Demasiados intentos fallidos; espere "
                                                        "(\\d+) segundos$"));
    const QRegularExpressionMatch match = wait.match(outcome.error);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// A short longest back-off, so that a test sees it pass, and room for every login at once.
class LoginThrottleServerTest : public DemoServerTest {
protected:
    QStringList serverArguments() const override {
        return {QStringLiteral("--login-backoff"), QStringLiteral("4"), QStringLiteral("--workers"),
                QString::number(attempts)};
    }
    // Sets both the server's --workers and the number of threads in the test below, so the two
    // change together.
    static constexpr int attempts = 48;
};

TEST_P(LoginThrottleServerTest, ManyWrongLoginsAtOnceAllEndAndTheServerStillLogsIn) {
    std::atomic<int> answered = 0;
    runTogether(attempts, [&](int i) {
        RawClient client(plainChannel(server.port()));
        const std::string session = client.openSession(classicClass());
        // Half of them guess at a user who does not exist.
        const QString user = i % 2 ? text(server::DemoAdministratorCode) : QStringLiteral("NADIE");
        const LoginOutcome outcome =
            logIn(client, session, user, QStringLiteral("adivina%1").arg(i));
        // A thread counts only if its call was answered, the login was refused and the reason is
        // one of the two known texts. A timeout, a lost connection or a login that got through
        // leaves the total under 48.
        if (outcome.status.ok() && outcome.result == 1 &&
            (outcome.error == refusedLogin || outcome.error.startsWith(backingOff)))
            ++answered;
    });
    EXPECT_EQ(answered, attempts);

    RawClient client(plainChannel(server.port()));
    const std::string session = client.openSession(classicClass());
    // The failures above may have left a back-off that holds this login too, so it is retried
    // until the back-off ends.
    const LoginOutcome right = logInOnceAllowed(client, session, text(server::DemoClerkCode),
                                                text(server::DemoClerkPassword));
    EXPECT_EQ(right.result, 2) << right.error.toStdString();
    EXPECT_TRUE(client.getRecords(session, ruvelProvider).ok());
}

TEST_P(LoginThrottleServerTest, WrongLoginsAreHeldBackWhateverTheSpellingThenTheRightOneLogsIn) {
    RawClient client(plainChannel(server.port()));
    const std::string session = client.openSession(classicClass());
    // Guesses until the back-off asks for seconds, waiting out the shorter ones.
    LoginOutcome outcome;
    // The fresh outcome has no error text, so the first guess goes out without a pause. An answer
    // asking for 1 second would be slept out for 1000 ms and followed by another guess; one asking
    // for 2 or more ends the loop, and so does the tenth guess.
    for (int attempt = 0; attempt < 10 && secondsToWait(outcome) < 2; ++attempt) {
        QThread::msleep(1000 * secondsToWait(outcome));
        outcome = logIn(client, session, text(server::DemoAdministratorCode),
                        QStringLiteral("adivina%1").arg(attempt));
        EXPECT_EQ(outcome.result, 1);
        EXPECT_TRUE(outcome.error == refusedLogin || secondsToWait(outcome) > 0)
            << outcome.error.toStdString();
    }
    // The attempts below must all arrive before the back-off ends, so a wait of at least 2 seconds
    // is needed to go on.
    ASSERT_GE(secondsToWait(outcome), 2) << outcome.error.toStdString();

    // While it lasts, neither the right password, another spelling of the user, another user
    // from the same address nor another session gets its password checked.
    const std::string other = client.openSession(classicClass());
    // `session` is a reference, so the strings it names have to outlive the array; both are locals
    // of this test.
    struct Attempt {
        const std::string& session;
        QString user;
        QString password;
    };
    const Attempt held[] = {
        {session, text(server::DemoAdministratorCode), text(server::DemoAdministratorPassword)},
        {other, QStringLiteral(" admin "), text(server::DemoAdministratorPassword)},
        {other, text(server::DemoClerkCode), text(server::DemoClerkPassword)},
    };
    // The passwords in this list are the right ones, so a refusal that names a wait can only come
    // from the back-off and not from a password check.
    for (const Attempt& attempt : held) {
        const LoginOutcome refused = logIn(client, attempt.session, attempt.user, attempt.password);
        EXPECT_EQ(refused.result, 1) << attempt.user.toStdString();
        EXPECT_GT(secondsToWait(refused), 0) << refused.error.toStdString();
    }
    // The session is known to the server but not logged in, which gives FAILED_PRECONDITION; an
    // expired session would give UNAUTHENTICATED.
    EXPECT_EQ(client.getRecords(session, ruvelProvider).error_code(),
              grpc::StatusCode::FAILED_PRECONDITION);

    const LoginOutcome right =
        logInOnceAllowed(client, session, text(server::DemoAdministratorCode),
                         text(server::DemoAdministratorPassword));
    EXPECT_EQ(right.result, 2) << right.error.toStdString();
    EXPECT_TRUE(client.getRecords(session, ruvelProvider).ok());

    // Every wrong password in this test begins with "adivina", so a single search covers all the
    // guesses.
    const QString log = server.log();
    EXPECT_TRUE(log.contains(QStringLiteral("login refused for user"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("adivina"))) << log.toStdString();
    EXPECT_FALSE(log.contains(text(server::DemoAdministratorPassword))) << log.toStdString();
}

CNM_FOR_BOTH_ENGINES(LoginThrottleServerTest);

class LoginSessionCapTest : public DemoServerTest {
protected:
    QStringList serverArguments() const override {
        return {QStringLiteral("--login-sessions"), QString::number(cap)};
    }
    // The test below opens exactly this many waiting sessions, so its list of three has to change
    // along with the cap.
    static constexpr int cap = 3;
};

TEST_P(LoginSessionCapTest, SessionsWithoutALoginAreCappedAndLoggedInOnesGoOn) {
    RawClient client(plainChannel(server.port()));
    // Logged in before the others are opened, so it takes none of the three places.
    const std::string working = client.openLoggedIn();
    std::vector<std::string> waiting;
    // Both of the module's classes count alike.
    for (const QString& id : {classicClass(), text(ModuleManagedGUID), classicClass()})
        waiting.push_back(client.openSession(id));
    for (const std::string& session : waiting)
        ASSERT_FALSE(session.empty());

    // With three sessions waiting the cap is reached, and neither class gets a fourth. The server
    // answers with an error status, and openSession turns that into an empty token.
    for (const QString& id : {classicClass(), text(ModuleManagedGUID)}) {
        grpc::Status refused;
        EXPECT_TRUE(client.openSession(id, &refused).empty());
        EXPECT_EQ(refused.error_code(), grpc::StatusCode::RESOURCE_EXHAUSTED);
        EXPECT_EQ(refused.error_message(), "Demasiadas sesiones sin iniciar; intente más tarde");
    }
    EXPECT_TRUE(client.getRecords(working, ruvelProvider).ok());

    // A session that logs in, or closes, makes room for another.
    EXPECT_EQ(
        logIn(client, waiting[0], text(server::DemoClerkCode), text(server::DemoClerkPassword))
            .result,
        2);
    // The login above brought the waiting sessions from 3 to 2, so this one fits and makes 3
    // again. Closing waiting[1] frees one more place, the next open fills it, and the last one
    // finds the cap reached.
    EXPECT_FALSE(client.openSession(classicClass()).empty());
    EXPECT_TRUE(client.closeSession(waiting[1]).ok());
    EXPECT_FALSE(client.openSession(classicClass()).empty());
    EXPECT_TRUE(client.openSession(classicClass()).empty());
}

INSTANTIATE_TEST_SUITE_P(Engines, LoginSessionCapTest, testing::Values(server::Engine::SQLite),
                         engineName);

class LoginTimeoutTest : public DemoServerTest {
protected:
    QStringList serverArguments() const override {
        return {QStringLiteral("--login-timeout"), QStringLiteral("2")};
    }
};

TEST_P(LoginTimeoutTest, ASessionThatDoesNotLogInExpiresEvenWhenItIsUsed) {
    RawClient client(plainChannel(server.port()));
    const std::string working = client.openLoggedIn();
    // The timer starts before the session is opened, so the session is slightly younger than the
    // timer says; the half second beyond the limit further down covers the difference.
    QElapsedTimer sinceOpening;
    sinceOpening.start();
    const std::string waiting = client.openSession(classicClass());
    pb::CallRequest date;
    date.set_method("BuscarFechaServidor");
    // Calls refused for want of a login do not keep it open.
    while (sinceOpening.elapsed() < 1000) {
        // FAILED_PRECONDITION also shows that the session still exists during this first second
        // and lacks only its login.
        EXPECT_EQ(client.call(waiting, date).error_code(), grpc::StatusCode::FAILED_PRECONDITION);
        QThread::msleep(100);
    }
    // Sleeps out the rest of 2.5 seconds: a loop that ended at 1050 ms leaves 1450. The session is
    // then past its limit of 2 seconds since opening, but only about 1.5 seconds past its last
    // call, so it would still be open if those calls had extended it.
    QThread::msleep(2500 - sinceOpening.elapsed());
    // Code and password are right, so the refusal comes from the expired session. It arrives as a
    // gRPC status and not as a login result.
    const LoginOutcome late = logIn(client, waiting, text(server::DemoAdministratorCode),
                                    text(server::DemoAdministratorPassword));
    EXPECT_EQ(late.status.error_code(), grpc::StatusCode::UNAUTHENTICATED);
    EXPECT_EQ(late.status.error_message(), "Sesión no válida o vencida");
    // This session is older than the expired one and still answers, because it logged in: the
    // limit applies to sessions waiting for a login.
    EXPECT_TRUE(client.call(working, date).ok());
}

INSTANTIATE_TEST_SUITE_P(Engines, LoginTimeoutTest, testing::Values(server::Engine::SQLite),
                         engineName);

} // namespace
} // namespace cnm::test
