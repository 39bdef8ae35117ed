/*
 * Sends variants, data packets, deltas, provider parameters and reconcile errors through the wire
 * codec and back, comparing type codes as well as values. A single variant takes two paths: the
 * protobuf message, serialized and parsed again, and the compact block where values follow one
 * another without a separate index. sameVariant is the yardstick for both and for the packet
 * tests, which compare whole lists of values with it. The other half hands malformed blocks and
 * messages to the decoders and expects EVariantError. The packet and delta refusals start from a
 * valid encoded fixture and then damage it, so the damage is what gets refused.
 */
#include "contract/WireCodec.h"

#include "contract/VariantBlock.h"
#include "tests/support/VariantSamples.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace cnm {
namespace {

namespace pb = cnmruvel::wire;
using wire::maxArrayDepth;

// Same type code at every level and equal by variant rules.
::testing::AssertionResult sameVariant(const Variant& expected, const Variant& actual) {
    // The codes are compared apart from the values, so a Smallint 7 that came back as an Integer 7
    // fails even where the two count as equal.
    if (expected.type() != actual.type())
        return ::testing::AssertionFailure()
               << "type " << Variant::typeName(actual.type()).toStdString() << " instead of "
               << Variant::typeName(expected.type()).toStdString();
    if (expected.type() == (varArray | varVariant)) {
        // The counts must agree before the loop, which indexes both arrays by the expected count.
        if (expected.count() != actual.count())
            return ::testing::AssertionFailure()
                   << actual.count() << " elements instead of " << expected.count();
        // Each level of the recursion appends its own index, so the innermost comes first: a
        // mismatch in the first element of an array that is itself element 4 ends in "at element 0
        // at element 4".
        for (int i = 0; i < expected.count(); ++i)
            if (auto element = sameVariant(expected[i], actual[i]); !element)
                return element << " at element " << i;
        return ::testing::AssertionSuccess();
    }
    if (!(expected == actual))
        return ::testing::AssertionFailure() << "different value";
    return ::testing::AssertionSuccess();
}

// Through the compact block form of the rows, behind another value so that the reader must stop
// exactly where the value ends.
Variant blockRoundTrip(const Variant& value) {
    std::string block;
    wire::appendVariant(block, value);
    // The -7 marks the end of the value under test. If decoding takes a byte too few or too many,
    // the next read does not give a Smallint -7 or the block is not used up.
    wire::appendVariant(block, Variant::fromSmallint(-7));
    wire::VariantBlockReader reader(block);
    const Variant decoded = reader.next();
    EXPECT_TRUE(sameVariant(Variant::fromSmallint(-7), reader.next()));
    EXPECT_TRUE(reader.atEnd());
    return decoded;
}

Variant roundTrip(const Variant& value) {
    pb::Variant wire;
    wire::encode(value, wire);
    // Through the bytes, as the value travels.
    pb::Variant parsed;
    // A fatal assertion cannot be used in a function that returns a value, so a failed parse is
    // recorded and decoding goes on with whatever was parsed.
    EXPECT_TRUE(parsed.ParseFromString(wire.SerializeAsString()));
    return wire::decode(parsed);
}

// Wraps the integer 1 in the given number of one-element arrays: nested(0) is the plain 1,
// nested(2) is an array holding an array holding 1.
Variant nested(int levels) {
    Variant value = 1;
    for (int i = 0; i < levels; ++i)
        value = VarArrayOf({value});
    return value;
}

// The name becomes the suffix of the test's name, so it has to be unique in the suite and made of
// letters, digits or underscores.
struct RoundTripCase {
    const char* name;
    Variant value;
};

class VariantRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(VariantRoundTrip, KeepsTypeAndValue) {
    const Variant& value = GetParam().value;
    EXPECT_TRUE(sameVariant(value, roundTrip(value)));
    EXPECT_TRUE(sameVariant(value, blockRoundTrip(value)));
}

// Holds the bytes 0 to 255 in order, so a codec that stops at a zero byte or mangles bytes above
// 127 is caught. Where char is signed the cast gives negative values from 128 on, but the bits
// stay the same.
const QByteArray everyByte = [] {
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(static_cast<char>(i));
    return bytes;
}();

// The numbers sit at the ends of their types' ranges, where a narrower or wrongly signed field
// would lose them. 0.1f has no exact binary form, so it must come back as the same float and not
// as the double 0.1. The last character of the Unicode text needs two UTF-16 units and four UTF-8
// bytes. The byte array inside MixedArray states its length of 2 because its first byte is zero.
// DeepestArray lies exactly on the depth limit and must still pass.
INSTANTIATE_TEST_SUITE_P(
    EveryTypeCode, VariantRoundTrip,
    ::testing::Values(
        RoundTripCase{"Empty", Variant()}, RoundTripCase{"Null", Variant::null()},
        RoundTripCase{"SmallintLow", Variant::fromSmallint(-32768)},
        RoundTripCase{"SmallintHigh", Variant::fromSmallint(32767)},
        RoundTripCase{"IntegerLow", Variant(std::numeric_limits<int>::min())},
        RoundTripCase{"IntegerHigh", Variant(std::numeric_limits<int>::max())},
        RoundTripCase{"ShortInt", Variant::fromShortInt(-128)},
        RoundTripCase{"Byte", Variant::fromByte(255)},
        RoundTripCase{"Word", Variant::fromWord(65535)},
        RoundTripCase{"LongWord", Variant::fromLongWord(4294967295u)},
        RoundTripCase{"Int64Low", Variant(std::numeric_limits<qint64>::min())},
        RoundTripCase{"Int64High", Variant(std::numeric_limits<qint64>::max())},
        RoundTripCase{"UInt64High", Variant::fromUInt64(std::numeric_limits<quint64>::max())},
        RoundTripCase{"Single", Variant::fromSingle(0.1f)},
        RoundTripCase{"SingleHigh", Variant::fromSingle(std::numeric_limits<float>::max())},
        RoundTripCase{"Double", Variant(-1.5e300)},
        RoundTripCase{"DoubleSmallest", Variant(std::numeric_limits<double>::denorm_min())},
        RoundTripCase{"CurrencyLow", Variant(Currency{std::numeric_limits<qint64>::min()})},
        RoundTripCase{"CurrencyHigh", Variant(Currency{std::numeric_limits<qint64>::max()})},
        RoundTripCase{"CurrencyFraction", Variant(Currency{-12345})},
        RoundTripCase{"Date", Variant(DateTime::fromDateTime({2024, 2, 29}, {13, 45, 30, 250}))},
        RoundTripCase{"DateBeforeDayZero", Variant(DateTime(-1.25))},
        RoundTripCase{"True", Variant(true)}, RoundTripCase{"False", Variant(false)},
        RoundTripCase{"UnicodeString", Variant(QStringLiteral("Año ñandú € 𝄞"))},
        RoundTripCase{"EmptyString", Variant(QString())},
        RoundTripCase{"OleStr", Variant::fromString(QStringLiteral("ole"), varOleStr)},
        RoundTripCase{"StrArg", Variant::fromString(QStringLiteral("arg"), varStrArg)},
        RoundTripCase{"UStrArg", Variant::fromString(QStringLiteral("uarg"), varUStrArg)},
        RoundTripCase{"String", Variant::fromString(QStringLiteral("ansi"), varString)},
        RoundTripCase{"ByteArray", Variant(everyByte)},
        RoundTripCase{"EmptyByteArray", Variant(QByteArray())},
        RoundTripCase{"EmptyArray", VarArrayOf({})},
        RoundTripCase{"MixedArray",
                      VarArrayOf({Variant(), Variant::null(), Variant::fromSmallint(7),
                                  Variant(QByteArray("\0x", 2)),
                                  VarArrayOf({QStringLiteral("x"), VarArrayOf({Variant()})})})},
        RoundTripCase{"DeepestArray", nested(maxArrayDepth)}),
    [](const auto& info) { return std::string(info.param.name); });

// A row added to the type table travels at once, or is refused when it holds no values.
TEST(VariantEncoding, EveryCodeOfTheTypeTableTravels) {
    for (const VariantTypeTraits& row : variantTypeTable) {
        // The same assertions run for each row, so the trace is what tells which type code failed.
        SCOPED_TRACE(row.name);
        // A code of this kind has no sample to send. A message with the bare code and no value
        // must already be refused.
        if (row.kind == VariantKind::None) {
            pb::Variant wire;
            wire.set_type(row.code);
            EXPECT_THROW(wire::decode(wire), EVariantError);
            continue;
        }
        for (const Variant& value : test::samplesOf(row.code)) {
            EXPECT_TRUE(sameVariant(value, roundTrip(value)));
            EXPECT_TRUE(sameVariant(value, blockRoundTrip(value)));
        }
    }
}

// One level past DeepestArray. Both encoders refuse it themselves, so the limit holds when writing
// and not just when reading.
TEST(VariantEncoding, RefusesArraysNestedTooDeep) {
    pb::Variant wire;
    EXPECT_THROW(wire::encode(nested(maxArrayDepth + 1), wire), EVariantError);
    std::string block;
    EXPECT_THROW(wire::appendVariant(block, nested(maxArrayDepth + 1)), EVariantError);
}

// The bytes are a std::string because the blocks contain zero bytes, which a C string would end
// at.
struct HostileBlockCase {
    const char* name;
    std::string bytes;
};

class HostileBlock : public ::testing::TestWithParam<HostileBlockCase> {};

TEST_P(HostileBlock, RaisesVariantError) {
    // The reader is built outside the expectation: the refusal has to come from reading the first
    // value.
    wire::VariantBlockReader reader(GetParam().bytes);
    EXPECT_THROW(reader.next(), EVariantError);
}

// Takes int because a value such as 0x8C does not fit a signed char and would be a narrowing error
// in a braced list of char. Bytes are appended singly, so zeros are kept.
std::string bytes(std::initializer_list<int> values) {
    std::string result;
    for (int value : values)
        result += static_cast<char>(value);
    return result;
}

// Builds long numbers and deep nesting from a short part; zero times gives an empty string.
std::string repeated(const std::string& part, int times) {
    std::string result;
    for (int i = 0; i < times; ++i)
        result += part;
    return result;
}

// A base-128 number with the low seven bits first: 0x8C carries 12 and says that more follows,
// 0x40 adds 64 * 128 = 8192, which makes 0x200C.
const std::string arrayCode = bytes({0x8C, 0x40}); // varArray | varVariant

// IntegerCut ends on a byte that announces another. NumberPast64Bits runs to eleven bytes where 64
// bits need at most ten. SmallintOverflow carries 4 << 14 = 65536, which as a zigzag number is
// 32768, one above the top. DateNotANumber is the little-endian double 0x7FF8000000000000, a NaN.
// TextLongerThanBlock announces five bytes and has two. ArrayCountBeyondBlock announces 4294967295
// elements with one byte left, so the count must be checked against the block before it is relied
// on.
INSTANTIATE_TEST_SUITE_P(
    Decoding, HostileBlock,
    ::testing::Values(
        HostileBlockCase{"Nothing", ""}, HostileBlockCase{"UnknownCode", bytes({0x0E})},
        HostileBlockCase{"CodeBeyond32Bits", bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x7F})},
        HostileBlockCase{"NumberPast64Bits", bytes({0x03}) + repeated(bytes({0xFF}), 10) + "\x01"},
        HostileBlockCase{"IntegerCut", bytes({0x03, 0x80})},
        HostileBlockCase{"SmallintOverflow", bytes({0x02, 0x80, 0x80, 0x04})},
        HostileBlockCase{"BooleanTwo", bytes({0x0B, 0x02})},
        HostileBlockCase{"DateNotANumber", bytes({0x07, 0, 0, 0, 0, 0, 0, 0xF8, 0x7F})},
        HostileBlockCase{"DoubleCut", bytes({0x05, 0, 0, 0})},
        HostileBlockCase{"TextLongerThanBlock", bytes({0x82, 0x02, 0x05, 'a', 'b'})},
        HostileBlockCase{"ArrayCountBeyondBlock",
                         arrayCode + bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00})},
        HostileBlockCase{"NestedTooDeep",
                         repeated(arrayCode + "\x01", maxArrayDepth + 1) + bytes({0x03, 0x02})}),
    [](const auto& info) { return std::string(info.param.name); });

