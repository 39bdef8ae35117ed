#pragma once

#include "server/Database.h"

#include <QSqlDatabase>

namespace cnm::server {

// Gives the client role of a PostgreSQL database exactly what client statements may do, on the
// owner's connection (inside the schema transaction): the role itself when it is missing and
// the owner may create it, the grants (SELECT on the business tables but the secret columns,
// writes on the tables clients write), row-level security by company, user and write grant on
// every business table, and the functions its policies read the call's client through. The
// server's own tables stay out of its reach. Raises Exception, saying what the database
// administrator must run, when the role is missing or has rights it must not have.
void preparePostgresClientAccess(QSqlDatabase& owner, const DatabaseUrl& url);

// The table that holds each client connection's client, by backend.
inline constexpr char clientContextTable[] = "ZV_CONTX";

} // namespace cnm::server
