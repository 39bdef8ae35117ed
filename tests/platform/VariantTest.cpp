/*
 * Pins down the behaviour of a value type that carries a type code: which code each construction
 * gives, how values compare across types, how they convert, and how arrays are read, written and
 * copied. Most tests run a table of labelled cases and trace the label, so a failure names its
 * row. Expected errors go through two helpers that run an action and check the exception and its
 * message. Text conversions depend on process-wide format settings, which one fixture changes and
 * puts back. The equality operator is itself under test and also compares results elsewhere, so
 * type codes are checked separately there.
 */
#include "platform/Variant.h"

#include "platform/FormatSettings.h"

#include <QDate>
#include <QStringList>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <vector>

// Readable values in failure messages (found by argument-dependent lookup, so not in an
// unnamed namespace).
static void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace cnm {

// Arrays and Null are printed without their value because toString() raises for them, and an
// exception while printing would hide the failure being reported.
static void PrintTo(const Variant& value, std::ostream* out) {
    *out << Variant::typeName(value.type()).toStdString();
    if (value.isArray()) {
        *out << '[' << value.count() << ']';
    } else if (!value.isEmptyOrNull()) {
        *out << ' ' << value.toString().toStdString();
    }
}

namespace {

// An array code is the element type combined with the array flag. Masking with varTypeMask gives
// the element type back, which the conversion error test relies on.
constexpr quint16 varVariantArray = varArray | varVariant;
constexpr quint16 varByteArray = varArray | varByte;
constexpr qint64 int64Max = std::numeric_limits<qint64>::max();
constexpr quint64 uint64Max = std::numeric_limits<quint64>::max();

// CastError stands for a cast error that is not an overflow. The overflow exception is caught by
// the same handler, so the two have to be told apart explicitly.
enum class Raises { CastError, Overflow };

// Runs the action and checks that it raised the expected variant error whose message holds
// every fragment.
void expectVariantError(const std::function<void()>& action, Raises expected,
                        const QStringList& fragments = {}) {
    try {
        action();
        // Reached only when the action returned normally. ADD_FAILURE records a failure without
        // throwing, so the handler below does not see it.
        ADD_FAILURE() << "no exception";
    } catch (const EVariantTypeCastError& error) {
        // The exception is caught by reference, so its dynamic type survives and the cast can tell
        // an overflow from a plain cast error. A null result means it was not an overflow.
        bool overflow = dynamic_cast<const EVariantOverflowError*>(&error) != nullptr;
        EXPECT_EQ(overflow, expected == Raises::Overflow) << error.message().toStdString();
        for (const QString& fragment : fragments) {
            EXPECT_TRUE(error.message().contains(fragment))
                << error.message().toStdString() << " lacks " << fragment.toStdString();
        }
    }
}

void expectArrayError(const std::function<void()>& action, const QString& fragment) {
    try {
        action();
        ADD_FAILURE() << "no exception";
    } catch (const EVariantError& error) {
        // Only the message is compared here, so the exact class of the array error stays open as
        // long as it is an EVariantError.
        EXPECT_TRUE(error.message().contains(fragment)) << error.message().toStdString();
    }
}

// The default time is midnight, which makes the value a whole day; its text is then the date
// alone, 15/03/2024.
DateTime march15(QTime time = QTime(0, 0)) {
    return DateTime::fromDateTime(QDate(2024, 3, 15), time);
}

// --- Type codes and classification -------------------------------------------------------

enum class Kind { Empty, Null, Ordinal, Float, Date, String, VariantArray, ByteArray };

struct TypeCase {
    const char* label;
    Variant value;
    quint16 type;
    // The class the value must fall into. The test derives the expected answer of each predicate
    // from this one field.
    Kind kind;
};

TEST(VariantTypes, EveryConstructorAndFactoryCarriesItsCode) {
    // Currency counts ten-thousandths, so 15000 is 1.5, and it is classed with the floats although
    // it holds an integer. The char literal row matters because a pointer converts to bool by a
    // built-in conversion, which would win over one through QString if no constructor took the
    // literal directly.
    const TypeCase cases[] = {
        {"default", Variant(), varEmpty, Kind::Empty},
        {"null", Variant::null(), varNull, Kind::Null},
        {"bool", Variant(true), varBoolean, Kind::Ordinal},
        {"int", Variant(42), varInteger, Kind::Ordinal},
        {"qint64", Variant(qint64{42}), varInt64, Kind::Ordinal},
        {"smallint", Variant::fromSmallint(-3), varSmallint, Kind::Ordinal},
        {"shortint", Variant::fromShortInt(-3), varShortInt, Kind::Ordinal},
        {"byte", Variant::fromByte(3), varByte, Kind::Ordinal},
        {"word", Variant::fromWord(3), varWord, Kind::Ordinal},
        {"longword", Variant::fromLongWord(3), varLongWord, Kind::Ordinal},
        {"uint64", Variant::fromUInt64(3), varUInt64, Kind::Ordinal},
        {"double", Variant(1.5), varDouble, Kind::Float},
        {"single", Variant::fromSingle(1.5f), varSingle, Kind::Float},
        {"currency", Variant(Currency{15000}), varCurrency, Kind::Float},
        {"date", Variant(march15()), varDate, Kind::Date},
        {"QString", Variant(QStringLiteral("x")), varUString, Kind::String},
        {"char16_t literal", Variant(u"x"), varUString, Kind::String},
        {"char literal", Variant("x"), varUString, Kind::String},
        {"OleStr", Variant::fromString("x", varOleStr), varOleStr, Kind::String},
        {"StrArg", Variant::fromString("x", varStrArg), varStrArg, Kind::String},
        {"UStrArg", Variant::fromString("x", varUStrArg), varUStrArg, Kind::String},
        {"String", Variant::fromString("x", varString), varString, Kind::String},
        {"bytes", Variant(QByteArray("ab")), varByteArray, Kind::ByteArray},
        {"list", Variant(QList<Variant>{1, "a"}), varVariantArray, Kind::VariantArray},
        {"array", Variant::array(2), varVariantArray, Kind::VariantArray},
        {"VarArrayOf", VarArrayOf({1}), varVariantArray, Kind::VariantArray},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.label);
        const Variant& v = c.value;
        EXPECT_EQ(v.type(), c.type);
        // Each predicate is compared with true or false, not just checked where it should hold, so
        // one that answers true too often fails as well. Boolean counts as ordinal and so as
        // numeric, while a date is neither ordinal nor float.
        EXPECT_EQ(v.isEmpty(), c.kind == Kind::Empty);
        EXPECT_EQ(v.isNull(), c.kind == Kind::Null);
        EXPECT_EQ(v.isEmptyOrNull(), c.kind == Kind::Empty || c.kind == Kind::Null);
        EXPECT_EQ(v.isOrdinal(), c.kind == Kind::Ordinal);
        EXPECT_EQ(v.isFloat(), c.kind == Kind::Float);
        EXPECT_EQ(v.isNumeric(), c.kind == Kind::Ordinal || c.kind == Kind::Float);
        EXPECT_EQ(v.isString(), c.kind == Kind::String);
        EXPECT_EQ(v.isArray(), c.kind == Kind::VariantArray || c.kind == Kind::ByteArray);
        EXPECT_EQ(v.isByteArray(), c.kind == Kind::ByteArray);
    }
}

TEST(VariantTypes, FromStringRefusesCodesThatAreNotStrings) {
    // The second code is a valid type too, but an array type, so being known is not enough: the
    // code has to be one of the string codes.
    EXPECT_THROW(Variant::fromString("x", varInteger), EVariantError);
    EXPECT_THROW(Variant::fromString("x", varVariantArray), EVariantError);
}

TEST(VariantTypes, NamesFollowTheVariantTypeTexts) {
    // An array code is written as the word Array and the name of its element type. A code without
    // a name is shown as a dollar sign and four hexadecimal digits, so 0x0099 gives $0099.
    const std::pair<quint16, const char*> cases[] = {
        {varEmpty, "Empty"},           {varNull, "Null"},
        {varSmallint, "Smallint"},     {varInteger, "Integer"},
        {varCurrency, "Currency"},     {varBoolean, "Boolean"},
        {varUInt64, "UInt64"},         {varString, "String"},
        {varUString, "UnicodeString"}, {varVariantArray, "Array Variant"},
        {varByteArray, "Array Byte"},  {0x0099, "$0099"},
    };
    for (const auto& [type, name] : cases) {
        EXPECT_EQ(Variant::typeName(type), QString::fromLatin1(name));
    }
}

// --- Empty, Null and arrays in every conversion ------------------------------------------

struct Conversion {
    const char* name;
    // The type code whose name must appear in the error message when the conversion fails.
    quint16 target;
    std::function<bool(const Variant&)>
        givesZeroValue; // converts; true when the result is 0/""/false
};

// The table is built once, on the first call, and shared by the tests for Empty, Null and arrays.
// A conversion added here is covered by both tests.
const std::vector<Conversion>& conversions() {
    static const std::vector<Conversion> all = {
        {"toString", varUString, [](const Variant& v) { return v.toString().isEmpty(); }},
        {"toInt", varInteger, [](const Variant& v) { return v.toInt() == 0; }},
        {"toInt64", varInt64, [](const Variant& v) { return v.toInt64() == 0; }},
        {"toDouble", varDouble, [](const Variant& v) { return v.toDouble() == 0.0; }},
        {"toCurrency", varCurrency, [](const Variant& v) { return v.toCurrency() == Currency{}; }},
        {"toDateTime", varDate, [](const Variant& v) { return v.toDateTime() == DateTime(0.0); }},
        {"toBool", varBoolean, [](const Variant& v) { return !v.toBool(); }},
        {"toBytes", varByteArray, [](const Variant& v) { return v.toBytes().isEmpty(); }},
    };
    return all;
}

TEST(VariantEmptyAndNull, EmptyGivesTheZeroValueAndNullRaisesNamingBothTypes) {
    for (const Conversion& conversion : conversions()) {
        SCOPED_TRACE(conversion.name);
        // A default-constructed Variant is Empty, not Null. Only the latter raises, so the two
        // must not be swapped when a value is missing.
        EXPECT_TRUE(conversion.givesZeroValue(Variant()));
        // The target's name is put into the text, so for toInt the message must hold: Could not
        // convert variant of type (Null) into type (Integer).
        QString message = QStringLiteral("Could not convert variant of type (Null) into type (%1)")
                              .arg(Variant::typeName(conversion.target));
        expectVariantError([&] { conversion.givesZeroValue(Variant::null()); }, Raises::CastError,
                           {message});
    }
}

TEST(VariantEmptyAndNull, VarToStrGivesEmptyTextForBoth) {
    EXPECT_EQ(VarToStr(Variant()), QString());
    // This is where VarToStr() differs from toString(), which raises for Null.
    EXPECT_EQ(VarToStr(Variant::null()), QString());
    EXPECT_EQ(VarToStr(Variant(7)), QStringLiteral("7"));
}

TEST(VariantArrays, ArraysRaiseInEveryConversionButBytesOfAByteArray) {
    const Variant variants = VarArrayOf({1, 2});
    const Variant bytes(QByteArray("\x01\x02"));
    for (const Conversion& conversion : conversions()) {
        SCOPED_TRACE(conversion.name);
        // This includes toBytes(): a variant array is not turned into bytes there, even if its
        // elements would fit. convertTo() with the byte array code does that, element by element.
        expectVariantError([&] { conversion.givesZeroValue(variants); }, Raises::CastError,
                           {QStringLiteral("(Array Variant)")});
        // Left out because toBytes() is the one conversion that a byte array supports; its result
        // is checked after the loop.
        if (conversion.target != varByteArray) {
            expectVariantError([&] { conversion.givesZeroValue(bytes); }, Raises::CastError,
                               {QStringLiteral("(Array Byte)")});
        }
    }
    EXPECT_EQ(bytes.toBytes(), QByteArray("\x01\x02"));
}

// --- Equality -----------------------------------------------------------------------------

struct EqualityCase {
    const char* label;
    Variant a;
    Variant b;
    bool equal;
};

// Equality is not transitive. Empty equals 0 and also equals empty text, yet empty text does not
// equal 0. Null equals another Null but neither Empty, 0 nor empty text. Code that groups or looks
// up values by this operator cannot assume otherwise.
TEST(VariantEquality, MatrixAcrossTypes) {
    const Variant bytes(QByteArray("\x01\x02"));
    // Some rows rule out a simple common type. 2^53 + 1 becomes 2^53 when turned into a double, so
    // comparing as doubles would wrongly find the two equal. The largest uint64 and -1 have the
    // same 64 bits, so comparing bits would fail as well. The single 0.1 widens to about
    // 0.100000001 but must still equal the double 0.1, while 0.1000001 must not. True counts as
    // -1, so it differs from 1.
    const EqualityCase cases[] = {
        {"smallint and integer", Variant::fromSmallint(5), 5, true},
        {"integer and double", 5, 5.0, true},
        {"smallint and text", Variant::fromSmallint(5), "5", true},
        {"double and text", 5.0, "5", true},
        {"integer and fractional text", 5, "5.0", true},
        {"integer and padded text", 5, " 5", true},
        {"integer and other double", 5, 5.5, false},
        {"int64 beyond double precision", Variant(qint64{(1LL << 53) + 1}), double(1LL << 53),
         false},
        {"uint64 and its text", Variant::fromUInt64(uint64Max), "18446744073709551615", true},
        {"uint64 max and -1", Variant::fromUInt64(uint64Max), Variant(qint64{-1}), false},
        {"Empty and Empty", Variant(), Variant(), true},
        {"Empty and 0", Variant(), 0, true},
        {"Empty and 0.0", Variant(), 0.0, true},
        {"Empty and empty text", Variant(), "", true},
        {"Empty and False", Variant(), false, true},
        {"Empty and text 0", Variant(), "0", false},
        {"Empty and 1", Variant(), 1, false},
        {"Empty and Null", Variant(), Variant::null(), false},
        {"Null and Null", Variant::null(), Variant::null(), true},
        {"Null and 0", Variant::null(), 0, false},
        {"Null and empty text", Variant::null(), "", false},
        {"text and number", "abc", 1, false},
        {"empty text and 0", "", 0, false},
        {"texts exactly", "abc", "abc", true},
        {"texts by case", "abc", "ABC", false},
        {"texts of other string codes", Variant::fromString("abc", varStrArg), "abc", true},
        {"True and -1", true, -1, true},
        {"True and 1", true, 1, false},
        {"True and True", true, true, true},
        {"True and False", true, false, false},
        {"True and its text", true, "True", true},
        {"True and lower-case text", true, "true", true},
        {"False and text 0", false, "0", true},
        {"True and other text", true, "yes", false},
        {"currency and double", Currency{123400}, 12.34, true},
        {"currency and text", Currency{123400}, "12.34", true},
        {"currency and integer", Currency{50000}, 5, true},
        {"currency with decimals and integer", Currency{50001}, 5, false},
        {"date and its day number", DateTime(45000.0), 45000, true},
        {"date and its text", march15(), "15/03/2024", true},
        {"date and other text", march15(), "yesterday", false},
        {"single and double", Variant::fromSingle(0.1f), 0.1, true},
        {"single and text", Variant::fromSingle(0.1f), "0.1", true},
        {"single and close double", Variant::fromSingle(0.1f), 0.1000001, false},
        {"arrays by element", VarArrayOf({1, "a"}), VarArrayOf({Variant::fromSmallint(1), "a"}),
         true},
        {"arrays of other length", VarArrayOf({1}), VarArrayOf({1, 2}), false},
        {"arrays with other element", VarArrayOf({1, 2}), VarArrayOf({1, 3}), false},
        {"nested arrays", VarArrayOf({1, VarArrayOf({"x"})}), VarArrayOf({1, VarArrayOf({"x"})}),
         true},
        {"arrays of Null and Empty", VarArrayOf({Variant::null()}), VarArrayOf({Variant()}), false},
        {"byte arrays", bytes, Variant(QByteArray("\x01\x02")), true},
        {"other byte arrays", bytes, Variant(QByteArray("\x01\x03")), false},
        {"byte array and variant array", bytes, VarArrayOf({1, 2}), true},
        {"array and scalar", VarArrayOf({1}), 1, false},
        {"Empty and empty array", Variant(), Variant::array(0), false},
    };
    for (const EqualityCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.a == c.b, c.equal);
        // The operands often have different types, so the swapped order may take another way
        // through the comparison and has to agree with the first.
        EXPECT_EQ(c.b == c.a, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
}

// --- Conversions --------------------------------------------------------------------------

struct IntegerCase {
    const char* label;
    Variant value;
    qint64 expected;
};

TEST(VariantConversions, ToIntegerRoundsHalvesToEven) {
    // Exact halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Only an exact half does
    // so: the Currency -25001 is -2.5001, already past the half, and gives -3. Text is read as a
    // number first and then rounded by the same rule, so the text 2.5 also gives 2. A date rounds
    // its day number, so 45000.75 moves on to the next day.
    const IntegerCase cases[] = {
        {"2.5", 2.5, 2},
        {"3.5", 3.5, 4},
        {"-2.5", -2.5, -2},
        {"-3.5", -3.5, -4},
        {"-0.5", -0.5, 0},
        {"2.4999", 2.4999, 2},
        {"2.6", 2.6, 3},
        {"single 1.5", Variant::fromSingle(1.5f), 2},
        {"currency 2.5", Currency{25000}, 2},
        {"currency 3.5", Currency{35000}, 4},
        {"currency -2.5", Currency{-25000}, -2},
        {"currency -2.5001", Currency{-25001}, -3},
        {"date with time", DateTime(45000.75), 45001},
        {"text 2.5", "2.5", 2},
        {"text 42", "42", 42},
        {"hexadecimal text", "$FF", 255},
        {"True", true, -1},
        {"False", false, 0},
        {"byte", Variant::fromByte(200), 200},
        {"uint64", Variant::fromUInt64(7), 7},
        {"int64 min", Variant(std::numeric_limits<qint64>::min()),
         std::numeric_limits<qint64>::min()},
    };
    for (const IntegerCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.value.toInt64(), c.expected);
        // toInt() raises an overflow outside 32 bits, so it is compared only where the expected
        // value fits. The row with the smallest int64 is checked through toInt64() alone.
        if (c.expected >= std::numeric_limits<qint32>::min() &&
            c.expected <= std::numeric_limits<qint32>::max()) {
            EXPECT_EQ(c.value.toInt(), c.expected);
        }
    }
}

TEST(VariantConversions, ToDouble) {
    // The largest uint64, 2^64 - 1, has no exact double; the nearest one is 2^64, which is why the
    // expected number ends in 6 and not in 5. Converting it back would therefore not give the same
    // value.
    const std::pair<Variant, double> cases[] = {
        {"1.5", 1.5},
        {Currency{123456}, 12.3456},
        {true, -1.0},
        {Variant(qint64{1} << 40), 1099511627776.0},
        {Variant::fromUInt64(uint64Max), 18446744073709551616.0},
        {DateTime(45000.25), 45000.25},
        {Variant::fromSingle(0.5f), 0.5},
    };
    for (const auto& [value, expected] : cases) {
        // These rows have no label, so the value is printed through PrintTo() above to tell which
        // one failed.
        EXPECT_EQ(value.toDouble(), expected) << testing::PrintToString(value);
    }
}

TEST(VariantConversions, ToCurrency) {
    // Expected numbers are ten-thousandths: 12 becomes 120000. A half at the fourth decimal goes
    // away from zero, so 1.23455 gives 12346. The single 0.1 must give exactly 1000, without a
    // trace of its binary error.
    const std::pair<Variant, qint64> cases[] = {
        {12, 120000},
        {1.23455, 12346},
        {"12.34", 123400},
        {true, -10000},
        {Variant::fromSingle(0.1f), 1000},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(value.toCurrency().scaled, expected) << testing::PrintToString(value);
    }
}

TEST(VariantConversions, ToString) {
    // The smallest Currency cannot be negated within 64 bits, so its text cannot be made by
    // negating the number and adding a sign. For -1 the whole part is 0 and has no sign of its
    // own, yet the text must be -0.0001. Trailing zeros are dropped, so 125000 gives 12.5, and a
    // single is written in its short form, 0.1, not with the digits of the wider double.
    const std::pair<Variant, const char*> cases[] = {
        {42, "42"},
        {-7, "-7"},
        {Variant(int64Max), "9223372036854775807"},
        {Variant::fromUInt64(uint64Max), "18446744073709551615"},
        {true, "True"},
        {false, "False"},
        {1.5, "1.5"},
        {0.1, "0.1"},
        {Variant::fromSingle(0.1f), "0.1"},
        {Currency{125000}, "12.5"},
        {Currency{30000}, "3"},
        {Currency{-1}, "-0.0001"},
        {Currency{std::numeric_limits<qint64>::min()}, "-922337203685477.5808"},
        {march15(), "15/03/2024"},
        {Variant::fromString("as is", varOleStr), "as is"},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(value.toString(), QString::fromUtf8(expected)) << testing::PrintToString(value);
    }
}

TEST(VariantConversions, ToBool) {
    // Text may be a Boolean word in upper or lower case or a number, where anything but zero is
    // true. The row with 0.5 shows that the number is not rounded to an integer first, which would
    // give 0 and so false.
    const std::pair<Variant, bool> cases[] = {
        {"True", true}, {"true", true}, {"FALSE", false},     {"0", false},
        {"2", true},    {"-1", true},   {"0.0", false},       {0.5, true},
        {0, false},     {-3, true},     {Currency{0}, false}, {Variant::fromByte(1), true},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(value.toBool(), expected) << testing::PrintToString(value);
    }
}

TEST(VariantConversions, ToDateTime) {
    EXPECT_EQ(Variant("15/03/2024").toDateTime(), march15());
    EXPECT_EQ(Variant("15/03/2024 10:30:00").toDateTime(), march15(QTime(10, 30)));
    // A number is taken as a day number, and its fraction is the time of day: 45000.5 is noon on
    // day 45000.
    EXPECT_EQ(Variant(45000).toDateTime(), DateTime(45000.0));
    EXPECT_EQ(Variant(45000.5).toDateTime(), DateTime(45000.5));
}

TEST(VariantConversions, TextRoundTripsThroughDateAndNumber) {
    // Noon is exactly half a day, so no rounding of the time can blur the comparison. The text
    // must include the time here, or the value would come back as midnight.
    DateTime noon = march15(QTime(12, 0));
    EXPECT_EQ(Variant(Variant(noon).toString()).toDateTime(), noon);
    // The text must hold enough digits to give back the very same double, since the comparison is
    // exact.
    EXPECT_EQ(Variant(Variant(0.1).toString()).toDouble(), 0.1);
    EXPECT_EQ(Variant(Variant(Currency{-123456}).toString()).toCurrency(), Currency{-123456});
}

struct ErrorCase {
    const char* label;
    // Kept as a function so that it runs inside the helper's try block and not while the table is
    // being built. Some actions refer to the local variable abc, so they must not outlive the
    // test.
    std::function<void()> action;
    Raises raises;
    // Each fragment must occur somewhere in the message; their order does not matter. An empty
    // list checks only the kind of error.
    QStringList fragments;
};

TEST(VariantConversions, FailuresRaiseVariantErrorsThatNameTheValue) {
    const Variant abc("abc");
    // Text that cannot be read as a number is a cast error, while text that reads well but is too
    // large, such as 3000000000 for 32 bits, is an overflow. Not-a-number counts as an overflow
    // too. The word True is no integer even though the Boolean True converts to -1, and empty text
    // raises where an Empty variant gives 0. The limits are tried one step outside: 2147483648 and
    // -2147483649.
    const ErrorCase cases[] = {
        {"text to integer",
         [&] { abc.toInt(); },
         Raises::CastError,
         {"(UnicodeString)", "(Integer)", "'abc'"}},
        {"text to int64", [&] { abc.toInt64(); }, Raises::CastError, {"(Int64)", "'abc'"}},
        {"text to double", [&] { abc.toDouble(); }, Raises::CastError, {"(Double)", "'abc'"}},
        {"text to currency",
         [] { Variant("12x").toCurrency(); },
         Raises::CastError,
         {"(Currency)", "'12x'"}},
        {"empty text to integer", [] { Variant("").toInt(); }, Raises::CastError, {"''"}},
        {"Boolean word to integer", [] { Variant("True").toInt(); }, Raises::CastError, {"'True'"}},
        {"text to Boolean",
         [] { Variant("yes").toBool(); },
         Raises::CastError,
         {"(Boolean)", "'yes'"}},
        {"text to date",
         [] { Variant("not a date").toDateTime(); },
         Raises::CastError,
         {"(Date)", "'not a date'"}},
        {"StrArg text to integer",
         [] { Variant::fromString("x1", varStrArg).toInt(); },
         Raises::CastError,
         {"(StrArg)", "'x1'"}},
        {"number to bytes", [] { Variant(5).toBytes(); }, Raises::CastError, {"(Array Byte)"}},
        {"int64 to integer",
         [] { Variant(qint64{1} << 31).toInt(); },
         Raises::Overflow,
         {"2147483648", "(Int64)", "(Integer)"}},
        {"negative int64 to integer",
         [] { Variant(-(qint64{1} << 31) - 1).toInt(); },
         Raises::Overflow,
         {"-2147483649"}},
        {"double to integer", [] { Variant(3e9).toInt(); }, Raises::Overflow, {"(Double)"}},
        {"large text to integer",
         [] { Variant("3000000000").toInt(); },
         Raises::Overflow,
         {"3000000000", "(UnicodeString)"}},
        {"uint64 to int64",
         [] { Variant::fromUInt64(uint64Max).toInt64(); },
         Raises::Overflow,
         {"18446744073709551615"}},
        {"NaN to int64", [] { Variant(std::nan("")).toInt64(); }, Raises::Overflow, {}},
        {"huge double to currency",
         [] { Variant(1e300).toCurrency(); },
         Raises::Overflow,
         {"(Currency)"}},
        {"int64 to currency",
         [] { Variant(int64Max).toCurrency(); },
         Raises::Overflow,
         {"(Currency)"}},
        {"Currency::fromDouble",
         [] { Currency::fromDouble(1e20); },
         Raises::Overflow,
         {"(Currency)"}},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.label);
        expectVariantError(c.action, c.raises, c.fragments);
    }
}

