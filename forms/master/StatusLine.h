#pragma once

#include <QColor>
#include <QString>

namespace cnm {

// The status line's text of the database behind the session. For "ORA" the database is the
// server's name.
QString statusLineText(const QString& engine, const QString& database, const QString& server,
                       const QString& connectionKind);

// The colour of the engine panel: red for "ORA", blue for "MSSQL", green for "PG", yellow
// whenever the server traces; any other engine (the embedded server's "SQLITE") the suite's
// light grey, a panel that says nothing special.
QColor engineColor(const QString& engine, bool trace);

} // namespace cnm
