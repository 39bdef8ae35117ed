#include "platform/sql/SqlValues.h"

#include "platform/Exceptions.h"

#include <QDate>
#include <QDateTime>
#include <QStringView>
#include <QTime>
#include <limits>
#include <optional>

namespace cnm {
namespace {

template <typename Text> char16_t charAt(Text text, qsizetype pos) {
    return text[pos].unicode();
}

// Reads `count` digits at `pos`; -1 when one of them is not a digit.
template <typename Text> int digitsAt(Text text, qsizetype pos, int count) {
    if (pos + count > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = charAt(text, pos + i);
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// "HH:mm", optionally followed by ":ss" and a fraction of up to three digits (finer digits are
// dropped); the time is checked by the caller.
template <typename Text> std::optional<QTime> parseTimeText(Text text) {
    const int hour = digitsAt(text, 0, 2);
    const int minute = digitsAt(text, 3, 2);
    if (hour < 0 || minute < 0 || charAt(text, 2) != u':')
        return std::nullopt;
    int second = 0;
    int millisecond = 0;
    if (text.size() > 5) {
        second = charAt(text, 5) == u':' ? digitsAt(text, 6, 2) : -1;
        if (second < 0)
            return std::nullopt;
        if (text.size() > 8) {
            if (charAt(text, 8) != u'.')
                return std::nullopt;
            int scale = 100;
            for (qsizetype pos = 9; pos < text.size(); ++pos) {
                const char16_t c = charAt(text, pos);
                if (c < u'0' || c > u'9')
                    return std::nullopt;
                millisecond += (c - u'0') * scale;
                scale /= 10;
            }
        }
    }
    const QTime time(hour, minute, second, millisecond);
    return time.isValid() ? std::optional<QTime>(time) : std::nullopt;
}

// Parsed by hand: reads of many rows spend much of their time here. The text is UTF-16 from Qt
// or the engine's own bytes, of which dates use ASCII only.
template <typename Text> std::optional<DateTime> parseDateText(Text text) {
    text = text.trimmed();
    if (text.size() >= 5 && charAt(text, 2) == u':') {
        const auto time = parseTimeText(text);
        return time ? std::optional<DateTime>(DateTime::fromTime(*time)) : std::nullopt;
    }
    const int year = digitsAt(text, 0, 4);
    const int month = digitsAt(text, 5, 2);
    const int day = digitsAt(text, 8, 2);
    if (year < 0 || month < 0 || day < 0 || charAt(text, 4) != u'-' || charAt(text, 7) != u'-')
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    if (text.size() == 10)
        return DateTime::fromDate(date);
    if (charAt(text, 10) != u' ' && charAt(text, 10) != u'T')
        return std::nullopt;
    const auto time = parseTimeText(text.mid(11));
    return time ? std::optional<DateTime>(DateTime::fromDateTime(date, *time)) : std::nullopt;
}

[[noreturn]] void notADate(const QString& text) {
    throw EConvertError(QStringLiteral("The stored value '%1' is not a date").arg(text));
}

// A date the driver could not read comes as an invalid one: it is no date either.
template <typename Value> Value validOrRaise(const Value& value) {
    if (!value.isValid())
        notADate(QString());
    return value;
}

DateTime dateTimeOf(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::QDateTime: {
        // The wall time as stored: the column has no time zone. A local time that falls into a
        // daylight saving gap is invalid, but keeps its date and time.
        const QDateTime stamp = value.toDateTime();
        return DateTime::fromDateTime(validOrRaise(stamp.date()), stamp.time());
    }
    case QMetaType::QDate:
        return DateTime::fromDate(validOrRaise(value.toDate()));
    case QMetaType::QTime:
        return DateTime::fromTime(validOrRaise(value.toTime()));
    default: {
        const QString text = value.toString();
        if (auto parsed = parseDateText(QStringView(text)))
            return *parsed;
        notADate(text);
    }
    }
}

// A stored integer as the variant the fields of its column keep.
Variant integerOf(const QVariant& value, const VariantTypeTraits& storage) {
    const IntegerRange& range = storage.range;
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    // Text that is no number clears ok and fails like a number outside the range. The cast keeps
    // the comparison signed, so negative numbers compare correctly.
    if (!ok || number < range.low || number > static_cast<qint64>(range.high))
        throw EConvertError(QStringLiteral("The stored value '%1' is not an integer from %2 to "
                                           "%3")
                                .arg(value.toString())
                                .arg(range.low)
                                .arg(range.high));
    return Variant::fromInteger(storage.code, number);
}

// Picks the narrowest variant by the value itself: 3 becomes an int, 3000000000 stays a 64-bit
// integer.
Variant integerVariant(qint64 number) {
    if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())
        return Variant(static_cast<int>(number));
    return Variant(number);
}

// A value of a column the catalogue does not know, by the type the driver gave it.
Variant fromOwnType(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return Variant(value.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return integerVariant(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const quint64 number = value.toULongLong();
        // Numbers up to 9223372036854775807 join the signed path; larger ones stay unsigned, as
        // the cast would make them negative.
        return number <= quint64(std::numeric_limits<qint64>::max())
                   ? integerVariant(static_cast<qint64>(number))
                   : Variant::fromUInt64(number);
    }
    case QMetaType::Float:
    case QMetaType::Double:
        return Variant(value.toDouble());
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime:
        return Variant(dateTimeOf(value));
    case QMetaType::QByteArray:
        return Variant(value.toByteArray());
    default:
        return Variant(value.toString());
    }
}

QString dateText(const DateTime& value) {
    return value.date().toString(QStringLiteral("yyyy-MM-dd"));
}

// Milliseconds are written with three digits, so five past eight gives "08:05:00.000" and
// parseTimeText reads back the same time.
QString timeText(const DateTime& value) {
    return value.time().toString(QStringLiteral("HH:mm:ss.zzz"));
}

// Date and time formatted apart: a local QDateTime would move times that fall into a daylight
// saving gap.
QString dateTimeText(const DateTime& value) {
    return dateText(value) + u' ' + timeText(value);
}

// Integers that fit an int are bound as one, 64-bit ones as qlonglong.
bool bindsAsInt(FieldType type) {
    // Decided by the top of the type's range and not by the value, so small and large numbers of
    // one field type, and its NULLs, are bound with the same Qt type.
    return storageTypeOf(type)->range.high <= quint64(std::numeric_limits<int>::max());
}

QVariant integerValue(qint64 number, FieldType type) {
    // The cast to int loses nothing as long as the number lies within the range of the type;
    // toSqlValue converts it to the storage type beforehand.
    return bindsAsInt(type) ? QVariant(static_cast<int>(number))
                            : QVariant::fromValue<qlonglong>(number);
}

// Dates travel as text (see toSqlValue).
QMetaType nullTypeFor(FieldType type) {
    // A NULL still carries a Qt type, so the driver can tell what kind of parameter it is. Texts
    // and dates share the QString default.
    switch (storageKindOf(type)) {
    case VariantKind::Integer:
        return bindsAsInt(type) ? QMetaType::fromType<int>() : QMetaType::fromType<qlonglong>();
    case VariantKind::Boolean:
        return QMetaType::fromType<bool>();
    case VariantKind::Real:
    case VariantKind::Currency:
        return QMetaType::fromType<double>();
    case VariantKind::Bytes:
        return QMetaType::fromType<QByteArray>();
    default:
        return QMetaType::fromType<QString>();
    }
}

} // namespace

std::optional<DateTime> dateTimeFromText(QLatin1StringView text) {
    for (char c : text)
        if (static_cast<uchar>(c) >= 0x80)
            return std::nullopt;
    return parseDateText(text);
}

SqlValueKind sqlValueKindOf(FieldType type) {
    switch (type) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::WideString:
    case FieldType::Memo:
        return SqlValueKind::Text;
    case FieldType::Smallint:
    case FieldType::Integer:
    case FieldType::AutoInc:
    case FieldType::Largeint:
    case FieldType::Word:
        return SqlValueKind::Integer;
    case FieldType::Boolean:
        return SqlValueKind::Boolean;
    case FieldType::Float:
    case FieldType::BCD:
        return SqlValueKind::Real;
    case FieldType::Currency:
        return SqlValueKind::Currency;
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        return SqlValueKind::Date;
    case FieldType::Blob:
    case FieldType::Bytes:
        return SqlValueKind::Bytes;
    case FieldType::Unknown:
        break;
    }
    return SqlValueKind::Own;
}

