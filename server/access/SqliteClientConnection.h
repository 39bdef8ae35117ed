#pragma once

#include "server/access/ClientConnection.h"

#include <memory>

namespace cnm::server {

// A client-statement connection on a SQLite file. The engine keeps client statements to the
// business tables through an authorizer on the connection: reads only reach temporary views
// that hide the secret columns and the rows of other companies, writes only the views' own
// triggers, which check the rows' companies and owners; pragmas, ATTACH, catalogue tables and
// functions off the allow-list are refused; defensive mode is on, the two-argument tokenizer
// and extension loading off; a progress handler ends a statement past its time. The file of
// the server's secrets is never attached.
std::unique_ptr<ClientConnection> openSqliteClientConnection(const QString& connectionName,
                                                             const QString& file,
                                                             const ClientLimits& limits);

} // namespace cnm::server
