// The calendar window driven as a user drives it, under the offscreen platform, which has no
// shaped windows.
#include "components/ZuveraDate.h"

#include "platform/FormatSettings.h"
#include "tests/components/CalendarDriver.h"
#include "tests/support/Screenshots.h"

#include <QCalendarWidget>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>

namespace cnm {
namespace {

// The points of the top left 12 by 12 square that a window region leaves out.
int cornerCut(const QRegion& region) {
    int cut = 0;
    for (int x = 0; x < 12; ++x) {
        for (int y = 0; y < 12; ++y) {
            cut += region.contains(QPoint(x, y)) ? 0 : 1;
        }
    }
    return cut;
}

// Where the calendar paints a cell of its table (row 0 holds the day names).
QRect cellRect(QCalendarWidget& calendar, int row, int column) {
    auto* view = calendar.findChild<QTableView*>();
    const QRect cell = view->visualRect(view->model()->index(row, column));
    return cell.translated(view->viewport()->mapTo(&calendar, QPoint(0, 0)));
}

// The colour of a day's digits: the darkest of the cell.
QColor darkestIn(const QImage& image, const QRect& area) {
    QColor darkest(Qt::white);
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const QColor colour = image.pixelColor(x, y);
            if (colour.lightness() < darkest.lightness()) {
                darkest = colour;
            }
        }
    }
    return darkest;
}

class ZuveraDateTest : public testing::Test {
protected:
    void SetUp() override { formatSettings().shortDateFormat = QStringLiteral("dd/MM/yyyy"); }
    void TearDown() override { formatSettings().shortDateFormat = savedFormat; }

    const QString savedFormat = formatSettings().shortDateFormat;
    TZuveraDate window;
};

TEST_F(ZuveraDateTest, EveryWayOfAnsweringGivesTheChosenDateOrUnknown) {
    for (const test::CalendarAnswer& answer : test::calendarAnswers()) {
        SCOPED_TRACE(answer.name);
        test::whenCalendarShown(answer.act);
        EXPECT_EQ(window.GetDate(QStringLiteral("15/03/2024")), answer.result);
    }
}

TEST_F(ZuveraDateTest, OpensOnTheInitialDateOrOnToday) {
    struct Case {
        const char* initial;
        QDate expected;
    };
    const Case cases[] = {
        {"15/03/2024", QDate(2024, 3, 15)},
        {"1/2/99", QDate(1999, 2, 1)},
        {"", QDate::currentDate()},
        {"Unknown", QDate::currentDate()},
        {"31/02/2024", QDate::currentDate()},
        {"2024-03-15", QDate::currentDate()},
        {"15/03/2024 10:30", QDate::currentDate()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.initial);
        QDate shown;
        test::whenCalendarShown([&](TZuveraDate& open) {
            shown = open.MnthClndrZuvera().selectedDate();
            EXPECT_EQ(open.MnthClndrZuvera().monthShown(), shown.month());
            EXPECT_EQ(open.MnthClndrZuvera().yearShown(), shown.year());
            test::pressKey(open, Qt::Key_Escape);
        });
        window.GetDate(QString::fromLatin1(c.initial));
        EXPECT_EQ(shown, c.expected);
    }
}

TEST_F(ZuveraDateTest, TheChosenDateFollowsTheShortDateFormat) {
    formatSettings().shortDateFormat = QStringLiteral("yyyy-mm-dd");
    formatSettings().dateSeparator = u'-';
    test::whenCalendarShown([](TZuveraDate& open) { test::doubleClickDay(open, 20); });
    const QString chosen = window.GetDate(QStringLiteral("2024-03-15"));
    formatSettings().dateSeparator = u'/';
    EXPECT_EQ(chosen, QStringLiteral("2024-03-20"));
}

TEST_F(ZuveraDateTest, IsABorderlessRoundedWindowWithTheTitleColours) {
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Zuvera Calendario"));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(window.size(), QSize(220, 228));
    // Created with corners of a tenth of the size, shown with smaller ones of 17 by 17.
    const int createdCorner = cornerCut(window.mask());
    EXPECT_TRUE(window.mask().contains(QPoint(110, 114)));

    test::whenCalendarShown([createdCorner](TZuveraDate& open) {
        EXPECT_GT(cornerCut(open.mask()), 0);
        EXPECT_LT(cornerCut(open.mask()), createdCorner);
        EXPECT_FALSE(open.mask().contains(QPoint(219, 227)));
        EXPECT_EQ(open.MnthClndrZuvera().geometry(), QRect(8, 31, 204, 158));
        EXPECT_TRUE(open.MnthClndrZuvera().font().bold());
        EXPECT_EQ(open.SpeedButton1().size(), QSize(17, 17));
        EXPECT_EQ(open.SpeedButton1().geometry().right(), 219 - 3);
        EXPECT_TRUE(open.BtnAceptar().isDefault());
        EXPECT_EQ(open.BtnAceptar().text(), QStringLiteral("&Aceptar"));

        // As painted: the title band, the month's background, a day of the month before (the
        // first row of March 2024 starts in February) and one of March.
        QCalendarWidget& calendar = open.MnthClndrZuvera();
        const QImage painted = calendar.grab().toImage();
        EXPECT_EQ(painted.pixelColor(3, 3), QColor(47, 124, 187));
        EXPECT_EQ(painted.pixelColor(100, 150), QColor(Qt::white));
        EXPECT_EQ(darkestIn(painted, cellRect(calendar, 1, 0)), QColor(192, 192, 192));
        EXPECT_EQ(darkestIn(painted, cellRect(calendar, 2, 0)), QColor(Qt::black));
        test::saveScreenshot(open, QStringLiteral("date-calendar-window"));
        test::clickClose(open);
    });
    EXPECT_EQ(window.GetDate(QStringLiteral("15/03/2024")), UnknownDateText);
}

} // namespace
} // namespace cnm
