#pragma once

#include <QColor>

class QPalette;

namespace cnm {

class Variant;

// The colours of the suite's grid: ColorFilaA on odd record numbers, ColorFilaB on even ones,
// ColorFoco on the current record's row.
struct GridRowColors {
    QColor rowA;
    QColor rowB;
    QColor focus;
};

// What a cell is painted with; an invalid text colour leaves the style's own.
struct CellColors {
    QColor brush;
    QColor text;
};

// The two system colours of the four that a column keeps in every row; this desktop has no
// such colours of its own, so these are the suite's usual ones.
QColor scrollBarColor();
QColor inactiveCaptionColor();
// Light grey E9E9E9, gray 808080, the scroll-bar and the inactive-caption colours: a column of
// one of them keeps its colour in every row.
bool keepsItsColor(const QColor& columnColor);

// The cell of a column (of `columnColor`, invalid for the grid's own) in the row of a record.
CellColors cellColors(const GridRowColors& colors, const QPalette& palette, bool currentRecord,
                      int recordNumber, const QColor& columnColor);

// A colour as the suite passes it: a colour number (red in the low byte, as the suite stores
// colours) or a colour name ("#RRGGBB" or a named colour). Raises EConvertError otherwise.
QColor colorOf(const Variant& value);

} // namespace cnm
