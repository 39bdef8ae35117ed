/*
 * Draws the calendar icon in code, once for each of five sizes, and gathers the pixmaps in one
 * QIcon. Painting needs a running GUI application, as QPixmap does.
 */
#include "components/CalendarGlyph.h"

#include <QPainter>
#include <QPixmap>

namespace cnm {
namespace {

const QColor accent(47, 124, 187);
const QColor outline(70, 70, 70);
const QColor dayMark(150, 150, 150);

// A page with a blue header, two binder rings and a grid of days with one marked, drawn on a
// 16-unit square.
QPixmap drawPage(int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // All coordinates below are in units of a 16-unit square; at side 32 one unit is two pixels.
    painter.scale(side / 16.0, side / 16.0);

    const QRectF page(1.5, 2.5, 13, 12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(page, 1.2, 1.2);
    painter.setBrush(accent);
    painter.drawRoundedRect(QRectF(1.5, 2.5, 13, 3.5), 1.2, 1.2);
    // Squares off the header's lower corners, which the rounded rectangle above leaves curved, so
    // that it meets the page in a straight edge.
    painter.drawRect(QRectF(1.5, 4.5, 13, 1.5));

    painter.setPen(QPen(outline, 1));
    painter.setBrush(Qt::NoBrush);
    // Outlined after the header is filled, or the blue would cover the border.
    painter.drawRoundedRect(page, 1.2, 1.2);
    painter.setPen(QPen(outline, 1.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(5, 1), QPointF(5, 4));
    painter.drawLine(QPointF(11, 1), QPointF(11, 4));

    painter.setPen(Qt::NoPen);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            const bool today = row == 1 && column == 2;
            painter.setBrush(today ? accent : dayMark);
            const qreal size = today ? 2.2 : 1.6;
            // The marked day grows by 0.3 on each side, from 1.6 to 2.2, and so stays centred in
            // its cell.
            painter.drawRect(QRectF(3.2 + column * 2.7 - (today ? 0.3 : 0),
                                    7.2 + row * 2.3 - (today ? 0.3 : 0), size, size));
        }
    }
    return pixmap;
}

} // namespace

QIcon calendarGlyph() {
    QIcon icon;
    for (int side : {16, 20, 24, 32, 48}) {
        icon.addPixmap(drawPage(side));
    }
    return icon;
}

} // namespace cnm
