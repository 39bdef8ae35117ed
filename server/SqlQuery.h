#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace cnm::server {

// Runs `sql` as a forward-only query with `values` bound in order; raises EDatabaseError with
// the database's message when it cannot be prepared or run.
QSqlQuery runQuery(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

} // namespace cnm::server
