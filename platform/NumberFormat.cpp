// Number texts with Delphi SysUtils semantics: FloatToStr (general format, 15 significant
// digits), FormatFloat ("#,##0.00"-style patterns), StrToFloat and the integer conversions.

#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"

#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace cnm {
namespace {

// ---------------------------------------------------------------------------------------------
// The 15-significant-digit decimal form of a double, the base of every float text.

constexpr int Precision = 15;

// Keeps a finite double as decimal characters, so that rounding and layout never go back to binary
// fractions. 1234.5 is held as digits 12345, count 5, exponent 4, and 0.05 as digit 5, count 1,
// exponent -1. Array slots from count on may hold leftovers of an earlier rounding, so reads that
// can run past the digits go through at().
struct Decimal {
    std::array<char, 24> digits{}; // '0'..'9', most significant first, no trailing zeros
    int count = 0;                 // number of digits; 0 means the value is zero
    int exponent = 0;              // value = 0.d1d2d3... x 10^exponent
    bool negative = false;         // sign of the original value (also for values rounded to 0)

    bool isZero() const { return count == 0; }
    // The digit at index i of the infinite digit string 0.d1d2...000...
    char at(qsizetype i) const {
        // Negative indexes are normal input: 0.05 printed with two decimals asks for index -1 and
        // then 0, which gives 05.
        return i >= 0 && i < count ? digits[static_cast<size_t>(i)] : '0';
    }
};

// Lets std::to_chars do the conversion and takes its text apart. The value must be finite, because
// the text of an infinity or NaN has no 'e' for the parsing below to find; FloatToStr and
// FormatFloat turn such values away first.
Decimal toDecimal(double value) {
    Decimal d;
    d.negative = std::signbit(value);
    char buf[40];
    // "d.dddddddddddddde+XX": correctly rounded to 15 significant digits.
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific,
                             Precision - 1);
    const char* p = buf;
    int n = 0;
    d.digits[static_cast<size_t>(n++)] = *p++;
    if (*p == '.') {
        ++p;
        while (*p != 'e')
            d.digits[static_cast<size_t>(n++)] = *p++;
    }
    ++p; // 'e'
    // std::from_chars accepts a leading minus but no plus, so the plus has to be stepped over.
    if (*p == '+')
        ++p;
    int e = 0;
    std::from_chars(p, res.ptr, e);
    // A zero value loses all of its digits here, which is what isZero() tests for.
    while (n > 0 && d.digits[static_cast<size_t>(n - 1)] == '0')
        --n;
    d.count = n;
    // The text has one digit before the point and Decimal has none, hence the + 1: 1234.5 arrives
    // with e = 3 and gets exponent 4.
    d.exponent = n == 0 ? 0 : e + 1;
    return d;
}

// Restores the form toDecimal produces after digits were cut off: 1204 cut to three digits is 120
// and ends as 12. The exponent stays, as it counts from the front, except that zero has exponent
// 0.
void stripTrailingZeros(Decimal& d) {
    while (d.count > 0 && d.digits[static_cast<size_t>(d.count - 1)] == '0')
        --d.count;
    if (d.count == 0)
        d.exponent = 0;
}

// Keeps the first `keep` digits, rounding the half away from zero.
void roundDigits(Decimal& d, int keep) {
    // The digits from count on are zeros by definition, so there is nothing to round.
    if (keep >= d.count)
        return;
    // The last place kept lies at least one position left of the first digit, so the value is
    // below half a unit: 0.05 without decimals gives keep = -1 and becomes zero.
    if (keep < 0) {
        d.count = 0;
        d.exponent = 0;
        return;
    }
    // keep may be 0 here. 0.5 without decimals has exponent 0, its first digit 5 rounds up, no
    // kept digit can take the carry, and the branch below makes it 1.
    bool up = d.digits[static_cast<size_t>(keep)] >= '5';
    d.count = keep;
    if (up) {
        // Nines in front of the cut would turn into trailing zeros, so they are dropped instead of
        // rewritten: 12996 kept to four digits becomes 13 with the same exponent.
        int i = keep - 1;
        while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9')
            --i;
        if (i < 0) { // 999.. -> 1000..
            d.digits[0] = '1';
            d.count = 1;
            // The carry ran out of digits, so the value gains a place: 9.996 to two decimals goes
            // from exponent 1 to digit 1 with exponent 2, which is 10.
            d.exponent += 1;
        } else {
            ++d.digits[static_cast<size_t>(i)];
            d.count = i + 1;
        }
    }
    stripTrailingZeros(d);
}

