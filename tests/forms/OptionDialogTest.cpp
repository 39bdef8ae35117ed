/*
 * Drives the modal option dialog from inside its own event loop and checks both its widgets and
 * the index that selectOption returns. Each step first queues an action with whenDialogShows and
 * then calls selectOption, which blocks until that action clicks a button. The order matters: an
 * action queued after the call would come too late to close the dialog.
 */
#include "forms/OptionDialog.h"

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace cnm {
namespace {

// Runs `act` on the dialog once it is shown modally.
void whenDialogShows(std::function<void(QDialog&)> act) {
    // The zero timer fires when events are next processed, which is in the modal loop the caller
    // opens after this returns.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
}

TEST(OptionDialogTest, ChoosesCancelsAndKeepsTheGeometryRules) {
    QWidget owner;
    const QStringList options{QStringLiteral(" Exportación estándar "), QStringLiteral("PTU"),
                              QStringLiteral("Parámetros de la liquidación de utilidades")};
    QString groupTitle;
    int buttonLeft = 0;
    int groupRight = 0;
    // Starts as true so that the later EXPECT_FALSE also fails if the callback did not run.
    bool anyChecked = true;
    whenDialogShows([&](QDialog& dialog) {
        auto* group = dialog.findChild<QGroupBox*>(QStringLiteral("rdgTipSele"));
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("btnOk"));
        groupTitle = group->title();
        groupRight = group->x() + group->width();
        buttonLeft = ok->x();
        anyChecked = false;
        for (auto* radio : group->findChildren<QRadioButton*>())
            anyChecked = anyChecked || radio->isChecked();
        ok->click(); // nothing chosen
    });
    // Index 5 lies outside the three options, so no button starts checked and OK returns -1. The
    // empty group title selects the default one.
    EXPECT_EQ(selectOption(&owner, QStringLiteral("Exportar"), options, 5, QString()), -1);
    EXPECT_EQ(groupTitle, QStringLiteral("Seleccione una opción"));
    EXPECT_FALSE(anyChecked);
    EXPECT_EQ(buttonLeft, groupRight + 8);

    whenDialogShows([](QDialog& dialog) {
        dialog.findChildren<QRadioButton*>()[2]->setChecked(true);
        dialog.findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
    });
    // Option 0 is preselected, but the callback checks the third button, so the result is 2.
    EXPECT_EQ(selectOption(&owner, QStringLiteral("Exportar"), options, 0, QStringLiteral("Tipo")),
              2);

    whenDialogShows([](QDialog& dialog) {
        dialog.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    });
    // Cancel gives -1 even though option 1 was preselected.
    EXPECT_EQ(selectOption(&owner, QStringLiteral("Exportar"), options, 1, QString()), -1);
}

} // namespace
} // namespace cnm
