// TLS between client and server, with a throw-away authority made for each test.
#include "contract/ServerIdentity.h"
#include "tests/server/network/DemoServerTest.h"
#include "tests/server/network/NetworkClient.h"
#include "tests/support/TestCertificates.h"

#include <QFile>
#include <QStringView>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

namespace cnm::test {
namespace {

// EXPECT rather than ASSERT, since a function that returns a value cannot use the fatal form: an
// unreadable file marks the test as failed and the call goes on.
QString readText(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

// A client that trusts only the test authority and expects the server to be `hostName`.
std::shared_ptr<grpc::Channel> tlsChannel(const QString& folder, int port,
                                          const QString& hostName) {
    grpc::SslCredentialsOptions options;
    options.pem_root_certs = readText(folder + QStringLiteral("/ca.pem")).toStdString();
    grpc::ChannelArguments arguments;
    arguments.SetSslTargetNameOverride(hostName.toStdString());
    return grpc::CreateCustomChannel(QStringLiteral("127.0.0.1:%1").arg(port).toStdString(),
                                     grpc::SslCredentials(options), arguments);
}

// Opens one session and returns the status of that call. The channel connects lazily, so a failed
// handshake shows up here and not when the channel is made.
grpc::Status openOn(std::shared_ptr<grpc::Channel> channel) {
    grpc::Status status;
    RawClient(std::move(channel)).openSession(QStringView(ModuleClassicGUID).toString(), &status);
    return status;
}

using TlsTest = TlsDemoServerTest;

TEST_P(TlsTest, AClientExpectingTheHostTalksToItOverTls) {
    const grpc::Status opened = openOn(tlsChannel(folder.path(), server.port(), "localhost"));
    EXPECT_TRUE(opened.ok()) << opened.error_message();
    // A plain-text client gets nothing from a TLS server.
    EXPECT_FALSE(openOn(plainChannel(server.port())).ok());
}

// Same authority and same server as in the test above; only the expected name differs, so the
// refusal comes from the host check. gRPC reports a failed handshake as UNAVAILABLE.
TEST_P(TlsTest, AClientRefusesACertificateForAnotherHost) {
    EXPECT_EQ(openOn(tlsChannel(folder.path(), server.port(), "otro.example")).error_code(),
              grpc::StatusCode::UNAVAILABLE);
}

TEST_P(TlsTest, AClientExpectingTlsRefusesAPlainServer) {
    // A second server beside the fixture's, plain because serverEnvironment() removes the
    // certificate variables.
    ServerProcess plain(folder.path());
    ASSERT_TRUE(plain.listen(database.urlText(), files())) << plain.log().toStdString();
    EXPECT_EQ(openOn(tlsChannel(folder.path(), plain.port(), "localhost")).error_code(),
              grpc::StatusCode::UNAVAILABLE);
}

TEST_P(TlsTest, PlainTextIsRefusedOnAnAddressOthersCanReach) {
    ServerProcess open(folder.path());
    EXPECT_FALSE(
        open.start({QStringLiteral("--listen"), QStringLiteral("0.0.0.0:0"), QStringLiteral("--db"),
                    database.urlText(), QStringLiteral("--files"), files()}));
    // Exit code 1 tells a deliberate refusal from a crash or a hang, which waitForExit reports as
    // -1.
    EXPECT_EQ(open.waitForExit(), 1);
    EXPECT_TRUE(open.log().contains(QStringLiteral("Refusing plain text")))
        << open.log().toStdString();
    EXPECT_FALSE(open.log().contains(QStringLiteral("listening on")));
}

INSTANTIATE_TEST_SUITE_P(Engines, TlsTest, testing::Values(server::Engine::SQLite), engineName);

} // namespace
} // namespace cnm::test
