/*
 * Keeps a check box and its field in step. A click only sends the new value to the link, and the
 * box is redrawn from the field through showField, so the field decides what is shown.
 */
#include "platform/ui/DBCheckBox.h"

#include "platform/Field.h"

namespace cnm {

DBCheckBox::DBCheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent) {
    link_.OnDataChange = [this] { showField(); };
    link_.OnEditingChange = [this] { setEnabled(link_.CanModify()); };
    showField();
}

void DBCheckBox::setValueChecked(const QString& value) {
    valueChecked_ = value;
    showField();
}

void DBCheckBox::setValueUnchecked(const QString& value) {
    valueUnchecked_ = value;
    showField();
}

// Leaves the check state alone. A half-checked box counts as not checked, so a click on a null
// field chooses the checked value.
void DBCheckBox::nextCheckState() {
    // The box shows what the field holds once it took the other value (or refused it).
    const bool check = checkState() != Qt::Checked;
    const cnm::Field* field = Field();
    if (field && field->DataType() == FieldType::Boolean) {
        link_.Choose(Variant(check));
    } else {
        link_.Choose(Variant(check ? valueChecked_ : valueUnchecked_));
    }
}

void DBCheckBox::showField() {
    setEnabled(link_.CanModify());
    // Setting the half-checked state also makes a QCheckBox tristate; clicks still never choose
    // it, because nextCheckState is overridden.
    setCheckState(fieldState());
}

Qt::CheckState DBCheckBox::fieldState() const {
    const cnm::Field* field = Field();
    if (!field || field->IsNull()) {
        // No field at all gives an unchecked box, a null field a half-checked one.
        return field ? Qt::PartiallyChecked : Qt::Unchecked;
    }
    if (field->DataType() == FieldType::Boolean) {
        return field->AsBoolean() ? Qt::Checked : Qt::Unchecked;
    }
    const QString text = field->Text();
    if (text.compare(valueChecked_, Qt::CaseInsensitive) == 0) {
        return Qt::Checked;
    }
    if (text.compare(valueUnchecked_, Qt::CaseInsensitive) == 0) {
        return Qt::Unchecked;
    }
    return Qt::PartiallyChecked;
}

} // namespace cnm
