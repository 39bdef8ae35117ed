#include "server/access/PostgresClientRows.h"

#include "platform/sql/SqlValues.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <charconv>
#include <cmath>
#include <vector>

namespace cnm::server {

enum class PostgresValueKind : quint8 {
    Text,
    Boolean,
    Integer,
    BigInt,
    Real,
    Date,
    Time,
    Timestamp,
    TimestampZone,
    Bytes,
};

namespace {

using Kind = PostgresValueKind;

// Qt's driver decides by these type OIDs; every other type is text.
Kind kindOf(Oid type) {
    switch (type) {
    case 16:
        return Kind::Boolean;
    case 20:
        return Kind::BigInt;
    case 21:   // int2
    case 23:   // int4
    case 24:   // regproc
    case 28:   // xid
    case 29:   // cid
    case 2278: // as the driver has it
        return Kind::Integer;
    case 700:  // float4
    case 701:  // float8
    case 1700: // numeric
        return Kind::Real;
    case 702:
    case 703:
    case 1082:
        return Kind::Date;
    case 1083:
    case 1266:
        return Kind::Time;
    case 1114:
        return Kind::Timestamp;
    case 1184:
        return Kind::TimestampZone;
    case 17:
        return Kind::Bytes;
    default:
        return Kind::Text;
    }
}

QMetaType metaTypeOf(Kind kind) {
    switch (kind) {
    case Kind::Boolean:
        return QMetaType::fromType<bool>();
    case Kind::Integer:
        return QMetaType::fromType<int>();
    case Kind::BigInt:
        return QMetaType::fromType<qlonglong>();
    case Kind::Real:
        return QMetaType::fromType<double>();
    case Kind::Date:
        return QMetaType::fromType<QDate>();
    case Kind::Time:
        return QMetaType::fromType<QTime>();
    case Kind::Timestamp:
    case Kind::TimestampZone:
        return QMetaType::fromType<QDateTime>();
    case Kind::Bytes:
        return QMetaType::fromType<QByteArray>();
    case Kind::Text:
        break;
    }
    return QMetaType::fromType<QString>();
}

// The longest text of each kind that holds no more than milliseconds: finer fractions are
// rounded as Qt rounds them.
qsizetype longestFastDate(Kind kind) {
    switch (kind) {
    case Kind::Date:
        return 10; // yyyy-MM-dd
    case Kind::Time:
        return 12; // HH:mm:ss.zzz
    case Kind::Timestamp:
        return 23;
    default:
        return 0;
    }
}

// The parameters in text form, as PostgreSQL reads literals of their types; byte arrays go
// as binary bytea.
class Parameters {
public:
    explicit Parameters(const QList<QVariant>& values) {
        for (const QVariant& value : values)
            add(value);
        for (qsizetype i = 0; i < texts_.size(); ++i)
            pointers_.push_back(nulls_[size_t(i)] ? nullptr : texts_[i].constData());
    }
    int count() const { return int(texts_.size()); }
    const Oid* types() const { return types_.data(); }
    const char* const* values() const { return pointers_.data(); }
    const int* lengths() const { return lengths_.data(); }
    const int* formats() const { return formats_.data(); }

private:
    void add(const QVariant& value) {
        QByteArray text;
        Oid type = 0; // as the statement uses it
        int format = 0;
        switch (value.typeId()) {
        case QMetaType::Bool:
            text = value.toBool() ? "true" : "false";
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
            text = QByteArray::number(value.toLongLong());
            break;
        case QMetaType::ULongLong:
            text = QByteArray::number(value.toULongLong());
            break;
        case QMetaType::Double: {
            const double number = value.toDouble();
            text = std::isnan(number) ? QByteArray("NaN")
                   : std::isinf(number)
                       ? QByteArray(number < 0 ? "-Infinity" : "Infinity")
                       : QByteArray::number(number, 'g', QLocale::FloatingPointShortest);
            break;
        }
        case QMetaType::QByteArray:
            text = value.toByteArray();
            type = 17; // bytea
            format = 1;
            break;
        default:
            text = value.toString().toUtf8();
            break;
        }
        nulls_.push_back(bindsAsNull(value));
        texts_.append(text);
        types_.push_back(type);
        lengths_.push_back(int(text.size()));
        formats_.push_back(format);
    }

