#include "server/Schema.h"

#include "platform/Exceptions.h"
#include "server/Catalogue.h"
#include "server/SqlQuery.h"
#include "server/access/PostgresAccess.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace cnm::server {
namespace {

// Upper case like the names catalogueTablesPresent collects, because the set lookup is
// case-sensitive. The catalogue must list this table too, or it would never count as present.
const QString versionTable = QStringLiteral("ZV_SCHEMA");

// Servers starting together on one PostgreSQL database take turns (key: "cnmschem").
constexpr qint64 schemaLockKey = 0x636E6D736368656D;

// Qt reports a failed statement only through the return value; raising it here keeps a failed step
// from being passed over and its version recorded anyway.
void execute(QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw EDatabaseError(QStringLiteral("%1\n%2").arg(query.lastError().text(), sql));
}

void executeAll(QSqlDatabase& db, const QStringList& statements) {
    for (const QString& sql : statements)
        execute(db, sql);
}

// The catalogue tables that the database already has, by upper-case name.
QSet<QString> catalogueTablesPresent(QSqlDatabase& db) {
    QSet<QString> present;
    // PostgreSQL folds unquoted names to lower case, so the upper-case copy gives both engines one
    // spelling. Tables the catalogue does not know are skipped and do not make a database count as
    // used.
    for (const QString& name : db.tables(QSql::Tables))
        if (findTable(name))
            present.insert(name.toUpper());
    return present;
}

int storedVersion(QSqlDatabase& db) {
    QSqlQuery query = runQuery(db, QStringLiteral("SELECT VERSION FROM ZV_SCHEMA"));
    QList<int> versions;
    while (query.next())
        versions.append(query.value(0).toInt());
    if (versions.size() != 1)
        throw Exception(QStringLiteral("The table ZV_SCHEMA must hold one schema version; it "
                                       "holds %1")
                            .arg(versions.size()));
    return versions.first();
}

void recordVersion(QSqlDatabase& db, const QString& statement, int version) {
    runQuery(db, statement, {version});
}

// Version 1 is the starting point, so the first step is 2 at the lowest. For code version 3 the
// steps 2, 3 pass, while 2, 2 or 3, 2 or a step 4 raise.
void requireOrderedSteps(int codeVersion, const QList<Migration>& steps) {
    int previous = 1;
    for (const Migration& step : steps) {
        // The last test is for a missing function, not an empty list: step 2 returns no statements
        // on PostgreSQL and still counts.
        if (step.version <= previous || step.version > codeVersion || !step.statements)
            throw Exception(
                QStringLiteral("Migration step %1 is empty or out of order (schema version %2)")
                    .arg(step.version)
                    .arg(codeVersion));
        previous = step.version;
    }
}

void createSchema(QSqlDatabase& db, Engine engine, int codeVersion) {
    // A new database starts with no credentials, whatever a file of an earlier one held.
    if (engine == Engine::SQLite)
        for (const TableDef& def : tableCatalogue())
            if (def.store == TableStore::Secret)
                execute(db, QStringLiteral("DROP TABLE IF EXISTS %1.%2")
                                .arg(QLatin1String(secretSchema), def.name));
    executeAll(db, schemaStatements(engine));
    recordVersion(db, QStringLiteral("INSERT INTO ZV_SCHEMA (VERSION) VALUES (?)"), codeVersion);
}

// From version 1 to 3, steps 2 and 3 run and each records its number; from version 2 only step 3
// runs. A list that ends short is noticed after its statements have run, so undoing them rests on
// the caller's transaction.
void migrate(QSqlDatabase& db, Engine engine, int from, int codeVersion,
             const QList<Migration>& steps) {
    int reached = from;
    for (const Migration& step : steps) {
        if (step.version <= from)
            continue;
        executeAll(db, step.statements(engine));
        recordVersion(db, QStringLiteral("UPDATE ZV_SCHEMA SET VERSION = ?"), step.version);
        reached = step.version;
    }
    if (reached != codeVersion)
        throw Exception(QStringLiteral("No migration leads the schema from version %1 to %2")
                            .arg(reached)
                            .arg(codeVersion));
}

// What client statements may reach, refreshed on every start so that it follows this code.
void prepareClientAccess(Database& database) {
    if (database.engine() != Engine::PostgreSQL)
        return; // SQLite's client connections confine themselves when they open
    // The lock of ensureSchema ended with its transaction, so it is taken again here.
    inTransaction(database, [&](QSqlDatabase& db) {
        execute(db, QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(schemaLockKey));
        preparePostgresClientAccess(db, database.url());
    });
}

} // namespace

const QList<Migration>& migrations() {
    static const QList<Migration> steps{
        // Version 2: on SQLite the password hashes move to the secrets' own file, which the
        // connections of client statements never attach.
        {2,
         [](Engine engine) {
             if (engine != Engine::SQLite)
                 return QStringList();
             const TableDef& credentials = *findTable(QStringLiteral("ZV_CREDE"));
             return QStringList{
                 createTableStatement(engine, credentials)
                     .replace(QStringLiteral("CREATE TABLE"),
                              QStringLiteral("CREATE TABLE IF NOT EXISTS")),
                 QStringLiteral("INSERT OR REPLACE INTO %1.ZV_CREDE (COD_USUA, PWD_HASH) SELECT "
                                "COD_USUA, PWD_HASH FROM main.ZV_CREDE")
                     .arg(QLatin1String(secretSchema)),
                 QStringLiteral("DROP TABLE main.ZV_CREDE"),
             };
         }},
        // Version 3: the log of the mailed statements.
        {3,
         [](Engine engine) {
             return QStringList{createTableStatement(engine, *findTable(QStringLiteral("ZV_CORRE")))
                                    .replace(QStringLiteral("CREATE TABLE"),
                                             QStringLiteral("CREATE TABLE IF NOT EXISTS"))};
         }},
    };
    return steps;
}

void ensureSchema(Database& database) {
    ensureSchema(database, schemaVersion(), migrations());
}

void ensureSchema(Database& database, int codeVersion, const QList<Migration>& steps) {
    requireOrderedSteps(codeVersion, steps);
    const Engine engine = database.engine();
    inTransaction(database, [&](QSqlDatabase& db) {
        // The lock must precede the table lookup, or two servers could both find the database
        // empty and both create the schema.
        if (engine == Engine::PostgreSQL)
            execute(db, QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(schemaLockKey));
        const QSet<QString> present = catalogueTablesPresent(db);
        if (!present.contains(versionTable)) {
            if (!present.isEmpty()) {
                QStringList found(present.begin(), present.end());
                found.sort();
                throw Exception(QStringLiteral("The database %1 holds tables of this server (%2) "
                                               "but no schema version; it was not created by "
                                               "this server")
                                    .arg(database.url().displayName(), found.join(u',')));
            }
            createSchema(db, engine, codeVersion);
            // Leaves only the lambda; client access is still prepared below.
            return;
        }
        const int stored = storedVersion(db);
        if (stored > codeVersion)
            throw Exception(QStringLiteral("The database %1 has schema version %2, newer than "
                                           "this server's version %3: use a newer server")
                                .arg(database.url().displayName())
                                .arg(stored)
                                .arg(codeVersion));
        if (stored < codeVersion)
            migrate(db, engine, stored, codeVersion, steps);
    });
    prepareClientAccess(database);
}

} // namespace cnm::server
