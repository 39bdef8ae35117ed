// The server program prepares a database that a session can log in to.
#include "server/EmbeddedServer.h"
#include "server/ServerSession.h"
#include "tests/support/TestDatabase.h"

#include <QProcess>
#include <QTemporaryDir>

namespace cnm::server {
namespace {

struct ServerRun {
    int exitCode;
    QString output;
};

ServerRun runServer(const QStringList& arguments, const QString& adminPassword) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CNM_PWHASH_FAST"), QStringLiteral("1"));
    if (adminPassword.isEmpty())
        environment.remove(QStringLiteral("CNMRUVEL_ADMIN_PASSWORD"));
    else
        environment.insert(QStringLiteral("CNMRUVEL_ADMIN_PASSWORD"), adminPassword);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(CNM_SERVER_PATH), arguments);
    EXPECT_TRUE(process.waitForFinished(120000));
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

class ServerCommandTest : public testing::TestWithParam<Engine> {
protected:
    test::TestDatabase database{GetParam()};
    QTemporaryDir files;
};

TEST_P(ServerCommandTest, InitDbCreatesTheSchemaAndTheAdministrator) {
    CNM_REQUIRE_DATABASE(database);
    const QStringList init{QStringLiteral("--init-db"),
                           QStringLiteral("--admin"),
                           QStringLiteral("JEFE"),
                           QStringLiteral("--db"),
                           database.urlText(),
                           QStringLiteral("--files"),
                           files.path()};
    ServerRun refused = runServer(init, QString());
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.output.contains(QStringLiteral("CNMRUVEL_ADMIN_PASSWORD")));

    ServerRun run = runServer(init, QStringLiteral("clave-del-jefe"));
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.output);
    EXPECT_FALSE(run.output.contains(QStringLiteral("clave-del-jefe")));

    qputenv("CNM_PWHASH_FAST", "1");
    ServerSettings settings;
    settings.database = database.url();
    settings.fileFolder = files.path();
    ServerSession session(openServer(settings, NewDatabase::LeaveEmpty));
    Variant login = VarArrayOf({QString(), QStringLiteral("JEFE"), QStringLiteral("clave-del-jefe"),
                                QStringLiteral("C"), 0, QStringLiteral("ZNmRuvel"),
                                QStringLiteral("127.0.0.1"), QStringLiteral("DCOM")});
    Variant reply;
    QString error;
    EXPECT_EQ(session.ProgramLogin(login, reply, error), 2) << qPrintable(error);

    // A second administrator of the same code is refused; nothing else changes.
    EXPECT_EQ(runServer(init, QStringLiteral("otra")).exitCode, 1);
}

CNM_FOR_BOTH_ENGINES(ServerCommandTest);

} // namespace
} // namespace cnm::server
