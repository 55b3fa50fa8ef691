/*
 * Checks the server's time format, a signed 64-bit count of nanoseconds from the start of 1990,
 * and the conversions between it, calendar components, Qt date-times and system times. It also
 * covers the parsing of decimal text and the grouping of data type codes into simple types.
 */
#include "messaging/wire/VmrTypes.h"
#include "platform/ServerTime.h"

#include <gtest/gtest.h>

TEST(ServerTime, EpochIsTheStartOf1990)
{
    // Starts at a value other than the expected 0, so the check fails if nothing is written.
    qint64 time = -1;
    vmrSetTimeComponents(&time, 1990, 1, 1, 0, 0, 0, 0);
    EXPECT_EQ(time, 0);
    // One nanosecond before the epoch, which shows both the unit and that earlier times are
    // negative.
    vmrSetTimeComponents(&time, 1989, 12, 31, 23, 59, 59, 999999999);
    EXPECT_EQ(time, -1);
}

TEST(ServerTime, ComponentsRoundTrip)
{
    struct Case
    {
        qint32 year, month, day, hour, minute, second, nanoseconds;
    };
    // Covers the leap day of 2000, times before the epoch, and the last nanosecond that a 64-bit
    // count from 1970 could hold; counted from 1990 it is still well within range.
    const Case cases[] = {
        {1990, 1, 1, 0, 0, 0, 0},
        {2000, 2, 29, 12, 34, 56, 789000000},
        {2024, 12, 31, 23, 59, 59, 999999999},
        {1970, 1, 1, 0, 0, 0, 1},
        {1900, 3, 1, 6, 0, 0, 0},
        {2262, 4, 11, 23, 47, 16, 854775807},
    };
    for (const Case &c : cases) {
        qint64 time;
        vmrSetTimeComponents(
            &time, c.year, c.month, c.day, c.hour, c.minute, c.second, c.nanoseconds);
        Case back;
        vmrGetTimeComponents(&back.year, &back.month, &back.day, &back.hour, &back.minute,
            &back.second, &back.nanoseconds, &time);
        EXPECT_EQ(QList<qint32>({back.year, back.month, back.day, back.hour, back.minute,
                      back.second, back.nanoseconds}),
            QList<qint32>({c.year, c.month, c.day, c.hour, c.minute, c.second, c.nanoseconds}))
            << c.year << "-" << c.month << "-" << c.day;
    }
}

// The limits lie about 292 years either side of 1990, and splitting them must lose nothing.
TEST(ServerTime, ExtremesSplitIntoValidComponents)
{
    for (qint64 time : {qint64(INT64_MIN), qint64(INT64_MAX), qint64(-1)}) {
        qint32 y, mo, d, h, mi, s, ns;
        vmrGetTimeComponents(&y, &mo, &d, &h, &mi, &s, &ns, &time);
        qint64 back;
        vmrSetTimeComponents(&back, y, mo, d, h, mi, s, ns);
        EXPECT_EQ(back, time);
        // Holds for negative times too: -1 splits into the last second of 1989 with 999999999
        // nanoseconds, not into a negative remainder.
        EXPECT_TRUE(ns >= 0 && ns < 1000000000);
    }
    qint64 saturated;
    // The year 3000 is beyond the range, so the result stops at the maximum instead of wrapping
    // round.
    vmrSetTimeComponents(&saturated, 3000, 1, 1, 0, 0, 0, 0);
    EXPECT_EQ(saturated, INT64_MAX);
}

TEST(ServerTime, ComponentsCarryOver)
{
    qint64 carried, plain;
    // Month 13 of 2023 is January 2024, day 0 steps back to 31 December, and hour 24 moves on to
    // midnight of 1 January 2024.
    vmrSetTimeComponents(&carried, 2023, 13, 0, 24, 0, 0, 0);
    vmrSetTimeComponents(&plain, 2024, 1, 1, 0, 0, 0, 0);
    EXPECT_EQ(carried, plain);
}

TEST(ServerTime, StringToFloatParsesDecimalText)
{
    struct Case
    {
        const char *text;
        double value;
        bool ok;
    };
    // Trailing text clears the flag but keeps the number read so far, so "1,5" gives 1.0; an
    // overflow such as "1e999" gives 0.0.
    const Case cases[]
        = {{"12.5", 12.5, true}, {" -3e2 ", -300.0, true}, {"+7", 7.0, true}, {"1,5", 1.0, false},
            {"abc", 0.0, false}, {"", 0.0, false}, {"+-1", 0.0, false}, {"1e999", 0.0, false}};
    for (const Case &c : cases) {
        // Preset to the opposite, so the parser has to set the flag in both cases.
        bool ok = !c.ok;
        EXPECT_EQ(vmr_string_to_float(c.text, &ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    EXPECT_EQ(vmr_string_to_float(nullptr), 0.0);
}

TEST(VmrTypes, DateTimeAndSystemTimeConversions)
{
    qint64 time;
    // The fraction is just below 124 ms; both conversions must cut it to 123 rather than round up.
    vmrSetTimeComponents(&time, 2021, 6, 15, 8, 30, 45, 123999999);
    EXPECT_EQ(
        VmrTimetoDateTime(time), QDateTime(QDate(2021, 6, 15), QTime(8, 30, 45, 123), Qt::UTC));

    const TVmrSystemTime st = VmrTimetoSystemTime(time);
    TVmrSystemTime expected;
    expected.wYear = 2021;
    expected.wMonth = 6;
    expected.wDay = 15;
    expected.wHour = 8;
    expected.wMinute = 30;
    expected.wSecond = 45;
    expected.wMilliseconds = 123;
    EXPECT_EQ(st, expected);

    // 15 June 2021 was a Tuesday, so 5 is a mismatch that the conversion back has to ignore.
    expected.wDayOfWeek = 5;
    qint64 millisecondTime;
    vmrSetTimeComponents(&millisecondTime, 2021, 6, 15, 8, 30, 45, 123000000);
    EXPECT_EQ(SystemTimeToVmrTime(expected), millisecondTime);
    // Going through a date-time drops everything below a millisecond, so the result is not the
    // original time.
    EXPECT_EQ(DateTimeToVmrTime(VmrTimetoDateTime(time)), millisecondTime);
}

TEST(VmrTypes, SimpleTypeOfEveryCode)
{
    // The lists cover the codes 0 to 34 without a gap; 1000 and -1 show that codes outside that
    // run count as strings.
    const QList<QPair<QList<int>, TVmrSimpleType>> classes = {
        {{1, 2, 3, 4, 5, 6, 19, 20, 21, 22}, vstInteger},
        {{7, 8, 9, 12, 13, 15, 18, 24, 25, 26, 27}, vstFloat},
        {{0, 11, 16, 34, 1000, -1}, vstString},
        {{10, 17, 30, 31}, vstBoolean},
        {{14, 23, 28, 29, 32, 33}, vstTimeStamp},
    };
    for (const auto &[codes, simpleType] : classes)
        for (int code : codes)
            EXPECT_EQ(getSimpleType(code), simpleType) << code;
}
