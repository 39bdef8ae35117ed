#include "tests/server/network/OwnerDatabase.h"

#include "platform/Exceptions.h"

#include <QCryptographicHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>

namespace cnm::test {
namespace {

const QString copySchema = QStringLiteral("cnm_pristine");

[[noreturn]] void raise(const QSqlError& error) {
    const QString text = error.databaseText().trimmed();
    throw EDatabaseError(text.isEmpty() ? error.text() : text);
}

QVariant exec(QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    if (!query.exec(sql))
        raise(query.lastError());
    return query.next() ? query.value(0) : QVariant();
}

// One text of every row, in an order of the engine's, built by the engine itself.
QString rowsText(QSqlDatabase& db, server::Engine engine, const QString& table) {
    if (engine == server::Engine::PostgreSQL)
        return exec(db, QStringLiteral("SELECT count(*) || ':' || coalesce(string_agg(t::text, "
                                       "chr(30) ORDER BY t::text), '') FROM %1 t")
                            .arg(table))
            .toString();
    QSqlQuery columns(db);
    if (!columns.exec(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(table)))
        raise(columns.lastError());
    QStringList quoted;
    for (int i = 0; i < columns.record().count(); ++i)
        quoted.append(QStringLiteral("quote(%1)").arg(columns.record().fieldName(i)));
    return exec(db, QStringLiteral("SELECT count(*) || ':' || coalesce(group_concat(r, char(30)), "
                                   "'') FROM (SELECT %1 AS r FROM %2 ORDER BY r)")
                        .arg(quoted.join(QStringLiteral(" || ',' || ")), table))
        .toString();
}

} // namespace

OwnerDatabase::OwnerDatabase(server::DatabaseUrl url) : url_(std::move(url)) {}

template <typename Work> auto OwnerDatabase::connected(Work&& work) const {
    static std::atomic<int> connections = 0;
    // Declared first, so that it runs once the connection below is gone.
    struct Removal {
        QString name;
        ~Removal() { QSqlDatabase::removeDatabase(name); }
    } removal{QStringLiteral("owner-%1").arg(++connections)};

    const bool sqlite = url_.engine == server::Engine::SQLite;
    QSqlDatabase db = QSqlDatabase::addDatabase(sqlite ? QStringLiteral("QSQLITE")
                                                       : QStringLiteral("QPSQL"),
                                                removal.name);
    if (sqlite) {
        db.setDatabaseName(url_.sqliteFile);
        // The server may hold the write lock for a moment.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    } else {
        db.setHostName(url_.host);
        db.setPort(url_.port);
        db.setDatabaseName(url_.database);
        db.setUserName(url_.user);
        db.setPassword(url_.password);
    }
    if (!db.open())
        raise(db.lastError());
    return work(db);
}

template <typename Work> auto OwnerDatabase::withCopy(Work&& work) const {
    return connected([&](QSqlDatabase& db) {
        if (url_.engine == server::Engine::SQLite)
            exec(db, QStringLiteral("ATTACH DATABASE '%1' AS %2")
                         .arg(url_.sqliteFile + QStringLiteral(".pristine"), copySchema));
        return work(db);
    });
}

QVariant OwnerDatabase::run(const QString& sql) const {
    return connected([&](QSqlDatabase& db) { return exec(db, sql); });
}

QList<QByteArray> OwnerDatabase::fingerprints(const QStringList& tables) const {
    return connected([&](QSqlDatabase& db) {
        QList<QByteArray> digests;
        for (const QString& table : tables)
            digests.append(QCryptographicHash::hash(rowsText(db, url_.engine, table).toUtf8(),
                                                    QCryptographicHash::Sha256));
        return digests;
    });
}

void OwnerDatabase::keepCopy(const QStringList& tables) const {
    withCopy([&](QSqlDatabase& db) {
        if (url_.engine == server::Engine::PostgreSQL)
            exec(db, QStringLiteral("CREATE SCHEMA ") + copySchema);
        for (const QString& table : tables)
            exec(db, QStringLiteral("CREATE TABLE %1.%2 AS SELECT * FROM %2").arg(copySchema, table));
    });
}

void OwnerDatabase::restoreCopy(const QStringList& tables) const {
    withCopy([&](QSqlDatabase& db) {
        if (!db.transaction())
            raise(db.lastError());
        try {
            for (const QString& table : tables) {
                exec(db, QStringLiteral("DELETE FROM %1").arg(table));
                exec(db,
                     QStringLiteral("INSERT INTO %2 SELECT * FROM %1.%2").arg(copySchema, table));
            }
        } catch (...) {
            db.rollback();
            throw;
        }
        if (!db.commit())
            raise(db.lastError());
    });
}

} // namespace cnm::test
