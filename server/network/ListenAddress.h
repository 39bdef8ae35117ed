#pragma once

#include <QString>

namespace cnm::server::network {

// Where the network server listens: "HOST:PORT", "[IPv6]:PORT"; port 0 lets the system choose.
struct ListenAddress {
    QString host;
    int port = 0;

    // Raises Exception for a text of another form or a port out of range.
    static ListenAddress parse(const QString& text);
    // As gRPC takes it, with brackets around an IPv6 host.
    QString toString() const;
    // Only these addresses may be served without TLS: nobody else can reach them.
    bool isLoopback() const;
};

} // namespace cnm::server::network
