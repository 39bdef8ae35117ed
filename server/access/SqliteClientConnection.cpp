#include "server/access/SqliteClientConnection.h"

#include "platform/Exceptions.h"
#include "server/Catalogue.h"
#include "server/access/SqliteClientRows.h"
#include "server/access/TableRights.h"

#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlResult>
#include <map>
#include <memory>
#include <mutex>
#include <sqlite3.h>

namespace cnm::server {
namespace {

using Clock = std::chrono::steady_clock;

// Functions client statements may call: SQLite's own scalar, aggregate, date and window
// functions, and ours. Anything else (extension loading, the tokenizer, the engine's own
// sqlite_ functions, JSON table functions) is refused.
const QSet<QByteArray>& allowedFunctions() {
    // Kept in lower case, because decide lowers the name before it looks here. The views and
    // triggers are compiled as part of the client's statement and pass the same test, so the
    // functions they use (cnm_company, cnm_user, upper, trim) have to stay in the list.
    static const QSet<QByteArray> names{
        "abs",          "avg",         "char",         "coalesce",    "count",  "cume_dist",
        "date",         "datetime",    "dense_rank",   "first_value", "format", "glob",
        "group_concat", "hex",         "ifnull",       "iif",         "instr",  "julianday",
        "lag",          "last_value",  "lead",         "length",      "like",   "likelihood",
        "likely",       "lower",       "ltrim",        "max",         "min",    "nth_value",
        "ntile",        "nullif",      "percent_rank", "printf",      "quote",  "rank",
        "replace",      "round",       "row_number",   "rtrim",       "sign",   "strftime",
        "substr",       "substring",   "sum",          "time",        "total",  "trim",
        "typeof",       "unicode",     "unixepoch",    "unlikely",    "upper",  "ceil",
        "ceiling",      "floor",       "mod",          "power",       "pow",    "sqrt",
        "trunc",        "cnm_company", "cnm_user",
    };
    return names;
}

// What the connection's own triggers raise for a row outside the client's reach.
const QString otherCompanyRow = QStringLiteral("the row belongs to a company of another user");
// This text and the one above stand between single quotes in the triggers' SQL, so neither may
// contain an apostrophe. failStatement searches the error for both to recognise a refusal.
const QString otherUserRow = QStringLiteral("the row belongs to another user");

// The largest string, blob or row the connection handles, in bytes.
constexpr int maxValueBytes = 64 * 1024 * 1024;
// Instructions of SQLite's virtual machine between two calls of progress. A smaller number notices
// the deadline sooner but interrupts the work more often.
constexpr int progressSteps = 4000;

// The writers of one database file in this process wait for each other here, in the order they
// come, rather than in SQLite's busy handler, which sleeps up to 100 ms between its tries. Other
// processes still meet the busy timeout.
std::mutex& writeTurns(const QString& file) {
    // Guards the map alone, not the writers. Entries are never removed, so the reference each
    // connection keeps stays valid. The key is the path as given: connections share a turn only if
    // they name the file in the same way.
    static std::mutex guard;
    static std::map<QString, std::unique_ptr<std::mutex>> turns;
    std::lock_guard lock(guard);
    std::unique_ptr<std::mutex>& turn = turns[file];
    if (!turn)
        turn = std::make_unique<std::mutex>();
    return *turn;
}

// SQLite compares names without regard to case, so the sets of names hold upper case and lookups
// go through here. A null name becomes an empty one.
QByteArray upper(const char* text) {
    return text ? QByteArray(text).toUpper() : QByteArray();
}

QString quoted(const QString& name) {
    return u'"' + name + u'"';
}

// The columns a client sees of a table.
QStringList visibleColumns(const TableDef& table) {
    // Keeps the catalogue's order. The views, the pending tables and the statements that apply
    // them all take their columns from this list, which is what makes their values line up by
    // position.
    const QStringList hidden = hiddenColumns(table.name);
    QStringList columns;
    for (const ColumnDef& column : table.columns)
        if (!hidden.contains(column.name))
            columns.append(column.name);
    return columns;
}

class SqliteClientConnection final : public ClientConnection {
public:
    SqliteClientConnection(const QString& name, const QString& file, const ClientLimits& limits);
    ~SqliteClientConnection() override;

