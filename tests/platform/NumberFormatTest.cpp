/*
 * Pins the exact results of number conversion in both directions: doubles to general or patterned
 * text, text back to doubles, and integers to and from text. Most tests walk a table of literal
 * cases and add the current row to the failure trace. Separators are passed in explicitly except
 * in the closing fixture, which changes the shared process settings and puts them back. Parsing is
 * checked through entry points that throw, that return an optional and, for 32-bit integers, that
 * fall back to a default; they have to agree on which texts are valid.
 */
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>

// GoogleTest finds this by argument-dependent lookup, so it has to sit in the global namespace
// with QString and not inside cnm. It lets a failed comparison show the text in quotes, which
// makes stray spaces visible.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace cnm {
namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Explicit settings so that no test depends on, or changes, the process ones.
FormatSettings dotSettings() {
    // The expected texts rely on a default-constructed FormatSettings having '.' for decimals and
    // ',' for thousands, as in "1,234,567.89".
    return FormatSettings{};
}

// Both separators are swapped together. Changing only the decimal one would leave ',' in both
// roles, and "1,234" could then be read two ways.
FormatSettings commaSettings() {
    FormatSettings s;
    s.decimalSeparator = u',';
    s.thousandSeparator = u'.';
    return s;
}

// ---------------------------------------------------------------------------------------------
// FloatToStr

struct FloatToStrCase {
    double value;
    const char* expected;      // with decimal separator '.'
    const char* expectedComma; // with decimal separator ','
};