TEST(VariantCurrency, FromDoubleRoundsHalvesAwayFromZeroAtTheFourthDecimal) {
    // The value is scaled by 10,000 and then rounded: 0.00005 becomes 0.5 and gives 1, while
    // 0.00004999 becomes 0.4999 and gives 0. This differs from the conversion to integer, which
    // sends halves to the even neighbour. The sum 0.1 + 0.2 is slightly above 0.3 as a double and
    // must still give 3000. The last row is close to the largest amount that fits in 64 bits.
    const std::pair<double, qint64> cases[] = {
        {1.23455, 12346},
        {-1.23455, -12346},
        {0.00005, 1},
        {-0.00005, -1},
        {0.00004999, 0},
        {2.675, 26750},
        {0.1 + 0.2, 3000},
        {12.34564999, 123456},
        {1e-10, 0},
        {-0.0, 0},
        {922337203685477.0, 9223372036854770000},
    };
    for (const auto& [value, scaled] : cases) {
        EXPECT_EQ(Currency::fromDouble(value).scaled, scaled) << value;
    }
}

// Text conversions follow the process settings.
class VariantWithCommaDecimals : public testing::Test {
protected:
    // formatSettings() gives access to shared state, so the change is seen by every text
    // conversion until TearDown() runs, not only by the variants of this test.
    void SetUp() override { formatSettings().decimalSeparator = u','; }
    // The whole settings object is put back, so changes made in a test body, such as another
    // thousands separator, are undone too. Without this, later tests in the same process would
    // read and write numbers with a comma.
    void TearDown() override { formatSettings() = saved_; }

private:
    // Copied while the fixture is constructed, which is before SetUp() runs, so it holds the
    // settings from before the change.
    FormatSettings saved_ = formatSettings();
};

