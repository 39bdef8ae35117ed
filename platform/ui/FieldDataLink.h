#pragma once

#include "platform/DataSource.h"
#include "platform/Variant.h"

#include <QString>
#include <functional>

namespace cnm {

// The data link of a control that shows one field of the current record. It finds the field
// by name whenever the dataset opens or its layout changes, tells the control when to show the
// field again and when editing begins or ends, and writes what the control holds.
class FieldDataLink : public DataLink {
public:
    const QString& FieldName() const { return fieldName_; }
    void setFieldName(const QString& name);
    // Null while the dataset is closed or has no field of that name.
    cnm::Field* Field() const { return field_; }

    // The control's own read-only switch.
    bool ReadOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly);
    // Whether the control may change the field at all: an open, modifiable dataset and a data
    // field that is not read-only, with the control not read-only either.
    bool CanModify() const;

    // The control holds input that is not in the field yet.
    bool Modified() const { return modified_; }
    void setModified() { modified_ = true; }
    // Drops the pending input: the control shows the field again.
    void Reset() { RecordChanged(nullptr); }

    // Puts the record into edit when the field may change and the data source's AutoEdit
    // allows it; true when the record is being edited afterwards. Raises what the dataset
    // raises.
    bool Edit();
    // Writes a text into the field. A text the field cannot convert raises EConvertError with
    // the field's name.
    void setFieldText(const QString& text);

    // The user is about to change the control: true when the record is being edited (now),
    // false when it may not be, after showing the error that refused it, if any.
    bool EditForInput();
    // Writes the pending input; false, after showing why, when it was refused.
    bool CommitInput();
    // The user chose a value (a check, an item): the record goes into edit and the field takes
    // the value at once, a text through the field's conversion. When that is not possible the
    // error is shown and the control shows the field again.
    void Choose(const Variant& value);

    std::function<void()> OnDataChange;    // show the field's value again
    std::function<void()> OnEditingChange; // what the control may change has changed
    std::function<void()> OnUpdateData;    // write the pending input into the field

protected:
    void ActiveChanged() override;
    void LayoutChanged() override;
    void RecordChanged(cnm::Field* field) override;
    void EditingChanged() override;
    void UpdateData() override;

private:
    void bindField();
    void editingChanged();

    QString fieldName_;
    cnm::Field* field_ = nullptr;
    bool readOnly_ = false;
    bool modified_ = false;
};

} // namespace cnm
