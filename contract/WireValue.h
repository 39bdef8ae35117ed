#pragma once

#include "platform/Variant.h"

#include <QString>

// What the two wire forms of a variant (the Variant message and the row block) share: which
// payload each type code travels with, and the checks a received value must pass.
namespace cnm::wire::detail {

enum class Payload { None, Signed, Unsigned, Real, Boolean, Text, Bytes, Array };

// The payload of a value to send; raises EVariantError for a type that cannot travel.
Payload payloadToSend(quint16 type);
// The payload a received type code announces; raises EVariantError for an unknown code.
Payload payloadReceived(quint32 type);

qint64 signedPayload(const Variant& value);
quint64 unsignedPayload(const Variant& value);
double realPayload(const Variant& value);

// The received value of its type code, refused when it does not fit the type.
Variant fromNone(quint32 type);
Variant fromSigned(quint32 type, qint64 value);
Variant fromUnsigned(quint64 value);
Variant fromReal(quint32 type, double value);
Variant fromText(quint32 type, const QString& text);

QString typeText(quint32 type);
[[noreturn]] void fail(const QString& message);
[[noreturn]] void failTooDeep();

} // namespace cnm::wire::detail
