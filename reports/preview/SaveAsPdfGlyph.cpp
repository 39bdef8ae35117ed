#include "reports/preview/SaveAsPdfGlyph.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace cnm {
namespace {

// The suite's accent colour.
const QColor accent(47, 124, 187);

QPixmap drawGlyph(int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(side / 16.0, side / 16.0);

    // The sheet, with its top-right corner folded down.
    QPainterPath sheet;
    sheet.moveTo(2.5, 0.5);
    sheet.lineTo(9.5, 0.5);
    sheet.lineTo(13.5, 4.5);
    sheet.lineTo(13.5, 15.5);
    sheet.lineTo(2.5, 15.5);
    sheet.closeSubpath();
    painter.setPen(QPen(QColor(90, 90, 90), 1));
    painter.setBrush(Qt::white);
    painter.drawPath(sheet);
    painter.setBrush(QColor(220, 220, 220));
    painter.drawPolygon(QPolygonF{{9.5, 0.5}, {9.5, 4.5}, {13.5, 4.5}});

    // A band across the sheet for the document kind, and the arrow of saving over it.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(196, 43, 43));
    painter.drawRect(QRectF(0.5, 10, 11, 4.5));
    painter.setBrush(accent);
    painter.drawPolygon(QPolygonF{
        {6.5, 2.5}, {8.5, 2.5}, {8.5, 5.5}, {10.5, 5.5}, {7.5, 9}, {4.5, 5.5}, {6.5, 5.5}});
    return pixmap;
}

} // namespace

QIcon saveAsPdfGlyph() {
    QIcon icon;
    for (const int side : {16, 24, 32, 48})
        icon.addPixmap(drawGlyph(side));
    return icon;
}

} // namespace cnm
