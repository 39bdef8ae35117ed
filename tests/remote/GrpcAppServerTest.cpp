// The network client against the real server program on 127.0.0.1, on a fresh demo database.
#include "remote/GrpcAppServer.h"

#include "contract/ServerIdentity.h"
#include "platform/Exceptions.h"
#include "remote/ClassRegistry.h"
#include "remote/ConnectionSetup.h"
#include "remote/InProcessServerLibrary.h"
#include "remote/NetworkTransport.h"
#include "remote/SDCOMConnection.h"
#include "server/DemoData.h"
#include "server/EmbeddedServer.h"
#include "server/ServerSession.h"
#include "tests/server/network/ServerProcess.h"
#include "tests/support/ScopedSetting.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDatabase.h"

#include <QStringView>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace cnm {
namespace {

// Drives the network client against a server program started for each test, then checks address
// parsing, the plain-text rule and the call deadlines without a server. The fixture prepares one
// demo database and opens it twice: in the server program, and in this process through core_, so
// that a remote answer can be compared with a local one. A network test puts its settings in
// place, starts the server, connects to the port it returns and logs in before asking for rows.
// The settings last as long as their ScopedSetting objects, so these must outlive the connecting.
QString text(const char16_t* value) {
    return QStringView(value).toString();
}

using test::ScopedSetting;

// A throw-away authority and its certificate for "localhost" only, made once for every test.
struct TestCertificate {
    // Declared first because the three paths below call folder.filePath in their initializers, and
    // members are initialized in the order of declaration.
    QTemporaryDir folder;
    QString certificate = folder.filePath(QStringLiteral("server.pem"));
    QString key = folder.filePath(QStringLiteral("server.key"));
    QString authority = folder.filePath(QStringLiteral("ca.pem"));
    bool made = false;

