#pragma once

#include "platform/ClientDataSet.h"

#include <QDialog>

class QButtonGroup;

namespace cnm {

// Shows a row the server refused (the kind of change, the server's message and each field as
// the server holds it, as read and as changed) and asks what to do with it.
class ReconcileErrorDialog : public QDialog {
public:
    ReconcileErrorDialog(const ClientDataSet& dataSet, UpdateKind kind, const ReconcileError& error,
                         QWidget* parent = nullptr);

    // The action picked with the radio buttons; Skip until another is picked.
    ReconcileAction chosenAction() const;

    // Runs the dialog modally: the chosen action when accepted, Abort when cancelled.
    static ReconcileAction ask(QWidget* parent, ClientDataSet& dataSet, UpdateKind kind,
                               const ReconcileError& error);

private:
    QButtonGroup* actions_;
};

} // namespace cnm
