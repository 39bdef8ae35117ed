/*
 * Holds the parts of a client connection that do not depend on the engine: the reuse of prepared
 * statements by their text, and the choice of the exception for a failed one. Preparing, executing
 * and sorting failures into kinds are left to the derived classes.
 */
#include "server/access/ClientConnection.h"

#include "platform/Exceptions.h"
#include "server/ServerLog.h"

namespace cnm::server {

int ClientConnection::runPrepared(const QString& sql, const QList<QVariant>& values) {
    auto found = prepared_.find(sql);
    if (found == prepared_.end()) {
        QSqlQuery query(db_);
        prepare(query, sql);
        // Stored only after prepare() has returned, so a statement that fails there is not kept.
        // The key is the exact text: a different blank makes another entry.
        found = prepared_.emplace(sql, std::move(query)).first;
    }
    return execute(found->second, values);
}

void ClientConnection::fail(Failure failure, const QString& engineText) const {
    // Tested before the kind of failure, so that a statement cut off by interrupt() is reported as
    // cancelled however the engine described it.
    if (interrupted_) {
        qCWarning(serverLog) << user_ << "statement interrupted";
        throw EDatabaseError(QStringLiteral("The statement was cancelled: the server is "
                                            "stopping"));
    }
    switch (failure) {
    case Failure::Refused:
        qCWarning(serverLog) << user_ << "refused by the database:" << engineText;
        throw EDatabaseError(QStringLiteral("El usuario %1 no tiene permiso para esta "
                                            "operación: %2")
                                 .arg(user_, engineText));
    case Failure::TimedOut:
        qCWarning(serverLog) << user_ << "statement ran past its time limit";
        throw EDatabaseError(QStringLiteral("The statement ran longer than %1 ms, the limit "
                                            "for one statement (setting "
                                            "CNMRUVEL_STATEMENT_TIMEOUT_MS), and was cancelled")
                                 .arg(statementTime_.count()));
    case Failure::Other:
        break;
    }
    throw EDatabaseError(engineText);
}

} // namespace cnm::server
