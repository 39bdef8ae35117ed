/*
 * Checks how a connection finds, creates and gives up its server object, using classes registered
 * in the process instead of real servers. The fixture registers two working classes and two whose
 * factories throw; a test then sets the connection's identity by GUID or name, connects, and reads
 * back its properties or the failure. The working classes share one server type that notes its
 * Set_Appserver calls in a static list, which shows what setup told the server. The registry and
 * that list outlive a test, so SetUp empties the list and TearDown removes the classes.
 */
#include "platform/Exceptions.h"
#include "remote/ClassRegistry.h"
#include "remote/ConnectionSetup.h"
#include "remote/SDCOMConnection.h"

#include <QThread>
#include <gtest/gtest.h>
#include <stdexcept>

namespace cnm {
namespace {

const QString classicGuid = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
const QString classicProgId = QStringLiteral("Test.ClassicServer");
const QString managedGuid = QStringLiteral("{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}");
const QString managedProgId = QStringLiteral("Test.ManagedServer");
const QString failingGuid = QStringLiteral("{99999999-0000-0000-0000-000000000001}");
const QString foreignFailureGuid = QStringLiteral("{99999999-0000-0000-0000-000000000002}");
// The failure message separates its lines with a carriage return alone, without a line feed.
const QChar CR(13);

// Records the calls the connection makes on its server object.
class RecordingServer : public AppServer {
public:
    // Static because the connection creates and owns the server object, so a test has no instance
    // to ask.
    static inline QStringList calls;

    int Generic(Variant&, Variant&) override { return 0; }
    void Set_Appserver(const QString& kind, const QString& computer) override {
        calls.append(QStringLiteral("Set_Appserver(%1,%2)").arg(kind, computer));
    }
    int ProgramLogin(Variant&, Variant&, QString&) override { return 0; }
    int EjecutarSQL(Variant&, Variant&, QString&) override { return 0; }
    Variant BuscarFechaServidor() override { return DateTime::now(); }
    void AsignaEmpresa(const Variant&) override {}
    void ActualizarSalidas(const QString&) override {}
    int GenerarReporteWeb(Variant&, Variant&, QString&) override { return 0; }
    void BuscarPathProgramaArreglo(Variant&, QString, QString&, QString&, Variant&) override {}
    DataPacket GetRecords(const QString&, const QString&, const QList<ProviderParam>&,
                          int) override {
        return {};
    }
    QList<ReconcileError> ApplyUpdates(const QString&, const QString&, const Delta&, int) override {
        return {};
    }
};

class ConnectionTest : public testing::Test {
protected:
    // The factories decide what connecting does: the first two classes yield a server, the third
    // throws the suite's exception and the fourth a standard one. The object name is set because
    // the failure message quotes it.
    void SetUp() override {
        RecordingServer::calls.clear();
        auto& registry = ClassRegistry::instance();
        auto recording = [] { return std::make_unique<RecordingServer>(); };
        registry.registerClass(Guid::fromString(classicGuid), classicProgId, recording);
        registry.registerClass(Guid::fromString(managedGuid), managedProgId, recording);
        registry.registerClass(
            Guid::fromString(failingGuid), QStringLiteral("Test.Failing"),
            []() -> std::unique_ptr<AppServer> { throw Exception(QStringLiteral("no license")); });
        registry.registerClass(
            Guid::fromString(foreignFailureGuid), QStringLiteral("Test.Foreign"),
            []() -> std::unique_ptr<AppServer> { throw std::runtime_error("not ours"); });
        connection.setObjectName(QStringLiteral("DCOMCnction"));
    }
    void TearDown() override {
        auto& registry = ClassRegistry::instance();
        for (const QString& id : {classicGuid, managedGuid, failingGuid, foreignFailureGuid})
            registry.unregisterClass(Guid::fromString(id));
    }

    // Returns the message of a failed connection. A connection that succeeds gives the marker text
    // instead, so a comparison fails with a readable value. Exceptions of other types are not
    // caught and reach the test.
    QString failureMessage() {
        try {
            connection.SetConnected(true);
        } catch (const Exception& error) {
            return error.message();
        }
        return QStringLiteral("<connected>");
    }

