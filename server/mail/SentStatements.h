#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace cnm::server {

// One statement as mailed: the record's keys, a digest of what it printed and where it went.
struct SentStatement {
    int company = 0;
    int year = 0;
    double employee = 0;
    QString contract;
    QString liquidationType;
    int sequence = 0;
    QString digest;
    QString address;
};

// The log of the statements the mail server accepted (ZV_CORRE), on the server's own
// connection: a mailing run again skips what it holds.
class SentStatements {
public:
    // When the same statement went to the same address, or nothing.
    static std::optional<QDateTime> sentAt(const QSqlDatabase& db, const SentStatement& sent);
    // Records an accepted message; the caller's transaction keeps it with the progress.
    static void record(const QSqlDatabase& db, const SentStatement& sent, const QString& user,
                       const QString& messageId);
};

} // namespace cnm::server
