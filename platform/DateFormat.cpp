// Date and time texts with Delphi SysUtils semantics: FormatDateTime and its pattern letters,
// DateToStr/TimeToStr/DateTimeToStr and the StrToDate family (Delphi's ScanDate/ScanTime).

#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"

#include <array>
#include <cmath>

namespace cnm {
namespace {

// Spanish names; index 0 is January / Sunday.
const std::array<QString, 12>& longMonthNames() {
    static const std::array<QString, 12> names{
        QStringLiteral("enero"),   QStringLiteral("febrero"),   QStringLiteral("marzo"),
        QStringLiteral("abril"),   QStringLiteral("mayo"),      QStringLiteral("junio"),
        QStringLiteral("julio"),   QStringLiteral("agosto"),    QStringLiteral("septiembre"),
        QStringLiteral("octubre"), QStringLiteral("noviembre"), QStringLiteral("diciembre")};
    return names;
}

const std::array<QString, 12>& shortMonthNames() {
    static const std::array<QString, 12> names{
        QStringLiteral("ene"), QStringLiteral("feb"), QStringLiteral("mar"), QStringLiteral("abr"),
        QStringLiteral("may"), QStringLiteral("jun"), QStringLiteral("jul"), QStringLiteral("ago"),
        QStringLiteral("sep"), QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dic")};
    return names;
}

const std::array<QString, 7>& longDayNames() {
    static const std::array<QString, 7> names{
        QStringLiteral("domingo"),   QStringLiteral("lunes"),  QStringLiteral("martes"),
        QStringLiteral("miércoles"), QStringLiteral("jueves"), QStringLiteral("viernes"),
        QStringLiteral("sábado")};
    return names;
}

const std::array<QString, 7>& shortDayNames() {
    static const std::array<QString, 7> names{
        QStringLiteral("dom"), QStringLiteral("lun"), QStringLiteral("mar"), QStringLiteral("mié"),
        QStringLiteral("jue"), QStringLiteral("vie"), QStringLiteral("sáb")};
    return names;
}

// ---------------------------------------------------------------------------------------------
// Formatting.

// Days of 0001-01-01 and of the day after 9999-12-31: Delphi's range of dates.
constexpr double MinDays = -693593.0;
constexpr double MaxDays = 2958466.0;

struct Parts {
    int year = 0, month = 0, day = 0;
    int dayOfWeek = 0; // 1 = Sunday ... 7 = Saturday, as Delphi's DayOfWeek; 0 when no date
    int hour = 0, minute = 0, second = 0, msec = 0;
};

// A value outside the years 1..9999 (or not a number) shows as zeros, as in Delphi.
Parts decode(DateTime value) {
    Parts p;
    const double days = value.days();
    if (!std::isfinite(days) || days <= MinDays - 1.0 || days >= MaxDays)
        return p;
    const QDate date = value.date();
    const QTime time = value.time();
    if (date.isValid()) {
        p.year = date.year();
        p.month = date.month();
        p.day = date.day();
        p.dayOfWeek = date.dayOfWeek() % 7 + 1;
    }
    p.hour = time.hour();
    p.minute = time.minute();
    p.second = time.second();
    p.msec = time.msec();
    return p;
}

// The value (never negative here) with at least `digits` digits.
void appendNumber(QString& out, int value, int digits) {
    char16_t buf[12];
    int n = 0;
    unsigned v = static_cast<unsigned>(value < 0 ? 0 : value);
    do {
        buf[n++] = static_cast<char16_t>(u'0' + v % 10);
        v /= 10;
    } while (v != 0);
    for (int k = n; k < digits; ++k)
        out += u'0';
    while (n > 0)
        out += QChar(buf[--n]);
}

template <size_t N>
void appendName(QString& out, const std::array<QString, N>& names, int oneBased) {
    if (oneBased >= 1 && oneBased <= static_cast<int>(N))
        out += names[static_cast<size_t>(oneBased - 1)];
}

char16_t upper(QChar c) {
    char16_t u = c.unicode();
    return u >= u'a' && u <= u'z' ? static_cast<char16_t>(u - 32) : u;
}

bool startsWithNoCase(QStringView s, qsizetype at, QStringView what) {
    return s.size() - at >= what.size() &&
           s.sliced(at, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

// Whether the hours at `from` are on a 12-hour clock: the next unquoted "a" before another "h"
// starts "am/pm", "a/p" or "ampm".
bool twelveHourClock(QStringView f, qsizetype from) {
    QChar quote;
    for (qsizetype i = from; i < f.size(); ++i) {
        QChar c = f[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        switch (upper(c)) {
        case u'"':
        case u'\'':
            quote = c;
            break;
        case u'A':
            return startsWithNoCase(f, i, u"am/pm") || startsWithNoCase(f, i, u"a/p") ||
                   startsWithNoCase(f, i, u"ampm");
        case u'H':
            return false;
        default:
            break;
        }
    }
    return false;
}

constexpr int MaxNesting = 2; // ddddd, c and t inside the formats they expand to

void appendFormat(QString& out, QStringView f, const Parts& p, const FormatSettings& s, int level);

void appendNested(QString& out, const QString& f, const Parts& p, const FormatSettings& s,
                  int level) {
    if (level < MaxNesting)
        appendFormat(out, f, p, s, level + 1);
}

void appendDateAndTime(QString& out, const Parts& p, const FormatSettings& s, int level) {
    appendNested(out, s.shortDateFormat, p, s, level);
    if (p.hour != 0 || p.minute != 0 || p.second != 0) {
        out += u' ';
        appendNested(out, s.longTimeFormat, p, s, level);
    }
}

void appendFormat(QString& out, QStringView f, const Parts& p, const FormatSettings& s, int level) {
    if (f.isEmpty()) {
        appendDateAndTime(out, p, s, level);
        return;
    }
    char16_t lastToken = 0;
    bool use12 = false; // set by am/pm: hours of a 12-hour clock before it
    qsizetype i = 0;
    while (i < f.size()) {
        const QChar c = f[i];
        const char16_t token = upper(c);
        if (c == u'"' || c == u'\'') {
            for (++i; i < f.size() && f[i] != c; ++i)
                out += f[i];
            ++i;
            continue;
        }
        if (c == u'/') {
            out += s.dateSeparator;
            ++i;
            continue;
        }
        if (c == u':') {
            out += s.timeSeparator;
            ++i;
            continue;
        }
        if (token < u'A' || token > u'Z') {
            out += c;
            ++i;
            continue;
        }
        if (token == u'A') {
            const bool pm = p.hour >= 12;
            if (startsWithNoCase(f, i, u"am/pm")) {
                out += f.sliced(pm ? i + 3 : i, 2);
                i += 5;
                use12 = true;
            } else if (startsWithNoCase(f, i, u"a/p")) {
                out += f[pm ? i + 2 : i];
                i += 3;
                use12 = true;
            } else if (startsWithNoCase(f, i, u"ampm")) {
                out += pm ? s.timePMString : s.timeAMString;
                i += 4;
                use12 = true;
            } else if (startsWithNoCase(f, i, u"aaaa")) {
                appendName(out, longDayNames(), p.dayOfWeek);
                i += 4;
            } else if (startsWithNoCase(f, i, u"aaa")) {
                appendName(out, shortDayNames(), p.dayOfWeek);
                i += 3;
            } else {
                out += c;
                ++i;
            }
            lastToken = token;
            continue;
        }
        qsizetype start = i;
        while (i < f.size() && upper(f[i]) == token)
            ++i;
        const int count = static_cast<int>(std::min<qsizetype>(i - start, 1000));
        char16_t effective = token;
        switch (token) {
        case u'Y':
            if (count <= 2)
                appendNumber(out, p.year % 100, 2);
            else
                appendNumber(out, p.year, 4);
            break;
        case u'M':
            if (lastToken == u'H' && count <= 2) {
                effective = u'N';
                appendNumber(out, p.minute, count);
            } else if (count <= 2) {
                appendNumber(out, p.month, count);
            } else if (count == 3) {
                appendName(out, shortMonthNames(), p.month);
            } else {
                appendName(out, longMonthNames(), p.month);
            }
            break;
        case u'D':
            switch (count) {
            case 1:
            case 2:
                appendNumber(out, p.day, count);
                break;
            case 3:
                appendName(out, shortDayNames(), p.dayOfWeek);
                break;
            case 4:
                appendName(out, longDayNames(), p.dayOfWeek);
                break;
            case 5:
                appendNested(out, s.shortDateFormat, p, s, level);
                break;
            default:
                appendNested(out, s.longDateFormat, p, s, level);
                break;
            }
            break;
        case u'H': {
            int h = p.hour;
            if (use12 || twelveHourClock(f, i)) {
                if (h == 0)
                    h = 12;
                else if (h > 12)
                    h -= 12;
            }
            appendNumber(out, h, std::min(count, 2));
            break;
        }
        case u'N':
            appendNumber(out, p.minute, std::min(count, 2));
            break;
        case u'S':
            appendNumber(out, p.second, std::min(count, 2));
            break;
        case u'Z':
            appendNumber(out, p.msec, std::min(count, 3));
            break;
        case u'T':
            appendNested(out, count == 1 ? s.shortTimeFormat : s.longTimeFormat, p, s, level);
            break;
        case u'C':
            appendDateAndTime(out, p, s, level);
            break;
        default: // letters with no meaning are copied
            out += f.sliced(start, i - start);
            break;
        }
        lastToken = effective;
    }
}

// ---------------------------------------------------------------------------------------------
// Parsing, after Delphi's ScanDate and ScanTime: blanks are allowed around every number and
// separator.

class Scanner {
public:
    explicit Scanner(QStringView text) : s_(text) {}

    bool atEnd() {
        skipBlanks();
        return pos_ == s_.size();
    }
    qsizetype pos() const { return pos_; }
    void setPos(qsizetype pos) { pos_ = pos; }

    void skipBlanks() {
        while (pos_ < s_.size() && s_[pos_].isSpace())
            ++pos_;
    }

    // Up to four digits.
    bool number(int& value, int& length) {
        skipBlanks();
        value = 0;
        length = 0;
        while (pos_ < s_.size() && length < 4 && s_[pos_] >= u'0' && s_[pos_] <= u'9') {
            value = value * 10 + (s_[pos_].unicode() - u'0');
            ++length;
            ++pos_;
        }
        return length > 0;
    }

    bool character(QChar c) {
        skipBlanks();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    bool string(QStringView symbol) {
        if (symbol.isEmpty())
            return false;
        skipBlanks();
        if (startsWithNoCase(s_, pos_, symbol)) {
            pos_ += symbol.size();
            return true;
        }
        return false;
    }

private:
    QStringView s_;
    qsizetype pos_ = 0;
};

enum class DateOrder { DMY, MDY, YMD };

// From the first of the letters d, m and y in the format.
DateOrder dateOrder(QStringView format) {
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        switch (upper(c)) {
        case u'"':
        case u'\'':
            quote = c;
            break;
        case u'D':
            return DateOrder::DMY;
        case u'M':
            return DateOrder::MDY;
        case u'Y':
            return DateOrder::YMD;
        default:
            break;
        }
    }
    return DateOrder::DMY;
}

// Delphi's rule: the century that puts the year no more than `window` years before now.
int expandTwoDigitYear(int year, int window) {
    const int currentYear = QDate::currentDate().year();
    const int base = currentYear - window;
    year += base / 100 * 100;
    if (window > 0 && year < base)
        year += 100;
    return year;
}

bool scanDate(Scanner& sc, const FormatSettings& s, DateTime& result) {
    int n1, n2, n3, l1, l2, l3;
    if (!(sc.number(n1, l1) && sc.character(s.dateSeparator) && sc.number(n2, l2)))
        return false;
    const DateOrder order = dateOrder(s.shortDateFormat);
    int y, m, d;
    if (sc.character(s.dateSeparator)) {
        if (!sc.number(n3, l3))
            return false;
        int yearLength;
        switch (order) {
        case DateOrder::DMY:
            d = n1, m = n2, y = n3, yearLength = l3;
            break;
        case DateOrder::MDY:
            m = n1, d = n2, y = n3, yearLength = l3;
            break;
        case DateOrder::YMD:
        default:
            y = n1, m = n2, d = n3, yearLength = l1;
            break;
        }
        if (yearLength <= 2)
            y = expandTwoDigitYear(y, s.twoDigitYearCenturyWindow);
    } else {
        y = QDate::currentDate().year();
        if (order == DateOrder::DMY)
            d = n1, m = n2;
        else
            m = n1, d = n2;
    }
    sc.character(s.dateSeparator); // Delphi allows one after the date
    if (y < 1 || y > 9999 || !QDate::isValid(y, m, d))
        return false;
    result = DateTime::fromDate(QDate(y, m, d));
    return true;
}

// h:n[:s[.z]] with an optional am/pm marker before or after.
bool scanTime(Scanner& sc, const FormatSettings& s, DateTime& result) {
    auto scanMarker = [&](int& baseHour) {
        if (sc.string(s.timeAMString) || sc.string(u"AM"))
            baseHour = 0;
        else if (sc.string(s.timePMString) || sc.string(u"PM"))
            baseHour = 12;
    };
    int baseHour = -1;
    const qsizetype start = sc.pos();
    scanMarker(baseHour);
    if (baseHour < 0)
        sc.setPos(start);
    int hour, minute, second = 0, msec = 0, length;
    if (!(sc.number(hour, length) && sc.character(s.timeSeparator) && sc.number(minute, length)))
        return false;
    if (sc.character(s.timeSeparator)) {
        if (!sc.number(second, length))
            return false;
        if (sc.character(s.decimalSeparator) && !sc.number(msec, length))
            return false;
    }
    if (baseHour < 0)
        scanMarker(baseHour);
    if (baseHour >= 0) {
        if (hour == 0 || hour > 12)
            return false;
        if (hour == 12)
            hour = 0;
        hour += baseHour;
    }
    if (hour > 23 || minute > 59 || second > 59 || msec > 999)
        return false;
    result = DateTime::fromTime(QTime(hour, minute, second, msec));
    return true;
}

std::optional<DateTime> parseDate(QStringView text, const FormatSettings& s) {
    Scanner sc(text);
    DateTime d;
    if (scanDate(sc, s, d) && sc.atEnd())
        return d;
    return std::nullopt;
}

std::optional<DateTime> parseTime(QStringView text, const FormatSettings& s) {
    Scanner sc(text);
    DateTime t;
    if (scanTime(sc, s, t) && sc.atEnd())
        return t;
    return std::nullopt;
}

std::optional<DateTime> parseDateTime(QStringView text, const FormatSettings& s) {
    Scanner sc(text);
    DateTime d;
    if (scanDate(sc, s, d)) {
        if (sc.atEnd())
            return d;
        DateTime t;
        if (scanTime(sc, s, t) && sc.atEnd())
            return DateTime(d.days() >= 0 ? d.days() + t.days() : d.days() - t.days());
    }
    return parseTime(text, s);
}

[[noreturn]] void convertError(const char* format, const QString& text) {
    throw EConvertError(QString::fromLatin1(format).arg(text));
}

} // namespace

// -------------------------------------------------------------------------------------------------

QString FormatDateTime(const QString& pattern, DateTime value, const FormatSettings& settings) {
    QString out;
    out.reserve(pattern.size() + 16);
    appendFormat(out, pattern, decode(value), settings, 0);
    return out;
}

QString DateToStr(DateTime value, const FormatSettings& settings) {
    return FormatDateTime(settings.shortDateFormat, value, settings);
}

QString TimeToStr(DateTime value, const FormatSettings& settings) {
    return FormatDateTime(settings.longTimeFormat, value, settings);
}

QString DateTimeToStr(DateTime value, const FormatSettings& settings) {
    return FormatDateTime(QStringLiteral("c"), value, settings);
}

std::optional<DateTime> TryStrToDate(const QString& text, const FormatSettings& settings) {
    return parseDate(text, settings);
}

std::optional<DateTime> TryStrToDateTime(const QString& text, const FormatSettings& settings) {
    return parseDateTime(text, settings);
}

std::optional<DateTime> TryStrToTime(const QString& text, const FormatSettings& settings) {
    return parseTime(text, settings);
}

DateTime StrToDate(const QString& text, const FormatSettings& settings) {
    auto v = parseDate(text, settings);
    if (!v)
        convertError("'%1' is not a valid date", text);
    return *v;
}

DateTime StrToDateTime(const QString& text, const FormatSettings& settings) {
    auto v = parseDateTime(text, settings);
    if (!v)
        convertError("'%1' is not a valid date and time", text);
    return *v;
}

DateTime StrToTime(const QString& text, const FormatSettings& settings) {
    auto v = parseTime(text, settings);
    if (!v)
        convertError("'%1' is not a valid time", text);
    return *v;
}

} // namespace cnm
