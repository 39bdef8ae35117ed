#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace cnm::test {

// Runs `answer` on the next modal dialog as soon as its event loop runs. A dialog the answer
// left open is closed, so that a failing test fails instead of hanging. Nested modal dialogs
// queue their own answers from inside `answer`.
void whenModalShown(std::function<void(QWidget& dialog)> answer);

// While it lives, a modal dialog that nobody answered within a few seconds fails the running
// test with what it showed and is closed, so that the test goes on instead of hanging.
class UnansweredDialogGuard {
public:
    UnansweredDialogGuard();
    ~UnansweredDialogGuard();
    UnansweredDialogGuard(const UnansweredDialogGuard&) = delete;
    UnansweredDialogGuard& operator=(const UnansweredDialogGuard&) = delete;

private:
    class Watch;
    Watch* watch_;
};

// The text a message box shows; empty for any other dialog.
QString messageText(const QWidget& dialog);

// Presses a key in the dialog's focused control, as the keyboard delivers it.
void pressKeyIn(QWidget& dialog, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

} // namespace cnm::test
