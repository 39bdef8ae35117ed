#pragma once

#include "bench/LoopbackServer.h"
#include "contract/AppServer.h"
#include "contract/Guid.h"
#include "remote/SDCOMConnection.h"
#include "server/ServerCore.h"
#include "tests/support/ScratchDatabase.h"

#include <QSqlDatabase>
#include <QTemporaryDir>
#include <memory>

namespace cnm::bench {

// The PTU records of a large company on one engine, served every way a client reads them: a
// database of its own (see ScratchDatabase) holding 50,000 NM_RUVEL rows of two companies and
// an administrator, its server core, a logged-in in-process session, the network server over
// TLS on a free port of 127.0.0.1 with a logged-in client, and a logged-in connection for the
// suite's datasets. The servers stop, and the database and folders go, with the object.
class ReadBenchServer {
public:
    static constexpr int recordCount = 50000;

    // None for PostgreSQL when CNM_TEST_POSTGRES is not set; raises an exception when the
    // database or a server cannot be set up.
    static std::unique_ptr<ReadBenchServer> start(server::Engine engine);
    ~ReadBenchServer();
    ReadBenchServer(const ReadBenchServer&) = delete;
    ReadBenchServer& operator=(const ReadBenchServer&) = delete;

    const server::DatabaseUrl& url() const { return database_->url(); }
    // The server's own connection of the calling thread.
    QSqlDatabase serverConnection() { return core_->database().connection(); }
    AppServer& inProcess() { return *inProcess_; }
    AppServer& network() { return *network_; }
    SDCOMConnection& connection() { return connection_; }

private:
    explicit ReadBenchServer(std::unique_ptr<test::ScratchDatabase> database);

    std::unique_ptr<test::ScratchDatabase> database_; // outlives everything that uses it
    QTemporaryDir files_;
    std::shared_ptr<server::ServerCore> core_;
    std::unique_ptr<AppServer> inProcess_;
    std::unique_ptr<LoopbackServer> tls_;
    std::unique_ptr<AppServer> network_;
    Guid serverClass_;
    SDCOMConnection connection_;
};

} // namespace cnm::bench