    void begin(const ClientContext& client, ClientWork work,
               std::chrono::milliseconds statementTime) override;
    void commit() override;
    void rollback() noexcept override;
    void prepare(QSqlQuery& query, const QString& sql) override;
    int execute(QSqlQuery& query, const QList<QVariant>& values) override;
    std::unique_ptr<ClientRows> read(const QString& sql, const QList<QVariant>& values) override;
    void savepoint(const QString& statement) override;
    QString writeTarget(const QString& table) const override {
        return QStringLiteral("main.") + table;
    }
    void interrupt() override;
    bool broken() const override { return false; }

private:
    // Trusted is for the class's own statements, and the connection returns to it at commit or
    // rollback; the other three follow the ClientWork given to begin.
    enum class Mode { Trusted, Read, Write, Change };

    // How a writable table's changes wait for the end of a client's change statement: its
    // triggers on the table's view fill the pending table, and these statements then apply
    // them.
    struct PendingWrites {
        QString table;
        QString pendingTable;
        // An entry stays null where the rules let nobody make that kind of write.
        sqlite3_stmt* apply[3] = {}; // by WriteKind
        sqlite3_stmt* clear = nullptr;
    };

    static int authorize(void* self, int action, const char* first, const char* second,
                         const char* database, const char* context);
    static int progress(void* self);
    static void companyFunction(sqlite3_context* context, int, sqlite3_value** arguments);
    static void userFunction(sqlite3_context* context, int, sqlite3_value**);

    int decide(int action, const char* first, const char* second, const char* database,
               const char* context) const;
    static bool isUnshadowedTable(const QString& name) {
        const TableDef* table = findTable(name);
        return (table && table->store != TableStore::Shared) ||
               name.startsWith(QStringLiteral("sqlite_"), Qt::CaseInsensitive) ||
               name.startsWith(QStringLiteral("pragma_"), Qt::CaseInsensitive);
    }
    bool isOwnContext(const char* context) const {
        return context && ownContexts_.contains(upper(context));
    }
    void configure(const ClientLimits& limits);
    void createViewsAndTriggers();
    void createWriteTriggers(const TableDef& table, const WriteRule& rule);
    void trusted(const QString& sql);
    sqlite3_stmt* prepareTrusted(const QString& sql);
    int applyPendingWrites();
    void requireClientStatement(sqlite3_stmt* statement) const;
    [[noreturn]] void failStatement(const QString& driverText);

