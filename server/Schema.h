#pragma once

#include "server/Database.h"

#include <QList>
#include <QStringList>
#include <functional>

namespace cnm::server {

// One step of the schema's history: the statements that raise a database from the previous
// version to `version`.
struct Migration {
    int version = 0;
    std::function<QStringList(Engine)> statements;
};

// The steps of this code, oldest first; the last one reaches schemaVersion().
const QList<Migration>& migrations();

// Creates the catalogue's tables in a database that has none of them, or raises an existing
// schema to schemaVersion() with the migrations, in one transaction; does nothing when the
// schema is current. Raises Exception for a schema newer than this code or for a database that
// holds some of the tables without a schema version.
void ensureSchema(Database& database);

// The same with the version and steps given, so that migrations can be tried on their own.
void ensureSchema(Database& database, int codeVersion, const QList<Migration>& steps);

} // namespace cnm::server