// Expects a NaN or an infinity, since everything that is not NaN is reported as infinite. NaN is
// tested first because it compares false with 0 and would come out as INF.
QString specialText(double value) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

void appendAscii(QString& out, const char* begin, const char* end) {
    for (const char* p = begin; p != end; ++p)
        out += QLatin1Char(*p);
}

// Pads with zeros in front of whatever std::to_chars wrote, so the value should be a magnitude; a
// minus sign would end up behind the zeros.
void appendInt(QString& out, int value, int minDigits) {
    char buf[16];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    for (auto n = res.ptr - buf; n < minDigits; ++n)
        out += u'0';
    appendAscii(out, buf, res.ptr);
}

// ---------------------------------------------------------------------------------------------
// FormatFloat patterns.

struct Range {
    qsizetype begin = 0;
    qsizetype end = 0;
    bool empty() const { return begin == end; }
};

// Up to three sections separated by ';' outside quotes; `count` says how many were present.
struct Sections {
    std::array<Range, 3> range;
    int count = 0;
};

// Tracks the open quote character, so a ';' inside quoted text does not split and the other kind
// of quote inside it is plain text. An unclosed quote runs to the end of the pattern. The count is
// at least 1, as even an empty pattern yields one empty range.
Sections splitSections(QStringView pattern) {
    Sections s;
    qsizetype start = 0;
    QChar quote;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        QChar c = pattern[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            s.range[static_cast<size_t>(s.count++)] = {start, i};
            start = i + 1;
            // Stopping here also keeps count within the three elements of the array.
            if (s.count == 3)
                return s; // anything after a third ';' is ignored
        }
    }
    s.range[static_cast<size_t>(s.count++)] = {start, pattern.size()};
    return s;
}

// An E counts as an exponent only with a sign right after it inside the same section; any other E
// is literal text. The index i must be valid.
bool isExponentAt(QStringView p, qsizetype i, qsizetype end) {
    return (p[i] == u'E' || p[i] == u'e') && i + 1 < end && (p[i + 1] == u'+' || p[i + 1] == u'-');
}

struct Section {
    Range range;
    int digitCount = 0; // '0' and '#' placeholders (not counting the exponent's)
    int intPlaces = 0;  // placeholders before the decimal point
    int decPlaces = 0;  // placeholders after it
    int minInt = 0;     // integer places printed even when zero (from the first '0' on)
    int minDec = 0;     // decimal places printed even when zero (up to the last '0')
    bool thousands = false;
    bool scientific = false;
};

