/*
 * Checks the date routines that scripts call, with a clock held in the fixture in place of the
 * system's. The library asks a function for the time, and that function reads a member, so a test
 * moves the clock by changing the member between calls. Calls go by routine name, and results come
 * back either as the result or in the parameters passed in.
 */
#include "interp/lib/values/DateLibrary.h"
#include "interp/lib/RunTimeError.h"
#include "tests/interp/LibraryCall.h"

namespace {

using namespace interp;

class DateLibraryTest : public ::testing::Test
{
protected:
    // A Sunday, with hour, minute, second and millisecond all different, so that swapped
    // parameters would show.
    QDateTime now {QDate(2000, 1, 2), QTime(14, 5, 9, 123)};
    TDateLibrary library {[this] { return now; }};
    TLibraryCall routines {library.Routines()};
};

TEST_F(DateLibraryTest, DateAndTimeComeFromTheClock)
{
    // The zeros are placeholders that the routine overwrites; the values are read back from the
    // same parameters.
    TProcParms &date = routines.call("GetDate", {word(0), word(0), word(0), word(0)});
    EXPECT_EQ(date.GetParameter(1).GetAsWord(), 2000);
    EXPECT_EQ(date.GetParameter(2).GetAsWord(), 1);
    EXPECT_EQ(date.GetParameter(3).GetAsWord(), 2);
    EXPECT_EQ(date.GetParameter(4).GetAsWord(), 1) << "a Sunday";
    // Six days after Sunday 2 January is Saturday 8 January, the other end of the weekday count
    // from 1 to 7.
    now = now.addDays(6);
    EXPECT_EQ(
        routines.call("GetDate", {word(0), word(0), word(0), word(0)}).GetParameter(4).GetAsWord(),
        7)
        << "a Saturday";
    TProcParms &time = routines.call("GetTime", {word(0), word(0), word(0), word(0)});
    EXPECT_EQ(time.GetParameter(1).GetAsWord(), 14);
    EXPECT_EQ(time.GetParameter(2).GetAsWord(), 5);
    EXPECT_EQ(time.GetParameter(3).GetAsWord(), 9);
    EXPECT_EQ(time.GetParameter(4).GetAsWord(), 123);
}

TEST_F(DateLibraryTest, TheClockIsNeverSet)
{
    // The arguments form a valid date, so the refusal does not come from a range check.
    EXPECT_TRUE(RaisesWith<ERunTimeError>(
        [&] {
            routines.call("SetDate", {word(2001), word(2), word(3)});
        },
        "SetDate: scripts cannot set the system clock"));
    EXPECT_TRUE(RaisesWith<ERunTimeError>(
        [&] {
            routines.call("SetTime", {word(1), word(2), word(3), word(4)});
        },
        "SetTime: scripts cannot set the system clock"));
}

TEST_F(DateLibraryTest, JulianDayNumbers)
{
    // Dates around a leap day and a change of year must be one apart: 29 February 2000 is 59 days
    // after 1 January, 2451545 + 59 = 2451604. Year 0 and year 65535 are the ends of what a WORD
    // can hold.
    const struct
    {
        int month;
        int day;
        int year;
        int32_t julian;
    } cases[] = {
        {1, 1, 2000, 2451545},
        {2, 29, 2000, 2451604},
        {3, 1, 2000, 2451605},
        {12, 31, 1999, 2451544},
        {10, 15, 1582, 2299161},
        {1, 1, 0, 1721060},
        {12, 31, 65535, 25657591},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(routines.call("GregToJul", {word(c.month), word(c.day), word(c.year)})
                      .Result()
                      .GetAsLongint(),
            c.julian)
            << c.year << "-" << c.month << "-" << c.day;
        // The day number is the first parameter, so month, day and year come back in parameters 2
        // to 4.
        TProcParms &date
            = routines.call("JulToGreg", {longint(c.julian), word(0), word(0), word(0)});
        EXPECT_EQ(date.GetParameter(2).GetAsWord(), c.month);
        EXPECT_EQ(date.GetParameter(3).GetAsWord(), c.day);
        EXPECT_EQ(date.GetParameter(4).GetAsWord(), c.year);
    }
    // Any day number converts without fault, even where the year does not fit a WORD.
    for (const double julian : {-2147483648.0, 2147483647.0, 0.0})
        routines.call("JulToGreg", {longint(julian), word(0), word(0), word(0)});
}

} // namespace
