/*
 * Answers the program's dialog requests with modal Qt windows over the active one. Each request
 * blocks until the user closes its dialog. installQtDialogs() has to run before requests made
 * through dialogs() arrive here.
 */
#include "platform/ui/QtDialogs.h"

#include "platform/ui/ReconcileErrorDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace cnm {

void QtDialogs::ShowMessage(const QString& text) {
    QMessageBox box(QMessageBox::Information, QApplication::applicationName(), text,
                    QMessageBox::Ok, QApplication::activeWindow());
    // The caption is set by hand, so it does not depend on a translation loaded into Qt.
    box.button(QMessageBox::Ok)->setText(QStringLiteral("Aceptar"));
    box.exec();
}

bool QtDialogs::Confirm(const QString& text) {
    QMessageBox box(QMessageBox::Question, QApplication::applicationName(), text,
                    QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Sí"));
    box.button(QMessageBox::No)->setText(QStringLiteral("No"));
    // Enter must not confirm by accident, and Esc answers No.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    box.exec();
    // Comparing with the Yes button makes every other way of closing the box a No.
    return box.clickedButton() == box.button(QMessageBox::Yes);
}

ReconcileAction QtDialogs::ReconcileErrorAction(ClientDataSet& dataSet, UpdateKind kind,
                                                const ReconcileError& error) {
    return ReconcileErrorDialog::ask(QApplication::activeWindow(), dataSet, kind, error);
}

QString QtDialogs::OpenFileName(const QString& caption, const QString& directory,
                                const QString& filter) {
    // A cancelled picker gives a null string, here and in the two methods below.
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, directory, filter);
}

QString QtDialogs::SaveFileName(const QString& caption, const QString& directory,
                                const QString& filter) {
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, directory, filter);
}

QString QtDialogs::ExistingDirectory(const QString& caption, const QString& directory) {
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption, directory);
}

void installQtDialogs() {
    // The object is handed over by unique_ptr, so the caller has nothing to delete.
    setDialogs(std::make_unique<QtDialogs>());
}

} // namespace cnm
