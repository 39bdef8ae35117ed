#pragma once

#include "platform/DateTime.h"

#include <QChar>
#include <QString>
#include <optional>

namespace cnm {

// The process-wide number and date settings that every text conversion uses unless it is
// given settings of its own. Set once at start-up (the master form sets the session's date
// format); read from any thread.
struct FormatSettings {
    QChar decimalSeparator = u'.';
    QChar thousandSeparator = u',';
    QChar dateSeparator = u'/';
    QChar timeSeparator = u':';
    QString shortDateFormat = QStringLiteral("dd/MM/yyyy");
    QString longDateFormat = QStringLiteral("dd/MM/yyyy");
    QString shortTimeFormat = QStringLiteral("hh:nn");
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
    QString timeAMString = QStringLiteral("a.m.");
    QString timePMString = QStringLiteral("p.m.");
    QString currencyString = QStringLiteral("$");
    int currencyDecimals = 2;
    // Two-digit years fall within this many years before now... and the rest of the century after.
    int twoDigitYearCenturyWindow = 50;
};

FormatSettings& formatSettings();

// Date and time texts. Pattern letters are case-insensitive: d dd ddd dddd ddddd, m mm mmm mmmm
// (m right after h or hh means minutes), yy yyyy, h hh, n nn, s ss, z zzz, am/pm, a/p, ampm, c, t,
// tt; "/" and ":" give the separators; text in double or single quotes is copied as it stands.
QString FormatDateTime(const QString& pattern, DateTime value,
                       const FormatSettings& settings = formatSettings());
QString DateToStr(DateTime value, const FormatSettings& settings = formatSettings());
QString TimeToStr(DateTime value, const FormatSettings& settings = formatSettings());
// The date, and the time when the value has one.
QString DateTimeToStr(DateTime value, const FormatSettings& settings = formatSettings());

// Parse a date (in the order of the short date format) and optionally a time; raise
// EConvertError naming the text.
DateTime StrToDate(const QString& text, const FormatSettings& settings = formatSettings());
DateTime StrToDateTime(const QString& text, const FormatSettings& settings = formatSettings());
DateTime StrToTime(const QString& text, const FormatSettings& settings = formatSettings());
std::optional<DateTime> TryStrToDate(const QString& text,
                                     const FormatSettings& settings = formatSettings());
std::optional<DateTime> TryStrToDateTime(const QString& text,
                                         const FormatSettings& settings = formatSettings());
std::optional<DateTime> TryStrToTime(const QString& text,
                                     const FormatSettings& settings = formatSettings());

// Numbers. FloatToStr gives the shortest text of up to 15 significant digits (scientific for
// very large or small magnitudes); FormatFloat applies a "#,##0.00"-style pattern with up to
// three ";"-separated sections (positive; negative; zero), rounding halves away from zero.
QString FloatToStr(double value, const FormatSettings& settings = formatSettings());
QString FormatFloat(const QString& pattern, double value,
                    const FormatSettings& settings = formatSettings());
double StrToFloat(const QString& text, const FormatSettings& settings = formatSettings());
std::optional<double> TryStrToFloat(const QString& text,
                                    const FormatSettings& settings = formatSettings());

QString IntToStr(qint64 value);
// Decimal, or hexadecimal with a leading "$" or "0x"; surrounding blanks allowed.
qint64 StrToInt64(const QString& text);
int StrToInt(const QString& text);
std::optional<qint64> TryStrToInt64(const QString& text);
std::optional<int> TryStrToInt(const QString& text);
int StrToIntDef(const QString& text, int defaultValue);

} // namespace cnm
