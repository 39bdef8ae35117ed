/*
 * Lets a test act as the user of a modal table dialog. The action is queued on the event loop,
 * finds the dialog and its table once the modal loop runs, and gets them wrapped in a TableDialog
 * whose references are valid during that call.
 */
#include "tests/forms/TableDialogDriver.h"

#include <QApplication>
#include <QDialog>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace cnm::test {

QStringList TableDialog::row(int index) const {
    QStringList texts;
    const QAbstractItemModel& model = *table.model();
    for (int column = 0; column < model.columnCount(); ++column)
        texts.append(model.data(model.index(index, column)).toString());
    return texts;
}

int TableDialog::rowCount() const {
    return table.model()->rowCount();
}

void TableDialog::press(int key) const {
    // Without a focus widget the key goes to the dialog itself.
    QWidget* focused = QApplication::focusWidget() ? QApplication::focusWidget() : &dialog;
    QTest::keyClick(focused, static_cast<Qt::Key>(key));
}

void whenTableDialogShown(std::function<void(TableDialog&)> act) {
    // The function is moved into the timer's callback because this call returns before the dialog
    // exists.
    QTimer::singleShot(0, [act = std::move(act)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        auto* table = dialog ? dialog->findChild<QTableView*>(QStringLiteral("table")) : nullptr;
        if (!table) {
            ADD_FAILURE() << "no table dialog is shown";
            return;
        }
        // The offscreen platform does not activate windows by itself: keys go to the focus of
        // the active window only.
        dialog->activateWindow();
        if (!QTest::qWaitForWindowActive(dialog))
            ADD_FAILURE() << "the dialog did not become active";
        TableDialog shown{*dialog, *table};
        act(shown);
        // Reached even when an ASSERT inside the action failed, since that returns from the action
        // alone.
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog is still open";
            dialog->reject();
        }
    });
}

} // namespace cnm::test
