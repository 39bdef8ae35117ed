#pragma once

#include <Qt>

class QWidget;

namespace cnm {

class Field;

// Numbers right-aligned, everything else (codes, texts, dates) left-aligned; left without a
// field.
Qt::Alignment alignmentOf(const Field* field);

// A control that takes no input shows a muted background, so that the user sees it at once.
void showAsReadOnly(QWidget& control, bool readOnly);

} // namespace cnm