    SDCOMConnection connection;
};

TEST_F(ConnectionTest, FailureMessageNamesComponentComputerAndServer) {
    struct Case {
        QString computer;
        QString expectedComputerBlock;
    };
    // An empty name and one of blanks alone both stand for the local machine.
    const Case cases[] = {
        {QString(), QStringLiteral("ComputerName: LocalMachine")},
        {QStringLiteral("   "), QStringLiteral("ComputerName: LocalMachine")},
        {QStringLiteral("srv-nomina"), QStringLiteral("ComputerName: srv-nomina")},
    };
    for (const Case& c : cases) {
        connection.setComputerName(c.computer);
        // Only the GUID is set; the name Test.Failing expected in the message comes from the
        // registry.
        connection.setServerGUID(failingGuid);
        QString message = failureMessage();
        QString head = QStringLiteral("SDCOM DCOMCnction. Non successful connection Server!") + CR +
                       CR + c.expectedComputerBlock + CR +
                       QStringLiteral("Server Name: Test.Failing") + CR + CR +
                       QStringLiteral("Error message:") + CR;
        // Only the head is compared, because the text after "Error message:" differs: the local
        // cases run the factory and end with its "no license", while a named computer fails for a
        // reason of its own.
        EXPECT_TRUE(message.startsWith(head)) << qPrintable(message);
        EXPECT_FALSE(connection.Connected());
    }
    // The in-process failure keeps the server's own text as the last block.
    connection.setComputerName({});
    EXPECT_TRUE(failureMessage().endsWith(CR + QStringLiteral("no license")));
}

TEST_F(ConnectionTest, UnknownClassAndForeignErrors) {
    // A name that no class is registered under is kept as given, and the failure to connect quotes
    // it.
    connection.setServerName(QStringLiteral("Nobody.Knows"));
    EXPECT_TRUE(failureMessage().contains(QStringLiteral("Server Name: Nobody.Knows")));

    // Errors that are not of the suite's exception class pass through unchanged.
    connection.setServerGUID(foreignFailureGuid);
    EXPECT_THROW(connection.SetConnected(true), std::runtime_error);
}

TEST_F(ConnectionTest, ManagedGuidReadBack) {
    struct Case {
        QString value;
        QString readBack;
    };
    // A GUID is read back in upper case. In the second case the first three parts are zero, so it
    // counts as not set and reads back empty even though its last eight bytes are not zero. In the
    // third a single 1 in the first part is enough for it to count as set.
    const Case cases[] = {
        {QStringLiteral("{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}"),
         QStringLiteral("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}")},
        // Only the first three parts decide whether a GUID is set.
        {QStringLiteral("{00000000-0000-0000-0102-030405060708}"), QString()},
        {QStringLiteral("{00000001-0000-0000-0000-000000000000}"),
         QStringLiteral("{00000001-0000-0000-0000-000000000000}")},
        {QString(), QString()},
    };
    // None of the GUIDs in the table belongs to a registered class, so setting them must leave
    // this name alone.
    connection.SetServerNameNet(QStringLiteral("Kept.Name"));
    for (const Case& c : cases) {
        connection.SetServerGUIDNet(c.value);
        EXPECT_EQ(connection.ServerGUIDNet(), c.readBack) << qPrintable(c.value);
        EXPECT_EQ(connection.ServerNameNet(), QStringLiteral("Kept.Name"));
    }
    // A registered class brings its ProgID along.
    connection.SetServerGUIDNet(managedGuid);
    EXPECT_EQ(connection.ServerNameNet(), managedProgId);

    // The form is strict: the braces are required and each digit must be hexadecimal. The last
    // value has a plus sign in place of a digit, which a lenient number parser would take as a
    // sign and accept.
    for (const QString& bad :
         {QStringLiteral("not a guid"), QStringLiteral("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"),
          QStringLiteral("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8FZ}"),
          QStringLiteral("{+A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}")})
        EXPECT_THROW(connection.SetServerGUIDNet(bad), EConvertError) << qPrintable(bad);
}

TEST_F(ConnectionTest, ManagedNameLooksUpItsClass) {
    connection.SetServerNameNet(QStringLiteral("test.managedserver")); // any case
    EXPECT_EQ(connection.ServerGUIDNet(), managedGuid);
    // An unknown name clears the GUID found by the step before but is itself kept. The other
    // direction differs: an unknown GUID leaves the name as it was.
    connection.SetServerNameNet(QStringLiteral("Unknown.Server"));
    EXPECT_EQ(connection.ServerGUIDNet(), QString());
    EXPECT_EQ(connection.ServerNameNet(), QStringLiteral("Unknown.Server"));
}

TEST_F(ConnectionTest, IdentityChangesCloseTheConnectionExceptWhileLoading) {
    // Brings the connection back to the same connected state before each step. The managed name is
    // set again because the steps change it, and the next change must be a real one to have an
    // effect.
    auto connected = [this] {
        connection.setServerGUID(classicGuid);
        connection.SetServerNameNet(managedProgId);
        connection.SetConnected(true);
        return connection.Connected();
    };
    ASSERT_TRUE(connected());
    connection.SetServerNameNet(managedProgId); // same value: nothing happens
    EXPECT_TRUE(connection.Connected());
    connection.SetServerNameNet(QStringLiteral("Other.Name"));
    EXPECT_FALSE(connection.Connected());

    ASSERT_TRUE(connected());
    connection.SetServerGUIDNet(managedGuid);
    EXPECT_FALSE(connection.Connected());

    ASSERT_TRUE(connected());
    connection.setComputerName(QStringLiteral("elsewhere"));
    EXPECT_FALSE(connection.Connected());
    // Back to the local machine; with a computer named, the next connected() would fail.
    connection.setComputerName({});

    ASSERT_TRUE(connected());
    // Between beginLoading and loaded, new values are stored without closing the connection, and
    // loaded does not close it afterwards. The unknown name also proves that no look-up ran, since
    // a look-up would have cleared the GUID set just before.
    connection.beginLoading();
    connection.SetServerGUIDNet(failingGuid);
    connection.SetServerNameNet(QStringLiteral("Loaded.Name")); // no registry look-up either
    connection.loaded();
    EXPECT_TRUE(connection.Connected());
    EXPECT_EQ(connection.ServerGUIDNet(), failingGuid);
    EXPECT_EQ(connection.ServerNameNet(), QStringLiteral("Loaded.Name"));
}

TEST_F(ConnectionTest, SetupForTheClassicKind) {
    const ServerIdentity identity{classicGuid, classicProgId, managedGuid, managedProgId,
                                  QStringLiteral("c1d7e94f0b2a6358")};
    // These two values are put in first so that finding them empty afterwards shows that the
    // classic setup clears the managed identity, and not merely that it was never set.
    connection.SetServerNameNet(managedProgId);
    connection.SetPublicKeyToken(QStringLiteral("stale"));
    SetupServerConnection(connection, QStringLiteral("DCOM"), QString(), identity);
    EXPECT_TRUE(connection.Connected());
    EXPECT_EQ(connection.ServerGUID(), classicGuid);
    EXPECT_EQ(connection.ServerName(), classicProgId);
    EXPECT_EQ(connection.ServerGUIDNet(), QString());
    EXPECT_EQ(connection.ServerNameNet(), QString());
    EXPECT_EQ(connection.PublicKeyToken(), QString());
    // The classic kind connects without telling the server its kind or computer; only the managed
    // kind makes that call.
    EXPECT_TRUE(RecordingServer::calls.isEmpty());

    // A named computer is reached over the network; with no transport that fails honestly,
    // and the identity stays as set up.
    connection.SetConnected(false);
    // The properties are assigned before the connection is tried, so the new computer name is in
    // place even though the call throws.
    EXPECT_THROW(SetupServerConnection(connection, QStringLiteral("DCOM"),
                                       QStringLiteral("srv-nomina"), identity),
                 Exception);
    EXPECT_EQ(connection.ComputerName(), QStringLiteral("srv-nomina"));
    EXPECT_EQ(connection.ServerGUIDNet(), QString());
}

TEST_F(ConnectionTest, SetupForTheManagedKind) {
    const ServerIdentity identity{classicGuid, classicProgId, managedGuid, managedProgId,
                                  QStringLiteral("c1d7e94f0b2a6358")};
    // For the managed kind the server object is created locally, so ComputerName stays empty and
    // the computer's name is handed to that object through Set_Appserver instead. This is why
    // naming srv-nomina succeeds here but throws for the classic kind.
    SetupServerConnection(connection, QStringLiteral("NET"), QStringLiteral("srv-nomina"),
                          identity);
    EXPECT_TRUE(connection.Connected());
    EXPECT_EQ(connection.ComputerName(), QString());
    // The managed GUID and name fill both pairs of properties; nothing of the classic identity
    // remains.
    EXPECT_EQ(connection.ServerGUID(), managedGuid);
    EXPECT_EQ(connection.ServerGUIDNet(), managedGuid);
    EXPECT_EQ(connection.ServerName(), managedProgId);
    EXPECT_EQ(connection.ServerNameNet(), managedProgId);
    EXPECT_EQ(connection.PublicKeyToken(), QStringLiteral("c1d7e94f0b2a6358"));
    EXPECT_EQ(RecordingServer::calls, QStringList{QStringLiteral("Set_Appserver(NET,srv-nomina)")});
}

TEST_F(ConnectionTest, ServerObjectStaysOnItsThread) {
    connection.setServerGUID(classicGuid);
    connection.SetConnected(true);
    EXPECT_NO_THROW(connection.appServer());
    bool refused = false;
    // The exception is caught inside the thread's function, because one that escaped a thread
    // would end the program. The outcome is carried out in the flag.
    std::unique_ptr<QThread> other(QThread::create([&] {
        try {
            connection.appServer();
        } catch (const Exception&) {
            refused = true;
        }
    }));
    other->start();
    // Waiting for the thread to end makes it correct to read the flag without a lock.
    other->wait();
    EXPECT_TRUE(refused);
    // After closing, even the connection's own thread is refused: there is no server object to
    // hand out, and asking for it does not connect again.
    connection.Close();
    EXPECT_THROW(connection.appServer(), Exception);
}

} // namespace
} // namespace cnm