TEST_F(VariantWithCommaDecimals, TextUsesTheDecimalSeparator) {
    // With the comma now marking decimals, this makes sure the thousands separator is a different
    // character.
    formatSettings().thousandSeparator = u'.';
    EXPECT_EQ(Variant(1.5).toString(), QStringLiteral("1,5"));
    EXPECT_EQ(Variant(Currency{125000}).toString(), QStringLiteral("12,5"));
    EXPECT_EQ(Variant("1,5").toDouble(), 1.5);
    EXPECT_TRUE(Variant("1,5") == 1.5);
}

// --- convertTo ----------------------------------------------------------------------------

struct ConvertCase {
    const char* label;
    Variant value;
    quint16 target;
    Variant expected;
};

TEST(VariantConvertTo, GivesTheValueWithTheTargetCode) {
    // Null converts to Empty, and a value can be given up for either of them, but Null to another
    // scalar type raises, as the error table below shows. The target varVariant keeps the value's
    // own code, so 7 stays an Integer. Between array types the elements are converted singly: the
    // text 255 becomes the byte 0xff, and in the other direction each byte becomes a Byte element.
    // Empty turns into an array with no elements.
    const ConvertCase cases[] = {
        {"text to smallint", "12", varSmallint, Variant::fromSmallint(12)},
        {"integer to text", 12, varUString, "12"},
        {"integer to OleStr", 12, varOleStr, Variant::fromString("12", varOleStr)},
        {"integer to String", 12, varString, Variant::fromString("12", varString)},
        {"integer to UStrArg", 12, varUStrArg, Variant::fromString("12", varUStrArg)},
        {"integer to Null", 5, varNull, Variant::null()},
        {"integer to Empty", 5, varEmpty, Variant()},
        {"Null to Empty", Variant::null(), varEmpty, Variant()},
        {"Null to variant", Variant::null(), varVariant, Variant::null()},
        {"Empty to integer", Variant(), varInteger, 0},
        {"Empty to text", Variant(), varUString, ""},
        {"Empty to date", Variant(), varDate, DateTime(0.0)},
        {"text 2.5 to integer", "2.5", varInteger, 2},
        {"True to double", true, varDouble, -1.0},
        {"double to currency", 3.14159, varCurrency, Currency{31416}},
        {"integer to date", 45000, varDate, DateTime(45000.0)},
        {"text to date", "15/03/2024", varDate, march15()},
        {"text 1 to Boolean", "1", varBoolean, true},
        {"text false to Boolean", "false", varBoolean, false},
        {"integer to byte", 200, varByte, Variant::fromByte(200)},
        {"integer to shortint", -128, varShortInt, Variant::fromShortInt(-128)},
        {"integer to word", 65535, varWord, Variant::fromWord(65535)},
        {"int64 to longword", Variant(qint64{4294967295}), varLongWord,
         Variant::fromLongWord(4294967295u)},
        {"text to uint64", "18446744073709551615", varUInt64, Variant::fromUInt64(uint64Max)},
        {"double to single", 0.1, varSingle, Variant::fromSingle(0.1f)},
        {"integer to variant", 7, varVariant, 7},
        {"byte array to variant array", Variant(QByteArray("\x01\xff")), varVariantArray,
         VarArrayOf({Variant::fromByte(1), Variant::fromByte(255)})},
        {"variant array to byte array", VarArrayOf({1, "255"}), varByteArray,
         Variant(QByteArray("\x01\xff"))},
        {"Empty to variant array", Variant(), varVariantArray, Variant::array(0)},
    };
    for (const ConvertCase& c : cases) {
        SCOPED_TRACE(c.label);
        Variant result = c.value.convertTo(c.target);
        // Equality ignores the type code, since 5 equals 5.0, so a conversion that returned its
        // input unchanged could pass the next check. This one catches it.
        EXPECT_EQ(result.type(), c.expected.type());
        EXPECT_EQ(result, c.expected);
    }
}

