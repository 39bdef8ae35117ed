#pragma once

#include "server/Database.h"

#include <QString>

namespace cnm::server {

// The progress rows of one mailing, which the client's progress window polls: one row of
// GN_RGPRO (the last employee, how many done of how many) and one of GN_TOTRG (the counts),
// keyed by company, process, user and program. Written on the server's own connection.
class MailProgress {
public:
    // Replaces any earlier rows of the same process with 0 done of `total`.
    MailProgress(Database& database, int company, int processId, QString user, int total);

    // One more record processed (whatever became of it): `employee` with his name.
    void advance(QSqlDatabase& db, double employee, const QString& name);
    int done() const { return done_; }

    static const QString program; // COD_PROG of the mailing's rows

private:
    int company_;
    int processId_;
    QString user_;
    int total_;
    int done_ = 0;
};

// The server's clock as the date-time columns store it.
QString storedNow();

} // namespace cnm::server