Variant fromSqlValue(const QVariant& value, FieldType type) {
    if (value.isNull())
        return Variant::null();
    switch (sqlValueKindOf(type)) {
    case SqlValueKind::Text:
        return Variant(value.toString());
    case SqlValueKind::Integer:
        return integerOf(value, *storageTypeOf(type));
    case SqlValueKind::Boolean:
        return Variant(value.toBool());
    case SqlValueKind::Real:
        return Variant(value.toDouble());
    case SqlValueKind::Currency:
        return Variant(Currency::fromDouble(value.toDouble()));
    case SqlValueKind::Date:
        return Variant(dateTimeOf(value));
    case SqlValueKind::Bytes:
        return Variant(value.toByteArray());
    case SqlValueKind::Own:
        break;
    }
    return fromOwnType(value);
}

Variant fromSqlInteger(qint64 number, FieldType type) {
    switch (sqlValueKindOf(type)) {
    case SqlValueKind::Integer: {
        const VariantTypeTraits& storage = *storageTypeOf(type);
        if (number >= storage.range.low && number <= static_cast<qint64>(storage.range.high))
            return Variant::fromInteger(storage.code, number);
        break;
    }
    case SqlValueKind::Own:
        return integerVariant(number);
    default:
        break;
    }
    return fromSqlValue(QVariant::fromValue<qlonglong>(number), type);
}

