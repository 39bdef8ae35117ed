/*
 * Plays the user's part in the modal calendar window. The call that shows the window returns only
 * after it closes, so a test queues its answer first and the answer runs inside the modal loop.
 * The helpers turn each gesture into mouse or key events on the window's own widgets. The table at
 * the end pairs whole gestures with the date text they must produce.
 */
#include "tests/components/CalendarDriver.h"

#include "components/ZuveraDate.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCalendarWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace cnm::test {

// Call this before opening the window: the timer fires once, on the next turn of the event loop,
// and reports a failure if the window is not the active modal one by then.
void whenCalendarShown(std::function<void(TZuveraDate&)> answer) {
    QTimer::singleShot(0, [answer = std::move(answer)] {
        // The cast gives null both when no modal window is up and when another kind of window is.
        auto* window = dynamic_cast<TZuveraDate*>(QApplication::activeModalWidget());
        if (!window) {
            ADD_FAILURE() << "the calendar window is not shown";
            return;
        }
        answer(*window);
        if (window->isVisible()) {
            ADD_FAILURE() << "the calendar window is still open";
            window->reject();
        }
    });
}

// Sends the key to the child that has the focus, or to the window itself when none has it.
void pressKey(TZuveraDate& window, int key) {
    QWidget* focused = window.focusWidget() ? window.focusWidget() : &window;
    QTest::keyClick(focused, static_cast<Qt::Key>(key));
}

void clickAceptar(TZuveraDate& window) {
    QTest::mouseClick(&window.BtnAceptar(), Qt::LeftButton);
}

void clickClose(TZuveraDate& window) {
    QTest::mouseClick(&window.SpeedButton1(), Qt::LeftButton);
}

// Looks for the day's number as cell text and takes the first match. The grid may open with the
// end of the month before: for March 2024, a 28 would be found in February's days first.
void doubleClickDay(TZuveraDate& window, int day) {
    auto* view = window.MnthClndrZuvera().findChild<QTableView*>();
    ASSERT_NE(view, nullptr);
    const QAbstractItemModel* days = view->model();
    const QString wanted = QString::number(day);
    // Row 0 holds the day names; a day of the middle of the month is not repeated in the rows
    // of the neighbouring months.
    for (int row = 1; row < days->rowCount(); ++row) {
        for (int column = 0; column < days->columnCount(); ++column) {
            const QModelIndex cell = days->index(row, column);
            if (days->data(cell).toString() == wanted) {
                // As the window system delivers a double click: press, release, double
                // click, release.
                const QPoint point = view->visualRect(cell).center();
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
                QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, point);
                QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, point);
                return;
            }
        }
    }
    ADD_FAILURE() << "day " << day << " is not shown";
}

// The date is read before Escape, while the window is still open on it.
QDate shownDateThenCancel(TZuveraDate& window) {
    const QDate shown = window.MnthClndrZuvera().selectedDate();
    pressKey(window, Qt::Key_Escape);
    return shown;
}

// Built on the first call and kept for the whole run, so the reference stays valid. Starting from
// 15/03/2024, one Right key gives 16/03/2024.
const std::vector<CalendarAnswer>& calendarAnswers() {
    static const std::vector<CalendarAnswer> answers = {
        {"Aceptar",
         [](TZuveraDate& window) {
             pressKey(window, Qt::Key_Right);
             clickAceptar(window);
         },
         QStringLiteral("16/03/2024")},
        {"Enter",
         [](TZuveraDate& window) {
             pressKey(window, Qt::Key_Right);
             pressKey(window, Qt::Key_Return);
         },
         QStringLiteral("16/03/2024")},
        {"Alt+A",
         [](TZuveraDate& window) {
             pressKey(window, Qt::Key_Right);
             QTest::keyClick(window.focusWidget(), Qt::Key_A, Qt::AltModifier);
             // A shortcut presses its button for a moment before the click.
             EXPECT_TRUE(QTest::qWaitFor([&window] { return !window.isVisible(); }));
         },
         QStringLiteral("16/03/2024")},
        {"double click", [](TZuveraDate& window) { doubleClickDay(window, 20); },
         QStringLiteral("20/03/2024")},
        {"X",
         [](TZuveraDate& window) {
             // Moves off the opening day first, so that the result shows a changed selection being
             // dropped on closing.
             pressKey(window, Qt::Key_Right);
             clickClose(window);
         },
         UnknownDateText.toString()},
        {"Escape",
         [](TZuveraDate& window) {
             pressKey(window, Qt::Key_Right);
             pressKey(window, Qt::Key_Escape);
         },
         UnknownDateText.toString()},
    };
    return answers;
}

} // namespace cnm::test
