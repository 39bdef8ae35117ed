/*
 * Translates variants, data packets, parameters, deltas and reconcile errors to and from their
 * protobuf messages. Everything rests on encodeAt and decodeAt, which handle one value and go down
 * into arrays with a depth count. Each value travels with its variant type number and at most one
 * payload, and decoding checks that the payload suits the type before using it; any mismatch
 * raises EVariantError. The rows of a data packet are packed into a single byte block, while delta
 * rows are messages of their own.
 */
#include "remote/WireCodec.h"

#include <cmath>
#include <google/protobuf/io/coded_stream.h>
#include <limits>
#include <string>

namespace cnm::wire {
namespace {

using WireVariant = cnmruvel::wire::Variant;
using ValueCase = WireVariant::ValueCase;
using WireValues = google::protobuf::RepeatedPtrField<WireVariant>;

// An array's type number is the array flag combined with the element type. Only these two kinds of
// array can be sent.
constexpr quint16 varVariantArray = varArray | varVariant;
constexpr quint16 varByteArray = varArray | varByte;

// The day numbers of 0001-01-01 and of the day after 9999-12-31: the dates the suite can show.
constexpr double firstDay = -693593.0;
// The upper bound is exclusive because the fraction of a day number is the time: 2958465.75 is
// still a moment of the last day.
constexpr double endDay = 2958466.0;

// The highest numbers accepted from the wire. An enumerator added after these is refused on
// decoding until the constant follows it.
constexpr auto lastFieldType = static_cast<quint32>(FieldType::AutoInc);
constexpr auto lastUpdateKind = static_cast<quint32>(UpdateKind::Delete);

// A type number beyond 16 bits is shown in hexadecimal, since the cast would drop its upper bits:
// 0x10003 would pass for type 3, but is shown as $10003.
QString typeText(quint32 type) {
    return type > std::numeric_limits<quint16>::max()
               ? QStringLiteral("$%1").arg(type, 0, 16)
               : Variant::typeName(static_cast<quint16>(type));
}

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

// Writes seven bits a byte, lowest first, with the top bit set while more follow. For 300 the
// first byte is 0x2C with the top bit, 0xAC, and the rest, 300 >> 7 = 2, is the last byte.
// ReadVarint32 reads this form back.
void appendVarint(std::string& out, quint32 value) {
    while (value >= 0x80) {
        out += static_cast<char>((value & 0x7F) | 0x80);
        value >>= 7;
    }
    out += static_cast<char>(value);
}

// Being noreturn, it can end a branch of a function that has to return a value, as the default
// case of decodeAt does.
[[noreturn]] void fail(const QString& message) {
    throw EVariantError(QStringLiteral("Malformed wire value: ") + message);
}

[[noreturn]] void failTooDeep() {
    throw EVariantError(
        QStringLiteral("Variant arrays nested deeper than %1 levels cannot be sent or received")
            .arg(maxArrayDepth));
}

// Protobuf gives a default such as 0 or an empty text when a payload that is not set is read.
// Without this check a value with the wrong payload would pass as such a default.
void requireCase(const WireVariant& in, ValueCase expected) {
    if (in.value_case() != expected)
        fail(QStringLiteral("type (%1) carries %2 instead of %3")
                 .arg(typeText(in.type()), caseName(in.value_case()), caseName(expected)));
}

// Checks the 64-bit payload against the limits of T, so the narrowing casts in decodeAt lose
// nothing: for qint8, 127 passes and 128 is refused. T must fit in a qint64, which is why
// varUInt64 has a payload and a branch of its own.
template <class T> qint64 signedInRange(const WireVariant& in) {
    requireCase(in, WireVariant::kInteger);
    const qint64 value = in.integer();
    if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
        fail(QStringLiteral("%1 is out of the range of type (%2)")
                 .arg(value)
                 .arg(typeText(in.type())));
    return value;
}

// The length is passed along, so a zero character inside the text does not cut it short.
QString textOf(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string utf8Of(const QString& text) {
    return text.toStdString();
}

// Declared ahead because arrays and their elements call each other.
void encodeAt(const Variant& value, WireVariant& out, int depth);
Variant decodeAt(const WireVariant& in, int depth);

// Depth counts the arrays around this one, from 0. If the limit were 2, [[1]] would pass and the
// third level of [[[1]]] would fail.
void encodeArray(const Variant& value, WireVariant& out, int depth) {
    if (depth >= maxArrayDepth)
        failTooDeep();
    // Asking for the mutable array selects the array payload even when there are no elements. An
    // empty array therefore still passes the check in decodeArray.
    auto* elements = out.mutable_array()->mutable_elements();
    elements->Reserve(value.count());
    for (const Variant& element : value.elements())
        encodeAt(element, *elements->Add(), depth + 1);
}

// Writes the type and then the payload that decodeAt expects for it; the two switches must change
// together. It does not clear the target, so a message used again has to be cleared by the caller.
void encodeAt(const Variant& value, WireVariant& out, int depth) {
    out.set_type(value.type());
    switch (value.type()) {
    // Empty and Null carry no payload: the type number alone tells them apart.
    case varEmpty:
    case varNull:
        return;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
        out.set_integer(value.toInt64());
        return;
    case varUInt64:
        // The variant has no unsigned accessor; its decimal text is exact.
        out.set_unsigned_integer(value.toString().toULongLong());
        return;
    case varSingle:
    case varDouble:
        out.set_real(value.toDouble());
        return;
    case varDate:
        out.set_real(value.toDateTime().days());
        return;
    // The scaled integer is sent as it stands, so the amount is not rounded on the way through a
    // floating-point number.
    case varCurrency:
        out.set_integer(value.toCurrency().scaled);
        return;
    case varBoolean:
        out.set_boolean(value.toBool());
        return;
    // The string types share the text payload; the type number brings back the right one on the
    // other side.
    case varOleStr:
    case varStrArg:
    case varUStrArg:
    case varString:
    case varUString:
        out.set_text(utf8Of(value.toString()));
        return;
    case varByteArray: {
        const QByteArray bytes = value.toBytes();
        out.set_bytes(bytes.constData(), static_cast<size_t>(bytes.size()));
        return;
    }
    case varVariantArray:
        encodeArray(value, out, depth);
        return;
    default:
        throw EVariantError(QStringLiteral("A variant of type (%1) cannot be sent")
                                .arg(Variant::typeName(value.type())));
    }
}

Variant decodeArray(const WireVariant& in, int depth) {
    requireCase(in, WireVariant::kArray);
    // The same limit as in encoding, tested before any element is read, so the depth of the
    // recursion does not depend on the message.
    if (depth >= maxArrayDepth)
        failTooDeep();
    QList<Variant> elements;
    elements.reserve(in.array().elements_size());
    for (const WireVariant& element : in.array().elements())
        elements.append(decodeAt(element, depth + 1));
    return Variant(elements);
}

// Rebuilds the variant with the very type it was sent with: a varByte 5 comes back as a varByte
// and not as a plain integer.
Variant decodeAt(const WireVariant& in, int depth) {
    switch (in.type()) {
    case varEmpty:
        requireCase(in, WireVariant::VALUE_NOT_SET);
        return {};
    case varNull:
        requireCase(in, WireVariant::VALUE_NOT_SET);
        return Variant::null();
    case varSmallint:
        return Variant::fromSmallint(static_cast<qint16>(signedInRange<qint16>(in)));
    case varInteger:
        return Variant(static_cast<int>(signedInRange<qint32>(in)));
    case varShortInt:
        return Variant::fromShortInt(static_cast<qint8>(signedInRange<qint8>(in)));
    case varByte:
        return Variant::fromByte(static_cast<quint8>(signedInRange<quint8>(in)));
    case varWord:
        return Variant::fromWord(static_cast<quint16>(signedInRange<quint16>(in)));
    case varLongWord:
        return Variant::fromLongWord(static_cast<quint32>(signedInRange<quint32>(in)));
    case varInt64:
        return Variant(signedInRange<qint64>(in));
    case varUInt64:
        requireCase(in, WireVariant::kUnsignedInteger);
        return Variant::fromUInt64(in.unsigned_integer());
    case varSingle: {
        requireCase(in, WireVariant::kReal);
        const double value = in.real();
        // Infinities and NaN exist in a Single and pass. A finite value beyond its range, such as
        // 1e39, is refused, because the cast to float would be undefined.
        if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max())
            fail(QStringLiteral("%1 is out of the range of type (Single)").arg(value));
        return Variant::fromSingle(static_cast<float>(value));
    }
    case varDouble:
        requireCase(in, WireVariant::kReal);
        return Variant(in.real());
    case varDate: {
        requireCase(in, WireVariant::kReal);
        const double days = in.real();
        // Written as a negated range so that NaN, for which both comparisons are false, is refused
        // as well.
        if (!(days >= firstDay && days < endDay))
            fail(QStringLiteral("%1 is not a valid date").arg(days));
        return Variant(DateTime(days));
    }
    case varCurrency:
        requireCase(in, WireVariant::kInteger);
        return Variant(Currency{in.integer()});
    case varBoolean:
        requireCase(in, WireVariant::kBoolean);
        return Variant(in.boolean());
    case varOleStr:
    case varStrArg:
    case varUStrArg:
    case varString:
    case varUString:
        requireCase(in, WireVariant::kText);
        return Variant::fromString(textOf(in.text()), static_cast<quint16>(in.type()));
    case varByteArray:
        requireCase(in, WireVariant::kBytes);
        return Variant(QByteArray(in.bytes().data(), static_cast<qsizetype>(in.bytes().size())));
    case varVariantArray:
        return decodeArray(in, depth);
    default:
        fail(QStringLiteral("unknown variant type (%1)").arg(typeText(in.type())));
    }
}

// Each value starts again at depth 0, so the list around the values does not count as a level.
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

// The number is unsigned, so the upper bound is the only one to test before the cast.
FieldType fieldTypeOf(quint32 type) {
    if (type > lastFieldType)
        fail(QStringLiteral("unknown field type %1").arg(type));
    return static_cast<FieldType>(type);
}

UpdateKind updateKindOf(quint32 kind) {
    if (kind > lastUpdateKind)
        fail(QStringLiteral("unknown update kind %1").arg(kind));
    return static_cast<UpdateKind>(kind);
}

void encodeFields(const QList<FieldDescriptor>& fields,
                  google::protobuf::RepeatedPtrField<cnmruvel::wire::FieldDescriptor>& out) {
    out.Reserve(static_cast<int>(fields.size()));
    for (const FieldDescriptor& field : fields) {
        cnmruvel::wire::FieldDescriptor& wireField = *out.Add();
        wireField.set_name(utf8Of(field.name));
        wireField.set_type(static_cast<quint32>(field.type));
        wireField.set_size(field.size);
        wireField.set_required(field.required);
        wireField.set_read_only(field.readOnly);
        wireField.set_in_key(field.inKey);
    }
}

QList<FieldDescriptor>
decodeFields(const google::protobuf::RepeatedPtrField<cnmruvel::wire::FieldDescriptor>& in) {
    QList<FieldDescriptor> fields;
    fields.reserve(in.size());
    for (const cnmruvel::wire::FieldDescriptor& wireField : in) {
        // The size is signed on the wire; a negative one is refused here, so the descriptors built
        // below hold zero or more.
        if (wireField.size() < 0)
            fail(QStringLiteral("field %1 has the size %2")
                     .arg(textOf(wireField.name()))
                     .arg(wireField.size()));
        fields.append({textOf(wireField.name()), fieldTypeOf(wireField.type()), wireField.size(),
                       wireField.required(), wireField.read_only(), wireField.in_key()});
    }
    return fields;
}

// A row holds one value per field; a delta row may leave a side out (the originals of an
// insert, the new values of a delete).
QList<Variant> decodeRowValues(const WireValues& in, qsizetype fieldCount, qsizetype row,
                               bool mayBeEmpty) {
    // With 3 fields a side must hold 3 values, or none where mayBeEmpty allows it; 2 values are
    // refused in either case.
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

// Writes the rows one after another into one block, each value as its length and then its bytes.
// Nothing marks the end of a row: the reader cuts the block by the number of fields, so each row
// must hold exactly one value per field.
void encode(const DataPacket& packet, cnmruvel::wire::DataPacket& out) {
    encodeFields(packet.fields, *out.mutable_fields());
    out.set_row_count(static_cast<int>(packet.rows.size()));
    std::string& block = *out.mutable_rows();
    WireVariant scratch;
    for (const QList<Variant>& row : packet.rows) {
        for (const Variant& value : row) {
            // One message is used for all values. Without clearing it, a Null after a text would
            // still carry that text, since encodeAt sets only the type for Null.
            scratch.Clear();
            encodeAt(value, scratch, 0);
            // The length comes first: a value of 5 bytes takes 6 in the block, one for the length
            // and five for itself.
            appendVarint(block, static_cast<quint32>(scratch.ByteSizeLong()));
            scratch.AppendToString(&block);
        }
    }
}

// Reads the block back field by field, using the number of fields as the row width. The counts are
// compared with the block's size first, then each value is parsed within its own length, and at
// the end the block must be used up.
DataPacket decode(const cnmruvel::wire::DataPacket& in) {
    DataPacket packet;
    packet.fields = decodeFields(in.fields());
    // Both factors come from 32-bit counts, so their product below cannot overflow in 64 bits. 3
    // rows of 4 fields need a block of at least 12 bytes.
    const qint64 width = packet.fields.size();
    const qint64 count = in.row_count();
    const std::string& block = in.rows();
    // Every value takes at least its length byte, so the count cannot promise more than the
    // block holds: nothing is reserved beyond what arrived.
    if (count < 0 || count * width > static_cast<qint64>(block.size()) ||
        (width == 0 && !block.empty()))
        fail(QStringLiteral("%1 rows of %2 fields do not fit %3 bytes")
                 .arg(count)
                 .arg(width)
                 .arg(block.size()));
    google::protobuf::io::CodedInputStream stream(reinterpret_cast<const quint8*>(block.data()),
                                                  static_cast<int>(block.size()));
    WireVariant scratch;
    packet.rows.reserve(count);
    for (qint64 row = 0; row < count; ++row) {
        QList<Variant> values;
        values.reserve(width);
        for (qint64 field = 0; field < width; ++field) {
            quint32 length = 0;
            if (!stream.ReadVarint32(&length))
                fail(QStringLiteral("row %1 ends before its values").arg(row + 1));
            // The limit makes the stream end after this value, so the parser cannot run on into
            // the next one. The limit that was in force before is kept for PopLimit.
            const auto limit = stream.PushLimit(static_cast<int>(length));
            // MergeFromCodedStream adds to what the message already holds, so the elements of an
            // earlier array would otherwise turn up in this value.
            scratch.Clear();
            // Three things must hold: the bytes parse, the message ends at the limit and not at a
            // stray end tag, and none of the announced bytes is left over.
            if (!scratch.MergeFromCodedStream(&stream) || !stream.ConsumedEntireMessage() ||
                stream.BytesUntilLimit() != 0)
                fail(QStringLiteral("value %1 of row %2 is not a variant")
                         .arg(field + 1)
                         .arg(row + 1));
            // Without restoring the outer limit, the next length could not be read, as the stream
            // would still count as ended.
            stream.PopLimit(limit);
            values.append(decodeAt(scratch, 0));
        }
        packet.rows.append(std::move(values));
    }
    // Surplus bytes mean that the row count and the block disagree, so the packet is refused as a
    // whole.
    if (stream.CurrentPosition() != static_cast<int>(block.size()))
        fail(QStringLiteral("bytes left after %1 rows").arg(count));
    return packet;
}

// The field type travels beside the value, so a parameter that is Null or Empty keeps its declared
// type.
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
    for (const cnmruvel::wire::ProviderParam& wireParam : in)
        params.append(
            {textOf(wireParam.name()), fieldTypeOf(wireParam.type()), decode(wireParam.value())});
    return params;
}

// Each row sends its kind and both sets of values as they are. A side left out goes as an empty
// list, which the decoder accepts.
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
    // Counted by index because the row number goes into the error text; here it starts at 0.
    for (int row = 0; row < in.rows_size(); ++row) {
        const cnmruvel::wire::DeltaRow& wireRow = in.rows(row);
        const qsizetype fieldCount = delta.fields.size();
        // Members in braces are evaluated from left to right, so an unknown kind is reported
        // before the values are looked at.
        delta.rows.append({updateKindOf(wireRow.kind()),
                           decodeRowValues(wireRow.original_values(), fieldCount, row, true),
                           decodeRowValues(wireRow.new_values(), fieldCount, row, true)});
    }
    return delta;
}

// The current values go without field descriptors, so their order is all that ties them to the
// fields.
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
        // Row numbers start at 0 here, so only negative ones are refused; whether the row exists
        // is for the caller to check, as the number of rows is not known at this point.
        if (wireError.row() < 0)
            fail(QStringLiteral("a reconcile error names the row %1").arg(wireError.row()));
        errors.append({wireError.row(), updateKindOf(wireError.kind()), textOf(wireError.message()),
                       decodeValues(wireError.current_values())});
    }
    return errors;
}

} // namespace cnm::wire
