#pragma once

#include "platform/ClientDataSet.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace cnm {

// Every message box, confirmation, picker and modal choice of the suite goes through here, so
// that the logic runs in tests with scripted answers and in the product with Qt dialogs.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual void ShowMessage(const QString& text) = 0;
    // Yes / No.
    virtual bool Confirm(const QString& text) = 0;
    // The reconcile dialog: what to do with a row the server refused.
    virtual ReconcileAction ReconcileErrorAction(ClientDataSet& dataSet, UpdateKind kind,
                                                 const ReconcileError& error) = 0;
    // A file to open, or empty when cancelled.
    virtual QString OpenFileName(const QString& caption, const QString& directory,
                                 const QString& filter) = 0;
    // A file to write, or empty when cancelled.
    virtual QString SaveFileName(const QString& caption, const QString& directory,
                                 const QString& filter) = 0;
    // A folder, or empty when cancelled.
    virtual QString ExistingDirectory(const QString& caption, const QString& directory) = 0;
};

// The process's dialogs. Until someone installs others, every call raises Exception naming the
// question, so that nothing is answered silently.
Dialogs& dialogs();
// Installs the dialogs and returns the previous ones.
std::unique_ptr<Dialogs> setDialogs(std::unique_ptr<Dialogs> replacement);

} // namespace cnm
