/*
 * Shows one failed update and asks what to do about it. The constructor builds the form from top
 * to bottom: the kind of update, the error message, a table that sets the server's, original and
 * modified values side by side, and the possible actions. ask() runs the form modally and returns
 * the answer. The numbers of the action enum serve as button ids in actions_, which is how the
 * checked button is turned back into an action.
 */
#include "platform/ui/ReconcileErrorDialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace cnm {
namespace {

// Pairs an action with its caption, which has to be UTF-8 because createActionGroup() decodes it
// as such.
struct ActionChoice {
    ReconcileAction action;
    const char* caption;
};

// In the order the form lists them.
constexpr ActionChoice actionChoices[] = {
    {ReconcileAction::Skip, "Omitir"},      {ReconcileAction::Cancel, "Cancelar"},
    {ReconcileAction::Correct, "Corregir"}, {ReconcileAction::Refresh, "Actualizar"},
    {ReconcileAction::Merge, "Fusionar"},   {ReconcileAction::Abort, "Abortar"},
};

QString updateKindText(UpdateKind kind) {
    switch (kind) {
    case UpdateKind::Modify:
        return QStringLiteral("Modificado");
    case UpdateKind::Insert:
        return QStringLiteral("Insertado");
    case UpdateKind::Delete:
        return QStringLiteral("Borrado");
    }
    // Reached only for a value outside the cases above; the label is then empty.
    return {};
}

// Any value as text. VarToStr already writes dates with DateTimeToStr; it cannot write arrays.
QString valueText(const Variant& value) {
    // Byte arrays are tested first, so that binary content is named and not spelled out.
    if (value.isByteArray()) {
        return QStringLiteral("(BLOB)");
    }
    // Elements go through the same function, so nested arrays come out flat: {1, {2, 3}} gives "1,
    // 2, 3".
    if (value.isArray()) {
        QStringList elements;
        for (const Variant& element : value.elements()) {
            elements.append(valueText(element));
        }
        return elements.join(QStringLiteral(", "));
    }
    return VarToStr(value);
}

// One row per column of the packet: the server's values come in FieldDefs order, and a
// column without a data field (closed dataset, field not declared) still shows them.
QTableWidget* createFieldTable(const ClientDataSet& dataSet, const ReconcileError& error) {
    const FieldDefs& definitions = dataSet.FieldDefs();
    auto* table = new QTableWidget(definitions.Count(), 4);
    table->setObjectName(QStringLiteral("FieldValues"));
    table->setHorizontalHeaderLabels(
        {QStringLiteral("Campo"), QStringLiteral("Valor en el servidor"),
         QStringLiteral("Valor original"), QStringLiteral("Valor modificado")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int row = 0; row < definitions.Count(); ++row) {
        const QString& name = definitions[row].Name;
        // Null for a column without a field. Fields of another kind than Data are treated alike
        // below: their original and modified cells stay empty.
        const Field* field = dataSet.FindField(name);
        const bool isDataField = field && field->FieldKind() == FieldKind::Data;
        // There may be fewer server values than columns: with 3 values, the rows from 3 on show an
        // empty server cell.
        const QStringList cells{
            name,
            row < error.currentValues.size() ? valueText(error.currentValues[row]) : QString(),
            isDataField ? valueText(field->OldValue()) : QString(),
            isDataField ? valueText(field->Value()) : QString(),
        };
        for (int column = 0; column < cells.size(); ++column) {
            // The table takes ownership of the item.
            table->setItem(row, column, new QTableWidgetItem(cells[column]));
        }
    }
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

QGroupBox* createActionGroup(QButtonGroup* actions) {
    auto* group = new QGroupBox(QStringLiteral("Acción"));
    group->setObjectName(QStringLiteral("ReconcileActions"));
    auto* layout = new QVBoxLayout(group);
    for (const ActionChoice& choice : actionChoices) {
        auto* button = new QRadioButton(QString::fromUtf8(choice.caption));
        // The action's number becomes the button's id. It must not be -1, for which QButtonGroup
        // picks an id of its own.
        actions->addButton(button, static_cast<int>(choice.action));
        layout->addWidget(button);
    }
    // One button is checked from the start and the exclusive group keeps one checked, so
    // chosenAction() does not meet the -1 that stands for none.
    actions->button(static_cast<int>(ReconcileAction::Skip))->setChecked(true);
    return group;
}

} // namespace

ReconcileErrorDialog::ReconcileErrorDialog(const ClientDataSet& dataSet, UpdateKind kind,
                                           const ReconcileError& error, QWidget* parent)
    : QDialog(parent), actions_(new QButtonGroup(this)) {
    setObjectName(QStringLiteral("ReconcileErrorForm"));
    setWindowTitle(QStringLiteral("Error de actualización"));

    auto* kindLabel = new QLabel(updateKindText(kind));
    kindLabel->setObjectName(QStringLiteral("UpdateKind"));
    auto* message = new QPlainTextEdit(error.message);
    message->setObjectName(QStringLiteral("ErrorMessage"));
    message->setReadOnly(true);
    auto* details = new QFormLayout;
    details->addRow(QStringLiteral("Tipo de actualización:"), kindLabel);
    details->addRow(QStringLiteral("Mensaje de error:"), message);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Aceptar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The widgets made so far have no parent; adding them to the dialog's layout gives them to the
    // dialog, which deletes them with itself.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(details);
    // The stretch of 1 gives the table the extra height when the form grows.
    layout->addWidget(createFieldTable(dataSet, error), 1);
    layout->addWidget(createActionGroup(actions_));
    layout->addWidget(buttons);
}

ReconcileAction ReconcileErrorDialog::chosenAction() const {
    return static_cast<ReconcileAction>(actions_->checkedId());
}

ReconcileAction ReconcileErrorDialog::ask(QWidget* parent, ClientDataSet& dataSet, UpdateKind kind,
                                          const ReconcileError& error) {
    ReconcileErrorDialog dialog(dataSet, kind, error, parent);
    // Esc, closing the window and the form's Cancel button all mean Abort. ReconcileAction::Cancel
    // comes only from choosing its radio button and accepting the form.
    return dialog.exec() == QDialog::Accepted ? dialog.chosenAction() : ReconcileAction::Abort;
}

} // namespace cnm
