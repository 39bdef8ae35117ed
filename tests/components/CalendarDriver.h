#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <ostream>
#include <vector>

class QWidget;

// Texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace cnm {
class TZuveraDate;
}

namespace cnm::test {

// Runs `answer` on the calendar window as soon as its modal loop runs. A window the answer
// left open is closed, so that a failing test fails instead of hanging.
void whenCalendarShown(std::function<void(TZuveraDate&)> answer);

// What a user does in the window, through mouse and key events.
void pressKey(TZuveraDate& window, int key);
void clickAceptar(TZuveraDate& window);
void clickClose(TZuveraDate& window);
// A day of the month shown.
void doubleClickDay(TZuveraDate& window, int day);

// The date the window opens on, remembered, and the window cancelled.
QDate shownDateThenCancel(TZuveraDate& window);

// The user's ways of answering the window, and what GetDate gives for each when the window
// opened on 15/03/2024 (the keyboard moves one day on before accepting).
struct CalendarAnswer {
    const char* name;
    std::function<void(TZuveraDate&)> act;
    QString result; // in dd/MM/yyyy
};
const std::vector<CalendarAnswer>& calendarAnswers();

} // namespace cnm::test
