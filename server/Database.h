#pragma once

#include "platform/SqlValues.h"

#include <QSqlDatabase>
#include <QString>
#include <memory>

namespace cnm::server {

using Engine = SqlEngine;

// Where the server's data lives: "sqlite:FILE" or "postgresql://user:password@host:port/db"
// (user, password and port optional; the password may also come from PGPASSWORD).
struct DatabaseUrl {
    Engine engine = Engine::SQLite;
    QString sqliteFile;
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString password;

    // Raises Exception for a text of neither form.
    static DatabaseUrl parse(const QString& text);
    // The URL without the password, for logs and messages.
    QString displayName() const;
};

// One database shared by every session of a server. Qt SQL connections belong to the thread
// that opened them, so each thread gets a connection of its own, opened on first use and closed
// when the thread ends or the Database is destroyed.
class Database {
public:
    explicit Database(DatabaseUrl url);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    Engine engine() const { return url_.engine; }
    const DatabaseUrl& url() const { return url_; }

    // The open connection of the calling thread; raises EDatabaseError when it cannot open.
    QSqlDatabase connection();

    struct Connections;

private:
    DatabaseUrl url_;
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