// The value is first cut to 15 significant digits and loses its trailing zeros, so 0.1 + 0.2 gives
// "0.3" despite its binary error. The rows bracket the switch to exponent form: 1e14 has 15
// integer digits and stays plain, while 1e15 has 16 and becomes "1E15"; 0.0001 stays plain, while
// 0.00001 becomes "1E-5". Negative zero loses its sign, and thousands are not grouped, so the
// comma column differs only in the decimal separator.
const FloatToStrCase floatToStrCases[] = {
    {0.0, "0", "0"},
    {-0.0, "0", "0"},
    {0.1, "0.1", "0,1"},
    {1234567, "1234567", "1234567"},
    {-2.5, "-2.5", "-2,5"},
    {0.0001, "0.0001", "0,0001"},
    {0.00001, "1E-5", "1E-5"},
    {-0.00001, "-1E-5", "-1E-5"},
    {0.000123, "0.000123", "0,000123"},
    {0.0000123, "1.23E-5", "1,23E-5"},
    {1e15, "1E15", "1E15"},
    {999999999999999.0, "999999999999999", "999999999999999"},
    {1e14, "100000000000000", "100000000000000"},
    {123456789012345678.0, "1.23456789012346E17", "1,23456789012346E17"},
    {-123456789012345678.0, "-1.23456789012346E17", "-1,23456789012346E17"},
    {0.1 + 0.2, "0.3", "0,3"},
    {1.0 / 3.0, "0.333333333333333", "0,333333333333333"},
    {2.0 / 3.0, "0.666666666666667", "0,666666666666667"},
    {123.456, "123.456", "123,456"},
    {100, "100", "100"},
    {12345.678, "12345.678", "12345,678"},
    {123456789012.34, "123456789012.34", "123456789012,34"},
    {9.999999999999999, "10", "10"}, // rounds up to a new digit
    {1e300, "1E300", "1E300"},
    {-1e-10, "-1E-10", "-1E-10"},
    {1.5e-7, "1.5E-7", "1,5E-7"},
    {std::numeric_limits<double>::max(), "1.79769313486232E308", "1,79769313486232E308"},
    {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324", "4,94065645841247E-324"},
    {NaN, "NAN", "NAN"},
    {Inf, "INF", "INF"},
    {-Inf, "-INF", "-INF"},
};

TEST(FloatToStrTest, GeneralFormatWith15SignificantDigits) {
    const FormatSettings dot = dotSettings();
    const FormatSettings comma = commaSettings();
    for (const auto& c : floatToStrCases) {
        // EXPECT_EQ lets the loop go on after a failure, so this trace is what ties a message to
        // its row.
        SCOPED_TRACE(testing::Message() << "value " << c.value);
        EXPECT_EQ(FloatToStr(c.value, dot), QString::fromUtf8(c.expected));
        EXPECT_EQ(FloatToStr(c.value, comma), QString::fromUtf8(c.expectedComma));
    }
}

// Fifteen digits do not identify every double: 1.0 / 3.0 is written "0.333333333333333" and reads
// back as a slightly different number. The text therefore has to survive the round trip exactly,
// the number only closely.
TEST(FloatToStrTest, ReadsBackWithTheSameSettings) {
    const double values[] = {0.1,    -2.5,  1234567, 0.0001, 0.00001,  1e15, 123456789012345678.0,
                             1e-300, 1e300, 42.125,  -0.75,  1.0 / 3.0};
    for (const FormatSettings& s : {dotSettings(), commaSettings()}) {
        for (double v : values) {
            SCOPED_TRACE(testing::Message() << "value " << v);
            const QString text = FloatToStr(v, s);
            const double back = StrToFloat(text, s);
            // Exactly the value, to 15 significant digits.
            EXPECT_EQ(FloatToStr(back, s), text);
            // Rounding to 15 significant digits moves a value by at most 5 parts in 10^15, which
            // fits this bound. Scaling by the magnitude makes it work for 1e-300 as well as 1e300,
            // and fabs keeps it positive for -2.5.
            EXPECT_NEAR(back, v, std::fabs(v) * 1e-14);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// FormatFloat

struct FormatFloatCase {
    // A '0' forces a digit and a '#' shows one only if it is significant: 5 gives "05" with "00",
    // and 0 gives "" with "#". A ',' between the digits turns on grouping wherever it stands, so
    // "#,#" gives "1,234,567". Integer digits beyond the placeholders are still written, as 123
    // with "00" shows. Quoted text is copied without its quotes, and a ';' inside quotes does not
    // split sections.
    const char* pattern;
    double value;
    // With a signed E, the integer placeholders set how many digits precede the point: 1234.5 with
    // "00.0E+0" becomes "12.3E+2". The zeros after the sign are a minimum exponent width, capped
    // at four, so 1e300 gives "E+0300" for seven zeros and "E+300" for two. 'E-' writes only a
    // negative sign. Rounding can carry into the exponent, as 9.999 becoming "1.00E+01" shows.
    const char* expected;
};

const FormatFloatCase formatFloatCases[] = {
    // The amounts pattern.
    {"#,##0.00", 1234567.891, "1,234,567.89"},
    {"#,##0.00", 0, "0.00"},
    {"#,##0.00", -0.0, "0.00"},
    {"#,##0.00", -1234.5, "-1,234.50"},
    {"#,##0.00", 0.5, "0.50"},
    {"#,##0.00", 12, "12.00"},
    {"#,##0.00", 123, "123.00"},
    {"#,##0.00", 999.994, "999.99"},
    {"#,##0.00", 999.995, "1,000.00"},
    {"#,##0.00", -999.995, "-1,000.00"},
    {"#,##0.00", 1000, "1,000.00"},
    {"#,##0.00", 2.675, "2.68"},
    {"#,##0.00", 1.005, "1.01"},
    {"#,##0.00", 0.005, "0.01"},
    {"#,##0.00", -0.005, "-0.01"},
    {"#,##0.00", 0.004, "0.00"},
    {"#,##0.00", -0.004, "0.00"},
    {"#,##0.00", 1e15, "1,000,000,000,000,000.00"},
    {"#,##0.00", -1e15, "-1,000,000,000,000,000.00"},
    {"#,##0.00", 123456789012.34, "123,456,789,012.34"},
    {"#,##0.00", -123456789012.34, "-123,456,789,012.34"},
    {"#,##0.00", 123456789012345678.0, "123,456,789,012,346,000.00"},
    {"#,##0.00", 1e20, "100,000,000,000,000,000,000.00"},
    // Without a units zero.
    {"#,##.00", 0, ".00"},
    {"#,##.00", 1234.5, "1,234.50"},
    {"#,##.00", 0.5, ".50"},
    {"#,##.00", -0.5, "-.50"},
    {"#,##.00", 12, "12.00"},
    {"#,##.00", 1234567, "1,234,567.00"},
    // Nothing but optional digits.
    {"#,###.##", 1234.5, "1,234.5"},
    {"#,###.##", 0, ""},
    {"#,###.##", 0.001, ""},
    {"#,###.##", 1234, "1,234"},
    {"#,###.##", 0.5, ".5"},
    {"#,###.##", 1234.567, "1,234.57"},
    {"#,###.##", 1234.05, "1,234.05"},
    {"#,###.##", 1234.004, "1,234"},
    {"#,###.##", -1234.5, "-1,234.5"},
    {"#,###.##", 999.999, "1,000"},
    // Eight decimals.
    {"#,##0.00000000", 1234.56789012, "1,234.56789012"},
    {"#,##0.00000000", 0.123456789, "0.12345679"},
    {"#,##0.00000000", 0, "0.00000000"},
    {"#,##0.00000000", -0.000000005, "-0.00000001"},
    {"#,##0.00000000", 0.000000004, "0.00000000"},
    {"#,##0.00000000", -1234567.5, "-1,234,567.50000000"},
    // Fixed digits.
    {"00", 5, "05"},
    {"00", 123, "123"},
    {"00", 0, "00"},
    {"00", -5, "-05"},
    {"00", 4.5, "05"},
    {"00", 99.5, "100"},
    {"000", 7, "007"},
    {"000", 1234, "1234"},
    {"000", -7, "-007"},
    // Rounding halves away from zero on the 15-digit form.
    {"0.00", 2.675, "2.68"},
    {"0.00", 1.005, "1.01"},
    {"0.00", -0.125, "-0.13"},
    {"0.00", 0.125, "0.13"},
    {"0.00", -0.001, "0.00"},
    {"0.00", 1e15, "1000000000000000.00"},
    {"0.00", 0.1 + 0.2, "0.30"},
    {"0", 0.5, "1"},
    {"0", -0.5, "-1"},
    {"0", 1.5, "2"},
    {"0", 2.5, "3"},
    {"0", -2.5, "-3"},
    {"0", 0.49, "0"},
    {"0", -0.49, "0"},
    {"0", 123456789012345678.0, "123456789012346000"},
    {"0.0", 0.05, "0.1"},
    {"0.0", 0.95, "1.0"},
    {"0.000", 1.0005, "1.001"},
    // A '0' fixes the places after it; a '#' after the last decimal '0' stays optional.
    {"#0#", 5, "05"},
    {"0.#0", 1.5, "1.50"},
    {"0.0#", 1.5, "1.5"},
    {"0.0#", 1.25, "1.25"},
    {"0.0#", 1, "1.0"},
    // No decimal point; thousands anywhere in the integer part.
    {"#,##0", 1234567.5, "1,234,568"},
    {"#,##0", -0.4, "0"},
    {"0,000", 5, "0,005"},
    {"#,#", 1234567, "1,234,567"},
    {"#", 0, ""},
    {"#", 7, "7"},
    {".00", 12.5, "12.50"},
    {".00", 0.5, ".50"},
    // Literals.
    {"$#,##0.00", 1234.5, "$1,234.50"},
    {"$#,##0.00", -1234.5, "-$1,234.50"},
    {"0.00 \"kg\"", 2, "2.00 kg"},
    {"0.00 'kg'", 2, "2.00 kg"},
    {"'#'0", 5, "#5"},
    {"\"0.00\" 0", 5, "0.00 5"},
    {"0.0%", 12.34, "12.3%"},
    {"00-00", 1234, "12-34"},
    {"\"a;b\"0", 5, "a;b5"},
    {"\"unterminated 0", 5, "unterminated 0"},
    {"Total: 0", 5, "Total: 5"},
    // Sections.
    {"0.00;(0.00)", 5, "5.00"},
    {"0.00;(0.00)", -5, "(5.00)"},
    {"0.00;(0.00)", -0.001, "0.00"},
    {"0.00;(0.00)", 0, "0.00"},
    {"0.00;;Cero", -5, "-5.00"},
    {"0.00;;Cero", 5, "5.00"},
    {"0.00;;Cero", 0, "Cero"},
    {"0.00;;Cero", 0.004, "Cero"},
    {"0.00;;Cero", -0.004, "Cero"},
    {"0.00;;Cero", 0.005, "0.01"},
    {"#,##0.00;-#,##0.00;-", 0, "-"},
    {"#,##0.00;-#,##0.00;-", -1234.5, "-1,234.50"},
    {"0;\"menos \"0;\"cero\"", -3, "menos 3"},
    {"0;\"menos \"0;\"cero\"", 3, "3"},
    {"0;\"menos \"0;\"cero\"", 0.2, "cero"},
    {"0.00;-0", -0.3, "-0"}, // not zero in the first section's precision
    {"0;0;0;ignored", -1, "1"},
    {";", 2.5, "2.5"},
    // Scientific.
    {"0.00E+00", 1234.5, "1.23E+03"},
    {"0.00E+00", -1234.5, "-1.23E+03"},
    {"0.00E+00", 0.000123, "1.23E-04"},
    {"0.00E+00", 0, "0.00E+00"},
    {"0.00E+00", 9.999, "1.00E+01"},
    {"0.00E-00", 1234.5, "1.23E03"},
    {"0.00e-00", 0.000123, "1.23e-04"},
    {"0.###E-0", 1500, "1.5E3"},
    {"0.###E-0", 0.0015, "1.5E-3"},
    {"00.0E+0", 1234.5, "12.3E+2"},
    {"0E+00", 12345, "1E+04"},
    {"0.00E+0000000", 1e300, "1.00E+0300"},
    {"0.00E+00", 1e300, "1.00E+300"},
    {"0.00E", 5, "5.00E"}, // an E without a sign is text
    // Special values; the empty pattern.
    {"#,##0.00", NaN, "NAN"},
    {"#,##0.00", Inf, "INF"},
    {"#,##0.00", -Inf, "-INF"},
    {"", 0.1, "0.1"},
    {"", 0.00001, "1E-5"},
};

// Sections stand for positive, negative and zero, and zero is judged after rounding to the first
// section's precision: 0.004 with "0.00;;Cero" gives "Cero", 0.005 gives "0.01". A negative
// section supplies its own sign, so -5 with "(0.00)" gives "(5.00)" without a minus. An empty
// negative section falls back to the first one with a minus added, a missing zero section falls
// back to the first, and an empty first section means the general format.
TEST(FormatFloatTest, Patterns) {
    const FormatSettings s = dotSettings();
    for (const auto& c : formatFloatCases) {
        SCOPED_TRACE(testing::Message() << "pattern " << c.pattern << ", value " << c.value);
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.pattern), c.value, s),
                  QString::fromUtf8(c.expected));
    }
}

// In a pattern, ',' and '.' are fixed symbols for grouping and the decimal point. The settings
// decide only what is written in their place, so the patterns stay the same as in the dot table.
const FormatFloatCase commaFormatCases[] = {
    {"#,##0.00", 1234567.891, "1.234.567,89"},
    {"#,##0.00", -1234.5, "-1.234,50"},
    {"#,##0.00", 0, "0,00"},
    {"#,##.00", 0, ",00"},
    {"#,###.##", 1234.5, "1.234,5"},
    {"#,##0.00000000", 1234.56789012, "1.234,56789012"},
    {"0.00E+00", 1234.5, "1,23E+03"},
    {"", 2.5, "2,5"},
};

TEST(FormatFloatTest, DecimalCommaThousandPoint) {
    const FormatSettings s = commaSettings();
    for (const auto& c : commaFormatCases) {
        SCOPED_TRACE(testing::Message() << "pattern " << c.pattern << ", value " << c.value);
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.pattern), c.value, s),
                  QString::fromUtf8(c.expected));
    }
}

