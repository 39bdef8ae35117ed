/*
 * Checks the conversion of dates and times to text and back under explicit format settings. Tables
 * pair a pattern or a text with its result, and loops run them through the formatting functions,
 * the raising parsers and their Try variants. Invalid texts must give an empty result from the Try
 * variant and an EConvertError that quotes the text from the raising one. Round trips then join
 * both directions. Most settings are built locally; the last fixture alters the process-wide ones
 * and puts them back after the test.
 */
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>

// Found by googletest through argument-dependent lookup, so it has to be declared in the namespace
// of QString. It makes failed comparisons print readable text.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace cnm {

// Prints the raw day number beside the calendar form, because two values can differ by less than
// the millisecond that the calendar form shows.
inline void PrintTo(const DateTime& d, std::ostream* os) {
    *os << d.days() << " (" << d.toQDateTime().toString(Qt::ISODateWithMs).toStdString() << ')';
}

namespace {

// Omitted time parts are zero, so at(2024, 3, 5) is midnight. That matters to the formats that
// leave out a midnight time.
DateTime at(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0) {
    return DateTime::fromDateTime(QDate(y, m, d), QTime(h, n, s, ms));
}

// Explicit settings so that no test depends on, or changes, the process ones.
FormatSettings settings() {
    return FormatSettings{};
}

// The separator is what a '/' in the format becomes, and what the parser expects between the
// numbers. The remaining settings keep their defaults.
FormatSettings withDateFormat(const char* format, QChar separator = u'/') {
    FormatSettings s;
    s.shortDateFormat = QString::fromUtf8(format);
    s.dateSeparator = separator;
    return s;
}

// ---------------------------------------------------------------------------------------------
// FormatDateTime

struct FormatCase {
    // Pattern and expected text are both read as UTF-8, since some day names carry accents.
    const char* pattern;
    DateTime value;
    const char* expected;
};

// 2024-03-05 is a Tuesday.
const DateTime tuesday = at(2024, 3, 5, 1, 5, 9, 7);
// An hour past noon tells the 12-hour clock from the 24-hour one, and 250 fills the three
// millisecond digits.
const DateTime afternoon = at(2024, 3, 5, 13, 45, 30, 250);

// Must stay below tuesday and afternoon, which it copies: objects in one source file are
// initialized from top to bottom. In the epoch entries the whole part counts days from 30/12/1899
// and the fraction is a time of day that runs forward even for negative values. So -1.25 is one
// day earlier at 06:00, and 2.75 is two days later at 18:00.
const FormatCase formatCases[] = {
    // The patterns the system uses.
    {"dd/MM/yyyy", tuesday, "05/03/2024"},
    {"dd/MM/yyyy", at(1999, 12, 31), "31/12/1999"},
    {"YY", tuesday, "24"},
    {"yy", at(2000, 1, 1), "00"},
    {"yyyy", tuesday, "2024"},
    {"yyyy", at(1, 1, 1), "0001"},
    {"h\"h\":nn\"m\":ss\"s\"", tuesday, "1h:05m:09s"},
    {"h\"h\":nn\"m\":ss\"s\"", afternoon, "13h:45m:30s"},
    {"yyyy/mm/dd", tuesday, "2024/03/05"},
    {"hh:nn:ss", tuesday, "01:05:09"},
    {"hh:nn:ss", afternoon, "13:45:30"},
    // Numbers and names.
    {"d/m/yy", tuesday, "5/3/24"},
    {"D/M/YYYY", tuesday, "5/3/2024"},
    {"yyy", tuesday, "2024"},
    {"yyyyy", tuesday, "2024"},
    {"m", tuesday, "3"},
    {"mm", tuesday, "03"},
    {"mmm", tuesday, "mar"},
    {"MMMM", tuesday, "marzo"},
    {"mmmmm", tuesday, "marzo"},
    {"ddd", tuesday, "mar"},
    {"dddd", tuesday, "martes"},
    {"ddddd", tuesday, "05/03/2024"},
    {"dddddd", tuesday, "05/03/2024"},
    {"aaa", tuesday, "mar"},
    {"aaaa", tuesday, "martes"},
    {"dddd d \"de\" mmmm \"de\" yyyy", tuesday, "martes 5 de marzo de 2024"},
    {"dd 'de' mmm", tuesday, "05 de mar"},
    // m after h is minutes, also across separators and literals; not after other letters.
    {"h:m", tuesday, "1:5"},
    {"h:mm", tuesday, "1:05"},
    {"hh mm", tuesday, "01 05"},
    {"hh\"x\"mm", tuesday, "01x05"},
    {"hh:mm:ss", tuesday, "01:05:09"},
    {"hh:nn mm", tuesday, "01:05 03"},
    {"h mmm", tuesday, "1 mar"},
    {"dd/mm hh:mm", tuesday, "05/03 01:05"},
    // Times.
    {"h:n:s", tuesday, "1:5:9"},
    {"hhh:nnn:sss", tuesday, "01:05:09"},
    {"z", tuesday, "7"},
    {"zz", tuesday, "07"},
    {"zzz", tuesday, "007"},
    {"zzzz", afternoon, "250"},
    {"hh:nn:ss.zzz", afternoon, "13:45:30.250"},
    {"t", afternoon, "13:45"},
    {"tt", afternoon, "13:45:30"},
    {"c", tuesday, "05/03/2024 01:05:09"},
    {"c", at(2024, 3, 5), "05/03/2024"},
    {"", afternoon, "05/03/2024 13:45:30"},
    // 12-hour clock.
    {"h:nn am/pm", tuesday, "1:05 am"},
    {"h:nn AM/PM", afternoon, "1:45 PM"},
    {"h:nn Am/pM", afternoon, "1:45 pM"},
    {"hh:nn a/p", afternoon, "01:45 p"},
    {"hh:nn A/P", tuesday, "01:05 A"},
    {"hh:nn ampm", tuesday, "01:05 a.m."},
    {"hh:nn AMPM", afternoon, "01:45 p.m."},
    {"h:nn am/pm", at(2024, 1, 1, 0, 30), "12:30 am"},
    {"h:nn am/pm", at(2024, 1, 1, 12, 0), "12:00 pm"},
    {"h:nn am/pm", at(2024, 1, 1, 23, 59), "11:59 pm"},
    {"h \"am/pm\"", afternoon, "13 am/pm"}, // quoted: not a marker
    {"h:nn ax", afternoon, "13:45 ax"},     // an "a" of no marker ends the look-ahead
    // Literals and other characters.
    {"'dd' dd", tuesday, "dd 05"},
    {"\"yyyy\"", tuesday, "yyyy"},
    {"\"unterminated dd", tuesday, "unterminated dd"},
    {"[dd]-(mm)", tuesday, "[05]-(03)"},
    {"dd.mm.yyyy", tuesday, "05.03.2024"},
    {"gg x", tuesday, "gg x"},
    // Days of the week and the epoch.
    {"dddd ddd", at(2024, 3, 3), "domingo dom"},
    {"dddd ddd", at(2024, 3, 4), "lunes lun"},
    {"dddd ddd", at(2024, 3, 6), "miércoles mié"},
    {"dddd ddd", at(2024, 3, 7), "jueves jue"},
    {"dddd ddd", at(2024, 3, 8), "viernes vie"},
    {"dddd ddd", at(2024, 3, 9), "sábado sáb"},
    {"dd/mm/yyyy hh:nn", DateTime(0.0), "30/12/1899 00:00"},
    {"dd/mm/yyyy hh:nn", DateTime(-1.25), "29/12/1899 06:00"},
    {"dd/mm/yyyy hh:nn", DateTime(2.75), "01/01/1900 18:00"},
    {"dd/mm/yyyy", at(9999, 12, 31), "31/12/9999"},
    // Beyond the years 1..9999, or no number at all: zeros, as in Delphi.
    {"dd/mm/yyyy dddd", DateTime(std::numeric_limits<double>::quiet_NaN()), "00/00/0000 "},
    {"dd/mm/yyyy", DateTime(std::numeric_limits<double>::infinity()), "00/00/0000"},
    {"dd/mm/yyyy", DateTime(1e300), "00/00/0000"},
    {"dd/mm/yyyy", DateTime(-1e9), "00/00/0000"},
};

TEST(FormatDateTimeTest, Patterns) {
    const FormatSettings s = settings();
    for (const auto& c : formatCases) {
        // Names the pattern and the day number, because a failure inside the loop would otherwise
        // not tell which entry it belongs to.
        SCOPED_TRACE(testing::Message() << "pattern " << c.pattern << ", value " << c.value.days());
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.pattern), c.value, s),
                  QString::fromUtf8(c.expected));
    }
}

