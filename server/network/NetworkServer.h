#pragma once

#include "contract/Guid.h"
#include "server/ServerCore.h"
#include "server/network/FairQueue.h"
#include "server/network/ListenAddress.h"
#include "server/network/SessionTable.h"

#include <QList>
#include <QString>
#include <chrono>
#include <memory>

namespace grpc {
class Server;
}

namespace cnm::server::network {

class AppServerService;

inline constexpr int maxWorkers = 64;

// Two workers per core, at most maxWorkers.
int defaultWorkerCount();
// Half the cores for logins, at most as many as may check passwords at once.
int defaultLoginWorkerCount();

struct NetworkServerOptions {
    ListenAddress address;
    // PEM files; both empty serves plain text, which only a loopback address may.
    QString tlsCertificateFile;
    QString tlsKeyFile;
    SessionLimits sessions;
    int workers = defaultWorkerCount();
    int loginWorkers = defaultLoginWorkerCount();
    // The calls that may wait for a worker, per lane.
    QueueLimits queue;
    int connectionIdleMs = 10 * 60 * 1000;
    int keepaliveMs = 60 * 1000;
    // Larger requests are refused by gRPC before anything decodes them.
    int maxReceiveBytes = 64 * 1024 * 1024;
};

// The application server on the network: every client connection opens sessions of the same
// server object the embedded one uses, one ServerSession per session token.
class NetworkServer {
public:
    // `servedClasses` are the class identities a client may open a session of.
    NetworkServer(std::shared_ptr<ServerCore> core, NetworkServerOptions options,
                  QList<Guid> servedClasses);
    ~NetworkServer();
    NetworkServer(const NetworkServer&) = delete;
    NetworkServer& operator=(const NetworkServer&) = delete;

    // Starts listening; returns the port (the chosen one when the address gave 0). Raises
    // Exception when TLS is missing on a non-loopback address, a certificate file cannot be
    // read or the address cannot be bound.
    int start();
    // Stops accepting calls and closes every session. A read still running is worth nothing
    // now, an apply is: the calls that may write get `writeGrace` to finish by themselves;
    // then every statement still running is interrupted until the calls have ended. A
    // database transaction always ends whole.
    void shutdown(std::chrono::milliseconds writeGrace);

private:
    std::shared_ptr<ServerCore> core_;
    NetworkServerOptions options_;
    std::unique_ptr<SessionTable> sessions_;
    std::unique_ptr<AppServerService> service_;
    std::unique_ptr<grpc::Server> server_;
};

} // namespace cnm::server::network
