#pragma once

#include <QIcon>

namespace cnm {

// The "Guardar como PDF" button's picture: a sheet with a folded corner over a downward arrow,
// drawn here so that it needs no image file.
QIcon saveAsPdfGlyph();

} // namespace cnm
