/*
 * Holds one value under a type code and converts, compares and names such values. The code tells
 * which alternative of the storage is filled, so the two have to be set together. Numeric
 * conversions go through Number: the stored value or its parsed text becomes a Number in its own
 * exact form, and a second step rounds it and checks it against the target's range. Values of the
 * wrong kind raise a cast error and values out of range an overflow error. The to... methods and
 * convertTo share the same helpers, and equality compares the same Number forms.
 */
#include "platform/Variant.h"

#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace cnm {
namespace {

// An array's code is its element's code with the array flag added.
constexpr quint16 varVariantArray = varArray | varVariant;
constexpr quint16 varByteArray = varArray | varByte;

// 2^63 and 2^64: the first doubles outside qint64 and quint64.
constexpr double twoTo63 = 9223372036854775808.0;
constexpr double twoTo64 = 18446744073709551616.0;
// The largest whole amount that can be multiplied by 10000 within qint64: 922337203685477.
constexpr qint64 maxWholeCurrency = std::numeric_limits<qint64>::max() / 10000;

// Every value's code has a row: the constructors and conversions only make codes that do.
const VariantTypeTraits& traitsOf(quint16 type) {
    // The pointer is used without a check, so a code that comes from a caller has to go through
    // findVariantType instead.
    return *findVariantType(type);
}

bool isStringType(quint16 type) {
    return variantKindOf(type) == VariantKind::Text;
}

// A numeric value kept as it is carried, so that comparisons and range checks stay exact.
struct Number {
    // The kind selects the one field that carries the value; the others stay zero.
    enum Kind { Signed, Unsigned, Real, Money };
    Kind kind = Signed;
    qint64 integer = 0; // Signed; Money as value * 10000
    quint64 unsignedInteger = 0;
    double real = 0.0;
    bool single = false; // a Real that only has single precision
};

Number signedNumber(qint64 value) {
    return {Number::Signed, value, 0, 0.0, false};
}
Number unsignedNumber(quint64 value) {
    return {Number::Unsigned, 0, value, 0.0, false};
}
Number realNumber(double value, bool single = false) {
    return {Number::Real, 0, 0, value, single};
}
// Takes the amount already multiplied by 10000, so 1.5 is passed as 15000.
Number moneyNumber(qint64 scaled) {
    return {Number::Money, scaled, 0, 0.0, false};
}

QString currencyText(qint64 scaled, QChar decimalSeparator) {
    // Negating in unsigned arithmetic also works for the lowest qint64, which has no positive
    // counterpart.
    quint64 magnitude = scaled < 0 ? 0 - static_cast<quint64>(scaled) : scaled;
    QString text = QString::number(magnitude / 10000);
    if (quint64 fraction = magnitude % 10000) {
        // Padding has to come before the zeros are dropped: 10500 splits into 1 and 500, which
        // becomes "0500", then "05", and reads 1.05. Without it the result would be 1.5.
        QString digits = QString::number(fraction).rightJustified(4, u'0');
        while (digits.endsWith(u'0')) {
            digits.chop(1);
        }
        text += decimalSeparator + digits;
    }
    return scaled < 0 ? u'-' + text : text;
}

// Serves the overflow message, so it uses a point whatever decimal separator is set.
QString numberText(const Number& number) {
    switch (number.kind) {
    case Number::Signed:
        return QString::number(number.integer);
    case Number::Unsigned:
        return QString::number(number.unsignedInteger);
    case Number::Real:
        return QString::number(number.real, 'g', 15);
    case Number::Money:
        return currencyText(number.integer, u'.');
    }
    return {};
}

// Functions that return a value may end with a call to this or its siblings, because [[noreturn]]
// tells the compiler that nothing follows.
[[noreturn]] void throwCastError(quint16 from, quint16 to) {
    throw EVariantTypeCastError(
        QStringLiteral("Could not convert variant of type (%1) into type (%2)")
            .arg(Variant::typeName(from), Variant::typeName(to)));
}

[[noreturn]] void throwTextCastError(quint16 from, const QString& text, quint16 to,
                                     const QString& expected) {
    throw EVariantTypeCastError(
        QStringLiteral(
            "Could not convert variant of type (%1) into type (%2): '%3' is not a valid %4")
            .arg(Variant::typeName(from), Variant::typeName(to), text, expected));
}

[[noreturn]] void throwOverflow(quint16 from, const Number& value, quint16 to) {
    throw EVariantOverflowError(
        QStringLiteral("Variant overflow: %1 of type (%2) is out of the range of type (%3)")
            .arg(numberText(value), Variant::typeName(from), Variant::typeName(to)));
}

// Delphi's Round: halves go to the even neighbour.
double roundHalfToEven(double value) {
    // Working from the floor treats both signs alike: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
    // NaN and infinities come out as they went in, and the callers' range tests refuse them.
    double below = std::floor(value);
    double excess = value - below; // exact for every double
    if (excess > 0.5) {
        return below + 1.0;
    }
    if (excess < 0.5) {
        return below;
    }
    return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

qint64 roundMoneyHalfToEven(qint64 scaled) {
    // Stays in integers, so large amounts lose nothing. 25000 gives 2 and 35000 gives 4; for
    // -35000 the whole part is -3 and the rest -5000, which gives -4.
    qint64 whole = scaled / 10000;
    qint64 rest = scaled % 10000; // has the sign of scaled
    bool odd = whole % 2 != 0;
    if (rest > 5000 || (rest == 5000 && odd)) {
        return whole + 1;
    }
    if (rest < -5000 || (rest == -5000 && odd)) {
        return whole - 1;
    }
    return whole;
}

// Rounds on the 15 significant digits a double reliably holds, so that 1.23455 (stored as
// 1.2345499999...) becomes 1.2346 as its text promises.
std::optional<qint64> scaledCurrency(double value) {
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    if (value == 0.0) {
        return 0;
    }
    constexpr int significantDigits = 15;
    char text[40];
    // One digit, a point, 14 decimals and a signed exponent: 1.23455 is written as
    // 1.23455000000000e+00.
    auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific,
                                 significantDigits - 1);
    const char* cursor = text;
    bool negative = *cursor == '-';
    if (negative) {
        ++cursor;
    }
    char digits[significantDigits];
    int digitCount = 0;
    // Gathers the digits without the point; the exponent alone now says where the point belongs.
    for (; *cursor != 'e'; ++cursor) {
        if (*cursor != '.') {
            digits[digitCount++] = *cursor;
        }
    }
    int exponent = 0;
    // from_chars accepts a minus sign but no plus sign, so a plus is stepped over.
    std::from_chars(cursor + 1 + (cursor[1] == '+'), written.ptr, exponent);

    // Digits of value * 10000 before its decimal point.
    int wholeDigits = exponent + 5;
    // An exponent of 0 means one digit before the point, and the factor 10000 adds four, hence the
    // 5. Twenty digits cannot fit qint64, while nineteen fit quint64 whatever they are, so the
    // loops below cannot overflow.
    if (wholeDigits > 19) {
        return std::nullopt;
    }
    quint64 magnitude = 0;
    // 1.23455 has five whole digits, so this collects 12345. For amounts below 0.0001 the count is
    // zero or negative and the loop does not run.
    for (int i = 0; i < std::min(wholeDigits, digitCount); ++i) {
        magnitude = magnitude * 10 + static_cast<quint64>(digits[i] - '0');
    }
    // Fills up with zeros when the whole part is longer than the 15 known digits: 1e12 needs 17
    // digits, so two are added.
    for (int i = digitCount; i < wholeDigits; ++i) {
        magnitude *= 10;
    }
    // Looks at the first digit left out: the last 5 of 1.23455 turns 12345 into 12346. Halves go
    // away from zero here, because the sign is set aside. For 0.00005 the count is 0 and the first
    // digit rounds it up to 1; with a negative count the result stays 0.
    if (wholeDigits >= 0 && wholeDigits < digitCount && digits[wholeDigits] >= '5') {
        ++magnitude;
    }
    constexpr quint64 maxMagnitude = std::numeric_limits<qint64>::max();
    // The negative side of qint64 reaches one further than the positive side.
    if (magnitude > maxMagnitude + (negative ? 1 : 0)) {
        return std::nullopt;
    }
    // The unsigned negation also covers the lowest qint64, whose magnitude has no positive qint64
    // form.
    return negative ? static_cast<qint64>(0 - magnitude) : static_cast<qint64>(magnitude);
}

// The range is tested after rounding: with a high bound of 255, 255.4 is accepted as 255, while
// 255.5 rounds to 256 and gives no result.
std::optional<qint64> signedInRange(const Number& number, qint64 low, qint64 high) {
    qint64 value = 0;
    switch (number.kind) {
    case Number::Signed:
        value = number.integer;
        break;
    case Number::Unsigned:
        // Compared as unsigned before the cast, since a value above qint64 would turn negative.
        // This relies on high not being negative.
        if (number.unsignedInteger > static_cast<quint64>(high)) {
            return std::nullopt;
        }
        value = static_cast<qint64>(number.unsignedInteger);
        break;
    case Number::Real: {
        double rounded = roundHalfToEven(number.real);
        // Written as a negated condition so that NaN fails it as well. -2^63 fits qint64 and 2^63
        // does not, which is why only the lower bound is inclusive.
        if (!(rounded >= -twoTo63 && rounded < twoTo63)) {
            return std::nullopt;
        }
        value = static_cast<qint64>(rounded);
        break;
    }
    case Number::Money:
        value = roundMoneyHalfToEven(number.integer);
        break;
    }
    if (value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

std::optional<quint64> unsignedValue(const Number& number) {
    switch (number.kind) {
    case Number::Unsigned:
        return number.unsignedInteger;
    case Number::Real: {
        double rounded = roundHalfToEven(number.real);
        // Tested after rounding, so -0.4 is accepted as 0.
        if (!(rounded >= 0.0 && rounded < twoTo64)) {
            return std::nullopt;
        }
        return static_cast<quint64>(rounded);
    }
    default:
        // Signed and money values cannot exceed the qint64 range, so a lower bound of 0 is the
        // only limit that matters here.
        if (auto value = signedInRange(number, 0, std::numeric_limits<qint64>::max())) {
            return static_cast<quint64>(*value);
        }
        return std::nullopt;
    }
}

// Integers beyond 2^53 may lose their last digits here, so the equality helpers compare whole
// numbers with reals in integer form instead.
double realValue(const Number& number) {
    switch (number.kind) {
    case Number::Signed:
        return static_cast<double>(number.integer);
    case Number::Unsigned:
        return static_cast<double>(number.unsignedInteger);
    case Number::Real:
        return number.real;
    case Number::Money:
        return static_cast<double>(number.integer) / 10000.0;
    }
    return 0.0;
}

std::optional<qint64> moneyValue(const Number& number) {
    switch (number.kind) {
    case Number::Signed:
        // The bounds are tested before multiplying, because a signed overflow would be undefined.
        if (number.integer < -maxWholeCurrency || number.integer > maxWholeCurrency) {
            return std::nullopt;
        }
        return number.integer * 10000;
    case Number::Unsigned:
        if (number.unsignedInteger > static_cast<quint64>(maxWholeCurrency)) {
            return std::nullopt;
        }
        return static_cast<qint64>(number.unsignedInteger) * 10000;
    case Number::Real:
        return scaledCurrency(number.real);
    case Number::Money:
        return number.integer;
    }
    return std::nullopt;
}

bool isZero(const Number& number) {
    switch (number.kind) {
    case Number::Signed:
    case Number::Money:
        return number.integer == 0;
    case Number::Unsigned:
        return number.unsignedInteger == 0;
    case Number::Real:
        return number.real == 0.0;
    }
    return false;
}

float toFloat(double value) {
    constexpr float largest = std::numeric_limits<float>::max();
    // Casting a finite double beyond the float range is undefined in C++, so the infinity is
    // chosen by hand. NaN and infinities go through the plain cast.
    if (std::isfinite(value) && std::fabs(value) > largest) {
        return value > 0 ? std::numeric_limits<float>::infinity()
                         : -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

// The widened single at its own precision, so that 0.1f reads "0.1" and not 0.100000001490116.
double singleAsDecimal(double widened) {
    if (!std::isfinite(widened)) {
        return widened;
    }
    char text[32];
    // Without a precision argument to_chars writes the shortest text that reads back as the same
    // float. Reading that text as a double gives the double nearest to the decimal number.
    auto written = std::to_chars(text, text + sizeof text, static_cast<float>(widened));
    double value = widened;
    std::from_chars(text, written.ptr, value);
    return value;
}

bool realEqualsSigned(double real, qint64 integer) {
    // The range test must precede the cast, which is undefined outside qint64. Comparing as
    // integers keeps 9007199254740993 apart from the real 9007199254740992; widening the integer
    // to a double would make them equal.
    return real >= -twoTo63 && real < twoTo63 && std::trunc(real) == real &&
           static_cast<qint64>(real) == integer;
}

// The same order of tests as for signed values, with the bounds of quint64.
bool realEqualsUnsigned(double real, quint64 integer) {
    return real >= 0.0 && real < twoTo64 && std::trunc(real) == real &&
           static_cast<quint64>(real) == integer;
}

bool numbersEqual(const Number& a, const Number& b) {
    // A single only carries single precision: compare a fractional partner at that precision.
    if (a.single || b.single) {
        // So a single 0.1 equals the double 0.1. Whole numbers are left to the exact tests below,
        // which keep the integer 16777217 apart from a single holding 16777216. Two singles need
        // no narrowing either.
        const Number& other = a.single ? b : a;
        if ((other.kind == Number::Real && !other.single) || other.kind == Number::Money) {
            return toFloat(realValue(a)) == toFloat(realValue(b));
        }
    }
    if (a.kind == Number::Real || b.kind == Number::Real) {
        const Number& real = a.kind == Number::Real ? a : b;
        const Number& other = a.kind == Number::Real ? b : a;
        switch (other.kind) {
        case Number::Signed:
            return realEqualsSigned(real.real, other.integer);
        case Number::Unsigned:
            return realEqualsUnsigned(real.real, other.unsignedInteger);
        case Number::Real:
        case Number::Money:
            return real.real == realValue(other);
        }
    }
    // Neither side is a real at this point, so scaling is exact. An integer too large for currency
    // has no scaled value and so equals no amount.
    if (a.kind == Number::Money || b.kind == Number::Money) {
        auto scaledA = moneyValue(a);
        auto scaledB = moneyValue(b);
        return scaledA && scaledB && *scaledA == *scaledB;
    }
    if (a.kind == b.kind) {
        return a.kind == Number::Signed ? a.integer == b.integer
                                        : a.unsignedInteger == b.unsignedInteger;
    }
    const Number& signedOne = a.kind == Number::Signed ? a : b;
    const Number& unsignedOne = a.kind == Number::Signed ? b : a;
    // Without the sign test, -1 would equal 18446744073709551615 after the cast.
    return signedOne.integer >= 0 &&
           static_cast<quint64>(signedOne.integer) == unsignedOne.unsignedInteger;
}

bool isDecimalDigits(const QString& text) {
    // The largest quint64 has 20 digits. Signs and digits of other scripts are turned away.
    return !text.isEmpty() && text.size() <= 20 &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

std::optional<Number> parseNumber(const QString& text) {
    // Whole numbers are tried first to keep all their digits, which a double could not.
    // 9223372036854775808 goes to the unsigned step, and 20 digits beyond quint64 fall through to
    // a real.
    if (auto integer = TryStrToInt64(text)) {
        return signedNumber(*integer);
    }
    // Unsigned 64-bit values above the qint64 range.
    QString trimmed = text.trimmed();
    if (isDecimalDigits(trimmed)) {
        bool ok = false;
        quint64 value = trimmed.toULongLong(&ok);
        if (ok) {
            return unsignedNumber(value);
        }
    }
    if (auto real = TryStrToFloat(text)) {
        return realNumber(*real);
    }
    return std::nullopt;
}

// Matches the whole text in any case, without trimming blanks.
std::optional<bool> parseBooleanWord(const QString& text) {
    if (text.compare(u"True", Qt::CaseInsensitive) == 0) {
        return true;
    }
    if (text.compare(u"False", Qt::CaseInsensitive) == 0) {
        return false;
    }
    return std::nullopt;
}

// The helpers below take the variant's code and storage (a private type, hence `auto`).

std::optional<Number> scalarNumber(quint16 type, const auto& value) {
    // std::get throws when the storage does not hold the alternative asked for, so each case must
    // match what the constructors store for that kind.
    const VariantTypeTraits& traits = traitsOf(type);
    switch (traits.kind) {
    case VariantKind::Empty:
        // An empty variant counts as 0. Null, text and arrays have no number and end in the
        // default case.
        return signedNumber(0);
    case VariantKind::Boolean:
        // True is -1, so it equals the integer -1 and not 1, and converting it to an unsigned type
        // overflows.
        return signedNumber(std::get<bool>(value) ? -1 : 0);
    case VariantKind::Integer:
        return traits.isSignedInteger() ? signedNumber(std::get<qint64>(value))
                                        : unsignedNumber(std::get<quint64>(value));
    case VariantKind::Real:
        return realNumber(std::get<double>(value), traits.singlePrecision);
    case VariantKind::Date:
        return realNumber(std::get<double>(value));
    case VariantKind::Currency:
        // Currency shares the qint64 alternative with integers; only the type code says that it is
        // scaled.
        return moneyNumber(std::get<qint64>(value));
    default:
        return std::nullopt;
    }
}

Number numberFor(quint16 type, const auto& value, quint16 target) {
    // Text is parsed and anything else is read from storage. The target serves only to name the
    // type in the error.
    if (isStringType(type)) {
        const QString& text = std::get<QString>(value);
        if (auto number = parseNumber(text)) {
            return *number;
        }
        throwTextCastError(type, text, target, QStringLiteral("number"));
    }
    if (auto number = scalarNumber(type, value)) {
        return *number;
    }
    throwCastError(type, target);
}

qint64 signedFor(quint16 type, const auto& value, const VariantTypeTraits& target) {
    Number number = numberFor(type, value, target.code);
    // The bound is cast to qint64, so this serves only integer types that are stored as qint64;
    // unsigned ones go through unsignedFor.
    if (auto result =
            signedInRange(number, target.range.low, static_cast<qint64>(target.range.high))) {
        return *result;
    }
    throwOverflow(type, number, target.code);
}

// The one unsigned row spans the whole quint64 range.
quint64 unsignedFor(quint16 type, const auto& value, quint16 target) {
    Number number = numberFor(type, value, target);
    if (auto result = unsignedValue(number)) {
        return *result;
    }
    throwOverflow(type, number, target);
}

// Needs no range check of its own, because each Number has a double value; narrowing to a single
// is left to convertTo.
double realFor(quint16 type, const auto& value, quint16 target) {
    return realValue(numberFor(type, value, target));
}

qint64 moneyFor(quint16 type, const auto& value, quint16 target) {
    Number number = numberFor(type, value, target);
    if (auto result = moneyValue(number)) {
        return *result;
    }
    throwOverflow(type, number, target);
}

bool booleanFor(quint16 type, const auto& value, quint16 target) {
    if (isStringType(type)) {
        const QString& text = std::get<QString>(value);
        // The words are tried before numbers. Text such as "2" is true by being non-zero, and text
        // that is neither raises an error.
        if (auto word = parseBooleanWord(text)) {
            return *word;
        }
        if (auto number = parseNumber(text)) {
            return !isZero(*number);
        }
        throwTextCastError(type, text, target, QStringLiteral("Boolean"));
    }
    // Tests the value before any rounding, so 0.4 is True although it converts to the integer 0.
    return !isZero(numberFor(type, value, target));
}

DateTime dateFor(quint16 type, const auto& value, quint16 target) {
    // Text has to read as a date, while other values are taken as a number of days.
    if (isStringType(type)) {
        const QString& text = std::get<QString>(value);
        if (auto date = TryStrToDateTime(text)) {
            return *date;
        }
        throwTextCastError(type, text, target, QStringLiteral("date"));
    }
    return DateTime(realFor(type, value, target));
}

QString textFor(quint16 type, const auto& value, quint16 target) {
    const VariantTypeTraits& traits = traitsOf(type);
    switch (traits.kind) {
    case VariantKind::Text:
        return std::get<QString>(value);
    case VariantKind::Integer:
        return traits.isSignedInteger() ? QString::number(std::get<qint64>(value))
                                        : QString::number(std::get<quint64>(value));
    case VariantKind::Empty:
        // Empty gives an empty text, whereas null reaches the default case and raises a cast
        // error.
        return {};
    case VariantKind::Boolean:
        return std::get<bool>(value) ? QStringLiteral("True") : QStringLiteral("False");
    case VariantKind::Real: {
        const double real = std::get<double>(value);
        // A single is first brought to its short decimal value, or its widened digits would show
        // in the text.
        return FloatToStr(traits.singlePrecision ? singleAsDecimal(real) : real);
    }
    case VariantKind::Currency:
        // Follows the configured decimal separator, unlike the error messages.
        return currencyText(std::get<qint64>(value), formatSettings().decimalSeparator);
    case VariantKind::Date:
        return DateTimeToStr(DateTime(std::get<double>(value)));
    default:
        throwCastError(type, target);
    }
}

// Equality of a text with a non-text scalar.
bool textEqualsScalar(const QString& text, quint16 type, const auto& value) {
    const VariantKind kind = variantKindOf(type);
    if (kind == VariantKind::Empty) {
        // An empty variant equals only the empty text here, not "0", although it equals the number
        // 0.
        return text.isEmpty();
    }
    if (kind == VariantKind::Boolean) {
        // Text that is not one of the two words goes on to the numeric test, where "-1" equals
        // True because True counts as -1.
        if (auto word = parseBooleanWord(text)) {
            return *word == std::get<bool>(value);
        }
    }
    auto scalar = scalarNumber(type, value);
    if (!scalar) {
        return false;
    }
    // A text that reads as a number is settled here for every kind, dates included; the date
    // reading below is for the rest.
    if (auto number = parseNumber(text)) {
        return numbersEqual(*number, *scalar);
    }
    if (kind == VariantKind::Date) {
        auto date = TryStrToDateTime(text);
        return date && date->days() == std::get<double>(value);
    }
    return false;
}

bool arraysEqual(const Variant& a, const Variant& b) {
    // Both sides must be arrays, which the equality operator checks first. Arrays of the same sort
    // are compared as a whole, and only a mixed pair needs the loop below.
    if (a.isByteArray() && b.isByteArray()) {
        return a.toBytes() == b.toBytes();
    }
    if (!a.isByteArray() && !b.isByteArray()) {
        return a.elements() == b.elements();
    }
    const Variant& bytes = a.isByteArray() ? a : b;
    const Variant& variants = a.isByteArray() ? b : a;
    // toBytes returns a new object; binding it to a const reference keeps it alive to the end of
    // the function.
    const QByteArray& data = bytes.toBytes();
    const QList<Variant>& elements = variants.elements();
    if (data.size() != elements.size()) {
        return false;
    }
    for (qsizetype i = 0; i < data.size(); ++i) {
        // Uses the equality of variants, so an element holding 65 in another numeric type, or the
        // text "65", matches the byte 65. The cast to quint8 keeps bytes above 127 from becoming
        // negative.
        if (!(elements[i] == Variant::fromByte(static_cast<quint8>(data[i])))) {
            return false;
        }
    }
    return true;
}

[[noreturn]] void throwNotAnArray() {
    throw EVariantError(QStringLiteral("Variant is not an array"));
}

void requireVariantArray(quint16 type) {
    // Byte arrays have bytes but no Variant objects to refer to, so element access needs a
    // conversion to a variant array first.
    if (type == varByteArray) {
        throw EVariantError(QStringLiteral("A byte array has no variant elements"));
    }
    if (type != varVariantArray) {
        throwNotAnArray();
    }
}

void checkIndex(int index, qsizetype count) {
    // An empty array refuses every index, and its message then shows the range as 0..-1.
    if (index < 0 || index >= count) {
        throw EVariantError(QStringLiteral("Variant array index %1 out of bounds (0..%2)")
                                .arg(index)
                                .arg(count - 1));
    }
}

} // namespace

Currency Currency::fromDouble(double value) {
    if (auto scaled = scaledCurrency(value)) {
        return Currency{*scaled};
    }
    // A value that is not finite or too large is reported as an overflow from double to currency.
    throwOverflow(varDouble, realNumber(value), varCurrency);
}

// These constructors name the storage alternative explicitly, since a bool, an integer and a
// double convert into one another and the choice must follow the type code. Integers of up to 64
// signed bits share qint64.
Variant::Variant(bool value) : type_(varBoolean), value_(std::in_place_type<bool>, value) {}
Variant::Variant(int value) : type_(varInteger), value_(std::in_place_type<qint64>, value) {}
Variant::Variant(qint64 value) : type_(varInt64), value_(std::in_place_type<qint64>, value) {}
Variant::Variant(double value) : type_(varDouble), value_(std::in_place_type<double>, value) {}
// A date is stored as its day count, in the same alternative as a double; the code alone tells
// them apart.
Variant::Variant(DateTime value)
    : type_(varDate), value_(std::in_place_type<double>, value.days()) {}
Variant::Variant(Currency value)
    : type_(varCurrency), value_(std::in_place_type<qint64>, value.scaled) {}
Variant::Variant(const QString& value)
    : type_(varUString), value_(std::in_place_type<QString>, value) {}
// The text must end with a null character, because no length is given.
Variant::Variant(const char16_t* value) : Variant(QString::fromUtf16(value)) {}
Variant::Variant(const char* utf8) : Variant(QString::fromUtf8(utf8)) {}
Variant::Variant(const QByteArray& bytes)
    : type_(varByteArray), value_(std::in_place_type<QByteArray>, bytes) {}
Variant::Variant(const QList<Variant>& elements)
    : type_(varVariantArray), value_(std::in_place_type<QList<Variant>>, elements) {}

Variant Variant::null() {
    return Variant(varNull, std::monostate{});
}
Variant Variant::fromSmallint(qint16 value) {
    return Variant(varSmallint, qint64{value});
}
Variant Variant::fromShortInt(qint8 value) {
    return Variant(varShortInt, qint64{value});
}
// Byte, word and longword values fit qint64 and are kept there, so they are read back as signed
// integers; varUInt64 is the one that uses quint64.
Variant Variant::fromByte(quint8 value) {
    return Variant(varByte, qint64{value});
}
Variant Variant::fromWord(quint16 value) {
    return Variant(varWord, qint64{value});
}
Variant Variant::fromLongWord(quint32 value) {
    return Variant(varLongWord, qint64{value});
}
Variant Variant::fromUInt64(quint64 value) {
    return Variant(varUInt64, value);
}
Variant Variant::fromSingle(float value) {
    // Widening to double is exact. The precision is remembered through the type code, which
    // comparisons and text output consult.
    return Variant(varSingle, double{value});
}

Variant Variant::fromInteger(quint16 integerType, qint64 value) {
    const VariantTypeTraits* traits = findVariantType(integerType);
    // Unknown codes, types other than integers and varUInt64 are refused, as the value arrives as
    // qint64.
    if (!traits || !traits->isSignedInteger()) {
        throw EVariantError(
            QStringLiteral("Invalid variant type (%1) for an integer").arg(typeName(integerType)));
    }
    // Storing checks the range and does not wrap: 300 as a varByte raises an overflow error.
    if (value < traits->range.low || value > static_cast<qint64>(traits->range.high)) {
        throwOverflow(varInt64, signedNumber(value), integerType);
    }
    return Variant(integerType, value);
}

Variant Variant::fromString(const QString& value, quint16 stringType) {
    // Keeps the requested string code while the text itself is stored in the same way for each of
    // them.
    if (!isStringType(stringType)) {
        throw EVariantError(
            QStringLiteral("Invalid variant type (%1) for a string").arg(typeName(stringType)));
    }
    return Variant(stringType, value);
}

Variant Variant::array(int count) {
    if (count < 0) {
        throw EVariantError(QStringLiteral("Invalid variant array size %1").arg(count));
    }
    // The elements start out as empty variants.
    return Variant(QList<Variant>(count));
}

bool Variant::isString() const {
    return isStringType(type_);
}

bool Variant::isOrdinal() const {
    const VariantKind kind = variantKindOf(type_);
    return kind == VariantKind::Integer || kind == VariantKind::Boolean;
}

bool Variant::isFloat() const {
    const VariantKind kind = variantKindOf(type_);
    // Currency counts as a float here although it is stored as a scaled integer.
    return kind == VariantKind::Real || kind == VariantKind::Currency;
}

bool Variant::isNumeric() const {
    // Dates are not numeric by this test, even though they convert to numbers.
    return isOrdinal() || isFloat();
}

QString Variant::toString() const {
    return textFor(type_, value_, varUString);
}

qint32 Variant::toInt() const {
    // The cast loses nothing, because the value has been checked against the range of varInteger.
    return static_cast<qint32>(signedFor(type_, value_, traitsOf(varInteger)));
}

qint64 Variant::toInt64() const {
    return signedFor(type_, value_, traitsOf(varInt64));
}

double Variant::toDouble() const {
    return realFor(type_, value_, varDouble);
}

Currency Variant::toCurrency() const {
    return Currency{moneyFor(type_, value_, varCurrency)};
}

DateTime Variant::toDateTime() const {
    return dateFor(type_, value_, varDate);
}

bool Variant::toBool() const {
    return booleanFor(type_, value_, varBoolean);
}

QByteArray Variant::toBytes() const {
    if (type_ == varByteArray) {
        return std::get<QByteArray>(value_);
    }
    // Text gives its UTF-8 bytes and empty gives none. Null, numbers and variant arrays raise a
    // cast error; a variant array becomes bytes through convertTo.
    if (isString()) {
        return std::get<QString>(value_).toUtf8();
    }
    if (type_ == varEmpty) {
        return {};
    }
    castError(varByteArray);
}

Variant Variant::convertTo(quint16 type) const {
    // varVariant holds any value as it is.
    if (type == type_ || type == varVariant) {
        return *this;
    }
    const VariantTypeTraits* target = findVariantType(type);
    // An unknown code is treated as None and ends in the cast error at the bottom.
    switch (target ? target->kind : VariantKind::None) {
    case VariantKind::Empty:
        // Converting to empty or null drops the contents and succeeds for any value, arrays
        // included.
        return {};
    case VariantKind::Null:
        return null();
    case VariantKind::Integer:
        // The branch decides the storage alternative as well as the range: qint64 for signedFor,
        // quint64 for unsignedFor.
        if (target->isSignedInteger()) {
            return Variant(type, signedFor(type_, value_, *target));
        }
        return Variant(type, unsignedFor(type_, value_, type));
    case VariantKind::Text:
        return Variant(type, textFor(type_, value_, type));
    case VariantKind::Real: {
        double value = realFor(type_, value_, type);
        if (!target->singlePrecision) {
            return Variant(type, value);
        }
        // Has to come before the cast to float, which is undefined for finite values out of range.
        // Infinities and NaN are passed on as they are.
        if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) {
            throwOverflow(type_, realNumber(value), type);
        }
        // Rounds to single precision and widens again, so the stored double holds what a single
        // can hold.
        return Variant(type, double{static_cast<float>(value)});
    }
    case VariantKind::Currency:
        return Variant(type, moneyFor(type_, value_, type));
    case VariantKind::Date:
        return Variant(type, dateFor(type_, value_, type).days());
    case VariantKind::Boolean:
        return Variant(type, booleanFor(type_, value_, type));
    case VariantKind::Array: {
        if (type_ == varEmpty) {
            return Variant(QList<Variant>());
        }
        // A variant array has already been returned unchanged at the top, so only a byte array is
        // left to convert.
        if (type_ != varByteArray) {
            castError(type);
        }
        const QByteArray& bytes = std::get<QByteArray>(value_);
        QList<Variant> elements;
        elements.reserve(bytes.size());
        for (char byte : bytes) {
            elements.append(fromByte(static_cast<quint8>(byte)));
        }
        return Variant(elements);
    }
    case VariantKind::Bytes: {
        if (type_ == varEmpty) {
            return Variant(QByteArray());
        }
        if (type_ != varVariantArray) {
            castError(type);
        }
        const QList<Variant>& elements = std::get<QList<Variant>>(value_);
        QByteArray bytes;
        bytes.reserve(elements.size());
        for (const Variant& element : elements) {
            // Each element passes the range check of varByte: the text "65" becomes one byte,
            // while 256 raises an overflow error and nothing is returned.
            bytes.append(static_cast<char>(element.convertTo(varByte).toInt()));
        }
        return Variant(bytes);
    }
    case VariantKind::None:
        break;
    }
    castError(type);
}

int Variant::highBound() const {
    // An empty array gives -1, so a loop from 0 up to this bound does not run.
    return count() - 1;
}

int Variant::count() const {
    if (type_ == varVariantArray) {
        return static_cast<int>(std::get<QList<Variant>>(value_).size());
    }
    if (type_ == varByteArray) {
        return static_cast<int>(std::get<QByteArray>(value_).size());
    }
    throwNotAnArray();
}

const Variant& Variant::operator[](int index) const {
    // Goes through elements, which raises an error for byte arrays and for values that are no
    // array.
    const QList<Variant>& list = elements();
    checkIndex(index, list.size());
    return list[index];
}

Variant& Variant::operator[](int index) {
    requireVariantArray(type_);
    auto& list = std::get<QList<Variant>>(value_);
    checkIndex(index, list.size());
    return list[index]; // detaches a shared list, so that copies stay independent
}

const QList<Variant>& Variant::elements() const {
    requireVariantArray(type_);
    return std::get<QList<Variant>>(value_);
}

bool Variant::operator==(const Variant& other) const {
    // Null equals null alone. An empty variant is not null and goes on below, where it equals 0,
    // False and the empty text.
    if (isNull() || other.isNull()) {
        return isNull() && other.isNull();
    }
    if (isArray() || other.isArray()) {
        // Arrays are settled before the scalar tests; an array never equals a single value.
        return isArray() && other.isArray() && arraysEqual(*this, other);
    }
    if (isString() && other.isString()) {
        // Two texts are compared exactly, case included, and their string codes play no part. "1"
        // and "1.0" therefore differ, though each equals the number 1.
        return std::get<QString>(value_) == std::get<QString>(other.value_);
    }
    if (isString()) {
        return textEqualsScalar(std::get<QString>(value_), other.type_, other.value_);
    }
    if (other.isString()) {
        return textEqualsScalar(std::get<QString>(other.value_), type_, value_);
    }
    auto a = scalarNumber(type_, value_);
    auto b = scalarNumber(other.type_, other.value_);
    // A side without a numeric form makes the two unequal instead of raising an error.
    return a && b && numbersEqual(*a, *b);
}

QString Variant::typeName(quint16 type) {
    // The array flag is split off, so the name is that of the element type with a prefix. A code
    // without a row is shown as a dollar sign and at least four hexadecimal digits, which keeps
    // error messages usable for unknown codes.
    const quint16 base = type & varTypeMask;
    const VariantTypeTraits* traits = findVariantType(base);
    const QString name = traits
                             ? QString::fromLatin1(traits->name)
                             : u'$' + QString::number(base, 16).toUpper().rightJustified(4, u'0');
    return (type & varArray) != 0 ? QStringLiteral("Array ") + name : name;
}

void Variant::castError(quint16 target) const {
    throwCastError(type_, target);
}

QString VarToStr(const Variant& value) {
    // Gives an empty text for null, where toString alone would raise a cast error.
    return value.isEmptyOrNull() ? QString() : value.toString();
}

Variant VarArrayOf(const QList<Variant>& elements) {
    return Variant(elements);
}

} // namespace cnm