// Measures a section before anything is printed, because rounding and the leading digits depend on
// the totals. "#,##0.00" gives digitCount 6, intPlaces 4, decPlaces 2, minInt 1, minDec 2 and
// thousands on. It has to recognise quotes and exponents just as renderSection does, or the
// placeholder numbers of the two would drift apart.
Section scanSection(QStringView p, Range r) {
    Section s;
    s.range = r;
    int decimalIndex = -1;
    int firstZero = std::numeric_limits<int>::max();
    int lastZero = 0;
    for (qsizetype i = r.begin; i < r.end; ++i) {
        QChar c = p[i];
        switch (c.unicode()) {
        case u'#':
            ++s.digitCount;
            break;
        case u'0':
            if (s.digitCount < firstZero)
                firstZero = s.digitCount;
            ++s.digitCount;
            lastZero = s.digitCount;
            break;
        case u'.':
            // Only the first point splits the places; renderSection likewise ignores later ones.
            if (decimalIndex < 0)
                decimalIndex = s.digitCount;
            break;
        case u',':
            s.thousands = true;
            break;
        case u'"':
        case u'\'':
            // Leaves i on the closing quote, which the loop then steps over, so that placeholders
            // and commas within the quotes have no effect.
            ++i;
            while (i < r.end && p[i] != c)
                ++i;
            break;
        case u'E':
        case u'e':
            if (!s.scientific && isExponentAt(p, i, r.end)) {
                s.scientific = true;
                ++i; // the sign
                // Uses up the exponent's zeros here, since the '0' case would otherwise count them
                // as digits of the number.
                while (i + 1 < r.end && p[i + 1] == u'0')
                    ++i;
            }
            break;
        default:
            break;
        }
    }
    // Without a point, all placeholders are integer places.
    if (decimalIndex < 0)
        decimalIndex = s.digitCount;
    s.intPlaces = decimalIndex;
    s.decPlaces = s.digitCount - decimalIndex;
    // Without any '0' firstZero is still the largest int, and the difference is negative and
    // clamped to 0. The same happens when the first '0' comes after the point, as in "#.00", where
    // 0.5 prints as .50.
    s.minInt = std::max(0, decimalIndex - firstZero);
    s.minDec = std::max(0, lastZero - decimalIndex);
    return s;
}

// Rounds the value as the section shows it.
void roundForSection(Decimal& d, const Section& s) {
    if (d.isZero())
        return;
    // In scientific form the placeholders on both sides of the point are the significant digits,
    // so "0.00E+00" keeps three. At least one is kept, even if the section has no placeholder.
    if (s.scientific)
        roundDigits(d, std::clamp(s.digitCount, 1, Precision));
    else
        roundDigits(d, d.exponent + s.decPlaces);
}

using DigitBuffer = QVarLengthArray<char, 64>;

// Output built on the stack and turned into a QString once.
class TextBuffer {
public:
    void operator+=(QChar c) { chars_.append(c.unicode()); }
    void operator+=(char16_t c) { chars_.append(c); }
    void operator+=(QLatin1Char c) { chars_.append(static_cast<char16_t>(c.unicode())); }
    // The cast relies on QChar being a single UTF-16 unit; the QString takes its own copy of the
    // characters, so the buffer may go away afterwards.
    QString toString() const {
        return QString(reinterpret_cast<const QChar*>(chars_.data()), chars_.size());
    }

private:
    QVarLengthArray<char16_t, 96> chars_;
};