// Settles one type for a whole column without looking at a value. Types not listed become String,
// so the result is never Unknown.
FieldType fieldTypeOf(QMetaType type) {
    switch (type.id()) {
    case QMetaType::Bool:
        return FieldType::Boolean;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UInt:
        return FieldType::Integer;
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return FieldType::Largeint;
    case QMetaType::Float:
    case QMetaType::Double:
        return FieldType::Float;
    case QMetaType::QDate:
        return FieldType::Date;
    case QMetaType::QTime:
        return FieldType::Time;
    case QMetaType::QDateTime:
        return FieldType::DateTime;
    case QMetaType::QByteArray:
        return FieldType::Blob;
    default:
        return FieldType::String;
    }
}

bool bindsAsNull(const QVariant& value) {
    if (value.isNull())
        return true;
    switch (value.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString*>(value.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray*>(value.constData())->isNull();
    case QMetaType::QDateTime:
        return static_cast<const QDateTime*>(value.constData())->isNull();
    case QMetaType::QDate:
        return static_cast<const QDate*>(value.constData())->isNull();
    case QMetaType::QTime:
        return static_cast<const QTime*>(value.constData())->isNull();
    default:
        return false;
    }
}

QVariant toSqlValue(const Variant& value, FieldType type, SqlEngine engine) {
    // Resolved before the null test, because nullTypeFor picks the type of the NULL from it.
    if (type == FieldType::Unknown)
        type = fieldTypeOf(value);
    if (value.isEmptyOrNull())
        return QVariant(nullTypeFor(type));
    switch (type) {
    case FieldType::Smallint:
    case FieldType::Word:
    case FieldType::Integer:
    case FieldType::AutoInc:
    case FieldType::Largeint:
        // Converting to the storage type first brings the number into the range by which
        // integerValue chooses between int and qlonglong.
        return integerValue(value.convertTo(storageTypeOf(type)->code).toInt64(), type);
    case FieldType::Boolean:
        // SQLite has no Boolean type: 1 and 0, as its own expressions give.
        return engine == SqlEngine::SQLite ? QVariant(value.toBool() ? 1 : 0)
                                           : QVariant(value.toBool());
    case FieldType::Float:
    case FieldType::BCD:
        return value.toDouble();
    case FieldType::Currency:
        // Goes through double, as fromSqlValue does when it reads a Currency column.
        return value.toCurrency().toDouble();
    case FieldType::Date:
        return dateText(value.toDateTime());
    case FieldType::Time:
        return timeText(value.toDateTime());
    case FieldType::DateTime:
        return dateTimeText(value.toDateTime());
    case FieldType::Blob:
    case FieldType::Bytes:
        return value.toBytes();
    default:
        return value.toString();
    }
}

} // namespace cnm
