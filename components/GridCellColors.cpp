/*
 * Chooses the brush and text colour of a grid cell, and reads a colour out of a Variant.
 * cellColors asks keepsItsColor first, so a column in one of the four fixed colours overrides both
 * the alternating row colours and the focus colour.
 */
#include "components/GridCellColors.h"

#include "platform/Exceptions.h"
#include "platform/Variant.h"

#include <QPalette>

namespace cnm {

QColor scrollBarColor() {
    return QColor(0xC8, 0xC8, 0xC8);
}

QColor inactiveCaptionColor() {
    return QColor(0xBF, 0xCD, 0xDB);
}

bool keepsItsColor(const QColor& columnColor) {
    if (!columnColor.isValid())
        return false;
    // rgb() leaves out alpha and the colour model, so only the 8-bit red, green and blue decide
    // the match.
    const QRgb rgb = columnColor.rgb();
    return rgb == QColor(0xE9, 0xE9, 0xE9).rgb() || rgb == QColor(0x80, 0x80, 0x80).rgb() ||
           rgb == scrollBarColor().rgb() || rgb == inactiveCaptionColor().rgb();
}

CellColors cellColors(const GridRowColors& colors, const QPalette& palette, bool currentRecord,
                      int recordNumber, const QColor& columnColor) {
    const bool keeps = keepsItsColor(columnColor);
    if (currentRecord)
        return keeps ? CellColors{columnColor, palette.color(QPalette::WindowText)}
                     : CellColors{colors.focus, palette.color(QPalette::HighlightedText)};
    if (keeps)
        return {columnColor, {}};
    return {recordNumber % 2 != 0 ? colors.rowA : colors.rowB, {}};
}

QColor colorOf(const Variant& value) {
    if (value.isNumeric()) {
        // 0x0000FF gives red and 0xFF0000 blue; a number below 0 or above 0xFFFFFF falls through
        // to the exception at the end.
        const qint64 number = value.toInt64();
        if (number >= 0 && number <= 0xFFFFFF)
            return QColor(static_cast<int>(number & 0xFF), static_cast<int>((number >> 8) & 0xFF),
                          static_cast<int>((number >> 16) & 0xFF));
    } else if (value.isString()) {
        const QColor named = QColor::fromString(value.toString().trimmed());
        if (named.isValid())
            return named;
    }
    throw EConvertError(QStringLiteral("'%1' is not a valid colour").arg(VarToStr(value)));
}

} // namespace cnm
