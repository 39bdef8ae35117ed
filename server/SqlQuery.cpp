/*
 * Runs one SQL text on a given connection and hands back the executed query, with failures turned
 * into exceptions.
 */
#include "server/SqlQuery.h"

#include "platform/Exceptions.h"

#include <QSqlError>

namespace cnm::server {

QSqlQuery runQuery(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    QSqlQuery query(db);
    // Set before exec() so that the driver need not cache rows; callers can only move forward.
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw EDatabaseError(query.lastError().text());
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(int(i), values[i]);
    if (!query.exec())
        throw EDatabaseError(query.lastError().text());
    return query;
}

} // namespace cnm::server
