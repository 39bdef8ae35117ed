#pragma once

#include <QString>
#include <QStringList>

namespace cnm {

// Whether the list-of-values statement already filters its rows: a WHERE keyword on any of
// its lines, as the SQL reader sees it (not inside a literal, a quoted name, a comment or a
// subquery), so that narrowing goes on with " AND " rather than " WHERE ".
bool lovStatementHasWhere(const QStringList& sqlLines);

// The statement that opens only the columns of the list: no row can come back, whatever
// the statement's own WHERE, ORDER BY, LIMIT or compound parts.
QString lovStructureOnlyStatement(const QStringList& sqlLines);

} // namespace cnm