TEST(VariantConvertTo, ByteArrayElementsBecomeBytes) {
    // The table above cannot show the type of the elements, because arrays are compared by the
    // values of their elements. Here the element's code is read directly.
    Variant elements = Variant(QByteArray("\x07")).convertTo(varVariantArray);
    // An ASSERT, because indexing an array that came out empty would raise and hide the real
    // failure.
    ASSERT_EQ(elements.count(), 1);
    EXPECT_EQ(elements[0].type(), varByte);
    EXPECT_EQ(elements[0].toInt(), 7);
}

struct ConvertErrorCase {
    const char* label;
    Variant value;
    quint16 target;
    Raises raises;
};

TEST(VariantConvertTo, OutOfRangeAndImpossibleTargetsRaise) {
    // Range checks are tried just past a limit where possible: 256 for Byte, 65536 for Word, 128
    // for ShortInt. True does not fit a Byte because its number is -1. The value 1e39 is finite as
    // a double but above the largest single, about 3.4e38. A scalar does not become an array with
    // one element; that raises a cast error, and so does a target code that is unknown or is no
    // value type.
    const ConvertErrorCase cases[] = {
        {"70000 to smallint", 70000, varSmallint, Raises::Overflow},
        {"-32769 to smallint", -32769, varSmallint, Raises::Overflow},
        {"-1 to byte", -1, varByte, Raises::Overflow},
        {"256 to byte", 256, varByte, Raises::Overflow},
        {"True to byte", true, varByte, Raises::Overflow},
        {"128 to shortint", 128, varShortInt, Raises::Overflow},
        {"65536 to word", 65536, varWord, Raises::Overflow},
        {"-1 to longword", -1, varLongWord, Raises::Overflow},
        {"2^32 to longword", Variant(qint64{1} << 32), varLongWord, Raises::Overflow},
        {"-1 to uint64", -1, varUInt64, Raises::Overflow},
        {"2^31 to integer", Variant(qint64{1} << 31), varInteger, Raises::Overflow},
        {"uint64 max to int64", Variant::fromUInt64(uint64Max), varInt64, Raises::Overflow},
        {"1e300 to int64", 1e300, varInt64, Raises::Overflow},
        {"1e39 to single", 1e39, varSingle, Raises::Overflow},
        {"text 70000 to smallint", "70000", varSmallint, Raises::Overflow},
        {"element 256 to byte array", VarArrayOf({1, 256}), varByteArray, Raises::Overflow},
        {"Null to integer", Variant::null(), varInteger, Raises::CastError},
        {"Null to text", Variant::null(), varUString, Raises::CastError},
        {"Null to String", Variant::null(), varString, Raises::CastError},
        {"text to smallint", "abc", varSmallint, Raises::CastError},
        {"text to byte array", "abc", varByteArray, Raises::CastError},
        {"array to integer", VarArrayOf({1}), varInteger, Raises::CastError},
        {"integer to array", 5, varVariantArray, Raises::CastError},
        {"integer to error code", 5, varError, Raises::CastError},
        {"integer to unknown code", 5, 0x0099, Raises::CastError},
    };
    for (const ConvertErrorCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The base name, since an array's element that fails names its own types.
        expectVariantError([&] { c.value.convertTo(c.target); }, c.raises,
                           {Variant::typeName(c.target & varTypeMask)});
    }
}

