#pragma once

#include <QStringList>
#include <functional>

class QDialog;
class QTableView;

namespace cnm::test {

// What a read-only table dialog shows, and the user's keys on it.
struct TableDialog {
    QDialog& dialog;
    QTableView& table;

    // The display texts of one row, column by column.
    QStringList row(int index) const;
    int rowCount() const;
    // A key as the user types it: to the widget that has the focus.
    void press(int key) const;
};

// Runs `act` on the modal table dialog opened next, once its modal loop runs. A dialog the act
// left open is closed and fails the test, so that a failing test never hangs.
void whenTableDialogShown(std::function<void(TableDialog&)> act);

} // namespace cnm::test