    // A failure is kept in made instead of leaving the constructor. An exception would leave the
    // static in certificate() uninitialized, and each later call would try again; this way the
    // tests assert made and say why they stop.
    TestCertificate() {
        try {
            test::makeLocalhostCertificates(folder.path());
            made = true;
        } catch (const Exception&) {
        }
    }
};

// The order of the eight elements is fixed: the user stands at index 1 and the password at index
// 2, and the others are the same for every login here.
Variant loginArray(const QString& user, const QString& password) {
    return VarArrayOf({QStringLiteral("KEY"), user, password, QStringLiteral("C"), 1,
                       QStringLiteral("ZNmRuvel"), QStringLiteral("127.0.0.1"),
                       QStringLiteral("DCOM")});
}

const QString temporalProvider = QStringLiteral("DtsPTemporal");
// The same text goes to the remote connection and to the server in this process, so that their
// rows and refusals can be compared.
const QString companyOneRows = QStringLiteral("SELECT * FROM NM_RUVEL WHERE COD_EMPR = 1");

class NetworkClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        qputenv("CNM_PWHASH_FAST", "1");
        // The system's resolver: the bundled one leaks a few bytes at exit.
        qputenv("GRPC_DNS_RESOLVER", "native");
        // The module's classes, so that the connection finds the class of its ProgID.
        registerInProcessServer(ModuleServerIdentity());
        // TearDownTestSuite does not undo this, so the call is repeated when the second suite
        // built on this fixture starts in the same process.
        installNetworkTransport();
    }

    static void TearDownTestSuite() {
        // Takes back both registrations, so that a later suite registers the classes afresh.
        for (const char16_t* id : {ModuleClassicGUID, ModuleManagedGUID})
            ClassRegistry::instance().unregisterClass(Guid::fromString(text(id)));
    }

    void SetUp() override {
        // The database is prepared before the server program or core_ opens it.
        test::prepareDemoDatabase(database_.urlText(), files_);
        // The same database in this process, for what the server should answer.
        server::ServerSettings settings;
        settings.database = database_.url();
        settings.fileFolder = files_;
        core_ = server::openServer(settings, server::NewDatabase::LeaveEmpty);
    }

    // Starts the server program on a free port of 127.0.0.1, with TLS when asked.
    QString startServer(bool tls = false) {
        QStringList extra{QStringLiteral("--workers"), QStringLiteral("2")};
        if (tls)
            extra << QStringLiteral("--tls-cert") << certificate().certificate
                  << QStringLiteral("--tls-key") << certificate().key;
        // ADD_FAILURE does not end the test, and the fatal macros cannot be used in a function
        // that returns a value. After a failed start the port is still returned, and the caller
        // goes on to fail at its own connection.
        if (!server_.listen(database_.urlText(), files_, extra))
            ADD_FAILURE() << "the server did not start: " << server_.log().toStdString();
        return QString::number(server_.port());
    }

    static const TestCertificate& certificate() {
        // Made on first use, so a run without TLS tests makes no certificate. The static keeps the
        // temporary folder, and with it the three paths, until the process ends.
        static const TestCertificate made;
        return made;
    }

    // A connection of the module to the computer, not yet logged in.
    static std::unique_ptr<SDCOMConnection> connect(const QString& computer) {
        auto connection = std::make_unique<SDCOMConnection>();
        // Named before connecting, because a failure message begins with the object's name, as
        // ConnectFailureTest expects.
        connection->setObjectName(QStringLiteral("DCOMCnction"));
        // Raises when the server cannot be reached; the unique_ptr then frees the half-made
        // connection on the way out.
        SetupServerConnection(*connection, QStringLiteral("DCOM"), computer,
                              ModuleServerIdentity());
        return connection;
    }

    // Gives back the code of ProgramLogin: in these tests 2 is an accepted login and 1 a refused
    // one, with the reason in error. The reply array is dropped.
    static int logIn(AppServer& server, const QString& password, QString& error) {
        Variant login = loginArray(text(server::DemoAdministratorCode), password);
        Variant reply;
        return server.ProgramLogin(login, reply, error);
    }

    // The order of the members matters: files_ and server_ take their paths from this folder.
    // Destruction runs the other way, so core_ and the server object go before the database and
    // the folder they use.
    QTemporaryDir folder_;
    test::TestDatabase database_{server::Engine::SQLite};
    QString files_ = folder_.filePath(QStringLiteral("Archivos"));
    test::ServerProcess server_{folder_.path()};
    std::shared_ptr<server::ServerCore> core_;
};

