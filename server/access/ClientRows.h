#pragma once

#include "platform/FieldType.h"
#include "platform/Variant.h"

#include <QString>

namespace cnm::server {

// The rows of a client's read, taken from the engine's own interface on the call's connection:
// each value is converted once, from what the engine holds, into the variant of its column's
// type, with the values and errors of fromSqlValue over Qt SQL. Dates and times are the stored
// wall-clock values, read without any time zone. Lives no longer than the call's transaction.
class ClientRows {
public:
    virtual ~ClientRows() = default;

    virtual int columnCount() const = 0;
    // The column's name as the engine gives it.
    virtual QString columnName(int column) const = 0;
    // The type of a column that the catalogue does not know, as the engine declares it (Qt
    // SQL's type for the column), for when none of its values tells.
    virtual FieldType declaredType(int column) const = 0;

    // Moves to the next row; false after the last. Raises EDatabaseError as
    // ClientConnection::run does.
    virtual bool next() = 0;
    // A value of the current row as a field of `type` keeps it (Unknown: by the value's own
    // type). Raises EConvertError for a stored value that is not of the type.
    virtual Variant value(int column, FieldType type) const = 0;
};

} // namespace cnm::server
