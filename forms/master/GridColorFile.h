#pragma once

#include "components/GridCellColors.h"

#include <optional>

namespace cnm {

// The colours the user chose for the suite's grids, kept in section GRILLA of the suite's file
// "c:\Zuvera\Version\textos.ini" under the keys ColorFilaA, ColorFilaB and ColorFoco.

// Nothing when the file or its section is missing. A colour that is missing or cannot be read
// is left invalid, so that the grid keeps its own.
std::optional<GridRowColors> readGridColors();

// Writes the three colours by name, creating the folder and the file as needed and keeping the
// file's other sections and keys. Raises Exception naming the file when it cannot be written.
void writeGridColors(const GridRowColors& colors);

} // namespace cnm
