#include "bench/LoopbackServer.h"

#include "remote/NetworkTransport.h"
#include "tests/support/ScopedSetting.h"
#include "tests/support/TestCertificates.h"

#include <QList>

namespace cnm::bench {

using server::network::NetworkServer;
using server::network::NetworkServerOptions;
using test::ScopedSetting;

LoopbackServer::LoopbackServer(std::shared_ptr<server::ServerCore> core, const Guid& serverClass,
                               Transport transport)
    : serverClass_(serverClass), transport_(transport) {
    // The system's resolver for "localhost", as the tests use it: gRPC's own leaks at exit.
    qputenv("GRPC_DNS_RESOLVER", "native");
    NetworkServerOptions options;
    options.address = server::network::ListenAddress::parse(QStringLiteral("127.0.0.1:0"));
    if (transport == Transport::Tls) {
        test::makeLocalhostCertificates(certificates_.path());
        options.tlsCertificateFile = certificates_.filePath(QStringLiteral("server.pem"));
        options.tlsKeyFile = certificates_.filePath(QStringLiteral("server.key"));
    }
    server_ = std::make_unique<NetworkServer>(std::move(core), options, QList<Guid>{serverClass});
    port_ = server_->start();
}

std::unique_ptr<AppServer> LoopbackServer::connect() const {
    if (transport_ == Transport::PlainText) {
        ScopedSetting plainText("CNMRUVEL_SERVER_PLAINTEXT", QStringLiteral("1"));
        return connectToServer(QStringLiteral("127.0.0.1:%1").arg(port_), serverClass_);
    }
    // The certificate names "localhost", so the client connects by that name.
    ScopedSetting plainText("CNMRUVEL_SERVER_PLAINTEXT", QString());
    ScopedSetting authority("CNMRUVEL_SERVER_CA", certificates_.filePath(QStringLiteral("ca.pem")));
    return connectToServer(QStringLiteral("localhost:%1").arg(port_), serverClass_);
}

} // namespace cnm::bench
