/*
 * Decides which payload belongs to a type code and builds variants from received payloads,
 * refusing those that do not fit. Both wire forms call it in the same order: first payloadReceived
 * with the code, then the matching from-function with that same code. The order matters, because
 * fromSigned and fromReal use the type's row without testing that there is one.
 */
#include "contract/WireValue.h"

#include "contract/WireCodec.h"

#include <cmath>
#include <limits>
#include <optional>

namespace cnm::wire::detail {
namespace {

// The day numbers of 0001-01-01 and of the day after 9999-12-31: the dates the suite can show.
constexpr double firstDay = -693593.0;
constexpr double endDay = 2958466.0;

// The row of a received code; null for a code that no row names.
const VariantTypeTraits* receivedType(quint32 type) {
    // The width is tested before narrowing; 65539 would otherwise turn into type 3.
    return type > std::numeric_limits<quint16>::max() ? nullptr
                                                      : findVariantType(static_cast<quint16>(type));
}

std::optional<Payload> payloadOf(const VariantTypeTraits* traits) {
    // A missing row is treated like the kind None, and both give no payload, which the two callers
    // turn into their own errors.
    switch (traits ? traits->kind : VariantKind::None) {
    case VariantKind::Empty:
    case VariantKind::Null:
        return Payload::None;
    case VariantKind::Integer:
        return traits->isSignedInteger() ? Payload::Signed : Payload::Unsigned;
    case VariantKind::Currency:
        return Payload::Signed;
    case VariantKind::Real:
    case VariantKind::Date:
        return Payload::Real;
    case VariantKind::Boolean:
        return Payload::Boolean;
    case VariantKind::Text:
        return Payload::Text;
    case VariantKind::Bytes:
        return Payload::Bytes;
    case VariantKind::Array:
        return Payload::Array;
    case VariantKind::None:
        break;
    }
    return std::nullopt;
}

} // namespace

Payload payloadToSend(quint16 type) {
    const std::optional<Payload> payload = payloadOf(findVariantType(type));
    if (!payload)
        throw EVariantError(
            QStringLiteral("A variant of type (%1) cannot be sent").arg(Variant::typeName(type)));
    return *payload;
}

Payload payloadReceived(quint32 type) {
    const std::optional<Payload> payload = payloadOf(receivedType(type));
    if (!payload)
        fail(QStringLiteral("unknown variant type (%1)").arg(typeText(type)));
    return *payload;
}

// A currency travels as its scaled integer, which avoids rounding through a double; fromSigned
// puts it back unchanged.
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
    const VariantTypeTraits& traits = *receivedType(type);
    // A currency may use the whole 64-bit range, so it returns before the range test.
    if (traits.kind == VariantKind::Currency)
        return Variant(Currency{value});
    // The cast of the upper bound relies on only signed integer types getting this far.
    if (value < traits.range.low || value > static_cast<qint64>(traits.range.high))
        fail(QStringLiteral("%1 is out of the range of type (%2)").arg(value).arg(typeText(type)));
    return Variant::fromInteger(traits.code, value);
}

Variant fromUnsigned(quint64 value) {
    return Variant::fromUInt64(value);
}

Variant fromReal(quint32 type, double value) {
    const VariantTypeTraits& traits = *receivedType(type);
    if (traits.kind == VariantKind::Date) {
        // Written as a negated range test so that NaN, for which both comparisons are false, is
        // refused too.
        if (!(value >= firstDay && value < endDay))
            fail(QStringLiteral("%1 is not a valid date").arg(value));
        return Variant(DateTime(value));
    }
    if (!traits.singlePrecision)
        return Variant(value);
    // Infinities and NaN pass, as a float can hold them. A finite 1e39 is refused, being beyond
    // the largest float of about 3.4e38.
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max())
        fail(QStringLiteral("%1 is out of the range of type (%2)").arg(value).arg(typeText(type)));
    return Variant::fromSingle(static_cast<float>(value));
}

Variant fromText(quint32 type, const QString& text) {
    return Variant::fromString(text, static_cast<quint16>(type));
}

// Codes past 16 bits have no type name and are shown in hexadecimal: 65536 gives $10000.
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