TEST(FormatFloatTest, OtherSeparators) {
    FormatSettings s;
    s.thousandSeparator = QChar(); // no grouping at all
    EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.00"), 1234567.5, s), QStringLiteral("1234567.50"));
    s.thousandSeparator = u' ';
    // An apostrophe delimits literals inside a pattern, but as a separator it has to come out as
    // an ordinary character.
    s.decimalSeparator = u'\'';
    EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.00"), 1234567.5, s),
              QStringLiteral("1 234 567'50"));
}

TEST(FormatFloatTest, ManyPlaceholdersAndExtremes) {
    const FormatSettings s = dotSettings();
    // Forty decimals ask for far more than 15 digits. The rest has to be zeros, not the binary
    // tail of 0.1, which starts 0.1000000000000000055.
    const QString many = QStringLiteral("0.") + QString(40, u'0');
    EXPECT_EQ(FormatFloat(many, 0.1, s), QStringLiteral("0.1") + QString(39, u'0'));
    const QString huge =
        FormatFloat(QStringLiteral("#,##0"), std::numeric_limits<double>::max(), s);
    EXPECT_TRUE(huge.startsWith(QStringLiteral("179,769,313,486,232,000,")));
    // The largest double has 309 integer digits, which take (309 - 1) / 3 = 102 separators.
    EXPECT_EQ(huge.size(), 309 + 102);
    EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), std::numeric_limits<double>::denorm_min(), s),
              QStringLiteral("0.00"));
}

