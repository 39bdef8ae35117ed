#pragma once

#include <QIcon>

namespace cnm {

// The query-by-example button's face: a small table with a magnifier over it, drawn here so
// that it stays sharp at every size; the disabled look comes from QIcon.
QIcon qbeGlyph();

} // namespace cnm
