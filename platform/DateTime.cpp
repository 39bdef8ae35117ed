#include "platform/DateTime.h"

#include <cmath>

namespace cnm {
namespace {

const QDate& epoch() {
    static const QDate day0(1899, 12, 30);
    return day0;
}

// Splits a value into its day number and milliseconds since midnight, carrying a rounded
// 86 400 000 into the next day.
void split(double days, qint64& day, qint64& msecs) {
    double whole = std::trunc(days);
    double fraction = std::fabs(days - whole);
    day = static_cast<qint64>(whole);
    msecs = std::llround(fraction * DateTime::MillisecondsPerDay);
    if (msecs >= static_cast<qint64>(DateTime::MillisecondsPerDay)) {
        msecs -= static_cast<qint64>(DateTime::MillisecondsPerDay);
        day += days < 0 ? -1 : 1;
    }
}

} // namespace

DateTime DateTime::now() {
    return fromQDateTime(QDateTime::currentDateTime());
}

DateTime DateTime::today() {
    return fromDate(QDate::currentDate());
}

DateTime DateTime::fromDate(QDate date) {
    return DateTime(static_cast<double>(epoch().daysTo(date)));
}

DateTime DateTime::fromTime(QTime time) {
    return DateTime(time.msecsSinceStartOfDay() / MillisecondsPerDay);
}

DateTime DateTime::fromDateTime(QDate date, QTime time) {
    double day = static_cast<double>(epoch().daysTo(date));
    double fraction = fromTime(time).days();
    return DateTime(day < 0 ? day - fraction : day + fraction);
}

DateTime DateTime::fromQDateTime(const QDateTime& value) {
    QDateTime local = value.toLocalTime();
    return fromDateTime(local.date(), local.time());
}

QDate DateTime::date() const {
    qint64 day, msecs;
    split(days_, day, msecs);
    return epoch().addDays(day);
}

QTime DateTime::time() const {
    qint64 day, msecs;
    split(days_, day, msecs);
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs));
}

QDateTime DateTime::toQDateTime() const {
    return QDateTime(date(), time());
}

bool DateTime::hasTime() const {
    return time().msecsSinceStartOfDay() != 0;
}

} // namespace cnm
