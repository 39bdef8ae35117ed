#include "server/Schema.h"

#include "platform/Exceptions.h"
#include "server/Catalogue.h"
#include "server/SqlQuery.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace cnm::server {
namespace {

const QString versionTable = QStringLiteral("ZV_SCHEMA");

// Servers starting together on one PostgreSQL database take turns (key: "cnmschem").
constexpr qint64 schemaLockKey = 0x636E6D736368656D;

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

void requireOrderedSteps(int codeVersion, const QList<Migration>& steps) {
    int previous = 1;
    for (const Migration& step : steps) {
        if (step.version <= previous || step.version > codeVersion || !step.statements)
            throw Exception(
                QStringLiteral("Migration step %1 is empty or out of order (schema version %2)")
                    .arg(step.version)
                    .arg(codeVersion));
        previous = step.version;
    }
}

void createSchema(QSqlDatabase& db, Engine engine, int codeVersion) {
    executeAll(db, schemaStatements(engine));
    recordVersion(db, QStringLiteral("INSERT INTO ZV_SCHEMA (VERSION) VALUES (?)"), codeVersion);
}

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

} // namespace

const QList<Migration>& migrations() {
    static const QList<Migration> steps;
    return steps;
}

void ensureSchema(Database& database) {
    ensureSchema(database, schemaVersion(), migrations());
}

void ensureSchema(Database& database, int codeVersion, const QList<Migration>& steps) {
    requireOrderedSteps(codeVersion, steps);
    const Engine engine = database.engine();
    inTransaction(database, [&](QSqlDatabase& db) {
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
}

} // namespace cnm::server
