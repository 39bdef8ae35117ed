// A connection with no computer name gets a session of the in-process server, which opens its
// default database (created with the demo data) under the base folder.
#include "server/EmbeddedServer.h"

#include "contract/ServerIdentity.h"
#include "remote/BRELTClientObject.h"
#include "remote/ClassRegistry.h"
#include "remote/ConnectionSetup.h"
#include "remote/InProcessServerLibrary.h"
#include "remote/SDCOMConnection.h"
#include "server/DemoData.h"
#include "tests/support/ScopedSetting.h"

#include <QFileInfo>
#include <QStringView>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace cnm::server {
namespace {

// Each test gets its own base folder and its own registration. SetUp fixes the environment before
// the test registers the server and connects, because the database is opened on the way to a
// connection, so a setting changed later would come too late. Login follows the connect.
class EmbeddedServerTest : public testing::Test {
protected:
    void SetUp() override {
        qputenv("CNM_PWHASH_FAST", "1");
        qputenv("ZUVERA_HOME", home.path().toUtf8());
        // The environment belongs to the whole process. Clearing these variables keeps an
        // inherited database or file folder from replacing the defaults under the base folder, and
        // also drops what the last test of this file puts there.
        qunsetenv("CNMRUVEL_DATABASE");
        qunsetenv("CNMRUVEL_FILES");
    }
    void TearDown() override {
        // The registry is one object for the whole process, so a class left in it would still be
        // registered when the next test starts.
        for (const QString& id :
             {QString::fromUtf16(ModuleClassicGUID), QString::fromUtf16(ModuleManagedGUID)})
            ClassRegistry::instance().unregisterClass(Guid::fromString(id));
    }

    // Returns the status of ProgramLogin and drops the reply and the error text; the tests expect
    // 2 for the demo administrator. The array carries no names, so the order of its values counts.
    int login(SDCOMConnection& connection) {
        Variant array = VarArrayOf({QString(), QStringView(DemoAdministratorCode).toString(),
                                    QStringView(DemoAdministratorPassword).toString(),
                                    QStringLiteral("C"), 1, QStringLiteral("ZNmRuvel"),
                                    QStringLiteral("127.0.0.1"), QStringLiteral("DCOM")});
        Variant reply;
        QString error;
        return connection.appServer().ProgramLogin(array, reply, error);
    }

    // Removed with its contents when the fixture is destroyed, after TearDown and after the
    // connections local to the test body have gone.
    QTemporaryDir home;
};

TEST_F(EmbeddedServerTest, BothIdentitiesReachTheInProcessServer) {
    registerInProcessServer(ModuleServerIdentity());
    // One registration serves both kinds. The second pass runs on the same base folder, so it also
    // covers connecting when the database already exists.
    for (const QString& kind : {QStringLiteral("DCOM"), QStringLiteral("NET")}) {
        SDCOMConnection connection;
        SetupServerConnection(connection, kind, QString(), ModuleServerIdentity());
        ASSERT_TRUE(connection.Connected()) << qPrintable(kind);
        EXPECT_EQ(login(connection), 2) << qPrintable(kind);
    }
    // The default database was created with the demo data under the base folder.
    EXPECT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral("Servidor/cnmruvel.db"))));
    EXPECT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral("Servidor/Archivos/")) +
                                  QStringView(DemoSignatureFile).toString()));
}

// Asks the translation service on the port for the demo dictionary.
int dictionaryStatus(quint16 port) {
    // Returns the status of the call: 0 when the service answers, 1 when no usable answer comes
    // back.
    TBRELTClientObject service;
    service.URL = QStringLiteral("http://127.0.0.1:%1/ZWsBrelt").arg(port);
    Variant dictionary;
    QString error;
    return service.Especificacion(VarArrayOf({2, QStringLiteral("ZNmRuvel")}), dictionary, error);
}