struct RoundTripCase {
    const char* label;
    Variant value;
    // Each type is a trip of its own that starts from the original value; the conversions are not
    // chained from one type to the next.
    std::vector<quint16> through;
};

TEST(VariantConvertTo, RoundTripsKeepTheValue) {
    // Only the integer 42 goes through the whole list, which works because it fits the narrowest
    // types here, ShortInt and Byte.
    const std::vector<quint16> everyScalar = {
        varSmallint, varInteger, varSingle,  varDouble,   varCurrency, varDate,
        varShortInt, varByte,    varWord,    varLongWord, varInt64,    varUInt64,
        varOleStr,   varStrArg,  varUStrArg, varString,   varUString,  varVariant};
    // The other lists name only types that can hold the value. -300 has no Byte or unsigned form,
    // True is -1 and so skips the unsigned types, and noon would lose its half day in an integer.
    // The largest uint64 goes through text but not through a double, which would turn it into
    // 2^64. The byte array gives its length because it starts with a zero byte, where a plain C
    // string would end.
    const RoundTripCase cases[] = {
        {"integer 42", 42, everyScalar},
        {"smallint -300",
         Variant::fromSmallint(-300),
         {varInteger, varInt64, varDouble, varCurrency, varSingle, varUString, varOleStr}},
        {"True", true, {varSmallint, varInteger, varInt64, varDouble, varCurrency, varUString}},
        {"currency", Currency{123456}, {varDouble, varUString, varString, varVariant}},
        {"double", 0.1, {varUString, varCurrency}},
        {"date at noon", march15(QTime(12, 0)), {varDouble, varUString, varCurrency}},
        {"text", "17", {varSmallint, varByte, varUInt64, varDouble, varCurrency, varOleStr}},
        {"uint64 max", Variant::fromUInt64(uint64Max), {varUString, varVariant}},
        {"byte array", Variant(QByteArray("\x00\x80", 2)), {varVariantArray}},
    };
    for (const RoundTripCase& c : cases) {
        for (quint16 type : c.through) {
            SCOPED_TRACE(testing::Message() << c.label << " through " << type);
            // The second conversion goes back to the original code, so both a lost value and a
            // wrong type show up in the checks that follow.
            Variant back = c.value.convertTo(type).convertTo(c.value.type());
            EXPECT_EQ(back.type(), c.value.type());
            EXPECT_EQ(back, c.value);
        }
    }
}

