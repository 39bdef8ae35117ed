#pragma once

#include <QIcon>

namespace cnm {

// The date picker's button face: a calendar page, drawn here so that it stays sharp at every
// size; the disabled look comes from QIcon.
QIcon calendarGlyph();

} // namespace cnm
