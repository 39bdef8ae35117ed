#pragma once

#include "components/ZNavegador.h"

#include <QIcon>

namespace cnm {

// The navigator's glyph of a button, drawn at any size: coloured when enabled, grey when
// disabled.
QIcon navigatorGlyph(NavigateButton button);

} // namespace cnm
