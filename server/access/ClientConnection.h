#pragma once

#include "server/access/ClientContext.h"
#include "server/access/ClientRows.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <atomic>
#include <memory>
#include <unordered_map>

namespace cnm::server {

// A database connection that runs client work with least privilege: the engine itself keeps
// each call to the tables, columns, companies and writes of its client, and ends a statement
// that runs past its time. One per thread; interrupt() may come from any thread.
class ClientConnection {
public:
    virtual ~ClientConnection() = default;

    // Starts a call's transaction for `client`, of the kind `work` needs, with each statement
    // of the call limited to `statementTime`.
    virtual void begin(const ClientContext& client, ClientWork work,
                       std::chrono::milliseconds statementTime) = 0;
    virtual void commit() = 0;
    // Ends the call's transaction without keeping anything; never raises.
    virtual void rollback() noexcept = 0;

    // Prepares `sql` on `query`, binds `values` in order and runs it as client work; returns
    // the rows it changed. Raises EDatabaseError: for what the engine refused, "no tiene
    // permiso"; for a statement ended by its time limit or by interrupt(), says which.
    int run(QSqlQuery& query, const QString& sql, const QList<QVariant>& values) {
        prepare(query, sql);
        return execute(query, values);
    }
    // Runs the read `sql` ("?" markers) with `values` bound in order as client work, on the
    // engine's own interface, and gives its rows. Raises as run() does; the rows raise so
    // too while they are read.
    virtual std::unique_ptr<ClientRows> read(const QString& sql, const QList<QVariant>& values) = 0;
    // The same for the server's own statements of a delta, which stay prepared for the next
    // calls of the same client.
    int runPrepared(const QString& sql, const QList<QVariant>& values);

    // How the server's own statements of a Write call name the table they write.
    virtual QString writeTarget(const QString& table) const { return table; }

    // One of the server's own savepoint statements inside the call's transaction.
    virtual void savepoint(const QString& statement) = 0;

    // Ends the statement that runs now, from any thread; the call then fails.
    virtual void interrupt() = 0;
    // The engine ended the connection: the next call needs another.
    virtual bool broken() const = 0;

    QSqlDatabase database() const { return db_; }

protected:
    virtual void prepare(QSqlQuery& query, const QString& sql) = 0;
    virtual int execute(QSqlQuery& query, const QList<QVariant>& values) = 0;
    // Forgets the prepared statements, outside a transaction: when they were checked for
    // another client, or when there are many.
    void forgetPrepared() { prepared_.clear(); }
    void limitPrepared() {
        if (prepared_.size() > 64)
            prepared_.clear();
    }

    enum class Failure { Refused, TimedOut, Other };
    // The exception for a failed client statement, with the message the client sees.
    [[noreturn]] void fail(Failure failure, const QString& engineText) const;

    QSqlDatabase db_;
    QString user_;
    std::chrono::milliseconds statementTime_{0};
    std::atomic<bool> interrupted_{false};

private:
    std::unordered_map<QString, QSqlQuery> prepared_;
};

} // namespace cnm::server