// Goes through the twelve months with the default settings. Day 15 exists in each of them, and the
// name arrays start at zero, hence m - 1.
TEST(FormatDateTimeTest, MonthNames) {
    const char* const longNames[] = {"enero",      "febrero", "marzo",     "abril",
                                     "mayo",       "junio",   "julio",     "agosto",
                                     "septiembre", "octubre", "noviembre", "diciembre"};
    const char* const shortNames[] = {"ene", "feb", "mar", "abr", "may", "jun",
                                      "jul", "ago", "sep", "oct", "nov", "dic"};
    const FormatSettings s = settings();
    for (int m = 1; m <= 12; ++m) {
        EXPECT_EQ(FormatDateTime(QStringLiteral("mmmm"), at(2023, m, 15), s),
                  QString::fromUtf8(longNames[m - 1]));
        EXPECT_EQ(FormatDateTime(QStringLiteral("mmm"), at(2023, m, 15), s),
                  QString::fromUtf8(shortNames[m - 1]));
    }
}

// An unquoted '/' or ':' in a pattern is a placeholder for the separator in the settings, so the
// first result reads "05-03-2024 01.05".
TEST(FormatDateTimeTest, SeparatorsComeFromTheSettings) {
    FormatSettings s;
    s.dateSeparator = u'-';
    s.timeSeparator = u'.';
    EXPECT_EQ(FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), tuesday, s),
              QStringLiteral("05-03-2024 01.05"));
    // Quoting makes the slash a literal: it is kept although the date separator is '-'.
    EXPECT_EQ(FormatDateTime(QStringLiteral("dd'/'mm"), tuesday, s), QStringLiteral("05/03"));
    // The "ampm" marker takes its text from these two settings, unlike "am/pm", whose text comes
    // from the pattern itself.
    s.timeAMString = QStringLiteral("AM");
    s.timePMString = QStringLiteral("PM");
    EXPECT_EQ(FormatDateTime(QStringLiteral("h:nn ampm"), afternoon, s), QStringLiteral("1.45 PM"));
}