    sqlite3* handle_ = nullptr;
    Mode mode_ = Mode::Trusted;
    QString secret_;
    QSet<QByteArray> views_;       // every view of ours, upper case
    QSet<QByteArray> ownContexts_; // the inner views and triggers that may reach the tables
    QList<PendingWrites> pending_;
    mutable QSet<QByteArray> touched_; // write grants whose view triggers the statement may run
    ClientContext client_;
    QSet<QByteArray> grants_; // "NM_RUVEL:U"
    // The user code trimmed and in upper case, as the triggers compare it with
    // UPPER(TRIM(column)).
    QString userKey_;
    Clock::time_point deadline_;
    std::mutex& writeTurns_;
    std::unique_lock<std::mutex> writing_; // held from a write's BEGIN to its end
};

SqliteClientConnection::SqliteClientConnection(const QString& name, const QString& file,
                                               const ClientLimits& limits)
    : writeTurns_(writeTurns(file)) {
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db_.setDatabaseName(file);
    db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db_.open())
        throw EDatabaseError(
            QStringLiteral("Cannot open the database %1: %2").arg(file, db_.lastError().text()));
    const QVariant driverHandle = db_.driver()->handle();
    // The driver wraps its sqlite3* in a QVariant. The type is compared before the pointer is
    // read, and a null handle fails in the same way.
    if (qstrcmp(driverHandle.typeName(), "sqlite3*") != 0 ||
        !(handle_ = *static_cast<sqlite3* const*>(driverHandle.constData())))
        throw EDatabaseError(QStringLiteral("The SQLite driver gives no connection handle"));
    // Four 32-bit numbers from the system's generator make 16 bytes, so the secret is cnm_
    // followed by 32 hexadecimal digits. A new one is drawn for each connection.
    std::array<quint32, 4> random{};
    QRandomGenerator::system()->fillRange(random.data(), random.size());
    secret_ = QStringLiteral("cnm_") +
              QString::fromLatin1(
                  QByteArray(reinterpret_cast<const char*>(random.data()), sizeof(random)).toHex());
    configure(limits);
}

SqliteClientConnection::~SqliteClientConnection() {
    // Statements prepared directly on the handle are unknown to Qt and must be finalized before
    // db_ closes, or SQLite would refuse to close the file. Finalizing a null entry does nothing.
    for (PendingWrites& writes : pending_) {
        for (sqlite3_stmt* statement : writes.apply)
            sqlite3_finalize(statement);
        sqlite3_finalize(writes.clear);
    }
    if (handle_) {
        // Both callbacks hold a pointer to this object, so they are taken off before it goes away.
        sqlite3_set_authorizer(handle_, nullptr, nullptr);
        sqlite3_progress_handler(handle_, 0, nullptr, nullptr);
    }
    const QString name = db_.connectionName();
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

// The order matters: the functions are registered before the views and triggers that call them,
// and the authorizer comes once all of these exist. With the default 65536 characters, the limit
// on statement text works out as 3 * 65536 + 4096 = 200704 bytes.
void SqliteClientConnection::configure(const ClientLimits& limits) {
    int ignored = 0;
    sqlite3_db_config(handle_, SQLITE_DBCONFIG_DEFENSIVE, 1, &ignored);
    sqlite3_db_config(handle_, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, &ignored);
    sqlite3_db_config(handle_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, &ignored);
    sqlite3_limit(handle_, SQLITE_LIMIT_LENGTH, maxValueBytes);
    // UTF-8 takes up to three bytes for a character of the statement's UTF-16 text.
    sqlite3_limit(handle_, SQLITE_LIMIT_SQL_LENGTH, 3 * limits.statementCharacters + 4096);
    // SQLite keeps this setting per connection and ignores a change of it inside a transaction, so
    // it is made here, before any call begins.
    trusted(QStringLiteral("PRAGMA foreign_keys=ON"));
    // Changing temp_store drops the temporary tables, views and triggers that exist, so this has
    // to come before createViewsAndTriggers.
    trusted(QStringLiteral("PRAGMA temp_store=MEMORY"));
    // The functions get this object as their user data and look up the current client when they
    // run. That lets views and triggers created once serve whichever client begin sets. They are
    // not declared deterministic, as the same company code may be allowed for one client and not
    // for the next.
    sqlite3_create_function_v2(handle_, "cnm_company", 1, SQLITE_UTF8 | SQLITE_INNOCUOUS, this,
                               companyFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(handle_, "cnm_user", 0, SQLITE_UTF8 | SQLITE_INNOCUOUS, this,
                               userFunction, nullptr, nullptr, nullptr);
    createViewsAndTriggers();
    // With no attached database allowed, main and temp are the only schemas a statement can name.
    sqlite3_limit(handle_, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_set_authorizer(handle_, authorize, this);
    sqlite3_progress_handler(handle_, progressSteps, progress, this);
}

// Every business table gets two views in the connection's temporary schema: the one named
// like the table, which client statements find first, reads the inner one, whose name is a
// secret of this connection; only the inner views and the triggers, whose names are secret
// too, may read the tables themselves, so that no client-chosen name (a CTE named like a
// view) stands in for them.
void SqliteClientConnection::createViewsAndTriggers() {
    for (const TableDef& table : tableCatalogue()) {
        if (table.store != TableStore::Shared)
            continue;
        const QString inner = secret_ + u'_' + table.name;
        // The filter sits in the inner view, so whatever reads the outer one gets rows already
        // confined to the client's companies. Tables without a company column are shown in full.
        const QString filter = belongsToCompany(table.name)
                                   ? QStringLiteral(" WHERE cnm_company(COD_EMPR)")
                                   : QString();
        trusted(QStringLiteral("CREATE TEMP VIEW %1 AS SELECT %2 FROM main.%3%4")
                    .arg(quoted(inner), visibleColumns(table).join(QStringLiteral(", ")),
                         table.name, filter));
        trusted(QStringLiteral("CREATE TEMP VIEW %1 AS SELECT * FROM temp.%2")
                    .arg(table.name, quoted(inner)));
        views_.insert(table.name.toUpper().toUtf8());
        views_.insert(inner.toUpper().toUtf8());
        ownContexts_.insert(inner.toUpper().toUtf8());
        const WriteRule& rule = writeRuleOf(table.name);
        // A view without an INSTEAD OF trigger cannot be written, so a table nobody may write
        // needs nothing more.
        if (rule.insert.who != WriteRule::Who::Nobody ||
            rule.update.who != WriteRule::Who::Nobody || rule.remove.who != WriteRule::Who::Nobody)
            createWriteTriggers(table, rule);
    }
}

// Sets up both ways to write a table. A client's change statement goes to the view, whose triggers
// check each row and queue it in a pending table for applyPendingWrites. The server's statements
// for a delta go to the table itself, where BEFORE triggers make the same checks.
void SqliteClientConnection::createWriteTriggers(const TableDef& table, const WriteRule& rule) {
    PendingWrites writes;
    writes.table = table.name;
    writes.pendingTable = secret_ + u'_' + table.name + QStringLiteral("_PENDING");
    const QStringList columns = visibleColumns(table);
    // Rows are found by their key, or by every column in a table without one.
    const QStringList match = table.primaryKey.isEmpty() ? columns : table.primaryKey;
    // A table without a key is compared on every column, where values may be null: IS matches null
    // with null, while = would match nothing.
    const QString compare =
        table.primaryKey.isEmpty() ? QStringLiteral(" IS ") : QStringLiteral(" = ");
    // A queued row holds its kind, the old values that find the row, then the new values of all
    // visible columns. With a key K and a column V, changing V from 1 to 2 in row 7 queues ('U',
    // 7, 7, 2). The old key is kept apart so that an update may change the key itself.
    QStringList pendingColumns{QStringLiteral("CNM_KIND")};
    for (const QString& column : match)
        pendingColumns.append(QStringLiteral("CNM_OLD_") + column);
    pendingColumns += columns;
    trusted(QStringLiteral("CREATE TEMP TABLE %1 (%2)")
                .arg(quoted(writes.pendingTable), pendingColumns.join(QStringLiteral(", "))));
    views_.insert(writes.pendingTable.toUpper().toUtf8());

    auto prefixed = [](const QStringList& names, const QString& prefix) {
        QStringList result;
        for (const QString& name : names)
            result.append(prefix + name);
        return result;
    };
    // Refusals raised by the triggers for the rows they are given (OLD, NEW or both), one
    // statement per kind of refusal.
    auto checks = [&](const QStringList& rows) {
        QStringList statements;
        QStringList companies;
        QStringList users;
        // For an update both OLD and NEW must pass, so a row can neither be taken from another
        // company or user nor handed to one. IS matters for the user column: with = a null there
        // would make the whole condition null, and the trigger would raise nothing.
        for (const QString& row : rows) {
            companies.append(QStringLiteral("cnm_company(%1.COD_EMPR)").arg(row));
            users.append(
                QStringLiteral("UPPER(TRIM(%1.%2)) IS cnm_user()").arg(row, rule.userColumn));
        }
        if (belongsToCompany(table.name))
            statements.append(QStringLiteral("SELECT RAISE(ABORT, '%1') WHERE NOT (%2)")
                                  .arg(otherCompanyRow, companies.join(QStringLiteral(" AND "))));
        if (!rule.userColumn.isEmpty())
            statements.append(QStringLiteral("SELECT RAISE(ABORT, '%1') WHERE NOT (%2)")
                                  .arg(otherUserRow, users.join(QStringLiteral(" AND "))));
        return statements;
    };
    // An insert has no old row and a delete no new one; nulls fill those places so that each
    // trigger supplies a value for every pending column.
    const QString none = QStringList(match.size(), QStringLiteral("NULL")).join(u',');
    const QString nulls = QStringList(columns.size(), QStringLiteral("NULL")).join(u',');
    struct Trigger {
        WriteKind kind;
        const char* event;
        QStringList checks;
        QString oldValues;
        QString newValues;
    };
    const QList<Trigger> triggers{
        {WriteKind::Insert, "INSERT", checks({QStringLiteral("NEW")}), none,
         prefixed(columns, QStringLiteral("NEW.")).join(u',')},
        {WriteKind::Update, "UPDATE", checks({QStringLiteral("OLD"), QStringLiteral("NEW")}),
         prefixed(match, QStringLiteral("OLD.")).join(u','),
         prefixed(columns, QStringLiteral("NEW.")).join(u',')},
        {WriteKind::Delete, "DELETE", checks({QStringLiteral("OLD")}),
         prefixed(match, QStringLiteral("OLD.")).join(u','), nulls},
    };
    // The rows of the table a pending change names: by key through the table's index, or, in
    // a table without a key (small, and only ever cleared), by every column.
    QStringList matched;
    // Gives conditions such as main.T.K = p.CNM_OLD_K, where p is the pending table in the
    // statements below.
    for (const QString& column : match)
        matched.append(QStringLiteral("main.%1.%2%3p.CNM_OLD_%2").arg(table.name, column, compare));
    auto rowsOf = [&](const char* kind) {
        const QString pending = quoted(writes.pendingTable);
        if (table.primaryKey.isEmpty())
            return QStringLiteral("EXISTS (SELECT 1 FROM temp.%1 AS p WHERE p.CNM_KIND = '%2' AND "
                                  "%3)")
                .arg(pending, QLatin1String(kind), matched.join(QStringLiteral(" AND ")));
        return QStringLiteral("(%1) IN (SELECT %2 FROM temp.%3 WHERE CNM_KIND = '%4')")
            .arg(match.join(u','), prefixed(match, QStringLiteral("CNM_OLD_")).join(u','), pending,
                 QLatin1String(kind));
    };
    for (const Trigger& trigger : triggers) {
        // The entry in writes.apply stays null, and applyPendingWrites passes over it.
        if (rule.need(trigger.kind).who == WriteRule::Who::Nobody)
            continue;
        // The server's own statements of a delta write the table itself: the same checks
        // stand before each of its rows there.
        if (!trigger.checks.isEmpty()) {
            const QString check = secret_ + u'_' + table.name + QStringLiteral("_CHECK_") +
                                  QLatin1String(trigger.event);
            // A temporary trigger on the table exists for this connection alone. It fires whatever
            // the mode is, so rows that applyPendingWrites writes to the table are checked here
            // once more against the same client.
            trusted(QStringLiteral("CREATE TEMP TRIGGER %1 BEFORE %2 ON main.%3 BEGIN %4; END")
                        .arg(quoted(check), QLatin1String(trigger.event), table.name,
                             trigger.checks.join(QStringLiteral("; "))));
            ownContexts_.insert(check.toUpper().toUtf8());
        }
        const QString name = secret_ + u'_' + table.name + u'_' + QLatin1String(trigger.event);
        // The first letter of the event, I, U or D, marks the queued row; the statements that
        // apply the queue select by it.
        const QString kind = QString(QLatin1Char(trigger.event[0]));
        // The checks come before the insert into the queue. RAISE(ABORT) undoes what the statement
        // has done so far, so one refused row also takes back the rows queued before it.
        trusted(QStringLiteral("CREATE TEMP TRIGGER %1 INSTEAD OF %2 ON %3 BEGIN %4 INSERT INTO "
                               "%5 VALUES ('%6', %7, %8); END")
                    .arg(quoted(name), QLatin1String(trigger.event), table.name,
                         trigger.checks.isEmpty()
                             ? QString()
                             : trigger.checks.join(QStringLiteral("; ")) + u';',
                         quoted(writes.pendingTable), kind, trigger.oldValues, trigger.newValues));
        ownContexts_.insert(name.toUpper().toUtf8());
        QString apply;
        switch (trigger.kind) {
        case WriteKind::Insert:
            apply = QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM temp.%3 WHERE "
                                   "CNM_KIND = 'I'")
                        .arg(table.name, columns.join(u','), quoted(writes.pendingTable));
            break;
        case WriteKind::Update:
            // The sub-select fetches the new values by the old key. The outer WHERE confines the
            // update to rows that have a queued change; without it the other rows would find
            // nothing and have their columns set to null.
            apply = QStringLiteral("UPDATE main.%1 SET (%2) = (SELECT %2 FROM temp.%3 AS p WHERE "
                                   "p.CNM_KIND = 'U' AND %4) WHERE %5")
                        .arg(table.name, columns.join(u','), quoted(writes.pendingTable),
                             matched.join(QStringLiteral(" AND ")), rowsOf("U"));
            break;
        case WriteKind::Delete:
            apply = QStringLiteral("DELETE FROM main.%1 WHERE %2").arg(table.name, rowsOf("D"));
            break;
        }
        // Compiled once here and run again for each change; the destructor finalizes it.
        writes.apply[static_cast<int>(trigger.kind)] = prepareTrusted(apply);
    }
    writes.clear =
        prepareTrusted(QStringLiteral("DELETE FROM temp.%1").arg(quoted(writes.pendingTable)));
    pending_.append(writes);
}

void SqliteClientConnection::trusted(const QString& sql) {
    const Mode previous = mode_;
    mode_ = Mode::Trusted;
    char* error = nullptr;
    const int status = sqlite3_exec(handle_, sql.toUtf8().constData(), nullptr, nullptr, &error);
    // Restored before the error is looked at, so that a failing statement does not leave the
    // connection in Trusted mode.
    mode_ = previous;
    if (status != SQLITE_OK) {
        // SQLite may fail without giving a message, in which case the text of the status code
        // stands in. The message is copied before its memory is freed.
        const QString message = QString::fromUtf8(error ? error : sqlite3_errstr(status));
        sqlite3_free(error);
        throw EDatabaseError(message);
    }
}

sqlite3_stmt* SqliteClientConnection::prepareTrusted(const QString& sql) {
    const Mode previous = mode_;
    mode_ = Mode::Trusted;
    sqlite3_stmt* statement = nullptr;
    const QByteArray text = sql.toUtf8();
    const int status = sqlite3_prepare_v3(handle_, text.constData(), int(text.size()),
                                          SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    mode_ = previous;
    if (status != SQLITE_OK)
        throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(handle_)) + u'\n' + sql);
    return statement;
}

void SqliteClientConnection::begin(const ClientContext& client, ClientWork work,
                                   std::chrono::milliseconds statementTime) {
    // While the same client keeps calling, its prepared statements and its set of grants are kept.
    if (!(client_ == client)) {
        // The authorizer checked the prepared statements for the previous client.
        forgetPrepared();
        client_ = client;
        user_ = client.user;
        userKey_ = client.user.trimmed().toUpper();
        grants_.clear();
        for (const QString& grant : writeGrants(client))
            grants_.insert(grant.toUtf8());
    }
    statementTime_ = statementTime;
    interrupted_ = false;
    limitPrepared();
    // Reads run alone and see one state of the file; writes take the write lock at once.
    if (work != ClientWork::Read) {
        // The turn is taken before SQLite's write lock. It stays in a local lock until BEGIN has
        // succeeded, so a failure there gives it back on the way out.
        std::unique_lock turn(writeTurns_);
        trusted(QStringLiteral("BEGIN IMMEDIATE"));
        writing_ = std::move(turn);
    }
    // Set last: from here on the authorizer judges what is compiled on the connection.
    mode_ = work == ClientWork::Read    ? Mode::Read
            : work == ClientWork::Write ? Mode::Write
                                        : Mode::Change;
}

void SqliteClientConnection::commit() {
    // The authorizer refuses transaction statements in the client modes, and the progress handler
    // could stop them at the deadline; Trusted lifts both for the COMMIT.
    mode_ = Mode::Trusted;
    // Autocommit is on when no transaction is open, as after a read. If COMMIT throws, the write
    // turn stays held until rollback releases it.
    if (!sqlite3_get_autocommit(handle_))
        trusted(QStringLiteral("COMMIT"));
    if (writing_)
        writing_.unlock();
}

void SqliteClientConnection::rollback() noexcept {
    mode_ = Mode::Trusted;
    if (!sqlite3_get_autocommit(handle_))
        sqlite3_exec(handle_, "ROLLBACK", nullptr, nullptr, nullptr);
    // Empties the queues so that rows left by a failed change do not get applied in a later call.
    // The results are ignored because this method may not throw.
    for (PendingWrites& writes : pending_) {
        sqlite3_reset(writes.clear);
        sqlite3_step(writes.clear);
        sqlite3_reset(writes.clear);
    }
    if (writing_)
        writing_.unlock();
}

// Savepoint statements are among the actions decide refuses in the client modes, so they run as
// trusted ones.
void SqliteClientConnection::savepoint(const QString& statement) {
    trusted(statement);
}

void SqliteClientConnection::interrupt() {
    // sqlite3_interrupt stops what is running now; the flag makes progress stop a client statement
    // that starts later in the same call.
    interrupted_ = true;
    sqlite3_interrupt(handle_);
}

void SqliteClientConnection::prepare(QSqlQuery& query, const QString& sql) {
    query.setForwardOnly(true);
    query.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    touched_.clear();
    if (!query.prepare(sql))
        failStatement(query.lastError().databaseText());
    const QVariant statementHandle = query.result()->handle();
    if (qstrcmp(statementHandle.typeName(), "sqlite3_stmt*") == 0)
        requireClientStatement(*static_cast<sqlite3_stmt* const*>(statementHandle.constData()));
}

std::unique_ptr<ClientRows> SqliteClientConnection::read(const QString& sql,
                                                         const QList<QVariant>& values) {
    touched_.clear();
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v3(handle_, text.constData(), int(text.size()), 0, &statement, &tail) !=
        SQLITE_OK)
        failStatement({});
    if (!statement) // nothing but blanks and comments
        fail(Failure::Other, QStringLiteral("No query"));
    auto rows = std::make_unique<SqliteClientRows>(
        statement, [this](const QString& driverText) { failStatement(driverText); });
    if (!QByteArrayView(tail, text.constData() + text.size() - tail).trimmed().isEmpty())
        fail(Failure::Other, QStringLiteral("Unable to execute multiple statements at a time"));
    requireClientStatement(statement);
    rows->bind(values);
    deadline_ = Clock::now() + statementTime_;
    return rows;
}

void SqliteClientConnection::requireClientStatement(sqlite3_stmt* statement) const {
    // EXPLAIN would show the connection's own views and triggers.
    if (sqlite3_stmt_isexplain(statement))
        fail(Failure::Refused, QStringLiteral("EXPLAIN is not accepted"));
    if (mode_ == Mode::Read && !sqlite3_stmt_readonly(statement))
        fail(Failure::Refused, QStringLiteral("a read may not change anything"));
}

int SqliteClientConnection::execute(QSqlQuery& query, const QList<QVariant>& values) {
    // The time starts anew for each statement; progress compares the clock with it.
    deadline_ = Clock::now() + statementTime_;
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(int(i), values[i]);
    if (!query.exec())
        failStatement(query.lastError().databaseText());
    if (mode_ == Mode::Read)
        return 0;
    // Counts the rows the statement itself wrote, without those its triggers changed.
    if (mode_ == Mode::Write)
        return sqlite3_changes(handle_);
    return applyPendingWrites();
}

// Carries out what the view triggers queued during the statement just run and returns the number
// of rows changed. It runs as Trusted, so the client's deadline does not cut it off halfway.
int SqliteClientConnection::applyPendingWrites() {
    const Mode previous = mode_;
    mode_ = Mode::Trusted;
    int changed = 0;
    QString error;
    for (PendingWrites& writes : pending_) {
        bool any = false;
        for (WriteKind kind : {WriteKind::Insert, WriteKind::Update, WriteKind::Delete}) {
            sqlite3_stmt* apply = writes.apply[static_cast<int>(kind)];
            // Only the kinds of write the authorizer noted for this statement are run, which
            // spares going through every writable table.
            if (!apply || !touched_.contains(writeGrant(writes.table, kind).toUtf8()))
                continue;
            any = true;
            const int status = sqlite3_step(apply);
            // SQLite does not count rows of a view handled by INSTEAD OF triggers, so the client's
            // count has to come from these statements.
            if (status == SQLITE_DONE)
                changed += sqlite3_changes(handle_);
            else if (error.isEmpty())
                error = QString::fromUtf8(sqlite3_errmsg(handle_));
            // A statement must be reset before it can run again, whether it succeeded or failed.
            sqlite3_reset(apply);
        }
        if (any) {
            sqlite3_step(writes.clear);
            sqlite3_reset(writes.clear);
        }
    }
    touched_.clear();
    mode_ = previous;
    // The first error waits until here, so that the statements are reset, the queues cleared and
    // the mode restored before it is thrown.
    if (!error.isEmpty())
        throw EDatabaseError(error);
    return changed;
}

void SqliteClientConnection::failStatement(const QString& driverText) {
    // Read first, since a later call on the handle may replace it. The extended code tells a RAISE
    // in a trigger from other broken constraints.
    const int code = sqlite3_extended_errcode(handle_);
    const QString text =
        driverText.isEmpty() ? QString::fromUtf8(sqlite3_errmsg(handle_)) : driverText;
    // A trigger of the database's own keeps its message; ours refuse the client.
    const bool ownTrigger = code == SQLITE_CONSTRAINT_TRIGGER &&
                            (text.contains(otherCompanyRow) || text.contains(otherUserRow));
    // SQLITE_AUTH is the outcome of a denial by decide while the statement was compiled.
    if (code == SQLITE_AUTH || ownTrigger)
        fail(Failure::Refused, text);
    // Comes both from interrupt and from a nonzero answer of progress, so a call that was stopped
    // and one that ran out of time are reported alike.
    if (code == SQLITE_INTERRUPT)
        fail(Failure::TimedOut, text);
    fail(Failure::Other, text);
}

int SqliteClientConnection::authorize(void* self, int action, const char* first, const char* second,
                                      const char* database, const char* context) {
    return static_cast<SqliteClientConnection*>(self)->decide(action, first, second, database,
                                                              context);
}

int SqliteClientConnection::decide(int action, const char* first, const char* second,
                                   const char* database, const char* context) const {
    if (mode_ == Mode::Trusted)
        return SQLITE_OK;
    const bool ours = isOwnContext(context);
    const QByteArray dbName = database ? QByteArray(database) : QByteArray();
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_READ:
        // For a read the first name is the table or view and the second the column.
        if (dbName == "temp" && views_.contains(upper(first)))
            return SQLITE_OK;
        // A FROM item none of whose columns is read ("SELECT COUNT(*) FROM x") comes with
        // the schema as written: unqualified, the name is a CTE, a sub-select's alias or a view
        // of ours, unless it names one of the tables that no view stands for.
        if (!database && second && !*second)
            return isUnshadowedTable(QString::fromUtf8(first)) ? SQLITE_DENY : SQLITE_OK;
        // Turns away what is left of the temporary schema, such as its own schema table, which
        // lists the secret names.
        if (dbName != "main")
            return SQLITE_DENY;
        if (ours)
            return SQLITE_OK;
        // The server's own statements of a delta find their rows in the table by key.
        return mode_ == Mode::Write && isClientReadable(QString::fromUtf8(first)) &&
                       !hiddenColumns(QString::fromUtf8(first)).contains(QString::fromUtf8(second))
                   ? SQLITE_OK
                   : SQLITE_DENY;
    case SQLITE_FUNCTION:
        // For a function the name comes in the second argument.
        return allowedFunctions().contains(QByteArray(second).toLower()) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE: {
        if (ours)
            return SQLITE_OK; // a trigger of ours filling its pending table
        const WriteKind kind = action == SQLITE_INSERT   ? WriteKind::Insert
                               : action == SQLITE_UPDATE ? WriteKind::Update
                                                         : WriteKind::Delete;
        // The view carries the table's name, so one key such as NM_RUVEL:U fits a write to either
        // of them.
        const QByteArray grant = writeGrant(QString::fromUtf8(first), kind).toUtf8();
        if (!grants_.contains(grant))
            return SQLITE_DENY;
        // A delta's statements write the table, checked by its triggers; a client's change
        // statement writes the view, whose triggers queue the rows it may change.
        if (mode_ == Mode::Write)
            return dbName == "main" ? SQLITE_OK : SQLITE_DENY;
        if (mode_ != Mode::Change || dbName != "temp" || kind == WriteKind::Insert)
            return SQLITE_DENY;
        // Noted at compile time, before any row is known: it means the statement may queue such
        // writes, not that it did.
        touched_.insert(grant);
        return SQLITE_OK;
    }
    default:
        return SQLITE_DENY;
    }
}

