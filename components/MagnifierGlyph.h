#pragma once

#include <QIcon>

namespace cnm {

// The face of the search buttons: a magnifier of our own drawing, `side` pixels square.
QIcon magnifierGlyph(int side);

} // namespace cnm