// ---------------------------------------------------------------------------------------------
// StrToFloat

struct ParseFloatCase {
    const char* text;
    double value;
};

// Surrounding whitespace, a leading '+', leading zeros and a missing digit group on one side of
// the point are accepted. An exponent too small for a double gives zero, while one too large is
// invalid: compare "1e-400" here with "1e400" among the invalid texts.
const ParseFloatCase validFloatCases[] = {
    {"1.5", 1.5},
    {" 1.5 ", 1.5},
    {"\t1.5\n", 1.5},
    {"-2.5", -2.5},
    {"+3", 3},
    {"0", 0},
    {"-0", 0},
    {"00012", 12},
    {".5", 0.5},
    {"5.", 5},
    {"1e3", 1000},
    {"1E-3", 0.001},
    {"1.5e+2", 150},
    {"-1.5E2", -150},
    {"1e-400", 0},
    {"123456789012.34", 123456789012.34},
    {"1234567890123456789012345", 1234567890123456789012345.0},
    {"1.7976931348623157e308", std::numeric_limits<double>::max()},
};

TEST(StrToFloatTest, ValidTexts) {
    const FormatSettings s = dotSettings();
    for (const auto& c : validFloatCases) {
        SCOPED_TRACE(c.text);
        // Exact comparison is intended: parsing has to give the same double as the literal in the
        // table, with no tolerance.
        EXPECT_EQ(StrToFloat(QString::fromUtf8(c.text), s), c.value);
        auto v = TryStrToFloat(QString::fromUtf8(c.text), s);
        // ASSERT rather than EXPECT, because the next line dereferences the optional.
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(*v, c.value);
    }
    // The table cannot check this, since -0.0 and 0.0 compare equal.
    EXPECT_TRUE(std::signbit(StrToFloat(QStringLiteral("-0"), s)));
}

