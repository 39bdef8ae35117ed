#pragma once

#include "contract/AppServer.h"
#include "contract/Guid.h"
#include "server/ServerCore.h"
#include "server/network/NetworkServer.h"

#include <QTemporaryDir>
#include <memory>

namespace cnm::bench {

// The network server of one server core on a free port of 127.0.0.1, in plain text or over
// TLS with throw-away certificates for "localhost", as a multi-client set-up runs it. It stops,
// and its certificates go, with the object.
class LoopbackServer {
public:
    enum class Transport { PlainText, Tls };

    // Raises Exception when the server cannot start.
    LoopbackServer(std::shared_ptr<server::ServerCore> core, const Guid& serverClass,
                   Transport transport);

    // A new session of the served class, not logged in; raises Exception when refused.
    std::unique_ptr<AppServer> connect() const;

private:
    Guid serverClass_;
    Transport transport_;
    QTemporaryDir certificates_;
    std::unique_ptr<server::network::NetworkServer> server_;
    int port_ = 0;
};

} // namespace cnm::bench
