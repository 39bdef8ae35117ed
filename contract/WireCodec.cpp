/*
 * Converts variants, data packets, parameters, deltas and reconcile errors between the platform's
 * types and protobuf messages. The rows of a data packet go through the variant block as one
 * string of bytes, while the other types carry one Variant message per value. Lists are appended
 * to the output without clearing it, so an encoder needs a fresh message. Decoders return a new
 * object and raise at the first misfit, so a caller gets no partial result. Field definitions are
 * decoded before rows, because their number decides how many values a row holds.
 */
#include "contract/WireCodec.h"

#include "contract/VariantBlock.h"
#include "contract/WireValue.h"

#include <string>

namespace cnm::wire {
namespace {

using namespace detail;
using WireVariant = cnmruvel::wire::Variant;
using ValueCase = WireVariant::ValueCase;
using WireValues = google::protobuf::RepeatedPtrField<WireVariant>;

// The highest field type accepted from the wire. An enumerator placed after AutoInc would be
// refused until this bound moves, and the cast in fieldTypeOf relies on there being no gaps below
// it.
constexpr auto lastFieldType = static_cast<quint32>(FieldType::AutoInc);
constexpr auto lastUpdateKind = static_cast<quint32>(UpdateKind::Delete);

QString caseName(ValueCase valueCase) {
    switch (valueCase) {
    case WireVariant::kInteger:
        return QStringLiteral("a signed integer");
    case WireVariant::kUnsignedInteger:
        return QStringLiteral("an unsigned integer");
    case WireVariant::kReal:
        return QStringLiteral("a real number");
    case WireVariant::kBoolean:
        return QStringLiteral("a Boolean");
    case WireVariant::kText:
        return QStringLiteral("a text");
    case WireVariant::kBytes:
        return QStringLiteral("bytes");
    case WireVariant::kArray:
        return QStringLiteral("an array");
    case WireVariant::VALUE_NOT_SET:
        break;
    }
    return QStringLiteral("no value");
}

// The value case that a message must have set for a payload. None maps to VALUE_NOT_SET, so an
// empty or null variant has to arrive with a type and no value at all.
ValueCase caseOf(Payload payload) {
    switch (payload) {
    case Payload::None:
        break;
    case Payload::Signed:
        return WireVariant::kInteger;
    case Payload::Unsigned:
        return WireVariant::kUnsignedInteger;
    case Payload::Real:
        return WireVariant::kReal;
    case Payload::Boolean:
        return WireVariant::kBoolean;
    case Payload::Text:
        return WireVariant::kText;
    case Payload::Bytes:
        return WireVariant::kBytes;
    case Payload::Array:
        return WireVariant::kArray;
    }
    return WireVariant::VALUE_NOT_SET;
}

QString textOf(const std::string& text) {
    // Passing the size keeps a text whole when it has a NUL character inside.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string utf8Of(const QString& text) {
    return text.toStdString();
}

void encodeAt(const Variant& value, WireVariant& out, int depth);
Variant decodeAt(const WireVariant& in, int depth);

void encodeArray(const Variant& value, WireVariant& out, int depth) {
    if (depth >= maxArrayDepth)
        failTooDeep();
    // Calling mutable_array selects the array case even when no element follows. Without it an
    // empty array would arrive as "no value" and decodeAt would refuse it.
    auto* elements = out.mutable_array()->mutable_elements();
    elements->Reserve(value.count());
    for (const Variant& element : value.elements())
        encodeAt(element, *elements->Add(), depth + 1);
}

// Looks the payload up before it touches the output, so a refused type changes nothing there. The
// setters record their case also for zero, false or an empty text, which keeps these distinct from
// a null on the other side.
void encodeAt(const Variant& value, WireVariant& out, int depth) {
    const Payload payload = payloadToSend(value.type());
    out.set_type(value.type());
    switch (payload) {
    case Payload::None:
        return;
    case Payload::Signed:
        out.set_integer(signedPayload(value));
        return;
    case Payload::Unsigned:
        out.set_unsigned_integer(unsignedPayload(value));
        return;
    case Payload::Real:
        out.set_real(realPayload(value));
        return;
    case Payload::Boolean:
        out.set_boolean(value.toBool());
        return;
    case Payload::Text:
        out.set_text(utf8Of(value.toString()));
        return;
    case Payload::Bytes: {
        const QByteArray bytes = value.toBytes();
        out.set_bytes(bytes.constData(), static_cast<size_t>(bytes.size()));
        return;
    }
    case Payload::Array:
        encodeArray(value, out, depth);
        return;
    }
}

Variant decodeArray(const WireVariant& in, int depth) {
    // The same limit as in encodeArray, so what one side can send the other can read: 32 nested
    // arrays pass, a 33rd does not.
    if (depth >= maxArrayDepth)
        failTooDeep();
    QList<Variant> elements;
    elements.reserve(in.array().elements_size());
    for (const WireVariant& element : in.array().elements())
        elements.append(decodeAt(element, depth + 1));
    return Variant(elements);
}

Variant decodeAt(const WireVariant& in, int depth) {
    const Payload payload = payloadReceived(in.type());
    // The type code and the value case arrive independently and must agree. Without this test the
    // getter of an unset case would return its default, and an integer type that carries a text
    // would be read as 0.
    if (in.value_case() != caseOf(payload))
        fail(QStringLiteral("type (%1) carries %2 instead of %3")
                 .arg(typeText(in.type()), caseName(in.value_case()), caseName(caseOf(payload))));
    switch (payload) {
    case Payload::None:
        return fromNone(in.type());
    case Payload::Signed:
        return fromSigned(in.type(), in.integer());
    case Payload::Unsigned:
        return fromUnsigned(in.unsigned_integer());
    case Payload::Real:
        return fromReal(in.type(), in.real());
    case Payload::Boolean:
        return Variant(in.boolean());
    case Payload::Text:
        return fromText(in.type(), textOf(in.text()));
    case Payload::Bytes:
        return Variant(QByteArray(in.bytes().data(), static_cast<qsizetype>(in.bytes().size())));
    case Payload::Array:
        return decodeArray(in, depth);
    }
    return {};
}

// Each value goes through decode, so the depth of its arrays is counted from zero again.
QList<Variant> decodeValues(const WireValues& in) {
    QList<Variant> values;
    values.reserve(in.size());
    for (const WireVariant& value : in)
        values.append(decode(value));
    return values;
}

void encodeValues(const QList<Variant>& values, WireValues& out) {
    out.Reserve(static_cast<int>(values.size()));
    for (const Variant& value : values)
        encode(value, *out.Add());
}

FieldType fieldTypeOf(quint32 type) {
    // Tested before the cast, so that no FieldType outside the known enumerators gets into a field
    // definition.
    if (type > lastFieldType)
        fail(QStringLiteral("unknown field type %1").arg(type));
    return static_cast<FieldType>(type);
}

UpdateKind updateKindOf(quint32 kind) {
    if (kind > lastUpdateKind)
        fail(QStringLiteral("unknown update kind %1").arg(kind));
    return static_cast<UpdateKind>(kind);
}

// Keeps the order of the fields, since the values of a row are matched to them by position only.
void encodeFields(const QList<FieldDef>& fields,
                  google::protobuf::RepeatedPtrField<cnmruvel::wire::FieldDescriptor>& out) {
    out.Reserve(static_cast<int>(fields.size()));
    for (const FieldDef& field : fields) {
        cnmruvel::wire::FieldDescriptor& wireField = *out.Add();
        wireField.set_name(utf8Of(field.Name));
        wireField.set_type(static_cast<quint32>(field.DataType));
        wireField.set_size(field.Size);
        wireField.set_required(field.Required);
        wireField.set_read_only(field.ReadOnly);
        wireField.set_in_key(field.InKey);
    }
}

QList<FieldDef>
decodeFields(const google::protobuf::RepeatedPtrField<cnmruvel::wire::FieldDescriptor>& in) {
    QList<FieldDef> fields;
    fields.reserve(in.size());
    for (const cnmruvel::wire::FieldDescriptor& wireField : in) {
        // Zero is accepted; only a negative size is refused.
        if (wireField.size() < 0)
            fail(QStringLiteral("field %1 has the size %2")
                     .arg(textOf(wireField.name()))
                     .arg(wireField.size()));
        // Designated initializers have to follow the order in which FieldDef declares its members,
        // so InKey stands before ReadOnly here.
        fields.append({.Name = textOf(wireField.name()),
                       .DataType = fieldTypeOf(wireField.type()),
                       .Size = wireField.size(),
                       .Required = wireField.required(),
                       .InKey = wireField.in_key(),
                       .ReadOnly = wireField.read_only()});
    }
    return fields;
}

// A row holds one value per field; a delta row may leave a side out (the originals of an
// insert, the new values of a delete).
QList<Variant> decodeRowValues(const WireValues& in, qsizetype fieldCount, qsizetype row,
                               bool mayBeEmpty) {
    // With three fields, a row passes with three values, or with none if mayBeEmpty is set; one,
    // two or four values are refused.
    if (in.size() != fieldCount && !(mayBeEmpty && in.empty()))
        fail(QStringLiteral("row %1 has %2 values for %3 fields")
                 .arg(row)
                 .arg(in.size())
                 .arg(fieldCount));
    return decodeValues(in);
}

} // namespace

void encode(const Variant& value, cnmruvel::wire::Variant& out) {
    encodeAt(value, out, 0);
}

Variant decode(const cnmruvel::wire::Variant& in) {
    return decodeAt(in, 0);
}

// Writes the values row after row with no mark between rows. The decoder splits them by the number
// of fields, so every row must hold exactly one value per field; a shorter one would pull values
// of the next row into itself.
void encode(const DataPacket& packet, cnmruvel::wire::DataPacket& out) {
    encodeFields(packet.fields, *out.mutable_fields());
    out.set_row_count(static_cast<int>(packet.rows.size()));
    std::string& block = *out.mutable_rows();
    // Reserves eight bytes per value as an estimate, to save reallocations: 10 rows of 5 values
    // reserve 400 bytes. The block still grows when texts need more. The test for rows is needed
    // because first() requires one.
    if (!packet.rows.isEmpty())
        block.reserve(static_cast<size_t>(packet.rows.size() * packet.rows.first().size()) * 8);
    for (const QList<Variant>& row : packet.rows)
        for (const Variant& value : row)
            appendVariant(block, value);
}

// Checks the announced row count against the block before reserving, then reads exactly count
// times width values and accepts the block only if that uses it up.
DataPacket decode(const cnmruvel::wire::DataPacket& in) {
    DataPacket packet;
    packet.fields = decodeFields(in.fields());
    const qint64 width = packet.fields.size();
    const qint64 count = in.row_count();
    const std::string& block = in.rows();
    // Every value takes at least its type byte, so the count cannot promise more than the
    // block holds: nothing is reserved beyond what arrived. Rows without fields hold nothing
    // to count.
    const bool fits = width == 0 ? count == 0 && block.empty()
                                 : count * width <= static_cast<qint64>(block.size());
    // A negative count needs its own test: -1 row of 3 fields gives -3, which is below any block
    // size and would pass as fitting.
    if (count < 0 || !fits)
        fail(QStringLiteral("%1 rows of %2 fields do not fit %3 bytes")
                 .arg(count)
                 .arg(width)
                 .arg(block.size()));
    VariantBlockReader reader(block);
    packet.rows.reserve(count);
    for (qint64 row = 0; row < count; ++row) {
        QList<Variant> values;
        values.reserve(width);
        for (qint64 field = 0; field < width; ++field) {
            // The size test above assumes one byte per value, so a block can still run out: a
            // single real of nine bytes passes it for two rows of one field, then ends here at row
            // 2. Testing first lets the message name the row.
            if (reader.atEnd())
                fail(QStringLiteral("row %1 ends before its values").arg(row + 1));
            values.append(reader.next());
        }
        packet.rows.append(std::move(values));
    }
    // Also catches a block with bytes but a count of zero, which passes the size test and skips
    // the loop.
    if (!reader.atEnd())
        fail(QStringLiteral("bytes left after %1 rows").arg(count));
    return packet;
}

// The declared field type travels beside the value, which carries a variant type code of its own.
void encode(const QList<ProviderParam>& params,
            google::protobuf::RepeatedPtrField<cnmruvel::wire::ProviderParam>& out) {
    out.Reserve(static_cast<int>(params.size()));
    for (const ProviderParam& param : params) {
        cnmruvel::wire::ProviderParam& wireParam = *out.Add();
        wireParam.set_name(utf8Of(param.name));
        wireParam.set_type(static_cast<quint32>(param.type));
        encode(param.value, *wireParam.mutable_value());
    }
}

QList<ProviderParam>
decode(const google::protobuf::RepeatedPtrField<cnmruvel::wire::ProviderParam>& in) {
    QList<ProviderParam> params;
    params.reserve(in.size());
    // The field type and the value are each checked alone; they are not compared with each other.
    for (const cnmruvel::wire::ProviderParam& wireParam : in)
        params.append(
            {textOf(wireParam.name()), fieldTypeOf(wireParam.type()), decode(wireParam.value())});
    return params;
}

// Both sides of a row are written as they stand, so a side that is left out travels as an empty
// list.
void encode(const Delta& delta, cnmruvel::wire::Delta& out) {
    encodeFields(delta.fields, *out.mutable_fields());
    out.mutable_rows()->Reserve(static_cast<int>(delta.rows.size()));
    for (const DeltaRow& row : delta.rows) {
        cnmruvel::wire::DeltaRow& wireRow = *out.add_rows();
        wireRow.set_kind(static_cast<quint32>(row.kind));
        encodeValues(row.originalValues, *wireRow.mutable_original_values());
        encodeValues(row.newValues, *wireRow.mutable_new_values());
    }
}

Delta decode(const cnmruvel::wire::Delta& in) {
    Delta delta;
    delta.fields = decodeFields(in.fields());
    delta.rows.reserve(in.rows_size());
    for (int row = 0; row < in.rows_size(); ++row) {
        const cnmruvel::wire::DeltaRow& wireRow = in.rows(row);
        const qsizetype fieldCount = delta.fields.size();
        // The braces evaluate from left to right, so a bad kind is reported before a bad row
        // length. Either side may be empty whatever the kind is.
        delta.rows.append({updateKindOf(wireRow.kind()),
                           decodeRowValues(wireRow.original_values(), fieldCount, row, true),
                           decodeRowValues(wireRow.new_values(), fieldCount, row, true)});
    }
    return delta;
}

void encode(const QList<ReconcileError>& errors,
            google::protobuf::RepeatedPtrField<cnmruvel::wire::ReconcileError>& out) {
    out.Reserve(static_cast<int>(errors.size()));
    for (const ReconcileError& error : errors) {
        cnmruvel::wire::ReconcileError& wireError = *out.Add();
        wireError.set_row(error.row);
        wireError.set_kind(static_cast<quint32>(error.kind));
        wireError.set_message(utf8Of(error.message));
        encodeValues(error.currentValues, *wireError.mutable_current_values());
    }
}

QList<ReconcileError>
decode(const google::protobuf::RepeatedPtrField<cnmruvel::wire::ReconcileError>& in) {
    QList<ReconcileError> errors;
    errors.reserve(in.size());
    for (const cnmruvel::wire::ReconcileError& wireError : in) {
        // Only the sign can be checked here, since the errors arrive without a number of rows to
        // compare with. The current values are likewise accepted in any number.
        if (wireError.row() < 0)
            fail(QStringLiteral("a reconcile error names the row %1").arg(wireError.row()));
        errors.append({wireError.row(), updateKindOf(wireError.kind()), textOf(wireError.message()),
                       decodeValues(wireError.current_values())});
    }
    return errors;
}

} // namespace cnm::wire