// --- Arrays -------------------------------------------------------------------------------

TEST(VariantArrays, ArrayOfCountHasEmptyElementsAndZeroBasedBounds) {
    Variant three = Variant::array(3);
    EXPECT_EQ(three.count(), 3);
    // The high bound is the last valid index, one less than the count.
    EXPECT_EQ(three.highBound(), 2);
    for (const Variant& element : three.elements()) {
        EXPECT_TRUE(element.isEmpty());
    }
    Variant none = Variant::array(0);
    EXPECT_EQ(none.count(), 0);
    // With -1 here, a loop from 0 up to and including the high bound does not run for an empty
    // array.
    EXPECT_EQ(none.highBound(), -1);
    EXPECT_THROW(Variant::array(-1), EVariantError);
}

TEST(VariantArrays, IndexOutOfBoundsAndNonArraysRaise) {
    Variant array = VarArrayOf({1, 2});
    // The const reference selects the const form of the index operator, so reading and writing
    // access are both checked.
    const Variant& readOnly = array;
    // The nearest indexes outside an array of two elements, whose valid ones are 0 and 1. A
    // negative index raises and does not count from the end.
    for (int index : {-1, 2}) {
        SCOPED_TRACE(index);
        expectArrayError([&] { array[index]; }, QStringLiteral("out of bounds"));
        expectArrayError([&] { readOnly[index]; }, QStringLiteral("out of bounds"));
    }
    // For a scalar, count() raises instead of answering 0 or 1, so callers have to test isArray()
    // before they ask for it.
    Variant scalar(5);
    const Variant& constScalar = scalar;
    expectArrayError([&] { scalar.highBound(); }, QStringLiteral("not an array"));
    expectArrayError([&] { scalar.count(); }, QStringLiteral("not an array"));
    expectArrayError([&] { scalar[0]; }, QStringLiteral("not an array"));
    expectArrayError([&] { constScalar[0]; }, QStringLiteral("not an array"));
    expectArrayError([&] { scalar.elements(); }, QStringLiteral("not an array"));
}

