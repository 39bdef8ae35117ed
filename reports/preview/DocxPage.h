#pragma once

#include <QString>

namespace cnm {

struct LaidOutPage;

// Writes one laid-out page as a Word document (.docx, written with libzip): every memo as a
// text frame at its place on the sheet, with its font and alignment; pictures as inline
// images in their frames; the sheet's size and margins. Raises Exception naming the file when
// it cannot be written; nothing is left half written.
void writeDocxPage(const LaidOutPage& page, const QString& fileName);

} // namespace cnm
