/*
 * Writes one SQL condition that ties a column to a field's current value. linkCondition deals with
 * an empty value first, then picks the literal by field type, and compares whatever is left as
 * quoted text. The result begins with AND, so it has to follow another condition.
 */
#include "components/LinkCondition.h"

#include "platform/Field.h"

#include <QLocale>
#include <cmath>

namespace cnm {
namespace {

QString quoted(QString text) {
    return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\'';
}

QString numberLiteral(const Variant& value, FieldType type) {
    if (type == FieldType::Float || type == FieldType::Currency || type == FieldType::BCD) {
        // 9007199254740992 is 2^53, below which a double holds every whole number exactly and the
        // cast cannot overflow: 12.0 is written as 12, while 12.5 goes on to the next return.
        const double number = value.toDouble();
        // Codes are kept as floating-point numbers: whole ones read as integers.
        if (std::trunc(number) == number && std::abs(number) < 9007199254740992.0)
            return QString::number(static_cast<qint64>(number));
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    return QString::number(value.toInt64());
}

QString dateLiteral(const Variant& value, FieldType type) {
    const DateTime moment = value.toDateTime();
    if (type == FieldType::Time)
        return quoted(moment.time().toString(QStringLiteral("HH:mm:ss")));
    // A date-time at midnight is written as a date alone.
    if (type == FieldType::Date || moment.time() == QTime(0, 0))
        return quoted(moment.date().toString(Qt::ISODate));
    return quoted(moment.toQDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

} // namespace

QString linkCondition(const QString& column, const Field& field) {
    const Variant value = field.Value();
    const FieldType type = field.DataType();
    // Tested before the types, since a comparison with = NULL is true for no row in SQL.
    if (value.isEmptyOrNull())
        return QStringLiteral("AND ") + column + QStringLiteral(" IS NULL");
    if (isNumericType(type))
        return QStringLiteral("AND ") + column + u'=' + numberLiteral(value, type);
    if (isDateTimeType(type))
        return QStringLiteral("AND ") + column + u'=' + dateLiteral(value, type);
    if (type == FieldType::Boolean)
        return QStringLiteral("AND ") + column + u'=' + (value.toBool() ? u'1' : u'0');
    return QStringLiteral("AND UPPER(") + column + QStringLiteral(") = UPPER (") +
           quoted(field.textOf(value)) + u')';
}

} // namespace cnm
