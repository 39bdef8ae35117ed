/*
 * Handles modal dialogs from timers, because a dialog's nested event loop holds up the code that
 * opened it while timers still fire. whenModalShown() queues one answer, and UnansweredDialogGuard
 * watches in the background for dialogs that stay up. Both record a test failure and close a
 * dialog left open, so that the waiting caller can go on.
 */
#include "tests/support/ModalDriver.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace cnm::test {

void whenModalShown(std::function<void(QWidget& dialog)> answer) {
    // The dialog may need a few turns of its loop to become the active modal widget.
    auto* poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll,
                     [poll, answer = std::move(answer), tries = 0]() mutable {
                         QWidget* modal = QApplication::activeModalWidget();
                         // Gives up on the 200th tick without a dialog, about 2 seconds at 10 ms
                         // each.
                         if (!modal && ++tries < 200)
                             return;
                         // Stopped before the answer runs, since a nested dialog opened by it
                         // would let this timer fire again. deleteLater() keeps the running lambda
                         // alive until control is back in the event loop.
                         poll->stop();
                         poll->deleteLater();
                         if (!modal) {
                             ADD_FAILURE() << "no modal dialog is shown";
                             return;
                         }
                         answer(*modal);
                         if (modal->isVisible() && QApplication::activeModalWidget() == modal) {
                             ADD_FAILURE() << "the dialog is still open";
                             modal->close();
                         }
                     });
    poll->start();
}

class UnansweredDialogGuard::Watch : public QObject {
public:
    Watch() {
        timer_.setInterval(250);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { check(); });
        timer_.start();
    }

private:
    void check() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != seen_) {
            seen_ = modal;
            ticks_ = 0;
            return;
        }
        // The tick that first sees a dialog sets the count to 0, so it is closed 16 ticks of 250
        // ms later, after about 4 seconds.
        if (!modal || ++ticks_ < 16)
            return;
        ADD_FAILURE() << "a dialog nobody answered: "
                      << (messageText(*modal).isEmpty() ? modal->windowTitle()
                                                        : messageText(*modal))
                             .toStdString();
        // Starts a new count should the dialog refuse to close.
        seen_ = nullptr;
        modal->close();
    }

    QTimer timer_;
    // Turns null when the dialog is destroyed, so a new one at the same address is not taken for
    // it.
    QPointer<QWidget> seen_;
    int ticks_ = 0;
};

UnansweredDialogGuard::UnansweredDialogGuard() : watch_(new Watch) {}

UnansweredDialogGuard::~UnansweredDialogGuard() {
    delete watch_;
}

QString messageText(const QWidget& dialog) {
    const auto* box = qobject_cast<const QMessageBox*>(&dialog);
    return box ? box->text() : QString();
}

void pressKeyIn(QWidget& dialog, int key, Qt::KeyboardModifiers modifiers) {
    QWidget* target = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

} // namespace cnm::test
