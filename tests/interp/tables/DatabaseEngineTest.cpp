/*
 * Checks the conversion between calendar dates and day numbers, first through the engine and then
 * through a table that passes it on. Known dates fix the scale, and a walk over all days shows
 * that both directions agree.
 */
#include "interp/tables/DatabaseEngine.h"
#include "interp/scan/SourceTables.h"

#include <gtest/gtest.h>

namespace {

using namespace interp;

int32_t dayOf(int month, int day, int year)
{
    int32_t dayNumber = 0;
    databaseEngineMemory().DateToDay(month, day, year, dayNumber);
    return dayNumber;
}

TEST(DatabaseEngineTest, DayNumbersAreJulianDayNumbers)
{
    // The Gregorian rules also apply before 1582, and years are counted through 0, so day 0 falls
    // in year -4713.
    const struct
    {
        int month, day, year;
        int32_t dayNumber;
    } cases[] = {{1, 1, 2000, 2451545}, {11, 24, -4713, 0}, {11, 23, -4713, -1}, {1, 1, 1, 1721426},
        {12, 31, 9999, 5373484}, {10, 15, 1582, 2299161}};
    for (const auto &c : cases)
        EXPECT_EQ(dayOf(c.month, c.day, c.year), c.dayNumber) << c.year << '-' << c.month;
}

TEST(DatabaseEngineTest, LeapYearsFollowTheCenturyRules)
{
    const struct
    {
        int year;
        int februaryDays;
    } cases[] = {{2000, 29}, {1900, 28}, {2100, 28}, {2400, 29}, {2024, 29}, {2023, 28}, {4, 29},
        {-4, 29}, {-100, 28}, {-400, 29}};
    // The distance from 1 February to 1 March is the length of February.
    for (const auto &c : cases)
        EXPECT_EQ(dayOf(3, 1, c.year) - dayOf(2, 1, c.year), c.februaryDays) << c.year;
}

// Every day from before the epoch of day numbers to the end of year 9999 converts back to
// the date it came from, and consecutive dates have consecutive numbers.
TEST(DatabaseEngineTest, EveryDateRoundTrips)
{
    const databaseEngineMemory engine;
    const int32_t first = dayOf(1, 1, -6000);
    // The walk covers 16000 years, so its checks use ASSERT to stop at the first wrong day.
    const int32_t last = dayOf(12, 31, 9999);
    ASSERT_LT(first, 0);
    int32_t month = 0, day = 0, year = 0;
    engine.DayToDate(first, month, day, year);
    ASSERT_EQ(year, -6000);
    for (int32_t n = first; n <= last; ++n) {
        int32_t nextMonth = 0, nextDay = 0, nextYear = 0;
        engine.DayToDate(n, nextMonth, nextDay, nextYear);
        const bool sameMonth = nextMonth == month && nextYear == year && nextDay == day + 1;
        const bool nextMonthStarts = nextDay == 1
            && ((nextMonth == month + 1 && nextYear == year)
                || (nextMonth == 1 && month == 12 && nextYear == year + 1));
        // The first day is exempt because month, day and year already hold that same date.
        ASSERT_TRUE(n == first || sameMonth || nextMonthStarts) << n;
        ASSERT_EQ(dayOf(nextMonth, nextDay, nextYear), n);
        month = nextMonth;
        day = nextDay;
        year = nextYear;
    }
    EXPECT_EQ(year, 9999);
}

TEST(DatabaseEngineTest, TablesConvertThroughTheirEngine)
{
    TCODE table;
    int32_t dayNumber = 0;
    table.DateToDay(3, 1, 2000, dayNumber);
    int32_t february28 = 0;
    table.DateToDay(2, 28, 2000, february28);
    // 2000 is a leap year, so 29 February lies between the two dates.
    EXPECT_EQ(dayNumber - february28, 2);
    int32_t month = 0, day = 0, year = 0;
    table.DayToDate(dayNumber, month, day, year);
    EXPECT_EQ(month, 3);
    EXPECT_EQ(day, 1);
    EXPECT_EQ(year, 2000);
}

TEST(DatabaseEngineTest, ATableNameIsCutTo38Characters)
{
    const std::string name(40, 'N');
    TLABELS table(name);
    EXPECT_EQ(table.TableName(), std::string(38, 'N'));
}

} // namespace
