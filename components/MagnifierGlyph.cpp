#include "components/MagnifierGlyph.h"

#include <QPainter>
#include <QPixmap>

namespace cnm {

QIcon magnifierGlyph(int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn on a grid of 16, scaled to the side asked for.
    painter.scale(side / 16.0, side / 16.0);
    painter.setPen(QPen(QColor(47, 124, 187), 2));
    painter.drawEllipse(QRectF(2, 2, 8, 8));
    painter.setPen(QPen(QColor(60, 60, 60), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(10, 10), QPointF(14, 14));
    return QIcon(pixmap);
}

} // namespace cnm