int SqliteClientConnection::progress(void* self) {
    auto* connection = static_cast<SqliteClientConnection*>(self);
    // The server's own statements (a commit above all) always run to their end.
    if (connection->mode_ == Mode::Trusted)
        return 0;
    // A nonzero answer ends the statement with SQLITE_INTERRUPT. The deadline is looked at once in
    // every progressSteps instructions, so a statement can overrun it by the time these take.
    return connection->interrupted_ || Clock::now() > connection->deadline_ ? 1 : 0;
}

void SqliteClientConnection::companyFunction(sqlite3_context* context, int,
                                             sqlite3_value** arguments) {
    auto* connection = static_cast<SqliteClientConnection*>(sqlite3_user_data(context));
    // Accepts whole numbers only: 5 and 5.0 both mean company 5, while 5.5 fails because int(5.5)
    // is 5, and text or null fails by its type. The answer is 0 or 1 and never null, which the NOT
    // in the triggers' checks relies on.
    const int type = sqlite3_value_type(arguments[0]);
    const double code = sqlite3_value_double(arguments[0]);
    const bool allowed = (type == SQLITE_INTEGER || type == SQLITE_FLOAT) &&
                         code == double(int(code)) &&
                         connection->client_.companies.contains(int(code));
    sqlite3_result_int(context, allowed ? 1 : 0);
}

void SqliteClientConnection::userFunction(sqlite3_context* context, int, sqlite3_value**) {
    auto* connection = static_cast<SqliteClientConnection*>(sqlite3_user_data(context));
    const QByteArray user = connection->userKey_.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the text at once, as the byte array is gone when this
    // function returns.
    sqlite3_result_text(context, user.constData(), int(user.size()), SQLITE_TRANSIENT);
}

} // namespace

std::unique_ptr<ClientConnection> openSqliteClientConnection(const QString& connectionName,
                                                             const QString& file,
                                                             const ClientLimits& limits) {
    return std::make_unique<SqliteClientConnection>(connectionName, file, limits);
}

} // namespace cnm::server
