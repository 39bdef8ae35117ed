#pragma once

#include <QString>

class QAbstractItemModel;
class QWidget;

namespace cnm {

// Shows the rows of a model in a modal, read-only table dialog owned by `parent`, sized to the
// table (within the screen), and returns when the user closes it: Enter or "Aceptar", Escape or
// the window's close button. The dialog is freed before the call returns.
void showReadOnlyTable(QWidget* parent, const QString& objectName, const QString& title,
                       QAbstractItemModel& model);

} // namespace cnm