// Lays out a value that roundForSection has already rounded for this same section; nothing is
// rounded here, and digits beyond the decimal places would just be cut. The sign of d is not
// looked at: the caller decides through `minus`, which goes in front of everything, literal text
// included.
QString renderSection(QStringView p, const Section& s, const Decimal& d, bool minus,
                      const FormatSettings& settings) {
    // The integer digits (with the zeros the pattern asks for in front), the decimal digits
    // (without the trailing zeros it does not ask for) and, in scientific form, the exponent.
    DigitBuffer intDigits;
    DigitBuffer decDigits;
    int exponent = 0;
    qsizetype firstDecimal = 0; // index of the first decimal digit in the digit string
    if (s.scientific) {
        if (!d.isZero()) {
            for (int k = 0; k < s.intPlaces; ++k)
                intDigits.append(d.at(k));
            // The integer places take the first digits and the exponent makes up for them. 1234.5
            // in "0.00E+00" is 123 with exponent 4 after rounding, so 1 goes before the point, 23
            // after it, and the exponent is 3.
            exponent = d.exponent - s.intPlaces;
        }
        firstDecimal = d.isZero() ? 0 : s.intPlaces;
    } else {
        for (int k = 0; k < d.exponent; ++k) // empty for zero and for values below 1
            intDigits.append(d.at(k));
        // May be negative for values below 0.1; at() then supplies the zeros after the point.
        firstDecimal = d.exponent;
    }
    // Values below 1 have no integer digits so far. "0.##" asks for one and prints 0.5, while
    // "#.##" prints .5.
    if (intDigits.size() < s.minInt)
        intDigits.insert(intDigits.begin(), s.minInt - intDigits.size(), '0');
    for (int j = 0; j < s.decPlaces; ++j)
        decDigits.append(d.isZero() ? '0' : d.at(firstDecimal + j));
    qsizetype decCount = decDigits.size();
    // Trailing zeros go only as far back as the last '0' of the pattern: 1.5 in "0.0##" has
    // decimals 500 and keeps one of them.
    while (decCount > s.minDec && decDigits[decCount - 1] == '0')
        --decCount;

    const QChar group = settings.thousandSeparator;
    const bool grouping = s.thousands && !s.scientific && !group.isNull();
    const qsizetype intCount = intDigits.size();

    TextBuffer out;
    if (minus)
        out += u'-';
    auto putInt = [&](qsizetype k) {
        out += QLatin1Char(intDigits[k]);
        qsizetype place = intCount - k; // 1 for units, 4 for thousands...
        // Separators follow the digits at places 4, 7 and so on, counted from the units, so
        // 1234567 gets them after the 1 and after the 4. The units digit would pass the modulo
        // test too and is excluded by place > 1.
        if (grouping && place > 1 && (place - 1) % 3 == 0)
            out += group;
    };

    int placeholder = 0;
    bool intWritten = false;
    bool pointSeen = false;
    bool exponentWritten = false;
    for (qsizetype i = s.range.begin; i < s.range.end; ++i) {
        QChar c = p[i];
        switch (c.unicode()) {
        case u'#':
        case u'0':
            if (placeholder < s.intPlaces) {
                if (!intWritten) { // digits beyond the pattern's places go out in front
                    for (qsizetype k = 0; k < intCount - s.intPlaces; ++k)
                        putInt(k);
                    intWritten = true;
                }
                // Lines the number up with the right end of the integer places. 12 in "####" gives
                // k = -2, -1, 0, 1, and the two negative ones print nothing. 1234 in "0" has its
                // first three digits written by the loop above and the last one here.
                qsizetype k = intCount - (s.intPlaces - placeholder);
                if (k >= 0)
                    putInt(k);
            } else {
                qsizetype j = placeholder - s.intPlaces;
                if (j < decCount)
                    out += QLatin1Char(decDigits[j]);
            }
            ++placeholder;
            break;
        case u'.':
            if (!pointSeen) {
                pointSeen = true;
                // Reached when the pattern has no placeholder before the point: ".00" still prints
                // 12.5 as 12.50.
                if (!intWritten) {
                    for (qsizetype k = 0; k < intCount; ++k)
                        putInt(k);
                    intWritten = true;
                }
                // A separator with nothing behind it is left out, so 3 in "#.##" prints as 3.
                if (decCount > 0)
                    out += settings.decimalSeparator;
            }
            break;
        // A comma prints nothing where it stands; scanSection has already turned it into grouping
        // for the whole number.
        case u',':
            break;
        case u'"':
        case u'\'':
            for (++i; i < s.range.end && p[i] != c; ++i)
                out += p[i];
            break;
        case u'E':
        case u'e':
            if (s.scientific && !exponentWritten && isExponentAt(p, i, s.range.end)) {
                exponentWritten = true;
                out += c;
                ++i;
                // A negative exponent always shows its sign, a positive one only after "E+".
                if (exponent < 0)
                    out += u'-';
                else if (p[i] == u'+')
                    out += u'+';
                int zeros = 0;
                while (i + 1 < s.range.end && p[i + 1] == u'0') {
                    ++i;
                    ++zeros;
                }
                char buf[16];
                auto res = std::to_chars(buf, buf + sizeof buf, std::abs(exponent));
                // The zeros in the pattern set a minimum width between 1 and 4; longer exponents
                // are printed in full. Exponent 3 gives 03 for "E+00".
                for (auto n = res.ptr - buf; n < std::clamp(zeros, 1, 4); ++n)
                    out += u'0';
                for (const char* q = buf; q != res.ptr; ++q)
                    out += QLatin1Char(*q);
            } else {
                out += c;
            }
            break;
        default:
            out += c;
            break;
        }
    }
    return out.toString();
}