    QList<QByteArray> texts_;
    std::vector<bool> nulls_;
    std::vector<const char*> pointers_;
    std::vector<Oid> types_;
    std::vector<int> lengths_;
    std::vector<int> formats_;
};

// The number as Qt reads it: false when the text is anything else.
template <typename Number> bool readNumber(const char* text, int length, Number& number) {
    const auto [end, error] = std::from_chars(text, text + length, number);
    return error == std::errc() && end == text + length;
}

} // namespace

PostgresClientRows::PostgresClientRows(PGconn* connection, const QByteArray& sql,
                                       const QList<QVariant>& values, Fail fail)
    : connection_(connection), fail_(std::move(fail)) {
    // What the driver left unread of its last statement goes first, as the driver itself does
    // before it sends one.
    discardRest();
    done_ = false;
    const Parameters parameters(values);
    if (!PQsendQueryParams(connection_, sql.constData(), parameters.count(), parameters.types(),
                           parameters.values(), parameters.lengths(), parameters.formats(), 0)) {
        done_ = true;
        fail_(QString(), QString::fromUtf8(PQerrorMessage(connection_)));
    }
    PQsetSingleRowMode(connection_);
    PGresult* first = PQgetResult(connection_);
    const ExecStatusType status = PQresultStatus(first);
    if (status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
        for (int i = 0; i < PQnfields(first); ++i) {
            names_.append(QString::fromUtf8(PQfname(first, i)));
            kinds_.append(kindOf(PQftype(first, i)));
        }
        texts_.resize(names_.size());
    }
    if (status == PGRES_SINGLE_TUPLE) {
        row_ = first;
        firstRowWaits_ = true;
        return;
    }
    finish(first);
}

PostgresClientRows::~PostgresClientRows() {
    PQclear(row_);
    if (!done_)
        discardRest();
}

void PostgresClientRows::discardRest() {
    done_ = true;
    while (PGresult* result = PQgetResult(connection_))
        PQclear(result);
}

void PostgresClientRows::finish(PGresult* result) {
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK || !result) {
        PQclear(result);
        discardRest();
        return;
    }
    // Qt's driver gives the connection's message with the SQLSTATE after it.
    const QString state = QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE));
    const QString text = QString::fromUtf8(PQerrorMessage(connection_)) + u'(' + state + u')';
    PQclear(result);
    discardRest();
    fail_(state, text);
}

FieldType PostgresClientRows::declaredType(int column) const {
    return fieldTypeOf(metaTypeOf(kinds_[column]));
}

bool PostgresClientRows::next() {
    if (firstRowWaits_) {
        firstRowWaits_ = false;
        return true;
    }
    PQclear(row_);
    row_ = nullptr;
    if (done_)
        return false;
    PGresult* result = PQgetResult(connection_);
    if (PQresultStatus(result) == PGRES_SINGLE_TUPLE) {
        row_ = result;
        return true;
    }
    finish(result);
    return false;
}

