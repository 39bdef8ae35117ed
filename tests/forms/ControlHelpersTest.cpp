/*
 * Checks, on widgets that are not shown, enabling with colours, page selection and centring.
 */
#include "forms/ControlHelpers.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QWidget>
#include <gtest/gtest.h>

namespace cnm {
namespace {

TEST(ControlHelpersTest, EnablingReachesEveryChild) {
    QWidget panel;
    auto* inner = new QWidget(&panel);
    auto* edit = new QLineEdit(inner);
    setEnabledWithChildren(&panel, Enablement::Disabled, Qt::white, Qt::lightGray);
    // Just the panel was passed; the edit lies two levels down, so the call has to descend.
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(inner->isEnabled());
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(Qt::lightGray));
    // An invalid colour leaves the colour alone.
    setEnabledWithChildren(QList<QWidget*>{&panel, nullptr}, Enablement::Enabled, QColor(),
                           QColor());
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(Qt::lightGray));
}

TEST(ControlHelpersTest, PageTabsAndCentring) {
    QTabWidget pages;
    for (int i = 0; i < 3; ++i)
        pages.addTab(new QWidget(), QStringLiteral("Página %1").arg(i));
    selectPage(&pages, 2, ActiveTab::Shown, OtherTabs::Hidden);
    EXPECT_EQ(pages.currentIndex(), 2);
    EXPECT_FALSE(pages.isTabVisible(0));
    EXPECT_TRUE(pages.isTabVisible(2));
    selectPage(&pages, 7, ActiveTab::Hidden, OtherTabs::LeftAsTheyAre); // out of range: stays
    EXPECT_EQ(pages.currentIndex(), 2);
    // The index 7 selects nothing, yet the tab of the page that stays current is still hidden.
    EXPECT_FALSE(pages.isTabVisible(2));

    QWidget parent;
    parent.resize(301, 201);
    QWidget child(&parent);
    child.setGeometry(5, 7, 100, 51);
    centreControl(&child, &parent, Centring::Horizontal);
    // Halves are cut separately: 301 / 2 is 150 and 100 / 2 is 50, giving x 100. The y of 7 stays
    // until vertical centring makes it 100 - 25 = 75.
    EXPECT_EQ(child.pos(), QPoint(150 - 50, 7));
    centreControl(&child, &parent, Centring::HorizontalAndVertical);
    EXPECT_EQ(child.pos(), QPoint(100, 100 - 25));
}

} // namespace
} // namespace cnm
