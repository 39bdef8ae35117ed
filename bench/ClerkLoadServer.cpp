/*
 * Prepares a scratch database and runs the server program on it for the load benchmark. start()
 * makes the database and gives null when its engine is not available; the constructor then runs
 * the program once to fill the demo database and again to listen. The certificates are written
 * between the two, since the second run gets their paths through its environment.
 */
#include "bench/ClerkLoadServer.h"

#include "platform/Exceptions.h"
#include "tests/server/network/LoadClient.h"
#include "tests/support/TestCertificates.h"

namespace cnm::bench {

std::unique_ptr<ClerkLoadServer> ClerkLoadServer::start(server::Engine engine) {
    auto database = std::make_unique<test::ScratchDatabase>(engine);
    if (!database->available())
        return nullptr;
    // The constructor is private and out of reach of std::make_unique, hence the plain new.
    return std::unique_ptr<ClerkLoadServer>(new ClerkLoadServer(std::move(database)));
}

ClerkLoadServer::ClerkLoadServer(std::unique_ptr<test::ScratchDatabase> database)
    : database_(std::move(database)) {
    // Real password hashing, and no call log: the server as it is run.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removed before the first run, because both runs take this environment.
    environment.remove(QStringLiteral("CNM_PWHASH_FAST"));
    const QString files = folder_.filePath(QStringLiteral("files"));
    if (const QString failure = test::runServerProgram(
            {QStringLiteral("--init-db"), QStringLiteral("--demo"), QStringLiteral("--db"),
             database_->urlText(), QStringLiteral("--files"), files},
            environment);
        !failure.isEmpty())
        throw Exception(failure);

    test::makeLocalhostCertificates(folder_.path());
    authority_ = test::readPemFile(folder_.filePath(QStringLiteral("ca.pem")));
    environment.insert(QStringLiteral("CNMRUVEL_TLS_CERT"), folder_.filePath("server.pem"));
    environment.insert(QStringLiteral("CNMRUVEL_TLS_KEY"), folder_.filePath("server.key"));
    if (!server_.listen(database_->urlText(), files, {}, environment))
        throw Exception(QStringLiteral("cnmruvel-server did not listen: %1").arg(server_.log()));
}

ClerkLoadServer::~ClerkLoadServer() {
    // The stop of a service manager; the database is dropped once the server has ended.
    server_.terminate();
}

} // namespace cnm::bench