// ---------------------------------------------------------------------------------------------
// Parsing.

bool isBlank(QChar c) {
    return c.isSpace();
}

QStringView trimBlanks(QStringView text) {
    // Both loops stop when the ends meet, so a text of blanks only gives an empty view.
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    return text.sliced(b, e - b);
}

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Checks the syntax by hand and leaves the numeric conversion to std::from_chars, which always
// wants '.' whatever the settings say. Thousand separators are not accepted. On failure `result`
// is left untouched, so callers may read it only after true.
bool parseFloat(QStringView text, const FormatSettings& settings, double& result) {
    QStringView t = trimBlanks(text);
    if (t.isEmpty())
        return false;
    // Copy into ASCII in std::from_chars' syntax while checking ours.
    QVarLengthArray<char, 64> buf;
    qsizetype i = 0;
    bool negative = false;
    if (t[i] == u'+' || t[i] == u'-') {
        // The sign stays out of the buffer, because std::from_chars rejects a leading plus, and is
        // applied at the very end.
        negative = t[i] == u'-';
        ++i;
    }
    qsizetype intDigits = 0;
    qsizetype fracDigits = 0;
    qsizetype firstNonZero = -1; // index among the mantissa digits
    while (i < t.size() && isDigit(t[i])) {
        if (firstNonZero < 0 && t[i] != u'0')
            firstNonZero = intDigits;
        buf.append(static_cast<char>(t[i].unicode()));
        ++intDigits;
        ++i;
    }
    if (i < t.size() && t[i] == settings.decimalSeparator) {
        ++i;
        buf.append('.');
        while (i < t.size() && isDigit(t[i])) {
            if (firstNonZero < 0 && t[i] != u'0')
                firstNonZero = intDigits + fracDigits;
            buf.append(static_cast<char>(t[i].unicode()));
            ++fracDigits;
            ++i;
        }
    }
    // Digits on one side of the separator are enough, so "5." and ".5" pass, while a lone sign or
    // separator does not.
    if (intDigits + fracDigits == 0)
        return false;
    qint64 exponent = 0;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        buf.append('e');
        bool expNegative = false;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
            expNegative = t[i] == u'-';
            buf.append(static_cast<char>(t[i].unicode()));
            ++i;
        }
        qsizetype expStart = i;
        while (i < t.size() && isDigit(t[i])) {
            // This copy of the exponent only serves the range decision below; the cap keeps a very
            // long run of digits from overflowing it.
            exponent = std::min<qint64>(exponent * 10 + (t[i].unicode() - u'0'), 1'000'000'000);
            buf.append(static_cast<char>(t[i].unicode()));
            ++i;
        }
        // An 'e' must be followed by at least one digit, so "1e" and "1e+" fail.
        if (i == expStart)
            return false;
        if (expNegative)
            exponent = -exponent;
    }
    if (i != t.size())
        return false;

    double value = 0.0;
    auto res = std::from_chars(buf.data(), buf.data() + buf.size(), value);
    if (res.ptr != buf.data() + buf.size())
        return false;
    // std::from_chars reports too large and too small with the same code and leaves value
    // unchanged, so the direction is worked out from the text. "1e400" has magnitude 1 - 0 + 400 =
    // 401 and fails; "1e-400" has -399 and becomes 0.
    if (res.ec == std::errc::result_out_of_range) {
        // Too large is an error; too small is zero. The magnitude is 0.d x 10^(m).
        qint64 magnitude = intDigits - firstNonZero + exponent;
        if (firstNonZero >= 0 && magnitude > 0)
            return false;
        value = 0.0;
    } else if (res.ec != std::errc()) {
        return false;
    }
    result = negative ? -value : value;
    return true;
}