// "ddddd" expands to the short date format, which here is "ddddd" again. The expansion has to stop
// and yield nothing for the inner reference.
TEST(FormatDateTimeTest, SelfReferringFormatsDoNotRecurseForever) {
    FormatSettings s;
    s.shortDateFormat = QStringLiteral("ddddd");
    s.longDateFormat = QStringLiteral("dddddd c");
    s.longTimeFormat = QStringLiteral("tt");
    EXPECT_EQ(FormatDateTime(QStringLiteral("ddddd"), tuesday, s), QString());
    // "c" joins the date and, as the time is not midnight, a space and the time. Both parts refer
    // to themselves and come out empty, so just the space is left.
    EXPECT_EQ(FormatDateTime(QStringLiteral("c"), tuesday, s), QStringLiteral(" "));
    EXPECT_EQ(DateTimeToStr(tuesday, s), QStringLiteral(" "));
}

// DateTimeToStr drops a time of midnight, whereas TimeToStr still writes "00:00:00" for the same
// value.
TEST(FormatDateTimeTest, DateToStrTimeToStrDateTimeToStr) {
    FormatSettings s;
    EXPECT_EQ(DateToStr(tuesday, s), QStringLiteral("05/03/2024"));
    EXPECT_EQ(TimeToStr(tuesday, s), QStringLiteral("01:05:09"));
    EXPECT_EQ(DateTimeToStr(tuesday, s), QStringLiteral("05/03/2024 01:05:09"));
    EXPECT_EQ(DateTimeToStr(at(2024, 3, 5), s), QStringLiteral("05/03/2024"));
    EXPECT_EQ(TimeToStr(at(2024, 3, 5), s), QStringLiteral("00:00:00"));
    // The dashes are ordinary characters of the pattern and print as they are, whatever the date
    // separator is.
    s.shortDateFormat = QStringLiteral("yyyy-mm-dd");
    s.longTimeFormat = QStringLiteral("h:nn am/pm");
    EXPECT_EQ(DateToStr(afternoon, s), QStringLiteral("2024-03-05"));
    EXPECT_EQ(TimeToStr(afternoon, s), QStringLiteral("1:45 pm"));
    EXPECT_EQ(DateTimeToStr(afternoon, s), QStringLiteral("2024-03-05 1:45 pm"));
}