TEST_F(EmbeddedServerTest, TheTranslationServiceRunsBesideItWhenConfigured) {
    // Listening without a port number lets the system pick a free one. The number must be read
    // before close(), which gives the port up for the translation service to take.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    // Set before the server is registered and connected, and held by a named object so that it
    // lasts to the end of the test.
    const test::ScopedSetting listen("CNMRUVEL_TRANSLATION_LISTEN",
                                     QStringLiteral("127.0.0.1:%1").arg(port));
    registerInProcessServer(ModuleServerIdentity());
    SDCOMConnection connection;
    SetupServerConnection(connection, QStringLiteral("DCOM"), QString(), ModuleServerIdentity());
    ASSERT_EQ(login(connection), 2);
    EXPECT_EQ(dictionaryStatus(port), 0);
}

TEST_F(EmbeddedServerTest, AnAddressInUseLeavesTheServerWithoutTranslation) {
    // Stays open for the whole test, so the port cannot be bound a second time. It accepts
    // connections at socket level but never writes a reply.
    QTcpServer occupant;
    ASSERT_TRUE(occupant.listen(QHostAddress::LocalHost));
    const test::ScopedSetting listen("CNMRUVEL_TRANSLATION_LISTEN",
                                     QStringLiteral("127.0.0.1:%1").arg(occupant.serverPort()));
    // With an occupant that never answers, the request can end only by giving up, and a short
    // limit keeps the test quick.
    const test::ScopedSetting timeout("CNMRUVEL_TRANSLATION_TIMEOUT_MS", QStringLiteral("300"));
    registerInProcessServer(ModuleServerIdentity());
    SDCOMConnection connection;
    SetupServerConnection(connection, QStringLiteral("DCOM"), QString(), ModuleServerIdentity());
    // Failing to get the translation port does not stop the server: the connection and the login
    // work as usual, and only the dictionary call fails.
    EXPECT_EQ(login(connection), 2);
    EXPECT_EQ(dictionaryStatus(occupant.serverPort()), 1);
}

TEST_F(EmbeddedServerTest, SessionsAreSeparate) {
    registerInProcessServer(ModuleServerIdentity());
    // Both are connected before either logs in, so a login state shared between sessions would
    // show up in the second one.
    SDCOMConnection first, second;
    SetupServerConnection(first, QStringLiteral("DCOM"), QString(), ModuleServerIdentity());
    SetupServerConnection(second, QStringLiteral("DCOM"), QString(), ModuleServerIdentity());
    ASSERT_EQ(login(first), 2);
    // The second connection has not logged in: it is refused whatever the first one did.
    EXPECT_THROW(second.appServer().BuscarFechaServidor(), Exception);
}

TEST_F(EmbeddedServerTest, AnUnopenableDatabaseFailsTheConnectWithTheSuiteMessage) {
    // Must be set before connecting. Nothing is expected to listen on port 1, so opening fails at
    // once; the next SetUp clears the variable again.
    qputenv("CNMRUVEL_DATABASE", "postgresql://nobody@127.0.0.1:1/none");
    registerInProcessServer(ModuleServerIdentity());
    SDCOMConnection connection;
    // The object name becomes part of the message checked below, right after the SDCOM prefix.
    connection.setObjectName(QStringLiteral("DCOMCnction"));
    try {
        SetupServerConnection(connection, QStringLiteral("DCOM"), QString(),
                              ModuleServerIdentity());
        // FAIL() records the failure and returns from the test without throwing, so the handler
        // below cannot mistake it for the expected error.
        FAIL() << "connected to a database that cannot open";
    } catch (const Exception& error) {
        EXPECT_TRUE(error.message().startsWith(
            QStringLiteral("SDCOM DCOMCnction. Non successful connection Server!")));
        EXPECT_TRUE(error.message().contains(QStringLiteral("ZNmRuvel.ZNmRuvelDmr")));
    }
    // An exception during the connect must not leave the connection marked as open.
    EXPECT_FALSE(connection.Connected());
}

} // namespace
} // namespace cnm::server