TEST_F(NetworkClientTest, ASessionWorksAsTheInProcessOne) {
    // The server is started without TLS here, and the client does not connect to such a server
    // unless this is set.
    ScopedSetting plainText("CNMRUVEL_SERVER_PLAINTEXT", QStringLiteral("1"));
    auto connection = connect(QStringLiteral("127.0.0.1:") + startServer());
    AppServer& remote = connection->appServer();

    // The by-reference arguments come back: the error text of a refused login, the reply.
    QString error;
    EXPECT_EQ(logIn(remote, QStringLiteral("wrong"), error), 1);
    EXPECT_FALSE(error.isEmpty());
    // The same connection now logs in with the right password, so a refused attempt must not spoil
    // the session.
    Variant login =
        loginArray(text(server::DemoAdministratorCode), text(server::DemoAdministratorPassword));
    Variant reply;
    ASSERT_EQ(remote.ProgramLogin(login, reply, error), 2) << qPrintable(error);
    // The variable still held the text of the refused login, so the accepted one has to clear it.
    EXPECT_TRUE(error.isEmpty());
    // Fatal, since elements 12 and 14 are read next.
    ASSERT_EQ(reply.count(), 16);
    // Elements 12 and 14 check that the two integer widths stay distinct on the way back.
    EXPECT_EQ(reply[12].type(), varInteger);
    EXPECT_EQ(reply[14].type(), varSmallint);
    EXPECT_EQ(remote.BuscarFechaServidor().type(), varDate);

    // The rows are the server's, with their types.
    const DataPacket expected = core_->providers().getRecords(
        test::fullRightsClient(), temporalProvider, companyOneRows, {}, 2);
    const DataPacket packet = remote.GetRecords(temporalProvider, companyOneRows, {}, 2);
    ASSERT_EQ(packet.fields.size(), expected.fields.size());
    // Fatal because rows[0] is used below and in the delete. The second row is counted but not
    // compared.
    ASSERT_EQ(packet.rows.size(), 2);
    for (qsizetype i = 0; i < expected.fields.size(); ++i) {
        EXPECT_EQ(packet.fields[i].Name, expected.fields[i].Name);
        EXPECT_EQ(packet.fields[i].DataType, expected.fields[i].DataType);
        // The type is checked apart from the value, so that a value arriving as another type does
        // not pass for the same.
        EXPECT_EQ(packet.rows[0][i].type(), expected.rows[0][i].type()) << i;
        EXPECT_TRUE(packet.rows[0][i] == expected.rows[0][i]) << i;
    }

    // A delete is applied once; the second time the row is gone and comes back as an error.
    Delta delta{packet.fields, {{UpdateKind::Delete, packet.rows[0], {}}}};
    // An empty list means that no row was refused. The row came from the temporal provider, but
    // the update goes through this one.
    EXPECT_TRUE(remote.ApplyUpdates(QStringLiteral("DtsPNmRuvel"), {}, delta, 0).isEmpty());
    const QList<ReconcileError> errors =
        remote.ApplyUpdates(QStringLiteral("DtsPNmRuvel"), {}, delta, 0);
    ASSERT_EQ(errors.size(), 1);
    // The index counts the rows of the delta, which has a single one, so it is 0.
    EXPECT_EQ(errors[0].row, 0);
    EXPECT_EQ(errors[0].kind, UpdateKind::Delete);
}

TEST_F(NetworkClientTest, RefusalsCarryTheServersOwnMessage) {
    ScopedSetting plainText("CNMRUVEL_SERVER_PLAINTEXT", QStringLiteral("1"));
    auto connection = connect(QStringLiteral("127.0.0.1:") + startServer());
    // This name hides the fixture's logIn inside the test, hence the qualified call in the body.
    auto logIn = [](AppServer& server) {
        QString error;
        return NetworkClientTest::logIn(server, text(server::DemoAdministratorPassword), error);
    };

    QString inProcessMessage;
    try {
        // A new session that never logged in, on core_ in this process, gives the text the remote
        // refusal must match.
        server::ServerSession(core_).GetRecords(temporalProvider, companyOneRows, {}, 1);
    } catch (const Exception& refused) {
        inProcessMessage = refused.message();
    }
    // Without this, an empty text on both sides would pass the comparison below.
    ASSERT_FALSE(inProcessMessage.isEmpty());
    try {
        connection->appServer().GetRecords(temporalProvider, companyOneRows, {}, 1);
        ADD_FAILURE() << "a session that did not log in was served";
    } catch (const Exception& refused) {
        EXPECT_EQ(refused.message(), inProcessMessage);
    }

    // Each connection is a session of its own: another one's login does not count for it.
    auto other = connect(QStringLiteral("127.0.0.1:") + QString::number(server_.port()));
    ASSERT_EQ(logIn(other->appServer()), 2);
    EXPECT_NO_THROW(other->appServer().GetRecords(temporalProvider, companyOneRows, {}, 1));
    // Asked again after the other login: the first connection must still be refused.
    EXPECT_THROW(connection->appServer().GetRecords(temporalProvider, companyOneRows, {}, 1),
                 Exception);
}

