/*
 * Checks a date-time held as a count of days in a double against Qt's date and time types, in both
 * directions. A table drives the main mapping, and separate tests cover the sign of day zero,
 * rounding to milliseconds, differences in days and the round trip through QDateTime.
 */
#include "platform/DateTime.h"

#include <gtest/gtest.h>

namespace cnm {
namespace {

struct DayCase {
    // The whole part picks the day and the fraction runs forward in it: -1.25 is one day back,
    // 1899-12-29, plus 0.25 of 24 hours, so 06:00.
    double days;
    QDate date;
    QTime time;
};

// Day 0 is 1899-12-30; before it the whole part counts back and the fraction still runs forward.
const DayCase dayCases[] = {
    {0.0, {1899, 12, 30}, {0, 0}},
    {1.5, {1899, 12, 31}, {12, 0}},
    {2.0, {1900, 1, 1}, {0, 0}},
    {-1.25, {1899, 12, 29}, {6, 0}},
    {45291.75, {2023, 12, 31}, {18, 0}},
    {36526.0 + 1.0 / 86400.0, {2000, 1, 1}, {0, 0, 1}},
    {2958465.999988426, {9999, 12, 31}, {23, 59, 59}}, // last whole second of the range
};

TEST(DateTimeTest, DaysMapToDateAndTime) {
    for (const auto& c : dayCases) {
        DateTime value(c.days);
        EXPECT_EQ(value.date(), c.date) << c.days;
        EXPECT_EQ(value.time(), c.time) << c.days;
        DateTime back = DateTime::fromDateTime(c.date, c.time);
        // 1e-8 of a day is about 0.86 ms, so an error of a whole millisecond would fail.
        EXPECT_NEAR(back.days(), c.days, 1e-8) << c.days;
    }
}

TEST(DateTimeTest, NegativeFractionOfDayZeroIsStillDayZero) {
    // -0.5 and 0.5 name the same moment; building it gives the positive form.
    EXPECT_EQ(DateTime(-0.5).toQDateTime(), DateTime(0.5).toQDateTime());
    EXPECT_EQ(DateTime::fromDateTime({1899, 12, 30}, {12, 0}).days(), 0.5);
}

TEST(DateTimeTest, MillisecondRoundingCarriesIntoNextDay) {
    // This is 1e-10 of a day, under 9 microseconds, short of midnight. It rounds to a full 24
    // hours, so the date has to move on too.
    DateTime almostMidnight(1.0 + 0.9999999999);
    EXPECT_EQ(almostMidnight.date(), QDate(1900, 1, 1));
    EXPECT_EQ(almostMidnight.time(), QTime(0, 0));
}

TEST(DateTimeTest, DifferencesAreDayCounts) {
    DateTime start = DateTime::fromDateTime({2024, 2, 28}, {23, 0});
    DateTime end = DateTime::fromDateTime({2024, 2, 29}, {1, 0});
    EXPECT_NEAR((end.days() - start.days()) * DateTime::MillisecondsPerDay, 7200000.0, 0.5);
    EXPECT_EQ(start.addDays(1).date(), QDate(2024, 2, 29));
    EXPECT_EQ(start.dateOnly().time(), QTime(0, 0));
    EXPECT_LT(start, end);
}

TEST(DateTimeTest, QDateTimeRoundTripAndClock) {
    QDateTime local(QDate(2026, 12, 22), QTime(14, 53, 24, 125));
    EXPECT_EQ(DateTime::fromQDateTime(local).toQDateTime(), local);

    DateTime before = DateTime::now();
    DateTime today = DateTime::today();
    EXPECT_FALSE(today.hasTime());
    EXPECT_LE(today, before);
    EXPECT_LT(before.days() - today.days(), 1.0 + 1e-6);
}

} // namespace
} // namespace cnm
