/*
 * Keeps the command text and its line view FSQL equal in both directions, and applies pending
 * changes after each post or delete. An edit of the lines reaches setCommandText through OnChange,
 * and setCommandText writes back to the lines only when they differ, which ends the circle.
 */
#include "remote/SClientDataSet.h"

#include "platform/Dialogs.h"
#include "platform/Exceptions.h"

namespace cnm {

SClientDataSet::SClientDataSet() {
    // Both handlers capture this, so they hold only while the object stays at its address.
    OnReconcileError = [this](ClientDataSet& dataSet, const ReconcileError& error, UpdateKind kind,
                              ReconcileAction& action) {
        RizadReconcileError(dataSet, error, kind, action);
    };
    FSQL.OnChange = [this] { SQLChanged(); };
}

void SClientDataSet::SQLChanged() {
    setCommandText(FSQL.Text());
}

void SClientDataSet::setCommandText(const QString& text) {
    ClientDataSet::setCommandText(text);
    Close();
    if (FSQL.Text() != CommandText())
        FSQL.setText(CommandText());
}

void SClientDataSet::SetSQL(const QStringList& Value) {
    // The value goes through a StringList first so that both texts are built the same way; an
    // equal one leaves the dataset open.
    StringList incoming;
    incoming.Assign(Value);
    if (incoming.Text() == FSQL.Text())
        return;
    Close();
    FSQL.BeginUpdate();
    try {
        FSQL.Assign(Value);
        if (CommandText() != FSQL.Text())
            setCommandText(FSQL.Text());
    } catch (...) {
        // BeginUpdate needs its EndUpdate on the failing path too.
        FSQL.EndUpdate();
        throw;
    }
    FSQL.EndUpdate();
}

void SClientDataSet::loaded() {
    if (!CommandText().isEmpty() && CommandText() != FSQL.Text())
        FSQL.setText(CommandText());
}

void SClientDataSet::Post() {
    ClientDataSet::Post();
    AutoApplyChanges();
}

void SClientDataSet::InternalDelete(int row) {
    ClientDataSet::InternalDelete(row);
    AutoApplyChanges();
}

void SClientDataSet::AutoApplyChanges() {
    if (!FAutoApply || ChangeCount() <= 0)
        return;
    // The local post or delete is already done here, so an error concerns only the sending; the
    // name tells which dataset raised it.
    try {
        ApplyUpdates(-1);
    } catch (const Exception& error) {
        throw Exception(Name() + QStringLiteral(": ") + error.message());
    }
}

void SClientDataSet::RizadReconcileError(ClientDataSet& DataSet, const ReconcileError& E,
                                         UpdateKind UpdateKind, ReconcileAction& Action) {
    Action = dialogs().ReconcileErrorAction(DataSet, UpdateKind, E);
    if (Action != ReconcileAction::Cancel)
        Edit();
}

void SClientDataSet::ZuveraReconcileError(ClientDataSet&, const ReconcileError& E, UpdateKind,
                                          ReconcileAction&) {
    throw EDatabaseError(E.message);
}

} // namespace cnm