// ---------------------------------------------------------------------------------------------
// StrToDate

struct DateCase {
    // Sets the order of day, month and year for parsing. It does not set the number of digits, as
    // "d/m/yy" accepts "05/03/2024".
    const char* format;
    const char* text;
    int year, month, day;
};

// Blanks around the numbers are accepted, and so are missing leading zeros. The same date written
// in different orders must give the same value once the format says which number is which.
const DateCase validDateCases[] = {
    {"dd/MM/yyyy", "05/03/2024", 2024, 3, 5},
    {"dd/MM/yyyy", "5/3/2024", 2024, 3, 5},
    {"dd/MM/yyyy", " 5 / 3 / 2024 ", 2024, 3, 5},
    {"dd/MM/yyyy", "29/02/2024", 2024, 2, 29},
    {"dd/MM/yyyy", "31/12/9999", 9999, 12, 31},
    {"dd/MM/yyyy", "01/01/0001", 1, 1, 1},
    {"dd/MM/yyyy", "30/12/1899", 1899, 12, 30},
    {"dd/MM/yyyy", "5/3/2024/", 2024, 3, 5}, // Delphi allows a separator after the date
    {"d/m/yy", "05/03/2024", 2024, 3, 5},
    {"MM/dd/yyyy", "03/05/2024", 2024, 3, 5},
    {"mm/dd/yyyy", "12/31/2023", 2023, 12, 31},
    {"yyyy/MM/dd", "2024/03/05", 2024, 3, 5},
    {"yyyy/mm/dd", "2024/3/5", 2024, 3, 5},
    {"\"Ymd\" dd/mm/yyyy", "05/03/2024", 2024, 3, 5}, // quoted letters do not set the order
};

TEST(StrToDateTest, ValidTexts) {
    for (const auto& c : validDateCases) {
        SCOPED_TRACE(testing::Message() << c.format << ": " << c.text);
        const FormatSettings s = withDateFormat(c.format);
        const DateTime expected = DateTime::fromDate(QDate(c.year, c.month, c.day));
        EXPECT_EQ(StrToDate(QString::fromUtf8(c.text), s), expected);
        // Compares an optional with a value. An empty optional is unequal to any value, so this
        // checks success and result together.
        EXPECT_EQ(TryStrToDate(QString::fromUtf8(c.text), s), expected);
        // A date without a time is also a valid date and time, at midnight.
        EXPECT_EQ(StrToDateTime(QString::fromUtf8(c.text), s), expected);
    }
}

// The separator must match in both directions: dashes are refused under '/', and slashes are
// refused under '-'.
TEST(StrToDateTest, OtherSeparators) {
    const FormatSettings dash = withDateFormat("dd-mm-yyyy", u'-');
    EXPECT_EQ(StrToDate(QStringLiteral("05-03-2024"), dash), at(2024, 3, 5));
    EXPECT_FALSE(TryStrToDate(QStringLiteral("05/03/2024"), dash).has_value());
    const FormatSettings dot = withDateFormat("dd.mm.yyyy", u'.');
    EXPECT_EQ(StrToDate(QStringLiteral("05.03.2024"), dot), at(2024, 3, 5));
    // Only the settings' separator: with '/' a "1.5" or "1-5" is no date.
    const FormatSettings slash = settings();
    EXPECT_FALSE(TryStrToDate(QStringLiteral("05-03-2024"), slash).has_value());
    EXPECT_FALSE(TryStrToDate(QStringLiteral("05.03.2024"), slash).has_value());
    EXPECT_FALSE(TryStrToDate(QStringLiteral("1.5"), slash).has_value());
}

