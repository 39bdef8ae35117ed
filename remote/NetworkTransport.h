#pragma once

#include "contract/AppServer.h"
#include "contract/Guid.h"

#include <QString>
#include <memory>

namespace cnm {

// A server computer as a connection names it: "host", "host:port", "[IPv6]:port" or a bare
// IPv6 address. Without a port it is the setting CNMRUVEL_SERVER_PORT, else 50061.
struct ServerAddress {
    QString host;
    quint16 port = 0;

    QString target() const;  // "host:port", an IPv6 address in brackets
    bool isLoopback() const; // localhost, 127.0.0.0/8, ::1
};

// Raises Exception for a malformed computer name or port.
ServerAddress parseServerAddress(const QString& computer);

// Plain text only to this computer and only when the setting CNMRUVEL_SERVER_PLAINTEXT is 1;
// every other connection is TLS, checked against the system's roots or the PEM file of the
// setting CNMRUVEL_SERVER_CA, and against the host name.
bool usesPlainText(const ServerAddress& address);

// Opens a session of the class on the server of that computer within the connect deadline;
// raises Exception when it is down, unreachable, fails the certificate check or refuses.
std::unique_ptr<AppServer> connectToServer(const QString& computer, const Guid& classId);

// Makes connections with a computer name reach the network server (connectToServer).
void installNetworkTransport();

} // namespace cnm
