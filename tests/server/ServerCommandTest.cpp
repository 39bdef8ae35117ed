// The server program prepares a database that a session can log in to.
#include "server/EmbeddedServer.h"
#include "server/ServerSession.h"
#include "tests/support/TestDatabase.h"

#include <QProcess>
#include <QTemporaryDir>

namespace cnm::server {
namespace {

// The output holds standard output and standard error together, so tests can look for a message
// without knowing which of the two carried it.
struct ServerRun {
    int exitCode;
    QString output;
};

// Runs the server program with the administrator's password in the environment (none when
// empty) and `input` on its standard input.
ServerRun runServer(const QStringList& arguments, const QString& adminPassword,
                    const QByteArray& input = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CNM_PWHASH_FAST"), QStringLiteral("1"));
    // The child starts from a copy of this process's environment. The variable is removed and not
    // just left unset, or a password set where the tests run would reach the program.
    if (adminPassword.isEmpty())
        environment.remove(QStringLiteral("CNMRUVEL_ADMIN_PASSWORD"));
    else
        environment.insert(QStringLiteral("CNMRUVEL_ADMIN_PASSWORD"), adminPassword);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(CNM_SERVER_PATH), arguments);
    process.write(input);
    // Closing the channel gives the program an end of input. Without it, a program that reads its
    // password from there could wait until the timeout.
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(120000));
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

// The file folder is shared by the program and by the session that checks its work. There is no
// SetUp, so each test checks for the database itself.
class ServerCommandTest : public testing::TestWithParam<Engine> {
protected:
    // The target is a parameter because one test prepares a new database for each of its cases.
    QStringList initArguments(const test::TestDatabase& target, const QStringList& extra) const {
        return QStringList{QStringLiteral("--init-db"), QStringLiteral("--db"), target.urlText(),
                           QStringLiteral("--files"), files.path()} +
               extra;
    }

    // True when the database prepared by the program accepts the user's login.
    bool logsIn(const test::TestDatabase& target, const QString& user,
                const QString& password) const {
        // The session runs inside the test process, which the variable set for the child in
        // runServer does not reach.
        qputenv("CNM_PWHASH_FAST", "1");
        ServerSettings settings;
        settings.database = target.url();
        settings.fileFolder = files.path();
        // The session lives only for this call, so the database is not held open when the program
        // runs on it again.
        ServerSession session(openServer(settings, NewDatabase::LeaveEmpty));
        // The login values are passed by position, with the user at index 1 and the password at
        // index 2.
        Variant login = VarArrayOf({QString(), user, password, QStringLiteral("C"), 0,
                                    QStringLiteral("ZNmRuvel"), QStringLiteral("127.0.0.1"),
                                    QStringLiteral("DCOM")});
        Variant reply;
        QString error;
        // Only a result of 2 counts as a login. Any other gives false, whatever its reason.
        return session.ProgramLogin(login, reply, error) == 2;
    }

    test::TestDatabase database{GetParam()};
    QTemporaryDir files;
};

TEST_P(ServerCommandTest, InitDbCreatesTheSchemaAndTheAdministrator) {
    CNM_REQUIRE_DATABASE(database);
    const QStringList init =
        initArguments(database, {QStringLiteral("--admin"), QStringLiteral("JEFE")});
    // The refused run comes first on the same database, so the next one also shows that it left
    // nothing in the way.
    ServerRun refused = runServer(init, QString());
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.output.contains(QStringLiteral("CNMRUVEL_ADMIN_PASSWORD")));

    ServerRun run = runServer(init, QStringLiteral("clave-del-jefe"));
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.output);
    // The output includes the error channel, so the password must not appear in either.
    EXPECT_FALSE(run.output.contains(QStringLiteral("clave-del-jefe")));
    EXPECT_TRUE(logsIn(database, QStringLiteral("JEFE"), QStringLiteral("clave-del-jefe")));
    // A plain initialisation has no demo users.
    EXPECT_FALSE(logsIn(database, QStringLiteral("ADMIN"), QStringLiteral("demo-admin")));

    // A second administrator of the same code is refused; nothing else changes.
    EXPECT_EQ(runServer(init, QStringLiteral("otra")).exitCode, 1);
}

