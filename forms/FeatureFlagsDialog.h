#pragma once

#include <QString>

class QWidget;

namespace cnm {

class RecordSource;

// The "Digi&Flags" dialog of the master form's "&Parámetros" menu: the program's feature flags
// (GN_DDIGI) with their values, read through the connection's scratch provider when the
// dialog opens and shown read-only, modal over `parent`, freed when closed. The program is
// matched trimmed and without regard to case. Errors of the read (connection, server)
// propagate before anything is shown.
void showFeatureFlags(QWidget* parent, RecordSource& connection, const QString& program);

} // namespace cnm
