// "EnviarEmail" as the module reaches it: through the in-process server with the module's own
// remote call, and through the network server program, which is killed in the middle of a
// mailing and started again.
#include "remote/RemoteCall.h"
#include "server/DemoData.h"
#include "tests/server/network/DemoServerTest.h"
#include "tests/server/network/NetworkClient.h"
#include "tests/server/network/OwnerDatabase.h"
#include "tests/support/EmbeddedSession.h"
#include "tests/support/ScopedSetting.h"
#include "tests/support/TestSmtpServer.h"

#include <QDeadlineTimer>
#include <QJsonObject>
#include <QSqlQuery>
#include <QThread>
#include <thread>

namespace cnm::test {
namespace {

QString text(const char16_t* value) {
    return QStringView(value).toString();
}

// The normal liquidation of 2024 of company 1's first employees.
QString firstRecords(int count) {
    return QStringLiteral("SELECT * FROM NM_RUVEL WHERE COD_EMPR = 1 AND ANO_PROC = 2024 AND "
                          "TIP_LIQU = 'N' AND COD_EMPL IN (SELECT COD_EMPL FROM NM_RUVEL WHERE "
                          "COD_EMPR = 1 AND ANO_PROC = 2024 AND TIP_LIQU = 'N' ORDER BY COD_EMPL "
                          "LIMIT %1) ORDER BY COD_EMPL")
        .arg(count);
}

Variant mailingArguments(const QString& statement, int processId) {
    return VarArrayOf({statement, 1, QStringLiteral("S/"), text(server::DemoAdministratorCode),
                       processId, false});
}

QStringList delivered(const TestSmtpServer& smtp) {
    QStringList addresses;
    for (const QString& file : smtp.messages())
        addresses.append(TestSmtpServer::read(file)[u"to"][u"address"].toString());
    return addresses;
}

int linesWith(const QString& log, const QString& part) {
    return int(log.count(part));
}

TEST(EmbeddedMailingTest, TheModulesRemoteCallMailsThroughTheInProcessServer) {
    TestSmtpServer smtp;
    CNM_REQUIRE_SMTP(smtp);
    std::vector<std::unique_ptr<ScopedSetting>> settings;
    for (const auto& [name, value] : smtp.accountSettings())
        settings.push_back(std::make_unique<ScopedSetting>(name, value));
    EmbeddedSession session;
    Variant ignored;
    QString error;
    Variant sql = VarArrayOf({smtp.companyMailServerSql(1)});
    // The company's settings are the server's business: set on its own database.
    ASSERT_NE(session.connection().appServer().EjecutarSQL(sql, ignored, error), 0)
        << "a client must not change the company's mail server";

    OwnerDatabase(server::DatabaseUrl::parse(
                      QStringLiteral("sqlite:%1/Servidor/cnmruvel.db").arg(session.baseFolder())))
        .run(smtp.companyMailServerSql(1));
    Variant results;
    const int status = ExecRemoteFunctionTS(session.connection(), QStringLiteral("EnviarEmail"),
                                            mailingArguments(firstRecords(3), session.processId()),
                                            results, error);
    ASSERT_EQ(status, 0) << error.toStdString();
    const QString log = ValOfVarArray(results, 0).toString();
    EXPECT_EQ(linesWith(log, QStringLiteral(": enviado a ")), 3) << log.toStdString();
    EXPECT_EQ(smtp.messages().size(), 3);
}

class NetworkMailingTest : public DemoServerTest {
protected:
    void SetUp() override {
        CNM_REQUIRE_SMTP(smtp);
        DemoServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        OwnerDatabase(database.url()).run(smtp.companyMailServerSql(1));
    }

    QProcessEnvironment serverEnvironment() const override {
        QProcessEnvironment environment = test::serverEnvironment();
        for (const auto& [name, value] : smtp.accountSettings())
            environment.insert(QString::fromLatin1(name), value);
        return environment;
    }

    QString mail(GrpcAppServer& session, const QString& statement) {
        const Variant arguments = mailingArguments(statement, 77);
        Variant request =
            VarArrayOf(QList<Variant>{QStringLiteral("EnviarEmail")} + arguments.elements());
        Variant reply;
        EXPECT_EQ(session.Generic(request, reply), 0) << VarToStr(reply[0]).toStdString();
        return reply.count() > 1 ? VarToStr(reply[1]) : QString();
    }

    TestSmtpServer smtp;
};

TEST_P(NetworkMailingTest, AServerKilledInTheMiddleMailsTheRestOnceWhenRunAgain) {
    const QString statement = firstRecords(8);
    smtp.holdAfter(3);
    std::thread mailing([&] {
        auto session = loggedInSession(server.port());
        try {
            mail(*session, statement);
            ADD_FAILURE() << "the mailing ended while its mail server held it";
        } catch (const Exception&) {
            // the server went away under the call
        }
    });
    const QDeadlineTimer deadline(120000);
    while (!smtp.holding() && !deadline.hasExpired())
        QThread::msleep(20);
    ASSERT_TRUE(smtp.holding()) << server.log().toStdString();
    server.kill();
    mailing.join();
    EXPECT_EQ(smtp.messages().size(), 3);

    smtp.clearControls();
    ASSERT_TRUE(server.listen(database.urlText(), files(), {}, serverEnvironment()))
        << server.log().toStdString();
    auto session = loggedInSession(server.port());
    const QString log = mail(*session, statement);
    EXPECT_EQ(linesWith(log, QStringLiteral(": omitido, ya se envió a ")), 3) << log.toStdString();
    EXPECT_EQ(linesWith(log, QStringLiteral(": enviado a ")), 5) << log.toStdString();
    const QStringList addresses = delivered(smtp);
    EXPECT_EQ(addresses.size(), 8);
    EXPECT_EQ(QSet<QString>(addresses.begin(), addresses.end()).size(), 8)
        << addresses.join(u' ').toStdString();
    EXPECT_FALSE(server.log().contains(smtp.account().password)) << "the password was logged";
}

CNM_FOR_BOTH_ENGINES(NetworkMailingTest);

} // namespace
} // namespace cnm::test