TEST(StrToFloatTest, LongDigitStrings) {
    const FormatSettings s = dotSettings();
    // The 1 is the 301st decimal, hence 1e-301. Length alone must not make a text invalid or cut
    // off its last digit.
    EXPECT_EQ(StrToFloat(QStringLiteral("0.") + QString(300, u'0') + u'1', s), 1e-301);
    EXPECT_EQ(StrToFloat(QString(400, u'0') + QStringLiteral("7"), s), 7.0);
    EXPECT_EQ(StrToFloat(QStringLiteral("1") + QString(300, u'0'), s), 1e300);
    // 400 digits is beyond any double: not a number rather than infinity.
    EXPECT_FALSE(TryStrToFloat(QStringLiteral("1") + QString(400, u'0'), s).has_value());
    // This exponent does not fit a 64-bit integer, so it has to be handled without wrapping. Its
    // sign decides the outcome: too large is invalid, too small is zero.
    EXPECT_FALSE(TryStrToFloat(QStringLiteral("1e99999999999999999999"), s).has_value());
    EXPECT_EQ(StrToFloat(QStringLiteral("1e-99999999999999999999"), s), 0.0);
}

// Thousand separators are refused on input, so grouped output such as "1,000" does not read back,
// and neither do the "INF" and "NAN" that FloatToStr writes. Spaces are allowed around the number
// but not within it, and only ASCII digits count.
const char* const invalidFloatTexts[] = {
    "",
    "   ",
    "1e",
    "1e+",
    "e5",
    "--1",
    "+-1",
    "- 1",
    "1.2.3",
    "1,5",
    "1,000",
    "abc",
    "1.5x",
    "x1.5",
    ".",
    "-",
    "+",
    "1 5",
    "1e400",
    "1.5 e3",
    "1.5e 3",
    "0x10",
    "$10",
    "INF",
    "NAN",
    "1..5",
    "1e3.5",
    "\xef\xbc\x91", // a full-width digit one
    "1\u00a0000",   // a no-break space inside
};

