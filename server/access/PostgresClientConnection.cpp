#include "server/access/PostgresClientConnection.h"

#include "platform/Exceptions.h"
#include "platform/SqlText.h"
#include "server/SqlQuery.h"
#include "server/access/PostgresAccess.h"
#include "server/access/PostgresClientRows.h"
#include "server/access/TableRights.h"

#include <QSqlDriver>
#include <QSqlError>
#include <libpq-fe.h>

namespace cnm::server {
namespace {

// SQLSTATEs of the failures a client sees apart from the engine's own text.
bool isRefusal(const QString& state) {
    return state == QLatin1String("42501")     // insufficient privilege, row-level security
           || state == QLatin1String("25006"); // a write in a read-only transaction
}

// The engine reports this one state both for a statement that ran into statement_timeout and for
// one ended by PQcancel, so either ends up as TimedOut in failWith.
bool isCancel(const QString& state) {
    return state == QLatin1String("57014");
}

// Builds an array literal such as {1,4,7}. The items are not quoted, so they must hold no comma,
// brace, quotation mark or backslash. An empty list gives {}, and = ANY of an empty array matches
// no row.
QString arrayText(const QStringList& items) {
    return u'{' + items.join(u',') + u'}';
}

// The statement with its "?" markers numbered as libpq binds them: $1, $2…
QByteArray numberedMarkers(const QString& sql) {
    QString numbered;
    qsizetype copied = 0;
    int number = 0;
    for (const SqlToken& token : readSql(sql).tokens) {
        if (token.kind != SqlTokenKind::Marker)
            continue;
        numbered += QStringView(sql).mid(copied, token.begin - copied);
        numbered += u'$' + QString::number(++number);
        copied = token.end;
    }
    numbered += QStringView(sql).mid(copied);
    return numbered.toUtf8();
}

class PostgresClientConnection final : public ClientConnection {
public:
    PostgresClientConnection(const QString& name, const DatabaseUrl& url,
                             std::function<QSqlDatabase()> ownerConnection);
    ~PostgresClientConnection() override;

    void begin(const ClientContext& client, ClientWork work,
               std::chrono::milliseconds statementTime) override;
    void commit() override;
    void rollback() noexcept override;
    void prepare(QSqlQuery& query, const QString& sql) override;
    int execute(QSqlQuery& query, const QList<QVariant>& values) override;
    std::unique_ptr<ClientRows> read(const QString& sql, const QList<QVariant>& values) override;
    void savepoint(const QString& statement) override;
    void interrupt() override;
    bool broken() const override { return PQstatus(handle_) == CONNECTION_BAD; }

private:
    void control(const QString& sql);
    void writeContext(const ClientContext& client);
    [[noreturn]] void failWith(const QSqlError& error);
    [[noreturn]] void failWith(const QString& state, const QString& text);

