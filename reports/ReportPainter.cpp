#include "reports/MemoTextLayout.h"
#include "reports/ReportRenderer.h"

#include <QPaintDevice>
#include <QPainter>

namespace cnm {
namespace {

QPen linePen(const QColor& color, double width) {
    if (width <= 0)
        return Qt::NoPen;
    QPen pen(color, width);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

void paintFrame(QPainter& painter, const QRectF& rect, const ReportFrame& frame) {
    if (!frame.any() || frame.width <= 0)
        return;
    painter.setPen(linePen(frame.color, frame.width));
    if (frame.left)
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
    if (frame.top)
        painter.drawLine(rect.topLeft(), rect.topRight());
    if (frame.right)
        painter.drawLine(rect.topRight(), rect.bottomRight());
    if (frame.bottom)
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
}

void paintPicture(QPainter& painter, const PlacedItem& placed) {
    if (placed.image.isNull())
        return;
    QRectF target = placed.rect;
    if (placed.item->keepAspectRatio) {
        const QSizeF size =
            QSizeF(placed.image.size()).scaled(placed.rect.size(), Qt::KeepAspectRatio);
        target.setSize(size);
        target.moveCenter(placed.rect.center());
    }
    painter.drawImage(target, placed.image);
}

void paintItem(QPainter& painter, const PlacedItem& placed) {
    const ReportItem& item = *placed.item;
    switch (item.kind) {
    case ReportItemKind::Memo:
        if (item.fillColor.isValid())
            painter.fillRect(placed.rect, item.fillColor);
        if (!placed.text.isEmpty())
            MemoTextLayout(placed.text, item, placed.rect.width()).draw(painter, placed.rect);
        paintFrame(painter, placed.rect, item.frame);
        break;
    case ReportItemKind::Picture:
        paintPicture(painter, placed);
        paintFrame(painter, placed.rect, item.frame);
        break;
    case ReportItemKind::Line:
        painter.setPen(linePen(item.lineColor, item.lineWidth));
        painter.drawLine(placed.rect.topLeft(), placed.rect.bottomRight());
        break;
    case ReportItemKind::Rectangle:
        painter.setPen(linePen(item.frame.color, item.frame.width));
        painter.setBrush(item.fillColor.isValid() ? QBrush(item.fillColor) : QBrush());
        painter.drawRect(placed.rect);
        painter.setBrush(QBrush());
        break;
    }
}

} // namespace

void paintReportPage(QPainter& painter, const LaidOutPage& page) {
    painter.save();
    if (const QPaintDevice* device = painter.device())
        painter.scale(device->logicalDpiX() / reportUnitsPerInch,
                      device->logicalDpiY() / reportUnitsPerInch);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const PlacedItem& placed : page.items)
        paintItem(painter, placed);
    painter.restore();
}

} // namespace cnm
