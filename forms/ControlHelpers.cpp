/*
 * Enables, colours, pages and positions widgets for the forms, with no state kept between calls.
 * The list overload of setEnabledWithChildren passes its controls one by one to the recursive
 * overload, which finishes the children of a control before the control itself.
 */
#include "forms/ControlHelpers.h"

#include <QPalette>
#include <QTabWidget>
#include <QWidget>

namespace cnm {
namespace {

void colour(QWidget* control, const QColor& color) {
    if (!color.isValid())
        return;
    // The palette is copied, changed and set again as a whole, so its other roles keep their
    // colours.
    QPalette palette = control->palette();
    palette.setColor(QPalette::Base, color);
    palette.setColor(QPalette::Window, color);
    control->setPalette(palette);
}

} // namespace

void setEnabledWithChildren(QWidget* control, Enablement enablement, const QColor& enabledColour,
                            const QColor& disabledColour) {
    if (!control)
        return;
    // Only direct children are fetched because the recursion reaches the deeper levels. Each child
    // gets its own flag, so enabling just the container later does not bring back children
    // disabled here.
    for (QWidget* child : control->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        setEnabledWithChildren(child, enablement, enabledColour, disabledColour);
    const bool enabled = enablement == Enablement::Enabled;
    control->setEnabled(enabled);
    colour(control, enabled ? enabledColour : disabledColour);
}

void setEnabledWithChildren(const QList<QWidget*>& controls, Enablement enablement,
                            const QColor& enabledColour, const QColor& disabledColour) {
    for (QWidget* control : controls)
        setEnabledWithChildren(control, enablement, enabledColour, disabledColour);
}

void selectPage(QTabWidget* pages, int pageIndex, ActiveTab activeTab, OtherTabs otherTabs) {
    if (!pages)
        return;
    if (otherTabs == OtherTabs::Hidden)
        for (int i = 0; i < pages->count(); ++i)
            pages->setTabVisible(i, false);
    // With three pages, 0 to 2 switch the page, while -1 and 3 do not.
    if (pageIndex >= 0 && pageIndex <= pages->count() - 1)
        pages->setCurrentIndex(pageIndex);
    // The index is read after the switch; an empty tab widget gives -1 and is skipped.
    if (pages->currentIndex() >= 0)
        pages->setTabVisible(pages->currentIndex(), activeTab == ActiveTab::Shown);
}

void centreControl(QWidget* control, const QWidget* area, Centring centring) {
    int top = control->y();
    if (centring == Centring::HorizontalAndVertical)
        top = area->height() / 2 - control->height() / 2;
    // Both halves are integer divisions: an area 401 wide and a control 100 wide give x = 200 - 50
    // = 150.
    control->move(area->width() / 2 - control->width() / 2, top);
}

} // namespace cnm