TEST(VariantArrays, NestedArraysAreReadAndWrittenThroughIndexes) {
    Variant outer = VarArrayOf({1, VarArrayOf({"a", 2})});
    EXPECT_EQ(outer[1].highBound(), 1);
    EXPECT_EQ(outer[1][0], Variant("a"));
    // The first index yields a reference into the outer array, so the assignment reaches the inner
    // array in place. The element takes on the type of the new value: the Integer 2 becomes the
    // Double 3.5.
    outer[1][1] = 3.5;
    EXPECT_EQ(outer[1][1].type(), varDouble);
    EXPECT_EQ(outer, VarArrayOf({1, VarArrayOf({"a", 3.5})}));
}

TEST(VariantArrays, CopiesStayIndependentWhenEitherIsWritten) {
    // The nested array is there on purpose: a copy that duplicated only the outer level would let
    // the write to copy[1][0] show through in the original.
    const Variant original = VarArrayOf({1, VarArrayOf({2})});
    Variant copy = original;
    copy[0] = 9;
    copy[1][0] = 8;
    EXPECT_EQ(original, VarArrayOf({1, VarArrayOf({2})}));
    EXPECT_EQ(copy, VarArrayOf({9, VarArrayOf({8})}));

    Variant source = VarArrayOf({"x"});
    // The same rule from the other side: here the source is written after the copy was taken, and
    // the copy must keep the old element.
    Variant snapshot = source;
    source[0] = "y";
    EXPECT_EQ(snapshot[0], Variant("x"));
}