Variant PostgresClientRows::value(int column, FieldType type) const {
    if (PQgetisnull(row_, 0, column))
        return Variant::null();
    const char* text = PQgetvalue(row_, 0, column);
    const int length = PQgetlength(row_, 0, column);
    const SqlValueKind wanted = sqlValueKindOf(type);
    const Kind kind = kinds_[column];
    switch (kind) {
    case Kind::Text:
        if (wanted == SqlValueKind::Text || wanted == SqlValueKind::Own)
            return Variant(texts_[column].text(QByteArrayView(text, length),
                                               [&] { return QString::fromUtf8(text, length); }));
        break;
    case Kind::Boolean:
        if (wanted == SqlValueKind::Boolean || wanted == SqlValueKind::Own)
            return Variant(text[0] == 't');
        break;
    case Kind::Integer:
    case Kind::BigInt: {
        qint64 number = 0;
        if (readNumber(text, length, number))
            return fromSqlInteger(number, type);
        break;
    }
    case Kind::Real: {
        double number = 0;
        if ((wanted == SqlValueKind::Real || wanted == SqlValueKind::Own) &&
            readNumber(text, length, number))
            return Variant(number);
        if (wanted == SqlValueKind::Currency && readNumber(text, length, number))
            return Variant(Currency::fromDouble(number));
        break;
    }
    case Kind::Date:
    case Kind::Time:
    case Kind::Timestamp:
        if ((wanted == SqlValueKind::Date || wanted == SqlValueKind::Own) &&
            length <= longestFastDate(kind))
            if (auto date = dateTimeFromText(QLatin1StringView(text, length)))
                return Variant(*date);
        break;
    default:
        break;
    }
    return fromSqlValue(driverValue(column), type);
}

// The value as Qt's driver reads it, but for timestamps without a time zone, which it would
// take through local time; a date it cannot read stays text, so that the error shows it.
QVariant PostgresClientRows::driverValue(int column) const {
    const char* text = PQgetvalue(row_, 0, column);
    const int length = PQgetlength(row_, 0, column);
    const auto raw = QByteArray::fromRawData(text, length);
    const QString latin1 = kinds_[column] == Kind::Text || kinds_[column] == Kind::Bytes
                               ? QString()
                               : QString::fromLatin1(text, length);
    auto dateOrText = [&](const auto& value) {
        return value.isValid() ? QVariant(value) : QVariant(latin1);
    };
    switch (kinds_[column]) {
    case Kind::Boolean:
        return text[0] == 't';
    case Kind::Integer:
        return raw.toInt();
    case Kind::BigInt:
        if (text[0] == '-')
            return raw.toLongLong();
        return raw.toULongLong();
    case Kind::Real: {
        bool ok = false;
        const double number = raw.toDouble(&ok);
        if (ok)
            return number;
        if (latin1.compare(QLatin1String("NaN"), Qt::CaseInsensitive) == 0)
            return qQNaN();
        if (latin1.compare(QLatin1String("Infinity"), Qt::CaseInsensitive) == 0)
            return qInf();
        if (latin1.compare(QLatin1String("-Infinity"), Qt::CaseInsensitive) == 0)
            return -qInf();
        return QVariant();
    }
    case Kind::Date:
        return dateOrText(QDate::fromString(latin1, Qt::ISODate));
    case Kind::Time:
        return dateOrText(QTime::fromString(latin1, Qt::ISODate));
    case Kind::Timestamp:
        // Read as UTC, which has no local time to take it through: the wall time as stored.
        return dateOrText(QDateTime::fromString(latin1 + u'Z', Qt::ISODate));
    case Kind::TimestampZone: {
        // A moment: the driver shows it in local time.
        QString stamp = latin1;
        if (stamp.size() >= 3 &&
            (stamp[stamp.size() - 3] == u'+' || stamp[stamp.size() - 3] == u'-'))
            stamp += QStringLiteral(":00");
        const QDateTime moment = QDateTime::fromString(stamp, Qt::ISODate);
        return moment.isValid() ? QVariant(moment.toLocalTime()) : QVariant(latin1);
    }
    case Kind::Bytes: {
        size_t size = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
        QByteArray result(reinterpret_cast<const char*>(bytes), qsizetype(size));
        PQfreemem(bytes);
        return result;
    }
    case Kind::Text:
        break;
    }
    return QString::fromUtf8(text, length);
}

} // namespace cnm::server
