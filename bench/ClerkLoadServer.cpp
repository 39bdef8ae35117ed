#include "bench/ClerkLoadServer.h"

#include "contract/ServerIdentity.h"
#include "platform/Exceptions.h"
#include "server/EmbeddedServer.h"
#include "tests/server/network/LoadClient.h"
#include "tests/support/TestCertificates.h"

#include <QStringView>

namespace cnm::bench {

std::unique_ptr<ClerkLoadServer> ClerkLoadServer::start(server::Engine engine) {
    auto database = std::make_unique<test::ScratchDatabase>(engine);
    if (!database->available())
        return nullptr;
    return std::unique_ptr<ClerkLoadServer>(new ClerkLoadServer(std::move(database)));
}

ClerkLoadServer::ClerkLoadServer(std::unique_ptr<test::ScratchDatabase> database)
    : database_(std::move(database)) {
    server::ServerSettings settings;
    settings.database = database_->url();
    settings.fileFolder = folder_.filePath(QStringLiteral("files"));
    auto core = server::openServer(settings, server::NewDatabase::AddDemoData);

    test::makeLocalhostCertificates(folder_.path());
    authority_ = test::readPemFile(folder_.filePath(QStringLiteral("ca.pem")));
    options_.address = server::network::ListenAddress::parse(QStringLiteral("127.0.0.1:0"));
    options_.tlsCertificateFile = folder_.filePath(QStringLiteral("server.pem"));
    options_.tlsKeyFile = folder_.filePath(QStringLiteral("server.key"));
    server_ = std::make_unique<server::network::NetworkServer>(
        std::move(core), options_,
        QList<Guid>{Guid::fromString(QStringView(ModuleClassicGUID).toString())});
    port_ = server_->start();
}

ClerkLoadServer::~ClerkLoadServer() {
    server_.reset(); // stops and closes the database before it is dropped
}

} // namespace cnm::bench