TEST(StrToFloatTest, InvalidTextsRaiseNamingTheText) {
    const FormatSettings s = dotSettings();
    for (const char* raw : invalidFloatTexts) {
        const QString text = QString::fromUtf8(raw);
        SCOPED_TRACE(raw);
        EXPECT_FALSE(TryStrToFloat(text, s).has_value());
        try {
            StrToFloat(text, s);
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            // EXPECT_THROW could not look at the message. The text is quoted as it was passed in,
            // untrimmed, so three spaces appear as three spaces between the quotes.
            EXPECT_EQ(e.message(),
                      QStringLiteral("'%1' is not a valid floating point value").arg(text));
        }
    }
}

TEST(StrToFloatTest, DecimalCommaSettings) {
    const FormatSettings s = commaSettings();
    EXPECT_EQ(StrToFloat(QStringLiteral("1,5"), s), 1.5);
    EXPECT_EQ(StrToFloat(QStringLiteral(" -1234,25 "), s), -1234.25);
    EXPECT_EQ(StrToFloat(QStringLiteral("1,5E3"), s), 1500);
    EXPECT_FALSE(TryStrToFloat(QStringLiteral("1.5"), s).has_value());
    // FormatFloat writes this form with the same settings, but the parser refuses grouping here
    // too.
    EXPECT_FALSE(TryStrToFloat(QStringLiteral("1.000,5"), s).has_value());
    EXPECT_FALSE(TryStrToFloat(QStringLiteral("1,2,3"), s).has_value());
}

// ---------------------------------------------------------------------------------------------
// Integers

TEST(IntToStrTest, Values) {
    EXPECT_EQ(IntToStr(0), QStringLiteral("0"));
    EXPECT_EQ(IntToStr(-5), QStringLiteral("-5"));
    EXPECT_EQ(IntToStr(1234567), QStringLiteral("1234567"));
    EXPECT_EQ(IntToStr(std::numeric_limits<qint64>::max()), QStringLiteral("9223372036854775807"));
    // The minimum has no positive counterpart in qint64, so code that negates first and then
    // converts would overflow here.
    EXPECT_EQ(IntToStr(std::numeric_limits<qint64>::min()), QStringLiteral("-9223372036854775808"));
}

// The value is 64 bits wide because the StrToInt and StrToInt64 tables share this type.
struct ParseIntCase {
    const char* text;
    qint64 value;
};

// Hexadecimal may fill all 32 bits and is then read as a signed pattern, so "$FFFFFFFF" is -1,
// while a decimal above 2147483647 is refused. A minus before the prefix negates the result:
// "-$10" is -16. The minimum is written as -2147483647 - 1 because 2147483648 does not fit a
// 32-bit int literal.
const ParseIntCase validIntCases[] = {
    {"0", 0},
    {"123", 123},
    {"-123", -123},
    {"+7", 7},
    {" 42 ", 42},
    {"\t42\n", 42},
    {"007", 7},
    {"$1F", 31},
    {"$1f", 31},
    {"0x1F", 31},
    {"0X1f", 31},
    {"-$10", -16},
    {"-0x10", -16},
    {"$7FFFFFFF", 2147483647},
    {"$FFFFFFFF", -1}, // Delphi reads a full-width hexadecimal as two's complement
    {"$80000000", -2147483647 - 1},
    {"2147483647", 2147483647},
    {"-2147483648", -2147483647 - 1},
};

TEST(StrToIntTest, ValidTexts) {
    for (const auto& c : validIntCases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(StrToInt(text), c.value);
        // No row has the value -999, so a fallback cannot pass for a parsed number.
        EXPECT_EQ(TryStrToInt(text).value_or(-999), c.value);
        EXPECT_EQ(StrToIntDef(text, -999), c.value);
    }
}

