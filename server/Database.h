#pragma once

#include "platform/sql/SqlValues.h"
#include "server/access/ClientContext.h"

#include <QSqlDatabase>
#include <QString>
#include <memory>

namespace cnm::server {

using Engine = SqlEngine;

class ClientConnection;

// Where the server's data lives: "sqlite:FILE" or "postgresql://user:password@host:port/db"
// (user, password and port optional; the password may also come from PGPASSWORD). Client
// statements on PostgreSQL log in as a role of their own: CNMRUVEL_CLIENT_DB_USER (default
// the database's name + "_client") with the password CNMRUVEL_CLIENT_DB_PASSWORD.
struct DatabaseUrl {
    Engine engine = Engine::SQLite;
    QString sqliteFile;
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString password;
    QString clientUser;
    QString clientPassword;

    // Raises Exception for a text of neither form.
    static DatabaseUrl parse(const QString& text);
    // The URL without the password, for logs and messages.
    QString displayName() const;
    // The PostgreSQL login role of client statements.
    QString clientRole() const;
};

// One database shared by every session of a server. Qt SQL connections belong to the thread
// that opened them, so each thread gets connections of its own, opened on first use and closed
// when the thread ends or the Database is destroyed: the server's own, and the one that runs
// client work with least privilege. A connection the engine lost is opened again on the next
// use. Threads that use a Database end before it and before the process exits (joined, never
// detached): their connections go when they end.
class Database {
public:
    explicit Database(DatabaseUrl url, ClientLimits limits = {});
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    Engine engine() const { return url_.engine; }
    const DatabaseUrl& url() const { return url_; }
    const ClientLimits& limits() const { return limits_; }

    // The server's own connection of the calling thread (on SQLite with the secrets' file
    // attached); raises EDatabaseError when it cannot open.
    QSqlDatabase connection();
    // The calling thread's connection for client statements.
    ClientConnection& clientConnection();
    // Ends every client statement running now, on every thread (the server is stopping).
    void interruptAll();

    struct Connections;

private:
    DatabaseUrl url_;
    ClientLimits limits_;
    std::shared_ptr<Connections> connections_;
};

// Begins a transaction that will write. On SQLite it takes the write lock at once (BEGIN
// IMMEDIATE): a transaction that upgrades from reading to writing while another one commits is
// refused at once instead of waiting for its turn. Raises EDatabaseError.
void beginWriteTransaction(QSqlDatabase& db);

// Runs `work` inside a transaction of the calling thread's connection: commits when it returns,
// rolls back when it raises.
template <typename Work> auto inTransaction(Database& database, Work&& work);

} // namespace cnm::server

#include "server/DatabaseTransaction.inl"
