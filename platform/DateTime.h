#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <compare>

namespace cnm {

// A point in time as a count of days since 1899-12-30 with the time of day as the fraction,
// so that differences of two values are day counts ("(Ahora - Inicio) * 86400000" gives ms).
// Before day 0 the whole part counts days backwards while the fraction still runs forward
// from midnight: -1.25 is 1899-12-29 06:00.
class DateTime {
public:
    static constexpr double MillisecondsPerDay = 86400000.0;

    constexpr DateTime() = default;
    constexpr explicit DateTime(double days) : days_(days) {}

    static DateTime now();   // local time
    static DateTime today(); // local date, midnight
    static DateTime fromDate(QDate date);
    static DateTime fromTime(QTime time); // a fraction of a day
    static DateTime fromDateTime(QDate date, QTime time);
    static DateTime fromQDateTime(const QDateTime& value); // taken as local time

    constexpr double days() const { return days_; }
    QDate date() const;
    QTime time() const; // rounded to the millisecond
    QDateTime toQDateTime() const; // local time
    bool hasTime() const;

    constexpr DateTime addDays(double days) const { return DateTime(days_ + days); }
    DateTime dateOnly() const { return fromDate(date()); }

    constexpr auto operator<=>(const DateTime&) const = default;

private:
    double days_ = 0.0;
};

} // namespace cnm
