/*
 * Checks the numeric functions that scripts call by name, and their three outcomes. A normal call
 * sets its result; an argument outside the domain of a logarithm, cotangent or arc function clears
 * Ok and sets a message; a result that is not finite or does not fit an integer raises a run-time
 * error that ends the run. Random numbers are held per library object, so two fresh objects give
 * the same sequence.
 */
#include "interp/lib/values/MathLibrary.h"
#include "interp/lib/RunTimeError.h"
#include "tests/interp/LibraryCall.h"

#include <bit>
#include <cmath>
#include <limits>
#include <set>

namespace {

using namespace interp;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

class MathLibraryTest : public ::testing::Test
{
protected:
    TMathLibrary library;
    TLibraryCall routines {library.Routines()};
};

TEST_F(MathLibraryTest, FunctionsGiveTheirValues)
{
    // Halves round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The integer range
    // applies after the fraction is gone, which lets 2147483647.9 pass trunc. A result too small
    // for a double, as with exp of -1000, is 0 and no error.
    const struct
    {
        const char *name;
        double argument;
        double expected;
    } cases[] = {
        {"exp", 1, std::exp(1.0)},
        {"exp", -1000, 0},
        {"sin", TMathLibrary::pi / 2, 1},
        {"cos", 0, 1},
        {"ln", std::exp(2.0), 2},
        {"log10", 1000, 3},
        {"log2", 0.25, -2},
        {"abs", -2.5, 2.5},
        {"arctan", 1, TMathLibrary::pi / 4},
        {"sqr", -3, 9},
        {"sqrt", 2.25, 1.5},
        {"sqrt", 0, 0},
        {"tan", TMathLibrary::pi / 4, 1},
        {"cotan", TMathLibrary::pi / 4, 1},
        {"arcsin", 0.5, 0.5235987755982989},
        {"arcsin", -1, -TMathLibrary::pi / 2},
        {"arccos", 0, TMathLibrary::pi / 2},
        {"arccos", -0.5, 2 * TMathLibrary::pi / 3},
        {"arccos", 1, 0},
        {"trunc", -2.7, -2},
        {"trunc", 2147483647.9, 2147483647},
        {"round", 2.5, 2},
        {"round", 3.5, 4},
        {"round", -2.5, -2},
        {"round", -2147483648.4, -2147483648.0},
    };
    for (const auto &c : cases) {
        TProcParms &parms = routines.call(c.name, {real(c.argument)});
        EXPECT_TRUE(parms.Ok) << c.name << " " << c.argument;
        EXPECT_NEAR(parms.Result().GetAsReal(), c.expected, 1e-12) << c.name << " " << c.argument;
    }
}

TEST_F(MathLibraryTest, ArgumentsOutsideTheDomainFailTheCallAndLeaveTheResult)
{
    const struct
    {
        const char *name;
        double argument;
    } cases[] = {{"ln", 0}, {"ln", -1}, {"log10", 0}, {"log2", -0.5}, {"cotan", 0},
        {"arcsin", 1.0000001}, {"arccos", -2}, {"arcsin", nan}, {"ln", nan}};
    for (const auto &c : cases) {
        // Leaves 49 as the result, so a failing call that wrote to it would be noticed.
        routines.call("sqr", {real(7)});
        TProcParms &parms = routines.call(c.name, {real(c.argument)});
        EXPECT_FALSE(parms.Ok) << c.name << " " << c.argument;
        EXPECT_EQ(parms.ErrorText, std::string(c.name) + ": argument out of range");
        EXPECT_EQ(parms.Result().GetAsReal(), 49) << c.name;
    }
}

TEST_F(MathLibraryTest, ResultsWithoutAFiniteValueEndTheRun)
{
    // A square root of -1 belongs here and not with the failed calls above. exp overflows a little
    // below 710, and the square of 1e200 would be 1e400, past the largest double of about 1.8e308.
    // The two integer rows are one step outside the 32-bit range.
    const struct
    {
        const char *name;
        double argument;
        const char *error;
    } cases[] = {
        {"sqrt", -1, "Invalid floating point operation"},
        {"exp", 710, "Floating point overflow"},
        {"sqr", 1e200, "Floating point overflow"},
        {"abs", -inf, "Floating point overflow"},
        {"sin", inf, "Invalid floating point operation"},
        {"exp", nan, "Invalid floating point operation"},
        {"trunc", 2147483648.0, "Integer overflow"},
        {"round", -2147483649.0, "Integer overflow"},
        {"trunc", nan, "Invalid floating point operation"},
        {"round", inf, "Floating point overflow"},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(
            RaisesWith<ERunTimeError>([&] { routines.call(c.name, {real(c.argument)}); }, c.error))
            << c.name << " " << c.argument;
    }
}

TEST_F(MathLibraryTest, RandomStaysBelowItsLimitAndRepeatsPerEngine)
{
    TMathLibrary other;
    std::vector<int32_t> first;
    for (int i = 0; i < 200; ++i) {
        const int32_t r = routines.call("random", {longint(10)}).Result().GetAsLongint();
        EXPECT_GE(r, 0);
        EXPECT_LT(r, 10);
        // Both objects draw once per round; an extra draw on either side would put them out of
        // step.
        EXPECT_EQ(other.Random(10), r);
        first.push_back(r);
    }
    // A generator stuck on a few values would pass the range checks but not this one.
    EXPECT_GT(std::set<int32_t>(first.begin(), first.end()).size(), 5u);
    // A limit of zero or less gives 0 and raises nothing.
    EXPECT_EQ(routines.call("random", {longint(0)}).Result().GetAsLongint(), 0);
    EXPECT_EQ(routines.call("random", {longint(-5)}).Result().GetAsLongint(), 0);
    const int32_t large = routines.call("random", {longint(2147483647)}).Result().GetAsLongint();
    // With the largest limit, a product that overflowed 32 bits could come out negative.
    EXPECT_GE(large, 0);
}

TEST_F(MathLibraryTest, PiIsTheNearestDouble)
{
    // Compares the bits, since a nearby double would pass a check with a tolerance.
    EXPECT_EQ(std::bit_cast<uint64_t>(TMathLibrary::pi), 0x400921FB54442D18u);
    EXPECT_STREQ(TMathLibrary::piName, "pi");
}

} // namespace
