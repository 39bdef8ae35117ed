/*
 * Holds one record as a list of values in field order and pastes it into a new record. Copy and
 * cut both fill the list through the same private step, after checking that nothing is pending,
 * and paste reads it without emptying it, so one copy can be pasted many times.
 */
#include "forms/master/RecordClipboard.h"

#include "forms/PendingChanges.h"
#include "platform/DataSet.h"
#include "platform/Exceptions.h"

namespace cnm {
namespace {

using namespace Qt::Literals::StringLiterals;

// Writes a value the field may refuse (read-only, calculated, of another kind): a refusal
// leaves the field as it was.
void assignIfAccepted(Field& field, const Variant& value) {
    try {
        field.setValue(value);
    } catch (const Exception&) {
    }
}

} // namespace

void RecordClipboard::keep(const DataSet& dataSet) {
    values_.clear();
    for (const Field& field : dataSet.Fields())
        values_.append(field.Value());
    holdsRecord_ = true;
}

void RecordClipboard::copy(DataSet& dataSet) {
    ensureNoPendingChanges(dataSet);
    keep(dataSet);
}

void RecordClipboard::cut(DataSet& dataSet) {
    ensureNoPendingChanges(dataSet);
    // Edit comes before keep: when it raises, the record kept earlier is still there to paste.
    dataSet.Edit();
    keep(dataSet);
    for (Field& field : dataSet.Fields())
        assignIfAccepted(field, Variant::null());
}

void RecordClipboard::paste(DataSet& dataSet, const QString& userCode, const Variant& serverNow) {
    if (!holdsRecord_)
        return;
    if (dataSet.State() == DataSetState::Edit || dataSet.State() == DataSetState::Insert)
        dataSet.Cancel();
    dataSet.Insert();
    // The shorter side sets the limit: 10 kept values and 8 fields fill 8, and fields beyond the
    // kept values stay as the insert left them.
    const int count = std::min<int>(dataSet.FieldCount(), values_.size());
    for (int position = 0; position < count; ++position) {
        Field& field = dataSet.Fields()[position];
        // The three stamp fields never take the kept value, but their positions still count, so
        // the fields after them stay aligned.
        const QString name = field.FieldName().toUpper();
        if (name == u"ACT_USUA"_s)
            assignIfAccepted(field, userCode);
        else if (name == u"ACT_HORA"_s)
            assignIfAccepted(field, serverNow);
        else if (name == u"ACT_ESTA"_s)
            assignIfAccepted(field, u"A"_s);
        else
            assignIfAccepted(field, values_[position]);
    }
}

void RecordClipboard::clear() {
    values_.clear();
    holdsRecord_ = false;
}

RecordClipboard& recordClipboard() {
    static RecordClipboard clipboard;
    return clipboard;
}

} // namespace cnm
