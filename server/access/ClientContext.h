#pragma once

#include "server/UserRights.h"

#include <QList>
#include <QString>
#include <chrono>

namespace cnm::server {

// Who a client statement runs for: the engines confine it to these companies and to the writes
// these rights allow.
struct ClientContext {
    QString user; // the user code as stored
    UserRights rights;
    QList<int> companies;

    bool operator==(const ClientContext&) const = default;
};

// What a client call runs on its connection.
enum class ClientWork {
    Read,   // one SELECT of the client's, in a read-only transaction
    Write,  // the server's own statements for the rows of a delta
    Change, // one UPDATE or DELETE of the client's (EjecutarSQL)
};

// What one client call may spend.
struct ClientLimits {
    std::chrono::milliseconds statementTime{30000};
    int replyRows = 500000;
    qint64 replyBytes = 64LL * 1024 * 1024;
    int statementCharacters = 65536;
};

} // namespace cnm::server
