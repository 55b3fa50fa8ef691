/*
 * Converts between server times and calendar components, and parses numbers independently of the
 * locale. Both time functions go through day counts based on 1970, which the two civil helpers
 * handle, and shift them by epochDays to the 1990 epoch. Divisions that may meet negative values
 * round down, so times before 1990 split correctly.
 */
#include "platform/ServerTime.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace {

constexpr qint64 nanosecondsPerSecond = 1000000000;
constexpr qint64 secondsPerDay = 86400;
// Days from 1970-01-01 to 1990-01-01.
constexpr qint64 epochDays = 7305;

qint64 floorDiv(qint64 a, qint64 b)
{
    // C++ division rounds toward zero: -1 / 86400 is 0, but the second before the epoch belongs to
    // day -1, which the correction gives.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
qint64 daysFromCivil(qint64 y, qint64 m, qint64 d)
{
    // January and February count as months of the previous year, which puts the leap day at the
    // end of the year. For 1990-01-01: y 1989, era 4, yoe 389, doy 306, doe 142385, and 584388 +
    // 142385 - 719468 = 7305, the value of epochDays.
    y -= m <= 2;
    const qint64 era = floorDiv(y, 400);
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse of daysFromCivil, with the same years starting in March: mp 0 is March and mp 10 is
// January, so January and February add one to the year at the end.
void civilFromDays(qint64 z, qint64 *y, qint64 *m, qint64 *d)
{
    z += 719468;
    const qint64 era = floorDiv(z, 146097);
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = yoe + era * 400 + (*m <= 2);
}

} // namespace

void vmrGetTimeComponents(qint32 *year, qint32 *month, qint32 *day, qint32 *hour, qint32 *minute,
    qint32 *second, qint32 *nanoseconds, const qint64 *time)
{
    // Time -1 gives second -1, day -1 and second of day 86399: 1989-12-31 23:59:59.
    const qint64 totalSeconds = floorDiv(*time, nanosecondsPerSecond);
    const qint64 days = floorDiv(totalSeconds, secondsPerDay);
    const qint64 secondOfDay = totalSeconds - days * secondsPerDay;
    qint64 y, m, d;
    civilFromDays(days + epochDays, &y, &m, &d);
    *year = static_cast<qint32>(y);
    *month = static_cast<qint32>(m);
    *day = static_cast<qint32>(d);
    *hour = static_cast<qint32>(secondOfDay / 3600);
    *minute = static_cast<qint32>(secondOfDay / 60 % 60);
    *second = static_cast<qint32>(secondOfDay % 60);
    // The remainder takes the sign of the time, so a negative one moves up by a second to match
    // the rounding down above: -1 becomes 999999999.
    const qint64 remainder = *time % nanosecondsPerSecond;
    *nanoseconds
        = static_cast<qint32>(remainder < 0 ? remainder + nanosecondsPerSecond : remainder);
}

void vmrSetTimeComponents(qint64 *time, qint32 year, qint32 month, qint32 day, qint32 hour,
    qint32 minute, qint32 second, qint32 nanoseconds)
{
    // Counting months from 0 lets the division carry years both ways: month 13 has index 12,
    // giving January a year later; month 0 has index -1, giving December a year earlier.
    const qint64 monthIndex = qint64(month) - 1;
    const qint64 y = year + floorDiv(monthIndex, 12);
    const qint64 m = monthIndex - floorDiv(monthIndex, 12) * 12 + 1;
    // The day is added to the first of the month as a plain count, so day 0 or 32 carries over by
    // itself.
    const qint64 days = daysFromCivil(y, m, 1) + (qint64(day) - 1) - epochDays;
    // A year such as 2300 already exceeds 64 bits in nanoseconds, so the sum is made in 128 bits
    // and limited at the end.
    const __int128 seconds
        = __int128(days) * secondsPerDay + qint64(hour) * 3600 + qint64(minute) * 60 + second;
    const __int128 total = seconds * nanosecondsPerSecond + nanoseconds;
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    constexpr qint64 highest = std::numeric_limits<qint64>::max();
    *time = total < lowest ? lowest : total > highest ? highest : static_cast<qint64>(total);
}

double vmr_string_to_float(const char *text, bool *ok)
{
    if (ok)
        *ok = false;
    if (!text)
        return 0.0;
    const char *end = text + std::strlen(text);
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (text < end && isBlank(*text))
        ++text;
    while (end > text && isBlank(end[-1]))
        --end;
    // from_chars takes no leading '+', so it is skipped here; a second sign is refused, or "+-5"
    // would pass as -5.
    if (text < end && *text == '+') {
        ++text;
        if (text < end && (*text == '-' || *text == '+'))
            return 0.0;
    }
    double value = 0.0;
    const auto [stop, error] = std::from_chars(text, end, value);
    if (error != std::errc())
        return 0.0;
    // Parsing may stop early: "12abc" returns 12.0 with ok false.
    if (ok)
        *ok = stop == end;
    return value;
}