TEST_F(NetworkClientTest, TlsIsCheckedAgainstTheConfiguredAuthority) {
    ASSERT_TRUE(certificate().made) << "openssl could not make the test certificate";
    ScopedSetting authority("CNMRUVEL_SERVER_CA", certificate().authority);
    auto connection = connect(QStringLiteral("localhost:") + startServer(true));
    QString error;
    EXPECT_EQ(logIn(connection->appServer(), text(server::DemoAdministratorPassword), error), 2)
        << qPrintable(error);
}

// Every failure to connect is the suite's message with the server and the reason inside.
struct ConnectFailure {
    // Becomes part of the test's name, so it must be unique and hold letters and digits only.
    const char* name;
    bool tlsServer;
    // When false, the server is started and then killed, which leaves a real port with nobody
    // listening.
    bool serverRunning;
    const char* host;
    bool plainText;
    // Whether the client is told of the test authority that signed the server's certificate.
    bool authority;
};

// Being a suite of its own, it runs the inherited SetUpTestSuite and TearDownTestSuite once more.
class ConnectFailureTest : public NetworkClientTest,
                           public ::testing::WithParamInterface<ConnectFailure> {};

TEST_P(ConnectFailureTest, RaisesTheSuiteMessage) {
    const ConnectFailure& failure = GetParam();
    if (failure.tlsServer || failure.authority) {
        ASSERT_TRUE(certificate().made) << "openssl could not make the test certificate";
    }
    // The optionals let a setting be made inside an if and still last until the end of the test. A
    // plain local would be gone before the connection is tried.
    std::optional<ScopedSetting> plainText, authority;
    if (failure.plainText)
        plainText.emplace("CNMRUVEL_SERVER_PLAINTEXT", QStringLiteral("1"));
    if (failure.authority)
        authority.emplace("CNMRUVEL_SERVER_CA", certificate().authority);
    const QString computer = QLatin1String(failure.host) + u':' + startServer(failure.tlsServer);
    if (!failure.serverRunning)
        server_.kill();
    try {
        // No login follows: the failure has to come from connecting itself.
        connect(computer);
        FAIL() << "connected";
    } catch (const Exception& error) {
        const QString message = error.message();
        EXPECT_TRUE(message.startsWith(QStringLiteral("SDCOM DCOMCnction. Non successful "
                                                      "connection Server!\r\rComputerName: ") +
                                       computer))
            << qPrintable(message);
        EXPECT_TRUE(message.contains(QStringLiteral("on the application server at ") + computer))
            << qPrintable(message);
        // All four cases, a failed TLS handshake included, are expected under this gRPC status
        // name.
        EXPECT_TRUE(message.contains(QStringLiteral("UNAVAILABLE"))) << qPrintable(message);
    }
}

