#pragma once

#include <QMarginsF>
#include <QString>

namespace cnm {

struct LaidOutPage;

// Writes one laid-out page as a Word document (.docx, written with libzip): every memo as a
// text frame at its place on the sheet, with its font and alignment; pictures as inline
// images in their frames; the sheet's size. Lines and rectangles are left out. Raises
// Exception naming the file when it cannot be written; nothing is left half written.
//
// The margins (report units, e.g. the template's) are the document's own, which Word keeps
// for what is typed into it later; the page's objects keep their places whatever they are.
void writeDocxPage(const LaidOutPage& page, const QMarginsF& margins, const QString& fileName);
// The same with no margins.
void writeDocxPage(const LaidOutPage& page, const QString& fileName);

} // namespace cnm