// With two numbers, the format still decides which is the month. A format that begins with the
// year just skips it, so "3/5" under "yyyy/mm/dd" is 5 March.
TEST(StrToDateTest, MissingYearIsTheCurrentYear) {
    const int year = QDate::currentDate().year();
    EXPECT_EQ(StrToDate(QStringLiteral("5/3"), withDateFormat("dd/mm/yyyy")), at(year, 3, 5));
    EXPECT_EQ(StrToDate(QStringLiteral("3/5"), withDateFormat("mm/dd/yyyy")), at(year, 3, 5));
    EXPECT_EQ(StrToDate(QStringLiteral("3/5"), withDateFormat("yyyy/mm/dd")), at(year, 3, 5));
}

// Covers blank texts, dates missing from the calendar, absent or surplus parts and wrong
// separators. One separator after a full date is allowed, but "01/01/2024//" has two. A valid date
// followed by a time is refused as well, because StrToDate takes a date alone.
const char* const invalidDateTexts[] = {
    "",
    "   ",
    "99/99/9999",
    "31/02/2023",
    "29/02/2023",
    "32/01/2024",
    "00/01/2024",
    "01/13/2024",
    "01/00/2024",
    "01/01/0000",
    "01/01/10000",
    "01//2024",
    "/01/2024",
    "01/01/",
    "1",
    "1/",
    "abc",
    "01/01/2024x",
    "01/01/2024 10:30",
    "1.5",
    "-1/1/2024",
    "1-1-2024",
    "12345/1/2024",
    "01/01/2024//",
    "1e",
    "05/03/2024 garbage",
};

TEST(StrToDateTest, InvalidTextsRaiseNamingTheText) {
    const FormatSettings s = settings();
    for (const char* raw : invalidDateTexts) {
        const QString text = QString::fromUtf8(raw);
        SCOPED_TRACE(raw);
        EXPECT_FALSE(TryStrToDate(text, s).has_value());
        try {
            StrToDate(text, s);
            // Reached when StrToDate returns instead of raising; without it, a wrongly accepted
            // text would pass this block unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            // The message quotes the text as given, blanks included, so "   " must appear with its
            // three spaces.
            EXPECT_EQ(e.message(), QStringLiteral("'%1' is not a valid date").arg(text));
        }
    }
    // A number of 300 digits fits no integer type. It has to be refused, not wrapped around to
    // some day that looks valid.
    const QString longDigits = QString(300, u'1') + QStringLiteral("/1/2024");
    EXPECT_FALSE(TryStrToDate(longDigits, s).has_value());
}

// Delphi's window: a two-digit (or shorter) year goes to the century that puts it no more than
// `window` years before the current year; with window 0, to the current century.
TEST(StrToDateTest, CenturyWindow) {
    const int currentYear = QDate::currentDate().year();
    for (int window : {50, 20, 1, 99}) {
        SCOPED_TRACE(testing::Message() << "window " << window);
        FormatSettings s;
        s.twoDigitYearCenturyWindow = window;
        // If the current year were 2024, window 50 would give base 1974 and the range 1974 to
        // 2073. Then 74 means 1974, 73 means 2073 and 24 means 2024.
        const int base = currentYear - window; // the earliest year a two-digit year can mean
        // Pads to two digits, so 5 is written "05", and returns the full year the parser chose.
        auto parse = [&](int twoDigits) {
            return StrToDate(QStringLiteral("15/06/%1").arg(twoDigits, 2, 10, QChar(u'0')), s)
                .date()
                .year();
        };
        // The two ends of the range, one year apart in their last digits, are where a wrong
        // comparison in the century choice would show first.
        EXPECT_EQ(parse(base % 100), base);
        EXPECT_EQ(parse((base + 99) % 100), base + 99);
        EXPECT_EQ(parse(currentYear % 100), currentYear);
        // A span of 100 years holds each two-digit ending once, so the ending and the two bounds
        // together leave a single correct year.
        for (int yy = 0; yy < 100; ++yy) {
            int year = parse(yy);
            EXPECT_EQ(year % 100, yy);
            EXPECT_GE(year, base);
            EXPECT_LE(year, base + 99);
        }
    }
    FormatSettings s;
    s.twoDigitYearCenturyWindow = 0;
    // The integer division drops the last two digits: 2024 gives 2000, so "05" would be 2005 and
    // "99" would be 2099.
    const int century = currentYear / 100 * 100;
    EXPECT_EQ(StrToDate(QStringLiteral("1/1/05"), s).date().year(), century + 5);
    EXPECT_EQ(StrToDate(QStringLiteral("1/1/99"), s).date().year(), century + 99);
}

