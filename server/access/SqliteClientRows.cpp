#include "server/access/SqliteClientRows.h"

#include "platform/sql/SqlValues.h"

#include <QByteArray>
#include <QMetaType>

namespace cnm::server {
namespace {

// The type Qt's SQLite driver gives a column of a declared type.
QMetaType typeOfDeclared(const QString& declared) {
    const QString name = declared.toLower();
    if (name == QLatin1String("integer") || name == QLatin1String("int"))
        return QMetaType::fromType<int>();
    if (name == QLatin1String("double") || name == QLatin1String("float") ||
        name == QLatin1String("real") || name.startsWith(QLatin1String("numeric")))
        return QMetaType::fromType<double>();
    if (name == QLatin1String("blob"))
        return QMetaType::fromType<QByteArray>();
    if (name == QLatin1String("boolean") || name == QLatin1String("bool"))
        return QMetaType::fromType<bool>();
    return QMetaType::fromType<QString>();
}

QMetaType typeOfStorage(int storage) {
    switch (storage) {
    case SQLITE_INTEGER:
        return QMetaType::fromType<int>();
    case SQLITE_FLOAT:
        return QMetaType::fromType<double>();
    case SQLITE_BLOB:
        return QMetaType::fromType<QByteArray>();
    case SQLITE_TEXT:
        return QMetaType::fromType<QString>();
    default:
        return QMetaType();
    }
}

int bindValue(sqlite3_stmt* statement, int index, const QVariant& value) {
    if (bindsAsNull(value))
        return sqlite3_bind_null(statement, index);
    switch (value.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()),
                                 SQLITE_TRANSIENT);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        return sqlite3_bind_int(statement, index, value.toInt());
    case QMetaType::Double:
        return sqlite3_bind_double(statement, index, value.toDouble());
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    default: {
        const QString text = value.toString();
        return sqlite3_bind_text16(statement, index, text.utf16(),
                                   int(text.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
    }
    }
}

} // namespace

SqliteClientRows::SqliteClientRows(sqlite3_stmt* statement,
                                   std::function<void(const QString&)> fail)
    : owned_(statement), statement_(statement), fail_(std::move(fail)),
      columns_(sqlite3_column_count(statement)), texts_(columns_) {}

void SqliteClientRows::bind(const QList<QVariant>& values) {
    if (sqlite3_bind_parameter_count(statement_) != values.size())
        fail_(QStringLiteral("Parameter count mismatch"));
    for (qsizetype i = 0; i < values.size(); ++i)
        if (bindValue(statement_, int(i) + 1, values[i]) != SQLITE_OK)
            fail_({});
}

QString SqliteClientRows::columnName(int column) const {
    return QString::fromUtf8(sqlite3_column_name(statement_, column)).remove(u'"');
}

FieldType SqliteClientRows::declaredType(int column) const {
    const QString declared = QString::fromUtf8(sqlite3_column_decltype(statement_, column));
    if (!declared.isEmpty())
        return fieldTypeOf(typeOfDeclared(declared));
    return fieldTypeOf(typeOfStorage(column < firstRowTypes_.size() ? firstRowTypes_[column] : 0));
}

bool SqliteClientRows::next() {
    switch (sqlite3_step(statement_)) {
    case SQLITE_ROW:
        if (firstRowTypes_.isEmpty())
            for (int i = 0; i < columns_; ++i)
                firstRowTypes_.append(sqlite3_column_type(statement_, i));
        return true;
    case SQLITE_DONE:
        return false;
    default:
        fail_({});
        return false;
    }
}

Variant SqliteClientRows::value(int column, FieldType type) const {
    const SqlValueKind kind = sqlValueKindOf(type);
    switch (sqlite3_column_type(statement_, column)) {
    case SQLITE_NULL:
        return Variant::null();
    case SQLITE_TEXT:
        if (kind == SqlValueKind::Text || kind == SqlValueKind::Own)
            return Variant(text(column));
        if (kind == SqlValueKind::Date) {
            const auto* text =
                reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
            if (auto date = dateTimeFromText(
                    QLatin1StringView(text, sqlite3_column_bytes(statement_, column))))
                return Variant(*date);
        }
        break;
    case SQLITE_INTEGER:
        return fromSqlInteger(sqlite3_column_int64(statement_, column), type);
    case SQLITE_FLOAT:
        if (kind == SqlValueKind::Real || kind == SqlValueKind::Own)
            return Variant(sqlite3_column_double(statement_, column));
        break;
    default:
        break;
    }
    return fromSqlValue(driverValue(column), type);
}

// The value as Qt's driver reads it.
QVariant SqliteClientRows::driverValue(int column) const {
    switch (sqlite3_column_type(statement_, column)) {
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(statement_, column)),
                          sqlite3_column_bytes(statement_, column));
    case SQLITE_INTEGER:
        return QVariant::fromValue<qlonglong>(sqlite3_column_int64(statement_, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement_, column);
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    default:
        return text(column);
    }
}

// The text as the driver reads it: UTF-16 as SQLite converts it. Decoded here in one pass;
// only a text that was not valid UTF-8 (which the decoder marks with replacement characters)
// is left to SQLite, whose replacements may differ.
QString SqliteClientRows::text(int column) const {
    const auto* utf8 = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    const int length = sqlite3_column_bytes(statement_, column);
    return texts_[column].text(QByteArrayView(utf8, length), [&] {
        QString decoded = QString::fromUtf8(utf8, length);
        if (!decoded.contains(QChar::ReplacementCharacter))
            return decoded;
        const void* utf16 = sqlite3_column_text16(statement_, column);
        return QString(static_cast<const QChar*>(utf16),
                       sqlite3_column_bytes16(statement_, column) / int(sizeof(QChar)));
    });
}

} // namespace cnm::server
