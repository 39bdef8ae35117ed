#pragma once

#include "platform/Dialogs.h"

namespace cnm {

// The product's dialogs: Qt message boxes, file pickers and the reconcile form, each modal over
// the active window.
class QtDialogs : public Dialogs {
public:
    void ShowMessage(const QString& text) override;
    bool Confirm(const QString& text) override;
    ReconcileAction ReconcileErrorAction(ClientDataSet& dataSet, UpdateKind kind,
                                         const ReconcileError& error) override;
    QString OpenFileName(const QString& caption, const QString& directory,
                         const QString& filter) override;
    QString SaveFileName(const QString& caption, const QString& directory,
                         const QString& filter) override;
    QString ExistingDirectory(const QString& caption, const QString& directory) override;
};

// Makes QtDialogs the process's dialogs.
void installQtDialogs();

} // namespace cnm
