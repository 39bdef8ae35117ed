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
// that nothing changed. Every call raises Exception with the engine's text when it fails; one
// that fails because the connection was ended (as a client may try) runs again on a new one.
class OwnerDatabase {
public:
    explicit OwnerDatabase(server::DatabaseUrl url);
    ~OwnerDatabase();
    OwnerDatabase(const OwnerDatabase&) = delete;
    OwnerDatabase& operator=(const OwnerDatabase&) = delete;

    // Runs one statement; its first value when it gives one.
    QVariant run(const QString& sql);
    // Per table, a digest of its rows in any order that changes with any value of any row.
    QList<QByteArray> fingerprints(const QStringList& tables);
    // Keeps a copy of the tables out of the server's reach (a schema of the owner's on
    // PostgreSQL, a file beside the database on SQLite), and puts tables back from it.
    void keepCopy(const QStringList& tables);
    void restoreCopy(const QStringList& tables);

private:
    template <typename Work> auto connected(Work&& work);
    void open();

    server::DatabaseUrl url_;
    QString name_;
    // SQLite tells whether another connection committed since the last look: while none did,
    // the digests stay as they were.
    qint64 dataVersion_ = -1;
    QStringList digestedTables_;
    QList<QByteArray> digests_;
};

} // namespace cnm::test