// Messages no client or server of ours sends; each must be refused, not crash or guess.
struct HostileCase {
    const char* name;
    // Fills a fresh message in place, free to set combinations of code and value that the encoder
    // would not produce.
    std::function<void(pb::Variant&)> build;
};

class HostileVariant : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileVariant, RaisesVariantError) {
    // The message goes to decode as built, without serializing, so the refusal cannot come from
    // the protobuf parser.
    pb::Variant wire;
    GetParam().build(wire);
    EXPECT_THROW(wire::decode(wire), EVariantError);
}

// Joins a type code with a separate value setter, so that the two can disagree. Both are captured
// by copy because the result runs long after this call has returned.
auto typed(quint32 type, std::function<void(pb::Variant&)> value) {
    return [type, value](pb::Variant& wire) {
        wire.set_type(type);
        value(wire);
    };
}
auto integer(qint64 value) {
    return [value](pb::Variant& wire) { wire.set_integer(value); };
}
auto real(double value) {
    return [value](pb::Variant& wire) { wire.set_real(value); };
}
// Captures the pointer and not the characters, so the argument must outlive the case; the callers
// pass string literals.
auto text(const char* value) {
    return [value](pb::Variant& wire) { wire.set_text(value); };
}
// Leaves the value unset, for codes that are refused without one or whatever comes with them.
auto nothing() {
    return [](pb::Variant&) {};
}

