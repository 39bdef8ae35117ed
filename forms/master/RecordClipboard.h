#pragma once

#include "platform/Variant.h"

#include <QList>
#include <QString>

namespace cnm {

class DataSet;
class Field;

// The module's clipboard of whole records: the values of one record, field by field, to paste
// as a new record of the same dataset.
class RecordClipboard {
public:
    // Keeps every field's value of the current record. Refuses while the dataset holds an
    // unsaved edit or insert.
    void copy(DataSet& dataSet);
    // Keeps the values as copy does and empties the record, left in edit. The form cuts a
    // focused text itself.
    void cut(DataSet& dataSet);
    // Inserts a new record with the values kept, by field position, stamped for the user: an
    // edit or insert in progress is cancelled first. A field that refuses its value keeps the
    // one the new record got. Does nothing while nothing was copied.
    void paste(DataSet& dataSet, const QString& userCode, const Variant& serverNow);

    // Whether a record was copied or cut (gBoCopyPaste).
    bool holdsRecord() const { return holdsRecord_; }
    // Forgets the record, for when the module goes.
    void clear();

private:
    void keep(const DataSet& dataSet);

    QList<Variant> values_;
    bool holdsRecord_ = false;
};

RecordClipboard& recordClipboard();

} // namespace cnm