// Includes the first values outside the range on both sides and "$100000000", which needs 33 bits.
// The sign has to come before the hexadecimal prefix, so "$-1" fails although "-$10" is valid.
const char* const invalidIntTexts[] = {
    "",    " ",    "2147483648",   "-2147483649", "$100000000",
    "1.5", "1e3",  "12a",          "$",           "0x",
    "--1", "- 1",  "+-1",          "$G",          "0xG1",
    "1 2", "abc",  "x1F",          "1,000",       "99999999999999999999999999999999",
    "$-1", "0x-1", "\xef\xbc\x91",
};

TEST(StrToIntTest, InvalidTextsRaiseNamingTheText) {
    for (const char* raw : invalidIntTexts) {
        const QString text = QString::fromUtf8(raw);
        SCOPED_TRACE(raw);
        EXPECT_FALSE(TryStrToInt(text).has_value());
        EXPECT_EQ(StrToIntDef(text, -999), -999);
        try {
            StrToInt(text);
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("'%1' is not a valid integer value").arg(text));
        }
    }
}

// The width decides how hexadecimal is read: "$FFFFFFFF" is 4294967295 here but -1 for StrToInt,
// and it takes sixteen F digits to get -1.
const ParseIntCase validInt64Cases[] = {
    {"2147483648", 2147483648LL},
    {"-2147483649", -2147483649LL},
    {"9223372036854775807", std::numeric_limits<qint64>::max()},
    {"-9223372036854775808", std::numeric_limits<qint64>::min()},
    {"$100000000", 4294967296LL},
    {"$FFFFFFFF", 4294967295LL},
    {"0x7FFFFFFFFFFFFFFF", std::numeric_limits<qint64>::max()},
    {"$FFFFFFFFFFFFFFFF", -1},
    {"$8000000000000000", std::numeric_limits<qint64>::min()},
    {" -$1 ", -1},
};

TEST(StrToInt64Test, ValidTexts) {
    for (const auto& c : validInt64Cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(StrToInt64(text), c.value);
        EXPECT_EQ(TryStrToInt64(text).value_or(-999), c.value);
    }
}

TEST(StrToInt64Test, InvalidTexts) {
    // "18446744073709551616" is 2^64, which would wrap to 0 in unchecked 64-bit arithmetic.
    // "$8000000000000000" alone is the minimum, but negating it gives 2^63, one above the maximum,
    // so the signed form is invalid.
    const char* const texts[] = {"9223372036854775808",
                                 "-9223372036854775809",
                                 "$10000000000000000",
                                 "-$8000000000000000",
                                 "18446744073709551616",
                                 "",
                                 "1.0",
                                 "12 a"};
    for (const char* raw : texts) {
        const QString text = QString::fromUtf8(raw);
        SCOPED_TRACE(raw);
        EXPECT_FALSE(TryStrToInt64(text).has_value());
        EXPECT_THROW(StrToInt64(text), EConvertError);
    }
    // Far longer than any integer, and the error message still has to repeat all 500 digits.
    const QString longDigits(500, u'9');
    EXPECT_FALSE(TryStrToInt64(longDigits).has_value());
    try {
        StrToInt64(longDigits);
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'%1' is not a valid integer value").arg(longDigits));
    }
}

// ---------------------------------------------------------------------------------------------
// The process settings: the default argument, restored afterwards.

class ProcessSettingsTest : public testing::Test {
protected:
    void SetUp() override { saved_ = formatSettings(); }
    // formatSettings() gives access to the shared object itself, so this assignment undoes the
    // test's changes. GoogleTest runs TearDown even after a failed assertion, which keeps later
    // tests unaffected.
    void TearDown() override { formatSettings() = saved_; }

private:
    // Has to be a copy: a reference would follow the test's changes and restore nothing.
    FormatSettings saved_;
};

TEST_F(ProcessSettingsTest, DefaultArgumentUsesTheProcessSettings) {
    // Set just before the calls, which shows that the default argument is evaluated at each call
    // and not fixed beforehand.
    formatSettings().decimalSeparator = u',';
    formatSettings().thousandSeparator = u'.';
    EXPECT_EQ(FloatToStr(1.5), QStringLiteral("1,5"));
    EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.00"), 1234.5), QStringLiteral("1.234,50"));
    EXPECT_EQ(StrToFloat(QStringLiteral("1,5")), 1.5);
    EXPECT_FALSE(TryStrToFloat(QStringLiteral("1.5")).has_value());
}

} // namespace
} // namespace cnm
