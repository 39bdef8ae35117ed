#include "components/QbeGlyph.h"

#include <QPainter>
#include <QPixmap>

namespace cnm {

namespace {

QPixmap drawGlyph(int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(side / 20.0, side / 20.0);

    // The table: a title row in the accent colour and three rows below.
    const QColor accent(47, 124, 187);
    painter.setPen(QPen(QColor(90, 90, 90), 1));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(1.5, 2.5, 13, 12));
    painter.fillRect(QRectF(2, 3, 12, 3), accent);
    for (const double y : {9.0, 12.0})
        painter.drawLine(QPointF(2, y), QPointF(14, y));
    painter.drawLine(QPointF(7, 6), QPointF(7, 14.5));

    // The magnifier over its lower right corner.
    painter.setBrush(QColor(255, 255, 255, 200));
    painter.setPen(QPen(accent.darker(130), 1.8));
    painter.drawEllipse(QRectF(9, 9, 7, 7));
    painter.setPen(QPen(QColor(60, 60, 60), 2.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(15.5, 15.5), QPointF(18.5, 18.5));
    return pixmap;
}

} // namespace

QIcon qbeGlyph() {
    QIcon icon;
    for (const int side : {16, 20, 24, 32})
        icon.addPixmap(drawGlyph(side));
    return icon;
}

} // namespace cnm