// Decimal, or hexadecimal after "$" or "0x"; the magnitude with its sign.
struct IntText {
    bool negative = false;
    bool hex = false;
    quint64 magnitude = 0;
};

// Expects a freshly constructed `r`, since flags and magnitude are only added to. The sign comes
// before the prefix, so "-$10" is -16. The range of the target type is left to intValue.
bool parseInt(QStringView text, IntText& r) {
    QStringView t = trimBlanks(text);
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        r.negative = t[i] == u'-';
        ++i;
    }
    if (i < t.size() && t[i] == u'$') {
        r.hex = true;
        ++i;
    } else if (i + 1 < t.size() && t[i] == u'0' && (t[i + 1] == u'x' || t[i + 1] == u'X')) {
        r.hex = true;
        i += 2;
    }
    const qsizetype start = i;
    const quint64 max = std::numeric_limits<quint64>::max();
    for (; i < t.size(); ++i) {
        char16_t c = t[i].unicode();
        unsigned digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (r.hex && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (r.hex && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return false;
        unsigned base = r.hex ? 16 : 10;
        // Tests for overflow before multiplying, because unsigned arithmetic would wrap around
        // silently.
        if (r.magnitude > (max - digit) / base)
            return false;
        r.magnitude = r.magnitude * base + digit;
    }
    // Fails for empty or blank text, a lone sign and a prefix without digits such as "$".
    return i > start;
}

// The value of an integer text in a signed type of `bits` bits. Hexadecimal texts may use the
// whole unsigned width and are read as two's complement, as Delphi does ("$FFFFFFFF" is -1
// as an Integer).
std::optional<qint64> intValue(QStringView text, int bits) {
    IntText r;
    if (!parseInt(text, r))
        return std::nullopt;
    const quint64 signedMax = (quint64(1) << (bits - 1)) - 1;
    qint64 value;
    if (r.hex) {
        // Shifting a 64-bit value by 64 is undefined, so the full width needs its own case.
        const quint64 unsignedMax = bits == 64 ? ~quint64(0) : (quint64(1) << bits) - 1;
        if (r.magnitude > unsignedMax)
            return std::nullopt;
        quint64 m = r.magnitude;
        // Subtracts in steps that each fit a qint64. For 32 bits, $FFFFFFFF leaves 2147483647
        // after the first brackets, and taking off 2147483647 and 1 gives -1.
        if (m > signedMax) // the top bit is the sign
            value = static_cast<qint64>(m - signedMax - 1) - static_cast<qint64>(signedMax) - 1;
        else
            value = static_cast<qint64>(m);
        if (r.negative) {
            if (value == -static_cast<qint64>(signedMax) - 1)
                return std::nullopt; // its negation does not fit
            value = -value;
        }
    } else {
        // The negative side reaches one further: "-2147483648" fits 32 bits and "2147483648" does
        // not.
        if (r.magnitude > signedMax + (r.negative ? 1 : 0))
            return std::nullopt;
        if (r.negative)
            value = r.magnitude == signedMax + 1 ? -static_cast<qint64>(signedMax) - 1
                                                 : -static_cast<qint64>(r.magnitude);
        else
            value = static_cast<qint64>(r.magnitude);
    }
    return value;
}

// Being noreturn, it lets callers dereference their optional right after the check.
[[noreturn]] void invalidInteger(const QString& text) {
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

} // namespace

// -------------------------------------------------------------------------------------------------

QString FloatToStr(double value, const FormatSettings& settings) {
    if (!std::isfinite(value))
        return specialText(value);
    Decimal d = toDecimal(value);
    // Comes before the sign is written, so negative zero prints as 0.
    if (d.isZero())
        return QStringLiteral("0");
    QString out;
    out.reserve(24);
    if (d.negative)
        out += u'-';
    // Plain notation covers exponents -3 to 15: 0.0001 stays as it is, 0.00001 becomes 1E-5, and
    // 1e15, whose exponent is 16, becomes 1E15.
    if (d.exponent > Precision || d.exponent < -3) {
        out += QLatin1Char(d.digits[0]);
        if (d.count > 1) {
            out += settings.decimalSeparator;
            appendAscii(out, d.digits.data() + 1, d.digits.data() + d.count);
        }
        out += u'E';
        int e = d.exponent - 1;
        if (e < 0)
            out += u'-';
        appendInt(out, std::abs(e), 1);
    } else if (d.exponent <= 0) {
        out += u'0';
        out += settings.decimalSeparator;
        // One zero for each place between the point and the first digit: 0.05 has exponent -1 and
        // gets one.
        for (int k = d.exponent; k < 0; ++k)
            out += u'0';
        appendAscii(out, d.digits.data(), d.digits.data() + d.count);
    } else {
        // at() fills in zeros that were stripped: 1200 is stored as 12 with exponent 4.
        for (int k = 0; k < d.exponent; ++k)
            out += QLatin1Char(d.at(k));
        if (d.count > d.exponent) {
            out += settings.decimalSeparator;
            appendAscii(out, d.digits.data() + d.exponent, d.digits.data() + d.count);
        }
    }
    return out;
}

// The first section's rounding decides which section applies, so the choice matches what would be
// shown: -0.001 in "0.00;(0.00)" rounds to zero and prints 0.00, without brackets or minus.
QString FormatFloat(const QString& pattern, double value, const FormatSettings& settings) {
    if (pattern.isEmpty())
        return FloatToStr(value, settings);
    if (!std::isfinite(value))
        return specialText(value);
    const QStringView p(pattern);
    const Sections sections = splitSections(p);
    const Section positive = scanSection(p, sections.range[0]);
    // An empty first section selects the general format for all values, even if later sections
    // have content.
    if (positive.range.empty())
        return FloatToStr(value, settings);

    const Decimal exact = toDecimal(value);
    Decimal rounded = exact;
    roundForSection(rounded, positive);
    if (rounded.isZero()) {
        // Zero in the first section's precision: the zero section, or the first one unsigned.
        if (sections.count >= 3 && !sections.range[2].empty())
            return renderSection(p, scanSection(p, sections.range[2]), Decimal{}, false, settings);
        return renderSection(p, positive, Decimal{}, false, settings);
    }
    if (exact.negative) {
        if (sections.count >= 2 && !sections.range[1].empty()) {
            const Section negative = scanSection(p, sections.range[1]);
            // Starts again from the unrounded digits, because this section may have other decimal
            // places and rounding twice could change the result. No minus is added, as the section
            // brings its own marking: -1.5 in "0.00;(0.00)" gives (1.50).
            Decimal d = exact;
            roundForSection(d, negative);
            return renderSection(p, negative, d, false, settings);
        }
        return renderSection(p, positive, rounded, true, settings);
    }
    return renderSection(p, positive, rounded, false, settings);
}

std::optional<double> TryStrToFloat(const QString& text, const FormatSettings& settings) {
    double value;
    if (!parseFloat(text, settings, value))
        return std::nullopt;
    return value;
}

double StrToFloat(const QString& text, const FormatSettings& settings) {
    double value;
    if (!parseFloat(text, settings, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

QString IntToStr(qint64 value) {
    return QString::number(value);
}

std::optional<qint64> TryStrToInt64(const QString& text) {
    return intValue(text, 64);
}

std::optional<int> TryStrToInt(const QString& text) {
    auto v = intValue(text, 32);
    if (!v)
        return std::nullopt;
    // intValue has already limited the value to 32 bits, so the cast loses nothing.
    return static_cast<int>(*v);
}

qint64 StrToInt64(const QString& text) {
    auto v = intValue(text, 64);
    if (!v)
        invalidInteger(text);
    return *v;
}

int StrToInt(const QString& text) {
    auto v = TryStrToInt(text);
    if (!v)
        invalidInteger(text);
    return *v;
}

int StrToIntDef(const QString& text, int defaultValue) {
    // The default also stands in for numbers that are well formed but do not fit an int.
    return TryStrToInt(text).value_or(defaultValue);
}

} // namespace cnm