TEST(StrToDateTest, ShortYearsExpandFourDigitYearsDoNot) {
    FormatSettings s; // window 50
    const int currentYear = QDate::currentDate().year();
    const int base = currentYear - 50;
    // Takes year 1 of the century of base and moves it on by 100 if it falls before base. With
    // base 1974 that is 1901, which is too early, so 2001.
    const int expected = 1 + base / 100 * 100 + (1 + base / 100 * 100 < base ? 100 : 0);
    EXPECT_EQ(StrToDate(QStringLiteral("1/1/1"), s), at(expected, 1, 1));
    EXPECT_EQ(StrToDate(QStringLiteral("1/1/01"), s), at(expected, 1, 1));
    // The number of digits decides, not the value: "1" and "01" are placed in a century, while
    // "0001", "0024" and "024" are taken literally.
    EXPECT_EQ(StrToDate(QStringLiteral("1/1/0001"), s), at(1, 1, 1));
    EXPECT_EQ(StrToDate(QStringLiteral("1/1/0024"), s), at(24, 1, 1));
    EXPECT_EQ(StrToDate(QStringLiteral("1/1/024"), s), at(24, 1, 1));
}

// ---------------------------------------------------------------------------------------------
// StrToTime and StrToDateTime

struct TimeCase {
    // Parsed with the default settings, ':' between the parts and '.' before the milliseconds.
    const char* text;
    int hour, minute, second, msec;
};

// The marker may stand before or after the time, in either case, with or without dots. Noon and
// midnight are the special hours: "12:00 am" is 0:00, while "12:15 pm" stays 12:15. For other
// hours "pm" adds 12, so "pm 3:15" is 15:15.
const TimeCase validTimeCases[] = {
    {"10:30", 10, 30, 0, 0},
    {"0:00", 0, 0, 0, 0},
    {"23:59:59", 23, 59, 59, 0},
    {"10:30:15", 10, 30, 15, 0},
    {"10:30:15.250", 10, 30, 15, 250},
    {"10:30:15.5", 10, 30, 15, 5}, // Delphi reads the number of milliseconds
    {"1:05:09", 1, 5, 9, 0},
    {" 10 : 30 ", 10, 30, 0, 0},
    {"10:30 pm", 22, 30, 0, 0},
    {"10:30 PM", 22, 30, 0, 0},
    {"10:30 p.m.", 22, 30, 0, 0},
    {"10:30 P.M.", 22, 30, 0, 0},
    {"10:30am", 10, 30, 0, 0},
    {"10:30 a.m.", 10, 30, 0, 0},
    {"12:00 am", 0, 0, 0, 0},
    {"12:15 pm", 12, 15, 0, 0},
    {"pm 3:15", 15, 15, 0, 0},
};

TEST(StrToTimeTest, ValidTexts) {
    const FormatSettings s = settings();
    for (const auto& c : validTimeCases) {
        SCOPED_TRACE(c.text);
        const DateTime expected = DateTime::fromTime(QTime(c.hour, c.minute, c.second, c.msec));
        EXPECT_EQ(StrToTime(QString::fromUtf8(c.text), s), expected);
        EXPECT_EQ(TryStrToTime(QString::fromUtf8(c.text), s), expected);
        // A time without a date is accepted here too and must give the same value as StrToTime.
        EXPECT_EQ(StrToDateTime(QString::fromUtf8(c.text), s), expected);
    }
}

// An hour alone is not a time. With a marker the hour must lie in 1 to 12, which rules out "13:00
// pm" and "0:30 am". A trailing separator is refused here, unlike the one allowed after a date,
// and 1000 is one past the largest millisecond.
const char* const invalidTimeTexts[] = {
    "",         "  ",         "10",        "10:",         "24:00",
    "10:60",    "10:30:60",   "13:00 pm",  "0:30 am",     "10:30:15.1000",
    "10:30x",   "abc",        "10::30",    "1e",          "10.30",
    ":30",      "10:30:",     "10:30:15.", "10:30 pm pm", "-1:00",
    "10:30 xm", "05/03/2024",
};