TEST(VariantArrays, ByteArraysHoldBytesReadWithToBytes) {
    // The length is passed because the first byte is zero; without it the constructor would stop
    // there and give an empty array.
    const QByteArray data("\x00\xff\x10", 3);
    Variant bytes(data);
    EXPECT_EQ(bytes.count(), 3);
    EXPECT_EQ(bytes.highBound(), 2);
    EXPECT_EQ(bytes.toBytes(), data);
    const Variant& readOnly = bytes;
    // A byte array has a count and a high bound like other arrays, but its bytes cannot be reached
    // as variants, whether for reading or writing. To index them, convert it to a variant array
    // first, or take all the bytes with toBytes().
    expectArrayError([&] { bytes[0]; }, QStringLiteral("byte array"));
    expectArrayError([&] { readOnly[0]; }, QStringLiteral("byte array"));
    expectArrayError([&] { bytes.elements(); }, QStringLiteral("byte array"));
}

TEST(VariantArrays, ToBytesOfTextIsUtf8) {
    // The letter ñ takes two bytes in UTF-8, so two characters give three bytes. toBytes() accepts
    // text, whereas convertTo() with the byte array code refuses it.
    EXPECT_EQ(Variant(u"añ").toBytes(), QByteArray("a\xc3\xb1"));
    EXPECT_EQ(Variant::fromString("x", varOleStr).toBytes(), QByteArray("x"));
}

// --- String codes -------------------------------------------------------------------------

TEST(VariantStrings, EveryStringCodeBehavesAsText) {
    for (quint16 code : {varOleStr, varStrArg, varUStrArg, varString, varUString}) {
        SCOPED_TRACE(code);
        Variant text = Variant::fromString("12", code);
        // The code given at creation is kept and not replaced by a common string code, so it still
        // names the type in messages and in later conversions.
        EXPECT_EQ(text.type(), code);
        EXPECT_TRUE(text.isString());
        EXPECT_FALSE(text.isNumeric());
        EXPECT_EQ(text.toString(), QStringLiteral("12"));
        EXPECT_EQ(text.toInt(), 12);
        EXPECT_EQ(text, Variant("12"));
        // The value equals both the text and the number 12 although isNumeric() is false:
        // comparing with a number reads the text, but the type stays a string.
        EXPECT_EQ(text, 12);
        // Moving between string codes changes only the code, not the text.
        EXPECT_EQ(text.convertTo(varUString).type(), varUString);
        EXPECT_EQ(text.convertTo(varSmallint), Variant::fromSmallint(12));
    }
}

} // namespace
} // namespace cnm
