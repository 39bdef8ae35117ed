#pragma once

#include "platform/FieldType.h"
#include "platform/Variant.h"

#include <QLatin1StringView>
#include <QMetaType>
#include <QVariant>
#include <optional>

namespace cnm {

// The database engines the suite runs on.
enum class SqlEngine { SQLite, PostgreSQL };

// Values between the clients' variants and Qt SQL, so that both engines give the same values:
// SQLite keeps dates as text and small integers as plain integers, PostgreSQL returns
// timestamps as QDateTime. A null of any type is Variant::null().

// What fromSqlValue makes of the values of a column of the type: Own keeps each value's own
// type (a column the catalogue does not know).
enum class SqlValueKind : quint8 { Text, Integer, Boolean, Real, Currency, Date, Bytes, Own };
SqlValueKind sqlValueKindOf(FieldType type);

// A value read from a result column of the given type. Unknown takes the type from the value
// itself (expressions such as COUNT(*)). Raises EConvertError for a stored value that is not
// of the column's type (a small integer out of range, a date text that is no date).
Variant fromSqlValue(const QVariant& value, FieldType type);

// fromSqlValue of a stored integer, without a QVariant on the way.
Variant fromSqlInteger(qint64 number, FieldType type);

// The date, time or date-time of a stored date text, read as fromSqlValue reads one:
// "yyyy-MM-dd", optionally followed by a blank or "T" and "HH:mm[:ss[.fraction]]" (digits
// past milliseconds are dropped), or the time alone; nullopt when the text is none of these.
// For the engines' own text: a text with other than ASCII is left to fromSqlValue.
std::optional<DateTime> dateTimeFromText(QLatin1StringView text);

// The field type of a result column that the catalogue does not know, from the type the driver
// reports for it.
FieldType fieldTypeOf(QMetaType type);

// Whether Qt SQL binds `value` as NULL: a null variant, or a null string, byte array or date.
// The engines' own interfaces bind the same way.
bool bindsAsNull(const QVariant& value);

// The value to bind for a column or parameter of the given type; Unknown binds by the
// variant's own type. Dates and date-times are bound as the text the catalogue stores on
// SQLite, which PostgreSQL reads as local time without any time zone shift. Empty and Null
// bind NULL. Raises EVariantError when the value does not convert to the type.
QVariant toSqlValue(const Variant& value, FieldType type, SqlEngine engine);

} // namespace cnm
