/*
 * Connects a control's three callbacks to one field of the current record. Notices from the data
 * source find the field again, clear pending input and make the control show the value; in the
 * other direction, setModified() marks input that UpdateData() later writes through OnUpdateData.
 * User input goes through reportErrors, which turns a refusal into a false result.
 */
#include "platform/ui/FieldDataLink.h"

#include "platform/DataSet.h"
#include "platform/Exceptions.h"
#include "platform/ui/FieldText.h"
#include "platform/ui/ReportErrors.h"

#include <QtDebug>

namespace cnm {

void FieldDataLink::setFieldName(const QString& name) {
    if (name == fieldName_) {
        return;
    }
    fieldName_ = name;
    // The field is found first, since the callbacks that follow may ask about it.
    bindField();
    editingChanged();
    Reset();
}

void FieldDataLink::setReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    editingChanged();
}

bool FieldDataLink::CanModify() const {
    return Active() && field_ && !readOnly_ && !field_->isCalculated() && !field_->ReadOnly() &&
           field_->DataSet().CanModify();
}

bool FieldDataLink::Edit() {
    return CanModify() && DataLink::Edit();
}

void FieldDataLink::setFieldText(const QString& text) {
    assignFieldText(*field_, text);
}

bool FieldDataLink::EditForInput() {
    if (Editing() && CanModify()) {
        return true;
    }
    bool editing = false;
    reportErrors([&] { editing = Edit(); });
    return editing;
}

bool FieldDataLink::CommitInput() {
    return reportErrors([this] { UpdateRecord(); });
}

void FieldDataLink::Choose(const Variant& value) {
    const bool written = reportErrors([&] {
        if (!Edit()) {
            // Leaves the lambda before anything is written, so that the control is reset below.
            Abort();
        }
        if (value.isString()) {
            setFieldText(value.toString());
        } else {
            field_->setValue(value);
        }
    });
    if (!written) {
        Reset();
    }
}

void FieldDataLink::ActiveChanged() {
    bindField();
    editingChanged();
    Reset();
}

void FieldDataLink::LayoutChanged() {
    bindField();
    Reset();
}

// A null field stands for the whole record.
void FieldDataLink::RecordChanged(cnm::Field* field) {
    // A calculated value may follow from any field written.
    if (field && field != field_ && !(field_ && field_->isCalculated())) {
        return;
    }
    // Cleared before the callback, because the control is about to replace its input with the
    // field's value.
    modified_ = false;
    if (OnDataChange) {
        OnDataChange();
    }
}

void FieldDataLink::EditingChanged() {
    editingChanged();
}

void FieldDataLink::UpdateData() {
    if (modified_ && field_ && OnUpdateData) {
        OnUpdateData();
        // Reached only when the write did not raise: refused input stays pending.
        modified_ = false;
    }
}

void FieldDataLink::bindField() {
    cnm::DataSet* dataSet = Active() ? DataSet() : nullptr;
    field_ = dataSet && !fieldName_.isEmpty() ? dataSet->FindField(fieldName_) : nullptr;
    if (dataSet && !fieldName_.isEmpty() && !field_) {
        qWarning().noquote() << QStringLiteral("Field '%1' not found").arg(fieldName_);
    }
}

void FieldDataLink::editingChanged() {
    if (OnEditingChange) {
        OnEditingChange();
    }
}

} // namespace cnm