    // Borrowed from the Qt driver, which closes it together with db_; cancel_ below is owned here
    // and freed in the destructor.
    PGconn* handle_ = nullptr;
    PGcancel* cancel_ = nullptr;
    // The server process behind this connection, which is what pg_backend_pid() returns inside the
    // policies.
    int backend_ = 0;
    std::function<QSqlDatabase()> ownerConnection_;
    std::optional<ClientContext> written_; // the client the context table holds for us
};

PostgresClientConnection::PostgresClientConnection(const QString& name, const DatabaseUrl& url,
                                                   std::function<QSqlDatabase()> ownerConnection)
    : ownerConnection_(std::move(ownerConnection)) {
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db_.setHostName(url.host);
    db_.setPort(url.port);
    db_.setDatabaseName(url.database);
    db_.setUserName(url.clientRole());
    db_.setPassword(url.clientPassword);
    db_.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=cnmruvel-client"));
    if (!db_.open()) {
        // The destructor does not run when a constructor throws, so the registered connection is
        // taken back here. The error text is read first, and db_ is emptied before removeDatabase,
        // which expects no object to use the connection any more.
        const QString error = db_.lastError().text();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw EDatabaseError(QStringLiteral("Cannot open the database %1 as %2: %3")
                                 .arg(url.displayName(), url.clientRole(), error));
    }
    const QVariant driverHandle = db_.driver()->handle();
    // The driver wraps its PGconn* in a QVariant. The type name is compared before the cast,
    // because a variant holding something else would be read as a foreign pointer.
    if (qstrcmp(driverHandle.typeName(), "pg_conn*") == 0)
        handle_ = *static_cast<PGconn* const*>(driverHandle.constData());
    if (!handle_)
        throw EDatabaseError(QStringLiteral("The PostgreSQL driver gives no connection handle"));
    cancel_ = PQgetCancel(handle_);
    backend_ = PQbackendPID(handle_);
}

PostgresClientConnection::~PostgresClientConnection() {
    // The context row stays: it names a backend that is gone, and whichever connection gets
    // that backend number next writes its own before its first call.
    if (cancel_)
        PQfreeCancel(cancel_);
    const QString name = db_.connectionName();
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

void PostgresClientConnection::writeContext(const ClientContext& client) {
    // The policies see the row once the owner's connection has committed it. The insert turns into
    // an update when the backend number already has a row, be it ours or one left by an earlier
    // connection.
    if (written_ && *written_ == client)
        return;
    QStringList companies;
    for (int company : client.companies)
        companies.append(QString::number(company));
    runQuery(ownerConnection_(),
             QStringLiteral("INSERT INTO %1 (PID, COD_USUA, COMPANIES, WRITES) VALUES (?, ?, "
                            "CAST(? AS SMALLINT[]), CAST(? AS TEXT[])) ON CONFLICT (PID) DO "
                            "UPDATE SET COD_USUA = EXCLUDED.COD_USUA, COMPANIES = "
                            "EXCLUDED.COMPANIES, WRITES = EXCLUDED.WRITES")
                 .arg(clientContextTable),
             {backend_, client.user.trimmed().toUpper(), arrayText(companies),
              arrayText(writeGrants(client))});
    // Set last, so that an exception from the write leaves the record of what the table held
    // before.
    written_ = client;
}

// Runs the text unprepared, which lets begin send several commands separated by semicolons at
// once; a prepared statement may hold just one.
void PostgresClientConnection::control(const QString& sql) {
    QSqlQuery query(db_);
    if (!query.exec(sql))
        failWith(query.lastError());
}

// SET LOCAL lasts until the transaction ends, so one call's limit does not reach the next. A
// statement_timeout of 0 would mean no limit at all, hence the lower bound: 0 ms becomes 1, while
// 30000 stays 30000.
void PostgresClientConnection::begin(const ClientContext& client, ClientWork work,
                                     std::chrono::milliseconds statementTime) {
    user_ = client.user;
    statementTime_ = statementTime;
    interrupted_ = false;
    limitPrepared();
    writeContext(client);
    // One round trip: the transaction, its time limit and the names it resolves, which no
    // statement of an earlier call can have changed for this one.
    control(QStringLiteral("BEGIN%1; SET LOCAL statement_timeout = %2; SET LOCAL search_path = "
                           "public")
                .arg(work == ClientWork::Read ? QStringLiteral(" READ ONLY") : QString())
                .arg(qMax<qint64>(1, statementTime.count())));
}

void PostgresClientConnection::commit() {
    QSqlQuery query(db_);
    if (!query.exec(QStringLiteral("COMMIT")))
        failWith(query.lastError());
}

// Does nothing when no transaction is open or the connection is gone, and ignores the outcome,
// since it may not throw.
void PostgresClientConnection::rollback() noexcept {
    if (PQtransactionStatus(handle_) == PQTRANS_IDLE || broken())
        return;
    QSqlQuery query(db_);
    query.exec(QStringLiteral("ROLLBACK"));
}

void PostgresClientConnection::prepare(QSqlQuery& query, const QString& sql) {
    query.setForwardOnly(true);
    query.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!query.prepare(sql))
        failWith(query.lastError());
}

int PostgresClientConnection::execute(QSqlQuery& query, const QList<QVariant>& values) {
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(int(i), values[i]);
    if (!query.exec())
        failWith(query.lastError());
    // Qt answers -1 when it cannot tell the number of rows; callers get 0 then.
    return qMax(0, query.numRowsAffected());
}

std::unique_ptr<ClientRows> PostgresClientConnection::read(const QString& sql,
                                                           const QList<QVariant>& values) {
    return std::make_unique<PostgresClientRows>(
        handle_, numberedMarkers(sql), values,
        [this](const QString& state, const QString& text) { failWith(state, text); });
}

void PostgresClientConnection::savepoint(const QString& statement) {
    control(statement);
}

// PQcancel sends its request over a connection of its own, so this can be called while another
// thread waits in execute. The flag is set first, so it already stands when the cancelled
// statement fails.
void PostgresClientConnection::interrupt() {
    interrupted_ = true;
    char error[256];
    PQcancel(cancel_, error, sizeof(error));
}

void PostgresClientConnection::failWith(const QSqlError& error) {
    failWith(error.nativeErrorCode(),
             error.databaseText().trimmed().isEmpty() ? error.text() : error.databaseText());
}

void PostgresClientConnection::failWith(const QString& state, const QString& engineText) {
    const QString text = engineText.trimmed();
    if (broken())
        written_.reset();
    if (isRefusal(state))
        fail(Failure::Refused, text);
    if (isCancel(state))
        fail(Failure::TimedOut, text);
    fail(Failure::Other, text);
}

} // namespace

std::unique_ptr<ClientConnection>
openPostgresClientConnection(const QString& connectionName, const DatabaseUrl& url,
                             std::function<QSqlDatabase()> ownerConnection) {
    return std::make_unique<PostgresClientConnection>(connectionName, url,
                                                      std::move(ownerConnection));
}

} // namespace cnm::server