TEST(StrToTimeTest, InvalidTextsRaiseNamingTheText) {
    const FormatSettings s = settings();
    for (const char* raw : invalidTimeTexts) {
        const QString text = QString::fromUtf8(raw);
        SCOPED_TRACE(raw);
        EXPECT_FALSE(TryStrToTime(text, s).has_value());
        try {
            StrToTime(text, s);
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            // Same contract as for dates, but the wording names a time, so the message tells which
            // conversion failed.
            EXPECT_EQ(e.message(), QStringLiteral("'%1' is not a valid time").arg(text));
        }
    }
}

// The milliseconds follow the decimal separator, so "10.30.15,5" is 10:30:15 and 5 milliseconds.
// The usual ':' is then refused.
TEST(StrToTimeTest, TimeSeparatorFromTheSettings) {
    FormatSettings s;
    s.timeSeparator = u'.';
    s.decimalSeparator = u',';
    EXPECT_EQ(StrToTime(QStringLiteral("10.30.15,5"), s), DateTime::fromTime(QTime(10, 30, 15, 5)));
    EXPECT_FALSE(TryStrToTime(QStringLiteral("10:30"), s).has_value());
}

struct DateTimeCase {
    const char* text;
    DateTime expected;
};

// The separator allowed after a date may take the place of the blank before the time, as in
// "05/03/2024/10:30". In the 1899 entry the day is -1 and 06:00 is a quarter of a day, which for a
// negative day moves away from zero and gives -1.25.
const DateTimeCase validDateTimeCases[] = {
    {"05/03/2024 10:30", at(2024, 3, 5, 10, 30)},
    {"05/03/2024   10:30:15", at(2024, 3, 5, 10, 30, 15)},
    {"5/3/2024 1:05:09.007", at(2024, 3, 5, 1, 5, 9, 7)},
    {"05/03/2024 10:30:15 pm", at(2024, 3, 5, 22, 30, 15)},
    {"05/03/2024 pm 10:30", at(2024, 3, 5, 22, 30)},
    {"05/03/2024/10:30", at(2024, 3, 5, 10, 30)},
    {"29/12/1899 06:00", DateTime(-1.25)},
    {"01/01/0001 12:00", at(1, 1, 1, 12, 0)},
};

TEST(StrToDateTimeTest, ValidTexts) {
    const FormatSettings s = settings();
    for (const auto& c : validDateTimeCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrToDateTime(QString::fromUtf8(c.text), s), c.expected);
        EXPECT_EQ(TryStrToDateTime(QString::fromUtf8(c.text), s), c.expected);
    }
}

// Either half can spoil the text. The order is fixed as date then time, and a time needs its
// minutes here too, so "05/03/2024 10" fails.
const char* const invalidDateTimeTexts[] = {
    "",
    "05/03/2024 25:00",
    "05/03/2024 abc",
    "31/02/2023 10:00",
    "05/03/2024 10",
    "05/03/2024 10:30 x",
    "10:30 05/03/2024",
    "99/99/9999 99:99",
    "garbage",
};

