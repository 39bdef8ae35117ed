/*
 * Reaches the test database over a named Qt connection of its own, digests tables to show whether
 * they changed, and sets copies aside to restore later. The public calls hand their work to
 * connected(), which reopens a dead connection and runs the work again. Failed statements become
 * EDatabaseError through raise(). On SQLite the digests are cached under the data version and
 * table list, and restoreCopy drops that cache. A table must have gone through keepCopy before
 * restoreCopy can bring it back.
 */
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

// Names a schema on PostgreSQL and the attached database on SQLite, so the same `%1.%2` statements
// work on both.
const QString copySchema = QStringLiteral("cnm_pristine");

[[noreturn]] void raise(const QSqlError& error) {
    const QString text = error.databaseText().trimmed();
    throw EDatabaseError(text.isEmpty() ? error.text() : text);
}

// Gives the first column of the first row, or an invalid QVariant when the statement returns no
// row, as a DELETE does.
QVariant exec(QSqlDatabase db, const QString& sql) {
    QSqlQuery query(db);
    if (!query.exec(sql))
        raise(query.lastError());
    return query.next() ? query.value(0) : QVariant();
}

// One text of every row, in an order of the engine's, built by the engine itself.
QString rowsText(QSqlDatabase db, server::Engine engine, const QString& table) {
    // Rows are sorted by their text, so the physical order does not matter. string_agg over no
    // rows is NULL and would turn the whole result NULL; with coalesce an empty table gives "0:".
    if (engine == server::Engine::PostgreSQL)
        return exec(db, QStringLiteral("SELECT count(*) || ':' || coalesce(string_agg(t::text, "
                                       "chr(30) ORDER BY t::text), '') FROM %1 t")
                            .arg(table))
            .toString();
    // LIMIT 0 fetches the column names without any row. Each column then goes through quote(),
    // which writes NULL as a word and text in quotes, so NULL and an empty string stay apart and
    // one NULL does not blank the row. Columns a and b become quote(a) || ',' || quote(b).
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

// isOpen() alone can stay true after the server has ended the connection, so a statement has to
// make the trip.
bool answers(QSqlDatabase db) {
    QSqlQuery query(db);
    return db.isOpen() && query.exec(QStringLiteral("SELECT 1"));
}

} // namespace

OwnerDatabase::OwnerDatabase(server::DatabaseUrl url) : url_(std::move(url)) {
    // Qt keeps connections by name for the whole process, so each object needs its own: owner-1,
    // then owner-2.
    static std::atomic<int> connections = 0;
    name_ = QStringLiteral("owner-%1").arg(++connections);
    open();
}

OwnerDatabase::~OwnerDatabase() {
    // The `false` keeps Qt from opening the connection just to close it. The handle is a
    // temporary, gone before removeDatabase, which expects no handle in use.
    QSqlDatabase::database(name_, false).close();
    QSqlDatabase::removeDatabase(name_);
}

void OwnerDatabase::open() {
    const bool sqlite = url_.engine == server::Engine::SQLite;
    // On a reopen the dead connection still holds the name and has to go first.
    if (QSqlDatabase::contains(name_))
        QSqlDatabase::removeDatabase(name_);
    QSqlDatabase db = QSqlDatabase::addDatabase(
        sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), name_);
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
    // An attachment belongs to its connection, so it is made again on each open. For x.db the
    // copies live in x.db.pristine.
    if (sqlite)
        exec(db, QStringLiteral("ATTACH DATABASE '%1' AS %2")
                     .arg(url_.sqliteFile + QStringLiteral(".pristine"), copySchema));
}

// `work` may run twice, the second time from its start, so what it did before the connection broke
// must bear repeating. It receives the handle as an argument because open() replaces the
// connection. An error in the second run goes to the caller.
template <typename Work> auto OwnerDatabase::connected(Work&& work) {
    try {
        return work(QSqlDatabase::database(name_, false));
    } catch (const EDatabaseError&) {
        if (answers(QSqlDatabase::database(name_, false)))
            throw; // the statement failed, not the connection
    }
    open();
    return work(QSqlDatabase::database(name_, false));
}

QVariant OwnerDatabase::run(const QString& sql) {
    return connected([&](QSqlDatabase db) { return exec(db, sql); });
}

QList<QByteArray> OwnerDatabase::fingerprints(const QStringList& tables) {
    return connected([&](QSqlDatabase db) {
        if (url_.engine == server::Engine::SQLite) {
            // The version is read before the rows: a commit that lands in between gives the next
            // call a different version, and so new digests. A different table list also misses the
            // cache.
            const qint64 version = exec(db, QStringLiteral("PRAGMA data_version")).toLongLong();
            if (version == dataVersion_ && tables == digestedTables_)
                return digests_;
            dataVersion_ = version;
        }
        QList<QByteArray> digests;
        for (const QString& table : tables)
            digests.append(QCryptographicHash::hash(rowsText(db, url_.engine, table).toUtf8(),
                                                    QCryptographicHash::Sha256));
        digestedTables_ = tables;
        digests_ = digests;
        return digests;
    });
}

void OwnerDatabase::keepCopy(const QStringList& tables) {
    connected([&](QSqlDatabase db) {
        if (url_.engine == server::Engine::PostgreSQL)
            exec(db, QStringLiteral("CREATE SCHEMA IF NOT EXISTS ") + copySchema);
        for (const QString& table : tables) {
            // Dropping first lets a later keepCopy, or a second run after a lost connection,
            // replace the old copy. CREATE TABLE AS takes over the rows but not keys or
            // constraints.
            exec(db, QStringLiteral("DROP TABLE IF EXISTS %1.%2").arg(copySchema, table));
            exec(db,
                 QStringLiteral("CREATE TABLE %1.%2 AS SELECT * FROM %2").arg(copySchema, table));
        }
    });
}

void OwnerDatabase::restoreCopy(const QStringList& tables) {
    connected([&](QSqlDatabase db) {
        // All tables are emptied and refilled in one transaction, so a failure at any of them
        // rolls back to the rows they had before.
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
        // This connection's own commits leave the data version as it was.
        dataVersion_ = -1;
    });
}

} // namespace cnm::test
