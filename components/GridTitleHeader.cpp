/*
 * Shows column titles as links and keeps track of the one under the mouse. Mouse moves and leaving
 * both go through setHovered, which stores -1 for a section without a link; titleFont and
 * initStyleOptionForIndex read that state when the repaint comes.
 */
#include "components/GridTitleHeader.h"

#include "components/LinkColor.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

namespace cnm {

GridTitleHeader::GridTitleHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    // Without tracking, move events arrive only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    setSectionsClickable(true);
}

void GridTitleHeader::setShowsLinks(bool shows) {
    showsLinks_ = shows;
    // Otherwise hoveredLink would go on reporting a title after the links are switched off.
    if (!shows)
        hovered_ = -1;
    viewport()->update();
}

QFont GridTitleHeader::titleFont(int section) const {
    QFont title = font();
    if (showsLinks_) {
        title.setBold(true);
        title.setUnderline(section == hovered_);
    }
    return title;
}

void GridTitleHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    painter->save();
    painter->setFont(titleFont(logicalIndex));
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
}

void GridTitleHeader::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const {
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    if (showsLinks_)
        option->palette.setColor(QPalette::ButtonText,
                                 logicalIndex == hovered_ ? linkColor() : QColor(Qt::black));
}

void GridTitleHeader::setHovered(int section) {
    const int hovered = linked(section) ? section : -1;
    // This runs on each mouse move, so it repaints only when the hovered link changes.
    if (hovered != hovered_) {
        hovered_ = hovered;
        viewport()->update();
    }
}

void GridTitleHeader::mouseMoveEvent(QMouseEvent* event) {
    setHovered(logicalIndexAt(event->position().toPoint()));
    QHeaderView::mouseMoveEvent(event);
}

void GridTitleHeader::leaveEvent(QEvent* event) {
    setHovered(-1);
    QHeaderView::leaveEvent(event);
}

void GridTitleHeader::mousePressEvent(QMouseEvent* event) {
    const int section = logicalIndexAt(event->position().toPoint());
    // button() is the one just pressed, buttons() are all those held: a right press while the left
    // is down goes to QHeaderView.
    if (event->button() == Qt::RightButton && event->buttons() == Qt::RightButton &&
        event->modifiers() == Qt::NoModifier && linked(section) && onLinkPressed) {
        event->accept();
        onLinkPressed(section);
        return;
    }
    QHeaderView::mousePressEvent(event);
}

} // namespace cnm