// The integer range cases lie one step outside their type: 32768 and -32769 for Smallint, 256 and
// -1 for Byte. CodeBeyond16Bits is 0x10003, which cut to 16 bits would be 3, the Integer code, and
// would wrongly pass with its value 1. UInt64AsSigned and DateAsInteger hold numbers that would
// fit but in the wrong field, so the field is checked as well as the number. 1e39 is finite as a
// double but above the largest float, about 3.4e38.
INSTANTIATE_TEST_SUITE_P(
    Decoding, HostileVariant,
    ::testing::Values(
        HostileCase{"UnknownCode", typed(0x0E, integer(1))},
        HostileCase{"DispatchCode", typed(0x09, nothing())},
        HostileCase{"ErrorCode", typed(varError, integer(0))},
        HostileCase{"ArrayOfIntegers", typed(varArray | varInteger, nothing())},
        HostileCase{"CodeBeyond16Bits", typed(0x10003, integer(1))},
        HostileCase{"EmptyWithValue", typed(varEmpty, integer(0))},
        HostileCase{"NullWithValue", typed(varNull, [](pb::Variant& w) { w.set_boolean(false); })},
        HostileCase{"IntegerAsText", typed(varInteger, text("12"))},
        HostileCase{"IntegerWithoutValue", typed(varInteger, nothing())},
        HostileCase{"StringAsInteger", typed(varUString, integer(12))},
        HostileCase{"DateAsInteger", typed(varDate, integer(45000))},
        HostileCase{"UInt64AsSigned", typed(varUInt64, integer(1))},
        HostileCase{"ByteArrayAsText", typed(varArray | varByte, text("ab"))},
        HostileCase{"ArrayAsBytes",
                    typed(varArray | varVariant, [](pb::Variant& w) { w.set_bytes("ab"); })},
        HostileCase{"SmallintOverflow", typed(varSmallint, integer(32768))},
        HostileCase{"SmallintUnderflow", typed(varSmallint, integer(-32769))},
        HostileCase{"IntegerOverflow", typed(varInteger, integer(2147483648LL))},
        HostileCase{"ShortIntOverflow", typed(varShortInt, integer(128))},
        HostileCase{"NegativeByte", typed(varByte, integer(-1))},
        HostileCase{"ByteOverflow", typed(varByte, integer(256))},
        HostileCase{"WordOverflow", typed(varWord, integer(65536))},
        HostileCase{"NegativeLongWord", typed(varLongWord, integer(-1))},
        HostileCase{"SingleOverflow", typed(varSingle, real(1e39))},
        HostileCase{"DateNotANumber", typed(varDate, real(std::nan("")))},
        HostileCase{"DateInfinite", typed(varDate, real(INFINITY))},
        HostileCase{"DateAfterYear9999", typed(varDate, real(1e10))},
        HostileCase{"BadElement",
                    typed(varArray | varVariant,
                          [](pb::Variant& w) {
                              // The array around it is well formed; 300 is too large for a Byte,
                              // so the check has to reach the elements.
                              pb::Variant* element = w.mutable_array()->add_elements();
                              element->set_type(varByte);
                              element->set_integer(300);
                          })},
        HostileCase{"NestedTooDeep", [](pb::Variant& wire) {
                        pb::Variant* level = &wire;
                        // The loop runs maxArrayDepth + 1 times and steps into the new element
                        // each time, so the arrays are one too many. The integer at the bottom is
                        // valid, which leaves the depth as the reason for the refusal.
                        for (int i = 0; i <= maxArrayDepth; ++i) {
                            level->set_type(varArray | varVariant);
                            level = level->mutable_array()->add_elements();
                        }
                        level->set_type(varInteger);
                        level->set_integer(1);
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// A fixture with one field of each flag and a few rows, to compare what comes back.
class PacketCodec : public ::testing::Test {
protected:
    static QList<FieldDef> fields() {
        return {{.Name = QStringLiteral("COD_EMPR"),
                 .DataType = FieldType::Integer,
                 .Required = true,
                 .InKey = true},
                {.Name = QStringLiteral("NOMBRE"), .DataType = FieldType::String, .Size = 60},
                {.Name = QStringLiteral("FECHA"), .DataType = FieldType::Date, .ReadOnly = true}};
    }

    // A fatal size mismatch leaves this helper before the loop can index past the shorter list;
    // the calling test goes on.
    static void expectSameFields(const QList<FieldDef>& expected, const QList<FieldDef>& actual) {
        ASSERT_EQ(expected.size(), actual.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(expected[i].Name, actual[i].Name);
            EXPECT_EQ(expected[i].DataType, actual[i].DataType);
            EXPECT_EQ(expected[i].Size, actual[i].Size);
            EXPECT_EQ(expected[i].Required, actual[i].Required);
            EXPECT_EQ(expected[i].ReadOnly, actual[i].ReadOnly);
            EXPECT_EQ(expected[i].InKey, actual[i].InKey);
        }
    }

    // Two empty lists count as equal, which the deltas and reconcile errors with an empty side
    // depend on.
    static void expectSameValues(const QList<Variant>& expected, const QList<Variant>& actual) {
        ASSERT_EQ(expected.size(), actual.size());
        for (qsizetype i = 0; i < expected.size(); ++i)
            EXPECT_TRUE(sameVariant(expected[i], actual[i])) << "value " << i;
    }

    // Gives one value for each entry of fields(), in the same order; the two must change together.
    // The name is a Variant so that a test can pass Null.
    static QList<Variant> row(int company, const Variant& name) {
        return {company, name, Variant(DateTime::fromDate({2023, 5, 31}))};
    }

    // One row of each kind, with an insert that has no original values and a delete that has no
    // new ones. The new values of the modified row hold both Empty and Null, which must stay
    // apart. The malformed-delta test relies on the insert being row 0 and the modification row 1.
    static Delta delta() {
        return {fields(),
                {{UpdateKind::Insert, {}, row(1, QStringLiteral("Nueva"))},
                 {UpdateKind::Modify,
                  row(2, QStringLiteral("Antes")),
                  {Variant(), QStringLiteral("Después"), Variant::null()}},
                 {UpdateKind::Delete, row(3, Variant::null()), {}}}};
    }
};

TEST_F(PacketCodec, DataPacketRoundTrips) {
    const DataPacket packet{fields(), {row(1, QStringLiteral("Uno")), row(2, Variant::null())}};
    pb::DataPacket wire;
    wire::encode(packet, wire);
    const DataPacket decoded = wire::decode(wire);
    expectSameFields(packet.fields, decoded.fields);
    ASSERT_EQ(decoded.rows.size(), 2);
    for (qsizetype i = 0; i < packet.rows.size(); ++i)
        expectSameValues(packet.rows[i], decoded.rows[i]);
}

// An absent side must come back as an empty list, not as a row of three Empty values.
TEST_F(PacketCodec, DeltaRoundTripsWithEmptySides) {
    const Delta original = delta();
    pb::Delta wire;
    wire::encode(original, wire);
    const Delta decoded = wire::decode(wire);
    expectSameFields(original.fields, decoded.fields);
    ASSERT_EQ(decoded.rows.size(), original.rows.size());
    for (qsizetype i = 0; i < original.rows.size(); ++i) {
        EXPECT_EQ(decoded.rows[i].kind, original.rows[i].kind);
        expectSameValues(original.rows[i].originalValues, decoded.rows[i].originalValues);
        expectSameValues(original.rows[i].newValues, decoded.rows[i].newValues);
    }
}

TEST_F(PacketCodec, ParamsAndReconcileErrorsRoundTrip) {
    // The second value is Null and says nothing of its type, so the Date has to travel in the
    // parameter's own type.
    const QList<ProviderParam> params{
        {QStringLiteral("EMPRESA"), FieldType::Smallint, Variant::fromSmallint(3)},
        {QStringLiteral("DESDE"), FieldType::Date, Variant::null()}};
    google::protobuf::RepeatedPtrField<pb::ProviderParam> wireParams;
    wire::encode(params, wireParams);
    const QList<ProviderParam> decodedParams = wire::decode(wireParams);
    ASSERT_EQ(decodedParams.size(), params.size());
    for (qsizetype i = 0; i < params.size(); ++i) {
        EXPECT_EQ(decodedParams[i].name, params[i].name);
        EXPECT_EQ(decodedParams[i].type, params[i].type);
        EXPECT_TRUE(sameVariant(params[i].value, decodedParams[i].value));
    }

    // The row numbers 2 and 0 are out of order on purpose: the list keeps its order and the
    // numbers are data. The second error has no current values.
    const QList<ReconcileError> errors{
        {2, UpdateKind::Delete, QStringLiteral("El registro cambió"), row(3, QStringLiteral("x"))},
        {0, UpdateKind::Insert, QStringLiteral("Llave duplicada"), {}}};
    google::protobuf::RepeatedPtrField<pb::ReconcileError> wireErrors;
    wire::encode(errors, wireErrors);
    const QList<ReconcileError> decodedErrors = wire::decode(wireErrors);
    ASSERT_EQ(decodedErrors.size(), errors.size());
    for (qsizetype i = 0; i < errors.size(); ++i) {
        EXPECT_EQ(decodedErrors[i].row, errors[i].row);
        EXPECT_EQ(decodedErrors[i].kind, errors[i].kind);
        EXPECT_EQ(decodedErrors[i].message, errors[i].message);
        expectSameValues(errors[i].currentValues, decodedErrors[i].currentValues);
    }
}

TEST_F(PacketCodec, RefusesMalformedPackets) {
    // The valid packet holds two rows of three fields, six values. A count of 3 asks for nine, a
    // count of 1 leaves three unread. With 1 << 30 rows the product is 3221225472, more than a
    // signed 32-bit integer holds.
    const std::function<void(pb::DataPacket&)> corruptions[] = {
        // Fewer or more values than the rows announce, a cut block, a length past the end.
        [](pb::DataPacket& p) { p.set_row_count(3); },
        [](pb::DataPacket& p) { p.set_row_count(1); },
        [](pb::DataPacket& p) { p.set_row_count(-1); },
        [](pb::DataPacket& p) { p.mutable_rows()->pop_back(); },
        [](pb::DataPacket& p) { p.mutable_rows()->append("\x05\x08", 2); },
        [](pb::DataPacket& p) { (*p.mutable_rows())[0] = '\x7f'; },
        [](pb::DataPacket& p) { p.set_row_count(1 << 30); },
        // Rows without fields: nothing to bound their count by.
        [](pb::DataPacket& p) {
            // A row without fields takes no bytes, so an empty block would agree with whatever
            // count is announced; the count itself has to be refused.
            p.clear_fields();
            p.clear_rows();
            p.set_row_count(1 << 30);
        },
        [](pb::DataPacket& p) { p.mutable_fields(1)->set_type(200); },
        [](pb::DataPacket& p) { p.mutable_fields(1)->set_size(-1); },
        // A value its type cannot hold inside the block: the first field's 1 read as a Boolean.
        [](pb::DataPacket& p) { (*p.mutable_rows())[0] = static_cast<char>(varBoolean); },
    };
    for (const auto& corrupt : corruptions) {
        pb::DataPacket wire;
        wire::encode(DataPacket{fields(), {row(1, QStringLiteral("a")), row(2, Variant())}}, wire);
        corrupt(wire);
        // The corruptions have no names, so the damaged message is printed to tell which one got
        // through.
        EXPECT_THROW(wire::decode(wire), EVariantError) << wire.ShortDebugString();
    }
}

TEST_F(PacketCodec, RefusesMalformedDeltas) {
    // Kind 3 lies outside the accepted kinds. Removing one original value leaves two for three
    // fields, and adding a new value makes four. The cast gives the field type 4294967295, which
    // must not be taken for a small or negative number.
    const std::function<void(pb::Delta&)> corruptions[] = {
        [](pb::Delta& d) { d.mutable_rows(0)->set_kind(3); },
        [](pb::Delta& d) { d.mutable_rows(1)->mutable_original_values()->RemoveLast(); },
        [](pb::Delta& d) { d.mutable_rows(0)->add_new_values(); },
        [](pb::Delta& d) { d.mutable_fields(0)->set_type(static_cast<quint32>(-1)); },
    };
    for (const auto& corrupt : corruptions) {
        pb::Delta wire;
        wire::encode(delta(), wire);
        corrupt(wire);
        EXPECT_THROW(wire::decode(wire), EVariantError) << wire.ShortDebugString();
    }
}

TEST_F(PacketCodec, RefusesMalformedParamsAndErrors) {
    google::protobuf::RepeatedPtrField<pb::ProviderParam> params;
    // Add returns a message that the repeated field owns, so setting its type changes what is
    // decoded.
    params.Add()->set_type(99);
    EXPECT_THROW(wire::decode(params), EVariantError);

    const std::function<void(pb::ReconcileError&)> corruptions[] = {
        [](pb::ReconcileError& e) { e.set_row(-1); },
        [](pb::ReconcileError& e) { e.set_kind(5); },
        [](pb::ReconcileError& e) { e.add_current_values()->set_type(0x7777); },
    };
    for (const auto& corrupt : corruptions) {
        google::protobuf::RepeatedPtrField<pb::ReconcileError> errors;
        // Each corruption works on a new message with nothing else set, not on an encoded fixture
        // as in the packet tests.
        corrupt(*errors.Add());
        EXPECT_THROW(wire::decode(errors), EVariantError) << errors[0].ShortDebugString();
    }
}

} // namespace
} // namespace cnm
