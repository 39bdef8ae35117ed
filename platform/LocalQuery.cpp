/*
 * Runs an SQL statement on a named Qt database connection and hands the whole result to the
 * dataset as rows in memory. Opening prepares the statement, binds the parameters, derives the
 * field definitions from the result's columns and converts each row by them. The connection is
 * looked up by name at each open and must already be open.
 */
#include "platform/LocalQuery.h"

#include "platform/Exceptions.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace cnm {
namespace {

FieldType fieldTypeOf(QMetaType type) {
    switch (type.id()) {
    case QMetaType::Short:
    case QMetaType::UShort:
        return FieldType::Smallint;
    case QMetaType::Int:
    case QMetaType::UInt:
        return FieldType::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return FieldType::Largeint;
    case QMetaType::Double:
    case QMetaType::Float:
        return FieldType::Float;
    case QMetaType::Bool:
        return FieldType::Boolean;
    case QMetaType::QDate:
        return FieldType::Date;
    case QMetaType::QTime:
        return FieldType::Time;
    case QMetaType::QDateTime:
        return FieldType::DateTime;
    case QMetaType::QByteArray:
        return FieldType::Blob;
    default:
        // Types not listed become text, which variantOf() reads with toString().
        return FieldType::String;
    }
}

Variant variantOf(const QVariant& value, FieldType type) {
    // Tested before the conversions, which would turn a null into 0 or an empty text.
    if (value.isNull())
        return Variant::null();
    switch (type) {
    case FieldType::Smallint:
        return Variant::fromSmallint(static_cast<qint16>(value.toInt()));
    case FieldType::Integer:
        return Variant(value.toInt());
    case FieldType::Largeint:
        return Variant(value.toLongLong());
    case FieldType::Float:
        return Variant(value.toDouble());
    case FieldType::Boolean:
        return Variant(value.toBool());
    case FieldType::Date:
        return Variant(DateTime::fromDate(value.toDate()));
    case FieldType::Time:
        return Variant(DateTime::fromTime(value.toTime()));
    case FieldType::DateTime:
        return Variant(DateTime::fromQDateTime(value.toDateTime()));
    case FieldType::Blob:
        return Variant(value.toByteArray());
    default:
        return Variant(value.toString());
    }
}

QVariant sqlValueOf(const Param& param) {
    const Variant& value = param.Value();
    // An invalid QVariant is bound as SQL NULL.
    if (value.isEmptyOrNull())
        return QVariant();
    if (value.type() == varDate)
        return value.toDateTime().toQDateTime();
    if (value.isFloat())
        return value.toDouble();
    // Booleans are left out here so that they reach the next test and are bound as bool, not as a
    // number.
    if (value.isOrdinal() && value.type() != varBoolean)
        return value.toInt64();
    if (value.type() == varBoolean)
        return value.toBool();
    if (value.isByteArray())
        return value.toBytes();
    return value.toString();
}

} // namespace

void LocalQuery::setConnectionName(const QString& name) {
    // Closes first, so rows fetched through the old connection do not stay open under the new
    // name.
    Close();
    connectionName_ = name;
}

void LocalQuery::setSQL(const QString& sql) {
    Close();
    sql_ = sql;
    // Rebuilds the parameters from the new text; InternalOpen() binds what this list holds.
    params_.setFromSQL(sql);
}

void LocalQuery::InternalOpen() {
    QSqlDatabase db = QSqlDatabase::database(connectionName_);
    if (!db.isOpen())
        DatabaseError(QStringLiteral("The connection '%1' is not open").arg(connectionName_), this);
    QSqlQuery query(db);
    // Must be set before the query is prepared. Forward-only is enough because the rows are read
    // once, in order, and kept in memory.
    query.setForwardOnly(true);
    if (!query.prepare(sql_))
        DatabaseError(query.lastError().text(), this);
    // Binds by name, so the order of the parameters does not matter.
    for (int i = 0; i < params_.Count(); ++i)
        query.bindValue(u':' + params_[i].Name(), sqlValueOf(params_[i]));
    if (!query.exec())
        DatabaseError(query.lastError().text(), this);

    const QSqlRecord record = query.record();
    cnm::FieldDefs definitions;
    // Types come from the column descriptions, not from values, so a result without rows still has
    // its fields. Names are upper-cased, and Add() raises when two columns share one, so such
    // columns need aliases.
    for (int column = 0; column < record.count(); ++column)
        definitions.Add(record.fieldName(column).toUpper(),
                        fieldTypeOf(record.field(column).metaType()));
    QList<QList<Variant>> rows;
    while (query.next()) {
        QList<Variant> row;
        row.reserve(record.count());
        // Converting by the column's definition gives its non-null values one type, whatever type
        // the driver returns for a single row.
        for (int column = 0; column < record.count(); ++column)
            row.append(variantOf(query.value(column), definitions[column].DataType));
        rows.append(std::move(row));
    }
    loadRows(definitions, std::move(rows));
}

} // namespace cnm