// After the name, the values are tlsServer, serverRunning, host, plainText and authority. The last
// two cases differ in what fails: one has no authority for the certificate, the other has it but
// connects by a name the certificate does not cover.
INSTANTIATE_TEST_SUITE_P(Connect, ConnectFailureTest,
                         ::testing::Values(ConnectFailure{"ServerDown", false, false, "127.0.0.1",
                                                          true, false},
                                           ConnectFailure{"PlainServerWithoutThePlainTextSetting",
                                                          false, true, "127.0.0.1", false, false},
                                           ConnectFailure{"CertificateOfNoKnownAuthority", true,
                                                          true, "localhost", false, false},
                                           ConnectFailure{"CertificateForAnotherHostName", true,
                                                          true, "127.0.0.1", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ServerAddressTest, ParsesTheComputerName) {
    // Stands in when the name gives no port: "server" becomes server:6000, while a name ending in
    // :443 keeps 443.
    ScopedSetting port("CNMRUVEL_SERVER_PORT", QStringLiteral("6000"));
    const struct {
        const char* computer;
        const char* host;
        quint16 port;
        // The host and port joined again, with brackets around an IPv6 address. "fe80::1" has
        // several colons and no brackets, so all of it is the host and the target is
        // [fe80::1]:6000.
        const char* target;
    } cases[] = {
        {"server", "server", 6000, "server:6000"},
        {" nomina.example.com:443 ", "nomina.example.com", 443, "nomina.example.com:443"},
        {"10.1.2.3:50061", "10.1.2.3", 50061, "10.1.2.3:50061"},
        {"[::1]:7000", "::1", 7000, "[::1]:7000"},
        {"fe80::1", "fe80::1", 6000, "[fe80::1]:6000"},
    };
    for (const auto& c : cases) {
        const ServerAddress address = parseServerAddress(QLatin1String(c.computer));
        EXPECT_EQ(address.host, QLatin1String(c.host)) << c.computer;
        EXPECT_EQ(address.port, c.port) << c.computer;
        EXPECT_EQ(address.target(), QLatin1String(c.target)) << c.computer;
    }
}

TEST(ServerAddressTest, RefusesMalformedNames) {
    // Ports 0 and 65536 lie just outside the range 1 to 65535. The unix: and dns: forms are target
    // schemes of gRPC and must not pass as computer names.
    for (const char* computer :
         {"server:", "server:0", "server:65536", "server:http", ":50061", "[::1", "[::1]x",
          "[server]:1", "unix:/tmp/socket", "dns:///server", "a b", "server/path", "-server"})
        EXPECT_THROW(parseServerAddress(QLatin1String(computer)), Exception) << computer;

    // Set after the loop, so that the refusals above are due to the names alone. Here the name is
    // good and the port setting is not a number.
    ScopedSetting port("CNMRUVEL_SERVER_PORT", QStringLiteral("many"));
    EXPECT_THROW(parseServerAddress(QStringLiteral("server")), Exception);
}

TEST(ServerAddressTest, PlainTextOnlyToThisComputerAndWhenSet) {
    const struct {
        const char* computer;
        bool plainWhenSet;
    } cases[] = {
        {"localhost", true}, {"LOCALHOST:1", true},
        {"127.0.0.1", true}, {"127.10.0.5:9", true},
        {"[::1]:9", true},   {"128.0.0.1", false},
        {"nomina", false},   {"localhost.example.com", false},
    };
    for (const auto& c : cases) {
        const ServerAddress address = parseServerAddress(QLatin1String(c.computer));
        {
            // The inner block ends this setting before the next one is made for the same variable.
            ScopedSetting plainText("CNMRUVEL_SERVER_PLAINTEXT", QStringLiteral("1"));
            EXPECT_EQ(usesPlainText(address), c.plainWhenSet) << c.computer;
        }
        // The value "0" counts as off, so even a loopback address gets no plain text.
        ScopedSetting plainText("CNMRUVEL_SERVER_PLAINTEXT", QStringLiteral("0"));
        EXPECT_FALSE(usesPlainText(address)) << c.computer;
    }
}

TEST(CallDeadlinesTest, ComeFromTheSettings) {
    {
        ScopedSetting call("CNMRUVEL_SERVER_CALL_TIMEOUT", QStringLiteral("2.5"));
        const CallDeadlines deadlines = CallDeadlines::fromSettings();
        EXPECT_EQ(deadlines.call, std::chrono::milliseconds(2500));
        EXPECT_EQ(deadlines.connect, std::chrono::seconds(10));
        EXPECT_EQ(deadlines.process, std::chrono::hours(8));
    }
    {
        ScopedSetting process("CNMRUVEL_SERVER_PROCESS_TIMEOUT", QStringLiteral("7200"));
        EXPECT_EQ(CallDeadlines::fromSettings().process, std::chrono::hours(2));
    }
    for (const char* wrong : {"0", "-1", "soon", "1e9"}) {
        ScopedSetting connect("CNMRUVEL_SERVER_CONNECT_TIMEOUT", QLatin1String(wrong));
        EXPECT_THROW(CallDeadlines::fromSettings(), Exception) << wrong;
    }
}

} // namespace
} // namespace cnm
