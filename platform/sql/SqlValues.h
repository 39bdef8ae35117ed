#pragma once

#include "platform/FieldType.h"
#include "platform/Variant.h"

#include <QMetaType>
#include <QVariant>

namespace cnm {

// The database engines the suite runs on.
enum class SqlEngine { SQLite, PostgreSQL };

// Values between the clients' variants and Qt SQL, so that both engines give the same values:
// SQLite keeps dates as text and small integers as plain integers, PostgreSQL returns
// timestamps as QDateTime. A null of any type is Variant::null().

// A value read from a result column of the given type. Unknown takes the type from the value
// itself (expressions such as COUNT(*)). Raises EConvertError for a stored value that is not
// of the column's type (a small integer out of range, a date text that is no date).
Variant fromSqlValue(const QVariant& value, FieldType type);

// The field type of a result column that the catalogue does not know, from the type the driver
// reports for it.
FieldType fieldTypeOf(QMetaType type);

// The value to bind for a column or parameter of the given type; Unknown binds by the
// variant's own type. Dates and date-times are bound as the text the catalogue stores on
// SQLite, which PostgreSQL reads as local time without any time zone shift. Empty and Null
// bind NULL. Raises EVariantError when the value does not convert to the type.
QVariant toSqlValue(const Variant& value, FieldType type, SqlEngine engine);

} // namespace cnm
