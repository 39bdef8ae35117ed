#include "contract/WireValue.h"

#include "contract/WireCodec.h"

#include <cmath>
#include <limits>
#include <optional>

namespace cnm::wire::detail {
namespace {

constexpr quint16 varVariantArray = varArray | varVariant;
constexpr quint16 varByteArray = varArray | varByte;

// The day numbers of 0001-01-01 and of the day after 9999-12-31: the dates the suite can show.
constexpr double firstDay = -693593.0;
constexpr double endDay = 2958466.0;

std::optional<Payload> knownPayload(quint32 type) {
    switch (type) {
    case varEmpty:
    case varNull:
        return Payload::None;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varCurrency:
        return Payload::Signed;
    case varUInt64:
        return Payload::Unsigned;
    case varSingle:
    case varDouble:
    case varDate:
        return Payload::Real;
    case varBoolean:
        return Payload::Boolean;
    case varOleStr:
    case varStrArg:
    case varUStrArg:
    case varString:
    case varUString:
        return Payload::Text;
    case varByteArray:
        return Payload::Bytes;
    case varVariantArray:
        return Payload::Array;
    default:
        return std::nullopt;
    }
}

template <class T> T inRange(quint32 type, qint64 value) {
    if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
        fail(QStringLiteral("%1 is out of the range of type (%2)").arg(value).arg(typeText(type)));
    return static_cast<T>(value);
}

} // namespace

Payload payloadToSend(quint16 type) {
    const std::optional<Payload> payload = knownPayload(type);
    if (!payload)
        throw EVariantError(
            QStringLiteral("A variant of type (%1) cannot be sent").arg(Variant::typeName(type)));
    return *payload;
}

Payload payloadReceived(quint32 type) {
    const std::optional<Payload> payload = knownPayload(type);
    if (!payload)
        fail(QStringLiteral("unknown variant type (%1)").arg(typeText(type)));
    return *payload;
}

qint64 signedPayload(const Variant& value) {
    return value.type() == varCurrency ? value.toCurrency().scaled : value.toInt64();
}

quint64 unsignedPayload(const Variant& value) {
    // The variant has no unsigned accessor; its decimal text is exact.
    return value.toString().toULongLong();
}

double realPayload(const Variant& value) {
    return value.type() == varDate ? value.toDateTime().days() : value.toDouble();
}

Variant fromNone(quint32 type) {
    return type == varNull ? Variant::null() : Variant();
}

Variant fromSigned(quint32 type, qint64 value) {
    switch (type) {
    case varSmallint:
        return Variant::fromSmallint(inRange<qint16>(type, value));
    case varInteger:
        return Variant(inRange<qint32>(type, value));
    case varShortInt:
        return Variant::fromShortInt(inRange<qint8>(type, value));
    case varByte:
        return Variant::fromByte(inRange<quint8>(type, value));
    case varWord:
        return Variant::fromWord(inRange<quint16>(type, value));
    case varLongWord:
        return Variant::fromLongWord(inRange<quint32>(type, value));
    case varCurrency:
        return Variant(Currency{value});
    default:
        return Variant(value);
    }
}

Variant fromUnsigned(quint64 value) {
    return Variant::fromUInt64(value);
}

Variant fromReal(quint32 type, double value) {
    switch (type) {
    case varSingle:
        if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max())
            fail(QStringLiteral("%1 is out of the range of type (Single)").arg(value));
        return Variant::fromSingle(static_cast<float>(value));
    case varDate:
        if (!(value >= firstDay && value < endDay))
            fail(QStringLiteral("%1 is not a valid date").arg(value));
        return Variant(DateTime(value));
    default:
        return Variant(value);
    }
}

Variant fromText(quint32 type, const QString& text) {
    return Variant::fromString(text, static_cast<quint16>(type));
}

QString typeText(quint32 type) {
    return type > std::numeric_limits<quint16>::max()
               ? QStringLiteral("$%1").arg(type, 0, 16)
               : Variant::typeName(static_cast<quint16>(type));
}

void fail(const QString& message) {
    throw EVariantError(QStringLiteral("Malformed wire value: ") + message);
}

void failTooDeep() {
    throw EVariantError(
        QStringLiteral("Variant arrays nested deeper than %1 levels cannot be sent or received")
            .arg(maxArrayDepth));
}

} // namespace cnm::wire::detail
