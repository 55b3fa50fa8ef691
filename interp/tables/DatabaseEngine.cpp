/*
 * Converts dates to day numbers and back in integer arithmetic alone, with floorDiv under both
 * directions so that they stay inverse below zero too.
 */
#include "interp/tables/DatabaseEngine.h"

namespace interp {

namespace {

// Wide enough that no Int32 input overflows on the way.
int64_t floorDiv(int64_t a, int64_t b)
{
    // Division in C++ truncates toward zero: -7 / 2 gives -3 with a remainder, which is corrected
    // to -4.
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace

void databaseEngineMemory::DateToDay(
    int32_t month, int32_t day, int32_t year, int32_t &dayNumber) const
{
    // January and February count as months of the year before, so the leap day falls at the year's
    // end. For 1 January 2000 the terms are 336 + 2483334 - 51 + 1 - 32075 = 2451545.
    const int64_t l = month < 3 ? -1 : 0;
    dayNumber = int32_t(floorDiv((month - 2 - 12 * l) * 367, 12)
        + floorDiv((int64_t(year) + 4800 + l) * 1461, 4)
        - floorDiv(floorDiv(int64_t(year) + 4900 + l, 100) * 3, 4) + day - 32075);
}

void databaseEngineMemory::DayToDate(
    const int32_t &dayNumber, int32_t &month, int32_t &day, int32_t &year) const
{
    int64_t l = int64_t(dayNumber) + 68569;
    const int64_t n = floorDiv(4 * l, 146097);
    l -= floorDiv(146097 * n + 3, 4);
    const int64_t i = floorDiv(4000 * (l + 1), 1461001);
    l = l - floorDiv(1461 * i, 4) + 31;
    const int64_t j = floorDiv(80 * l, 2447);
    day = int32_t(l - floorDiv(2447 * j, 80));
    l = floorDiv(j, 11);
    month = int32_t(j + 2 - 12 * l);
    year = int32_t(100 * (n - 49) + i + l);
}

} // namespace interp