TEST_P(ServerCommandTest, InitDbWithDemoTakesTheAdministratorsPasswordFromEitherSource) {
    CNM_REQUIRE_DATABASE(database);
    struct Case {
        const char* name;
        QStringList extra;
        bool fromStdin;
        QString administrator; // who logs in with the password given
    };
    const QList<Case> cases{
        {"environment, the default code", {}, false, QStringLiteral("ADMIN")},
        {"standard input, the demo code in lower case",
         {QStringLiteral("--admin-password-stdin"), QStringLiteral("--admin"),
          QStringLiteral("admin")},
         true,
         QStringLiteral("ADMIN")},
        {"environment, a code of its own",
         {QStringLiteral("--admin"), QStringLiteral("JEFE")},
         false,
         QStringLiteral("JEFE")},
    };
    // The blanks matter for standard input, where the whole line has to be taken as the password.
    const QString password = QStringLiteral("clave propia del administrador");
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Each case gets its own database, because the demo data of an earlier case would still be
        // in a shared one.
        const test::TestDatabase target(GetParam());
        // When the password comes from standard input, the environment holds a different one,
        // which shows that the input wins. The line break sent after the password must not become
        // part of it, since the login below is tried without it.
        ServerRun run =
            runServer(initArguments(target, QStringList{QStringLiteral("--demo")} + each.extra),
                      each.fromStdin ? QStringLiteral("not this one") : password,
                      each.fromStdin ? password.toUtf8() + '\n' : QByteArray());
        ASSERT_EQ(run.exitCode, 0) << qPrintable(run.output);
        EXPECT_FALSE(run.output.contains(password));
        // With JEFE as administrator, the demo ADMIN is a separate user and keeps the demo
        // password. In the two ADMIN cases the given password replaces it.
        EXPECT_TRUE(logsIn(target, each.administrator, password));
        // The demo administrator's own password works only while it keeps the demo one.
        EXPECT_EQ(logsIn(target, QStringLiteral("ADMIN"), QStringLiteral("demo-admin")),
                  each.administrator != QStringLiteral("ADMIN"));
        EXPECT_FALSE(logsIn(target, QStringLiteral("ADMIN"), QStringLiteral("not this one")));
        EXPECT_TRUE(logsIn(target, QStringLiteral("NOMINA"), QStringLiteral("demo-nomina")));
    }
}

TEST_P(ServerCommandTest, InitDbWithDemoRefusesABadAdministratorAndWritesNothing) {
    CNM_REQUIRE_DATABASE(database);
    struct Case {
        QStringList extra;
        QByteArray input;
        const char16_t* message;
    };
    // "nomina" clashes with the demo user NOMINA despite its case, and "DEMASIADO" has 9
    // characters where a user code holds 8. The last two send an empty line and no input at all.
    // Both must fail although the environment holds a password, so there is no falling back to it.
    const QList<Case> cases{
        {{QStringLiteral("--admin"), QStringLiteral("nomina")}, {}, u"comes with the demo data"},
        {{QStringLiteral("--admin"), QStringLiteral("DEMASIADO")}, {}, u"at most"},
        {{QStringLiteral("--admin-password-stdin")}, "\n", u"standard input"},
        {{QStringLiteral("--admin-password-stdin")}, {}, u"standard input"},
    };
    for (const Case& bad : cases) {
        // All cases use the same database, so anything a refused run left behind would still be
        // there for the final run.
        ServerRun run =
            runServer(initArguments(database, QStringList{QStringLiteral("--demo")} + bad.extra),
                      QStringLiteral("clave"), bad.input);
        EXPECT_EQ(run.exitCode, 1) << qPrintable(run.output);
        EXPECT_TRUE(run.output.contains(QStringView(bad.message))) << qPrintable(run.output);
    }
    // Nothing was written: the demo data still goes in, and no user logs in with "clave".
    ServerRun run = runServer(initArguments(database, {QStringLiteral("--demo")}), QString());
    // With the demo data no password has to be given. ADMIN then keeps the demo one, as the last
    // check shows.
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.output);
    EXPECT_FALSE(logsIn(database, QStringLiteral("NOMINA"), QStringLiteral("clave")));
    EXPECT_TRUE(logsIn(database, QStringLiteral("ADMIN"), QStringLiteral("demo-admin")));
}

CNM_FOR_BOTH_ENGINES(ServerCommandTest);

} // namespace
} // namespace cnm::server
