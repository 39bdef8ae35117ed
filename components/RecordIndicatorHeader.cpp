/*
 * Paints the mark that shows, in a grid's row header, what the record of a row is doing. For each
 * section paintSection first lets QHeaderView draw its usual background, then asks the model for
 * that row's state and draws the matching glyph in a square centred in the section. The glyph
 * functions take their colour and line width from the pen paintSection sets, so they must run
 * after it. Both size methods answer from the font height alone and never look at the rows.
 */
#include "components/RecordIndicatorHeader.h"

#include "platform/ui/DataSetTableModel.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace cnm {
namespace {

using RecordState = DataSetTableModel::RecordState;

void drawTriangle(QPainter& painter, const QRectF& box) {
    QPainterPath path;
    path.moveTo(box.left(), box.top());
    path.lineTo(box.right(), box.center().y());
    path.lineTo(box.left(), box.bottom());
    path.closeSubpath();
    painter.fillPath(path, painter.pen().color());
}

void drawTextCursor(QPainter& painter, const QRectF& box) {
    const qreal x = box.center().x();
    const qreal serif = box.width() / 3;
    painter.drawLine(QPointF(x, box.top()), QPointF(x, box.bottom()));
    painter.drawLine(QPointF(x - serif, box.top()), QPointF(x + serif, box.top()));
    painter.drawLine(QPointF(x - serif, box.bottom()), QPointF(x + serif, box.bottom()));
}

// Three lines through the centre, at 90, 150 and 210 degrees, give six points 60 degrees apart.
void drawStar(QPainter& painter, const QRectF& box) {
    const QPointF centre = box.center();
    const qreal radius = box.width() / 2;
    for (int spoke = 0; spoke < 3; ++spoke) {
        const qreal angle = qDegreesToRadians(90.0 + 60.0 * spoke);
        const QPointF end(radius * std::cos(angle), radius * std::sin(angle));
        painter.drawLine(centre - end, centre + end);
    }
}

} // namespace

RecordIndicatorHeader::RecordIndicatorHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsClickable(false);
}

QSize RecordIndicatorHeader::sizeHint() const {
    // Measuring the sections would read every row: the width is the glyph's.
    return {fontMetrics().height() + 4, defaultSectionSize()};
}

// Replaces the base measurement of a section's own text, so that width does not depend on the row.
QSize RecordIndicatorHeader::sectionSizeFromContents(int) const {
    return sizeHint();
}

void RecordIndicatorHeader::paintSection(QPainter* painter, const QRect& rect,
                                         int logicalIndex) const {
    // The section leaves the painter clipped to nothing.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    // A model that gives no value for the role yields 0 here, which is then read as the state with
    // that number.
    const auto state = static_cast<RecordState>(
        model()
            ->headerData(logicalIndex, Qt::Vertical, DataSetTableModel::RecordStateRole)
            .toInt());
    if (state == RecordState::Other)
        return;
    // The shorter side sets the size: a section of 20 by 24 gives a glyph 9 wide and high.
    // QRect::center() is a whole pixel, so the added half puts the box on the middle of that
    // pixel.
    const qreal side = std::min(rect.width(), rect.height()) * 0.45;
    const QRectF box(rect.center().x() - side / 2 + 0.5, rect.center().y() - side / 2 + 0.5, side,
                     side);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(palette().color(QPalette::ButtonText), 1.4));
    switch (state) {
    case RecordState::Current:
        drawTriangle(*painter, box);
        break;
    case RecordState::Editing:
        drawTextCursor(*painter, box);
        break;
    case RecordState::Inserting:
        drawStar(*painter, box);
        break;
    case RecordState::Other:
        break;
    }
    painter->restore();
}

} // namespace cnm
