#pragma once

#include "server/Database.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace cnm::test {

// The database behind a test server reached directly as its owner, past the server and its
// access control: what a test writes before its attacks, and what it reads to see afterwards
// that nothing changed. Each call opens a connection of its own, so that a connection the
// server's clients managed to end never carries over to the next call. Every call raises
// Exception with the engine's text when it fails.
class OwnerDatabase {
public:
    explicit OwnerDatabase(server::DatabaseUrl url);

    // Runs one statement; its first value when it gives one.
    QVariant run(const QString& sql) const;
    // Per table, a digest of its rows in any order that changes with any value of any row;
    // the engine gathers the rows, which keeps it quick on large tables.
    QList<QByteArray> fingerprints(const QStringList& tables) const;
    // Keeps a copy of the tables out of the server's reach (a schema of the owner's on
    // PostgreSQL, a file beside the database on SQLite), and puts tables back from it.
    void keepCopy(const QStringList& tables) const;
    void restoreCopy(const QStringList& tables) const;

private:
    template <typename Work> auto connected(Work&& work) const;
    // The connection with the copy's schema reachable.
    template <typename Work> auto withCopy(Work&& work) const;

    server::DatabaseUrl url_;
};

} // namespace cnm::test
