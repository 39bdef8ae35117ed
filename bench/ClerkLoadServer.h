#pragma once

#include "server/Database.h"
#include "tests/server/network/ServerProcess.h"
#include "tests/support/ScratchDatabase.h"

#include <QTemporaryDir>
#include <memory>
#include <string>

namespace cnm::bench {

// The real server program, cnmruvel-server, in a process of its own as a company runs it: over
// TLS on a free port of 127.0.0.1, on a fresh demo database of one engine (a SQLite file in a
// temporary folder, or a database of its own in the PostgreSQL of CNM_TEST_POSTGRES), with its
// default options and real password hashing. The database goes with the server.
class ClerkLoadServer {
public:
    // None for PostgreSQL when CNM_TEST_POSTGRES is not set; raises Exception when the
    // database or the server cannot be set up.
    static std::unique_ptr<ClerkLoadServer> start(server::Engine engine);
    ~ClerkLoadServer();
    ClerkLoadServer(const ClerkLoadServer&) = delete;
    ClerkLoadServer& operator=(const ClerkLoadServer&) = delete;

    int port() const { return server_.port(); }
    // The PEM of the authority that signed the server's certificate for "localhost".
    const std::string& authority() const { return authority_; }

private:
    explicit ClerkLoadServer(std::unique_ptr<test::ScratchDatabase> database);

    std::unique_ptr<test::ScratchDatabase> database_; // outlives the server
    QTemporaryDir folder_;
    test::ServerProcess server_{folder_.path()};
    std::string authority_;
};

} // namespace cnm::bench
