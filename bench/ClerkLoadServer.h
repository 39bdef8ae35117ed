#pragma once

#include "server/Database.h"
#include "server/network/NetworkServer.h"
#include "tests/support/ScratchDatabase.h"

#include <QTemporaryDir>
#include <memory>
#include <string>

namespace cnm::bench {

// The real network server of the product in this process, over TLS on a free port of
// 127.0.0.1, on a fresh demo database of one engine: a SQLite file in a temporary folder, or a
// database of its own in the PostgreSQL of CNM_TEST_POSTGRES, dropped with the server. Its
// options are the server program's defaults.
class ClerkLoadServer {
public:
    // None for PostgreSQL when CNM_TEST_POSTGRES is not set; raises Exception when the
    // database or the server cannot be set up.
    static std::unique_ptr<ClerkLoadServer> start(server::Engine engine);
    ~ClerkLoadServer();
    ClerkLoadServer(const ClerkLoadServer&) = delete;
    ClerkLoadServer& operator=(const ClerkLoadServer&) = delete;

    int port() const { return port_; }
    // The PEM of the authority that signed the server's certificate for "localhost".
    const std::string& authority() const { return authority_; }
    int workers() const { return options_.workers; }

private:
    explicit ClerkLoadServer(std::unique_ptr<test::ScratchDatabase> database);

    std::unique_ptr<test::ScratchDatabase> database_; // outlives the server
    QTemporaryDir folder_;
    server::network::NetworkServerOptions options_;
    std::unique_ptr<server::network::NetworkServer> server_;
    int port_ = 0;
    std::string authority_;
};

} // namespace cnm::bench