TEST(StrToDateTimeTest, InvalidTextsRaiseNamingTheText) {
    const FormatSettings s = settings();
    for (const char* raw : invalidDateTimeTexts) {
        const QString text = QString::fromUtf8(raw);
        SCOPED_TRACE(raw);
        EXPECT_FALSE(TryStrToDateTime(text, s).has_value());
        try {
            StrToDateTime(text, s);
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            // The third wording, for the combined conversion. It is expected even when just one
            // half is wrong, as in "05/03/2024 25:00".
            EXPECT_EQ(e.message(), QStringLiteral("'%1' is not a valid date and time").arg(text));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Round trips

TEST(DateRoundTripTest, FormatThenParseGivesTheDate) {
    struct Settings {
        const char* format;
        QChar separator;
    };
    // The formats keep '/' even where the separator is another character: "dd/mm/yyyy" with '-'
    // writes "05-03-2024", and the parser must read that back.
    const Settings formats[] = {
        {"dd/MM/yyyy", u'/'}, {"d/m/yyyy", u'/'},   {"MM/dd/yyyy", u'/'}, {"yyyy/mm/dd", u'/'},
        {"dd/mm/yyyy", u'-'}, {"yyyy/mm/dd", u'.'}, {"dd/mm/yy", u'/'},
    };
    const int currentYear = QDate::currentDate().year();
    // Holds both ends of the supported years, the epoch day and a leap day. The loop below adds
    // one date per week through 2023 and 2024, a common year and a leap year.
    QList<QDate> dates = {QDate(1, 1, 1),           QDate(1899, 12, 30), QDate(1900, 2, 28),
                          QDate(2000, 2, 29),       QDate(2024, 12, 31), QDate(9999, 12, 31),
                          QDate(currentYear, 6, 15)};
    for (QDate d = QDate(2023, 1, 1); d < QDate(2025, 1, 1); d = d.addDays(7))
        dates.append(d);
    for (const auto& f : formats) {
        const FormatSettings s = withDateFormat(f.format, f.separator);
        // Picks out "dd/mm/yy", the one format in the list with exactly two letters y.
        const bool twoDigitYears = s.shortDateFormat.count(u'y') == 2;
        for (QDate d : dates) {
            // The default window of 50 covers 50 years back and 49 ahead, so a distance of up to
            // 40 comes back in the right century on both sides.
            if (twoDigitYears && std::abs(d.year() - currentYear) > 40)
                continue; // a two-digit year does not say its century
            SCOPED_TRACE(testing::Message() << f.format << ' ' << d.toString().toStdString());
            const DateTime value = DateTime::fromDate(d);
            const QString text = DateToStr(value, s);
            EXPECT_EQ(StrToDate(text, s), value) << text.toStdString();
            // Formatting with the short date format by hand must be as readable to the parser as
            // the text from DateToStr.
            EXPECT_EQ(StrToDate(FormatDateTime(s.shortDateFormat, value, s), s), value);
        }
    }
}

TEST(DateRoundTripTest, DateTimeToStrThenStrToDateTime) {
    FormatSettings s;
    // Whole seconds, because the default time format writes no milliseconds and they would be lost
    // on the way. The midnight value is written as a date alone, and the values before the epoch
    // have negative day numbers.
    const DateTime values[] = {at(2024, 3, 5, 1, 5, 9), at(2024, 3, 5), at(1899, 12, 29, 6, 0),
                               at(1850, 7, 4, 23, 59, 59), at(2099, 12, 31, 12, 0, 1)};
    for (DateTime v : values) {
        SCOPED_TRACE(DateTimeToStr(v, s).toStdString());
        EXPECT_EQ(StrToDateTime(DateTimeToStr(v, s), s), v);
        // The time travels alone, so the result is compared with the time of day of v and not with
        // v itself.
        EXPECT_EQ(StrToTime(TimeToStr(v, s), s), DateTime::fromTime(v.time()));
    }
    // Repeats the trip on the 12-hour clock, where the marker carries half of the information:
    // 23:59:59 becomes "11:59:59 pm", and the noon value must stay at hour 12.
    s.longTimeFormat = QStringLiteral("hh:nn:ss am/pm");
    for (DateTime v : values) {
        SCOPED_TRACE(DateTimeToStr(v, s).toStdString());
        EXPECT_EQ(StrToDateTime(DateTimeToStr(v, s), s), v);
    }
}

// ---------------------------------------------------------------------------------------------
// The process settings: the default argument, restored afterwards.

class ProcessDateSettingsTest : public testing::Test {
protected:
    void SetUp() override { saved_ = formatSettings(); }
    // Runs even after a failed assertion, so changed settings do not leak into later tests of the
    // same process.
    void TearDown() override { formatSettings() = saved_; }

private:
    // A full copy taken before the test body, so fields changed by a test need no separate
    // bookkeeping.
    FormatSettings saved_;
};

// Calls the functions without a settings argument after changing the process ones. The old slash
// form must then be refused, which shows that the parser reads the current values at the time of
// the call.
TEST_F(ProcessDateSettingsTest, DefaultArgumentUsesTheProcessSettings) {
    formatSettings().shortDateFormat = QStringLiteral("yyyy-mm-dd");
    formatSettings().dateSeparator = u'-';
    EXPECT_EQ(DateToStr(at(2024, 3, 5)), QStringLiteral("2024-03-05"));
    EXPECT_EQ(StrToDate(QStringLiteral("2024-03-05")), at(2024, 3, 5));
    EXPECT_FALSE(TryStrToDate(QStringLiteral("05/03/2024")).has_value());
}

} // namespace
} // namespace cnm
