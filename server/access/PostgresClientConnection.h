#pragma once

#include "server/Database.h"
#include "server/access/ClientConnection.h"

#include <functional>
#include <memory>

namespace cnm::server {

// A client-statement connection to PostgreSQL under the database's client role: grants,
// column privileges and row-level security keep it to what its client may read and write.
// Before a call it writes the client's companies and write grants, keyed by its backend, with
// the server's own connection (`ownerConnection`), where the policies read them; each
// transaction gets the statement time limit.
std::unique_ptr<ClientConnection>
openPostgresClientConnection(const QString& connectionName, const DatabaseUrl& url,
                             std::function<QSqlDatabase()> ownerConnection);

} // namespace cnm::server
