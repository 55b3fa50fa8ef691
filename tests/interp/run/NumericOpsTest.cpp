/*
 * Checks the numeric helpers directly, without running a script. Operands arrive as doubles and
 * are cut toward zero before integer work. Remainder returns whether it succeeded and delivers the
 * number through its last argument, while the other helpers return their result.
 */
#include "interp/run/NumericOps.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace interp;

const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

TEST(NumericOpsTest, OperatorsOnTruncatedIntegers)
{
    double r = 0;
    // The result takes the sign of the left operand: -7 % 3 is -1, but 7 % -3 is 1.
    const struct
    {
        double a, b, result;
    } remainders[] = {{7, 3, 1}, {-7, 3, -1}, {7.9, 3, 1}, {7, -3, 1}, {-9.2e18, -1, 0}};
    for (const auto &c : remainders) {
        ASSERT_TRUE(Remainder(c.a, c.b, r)) << c.a;
        EXPECT_EQ(r, c.result) << c.a << " % " << c.b;
    }
    // 0.5 is cut to a divisor of 0, so the call must report failure.
    EXPECT_FALSE(Remainder(7, 0.5, r));
    EXPECT_FALSE(Remainder(7, notANumber, r));

    EXPECT_EQ(ShiftLeft(1, 4), 16);
    EXPECT_EQ(ShiftRight(256, 4.9), 16);
    // Zero bits enter from the left, so -1 does not stay -1. Shift counts outside 0 to 63 give 0.
    EXPECT_EQ(ShiftRight(-1, 1), double(std::numeric_limits<int64_t>::max()));
    EXPECT_EQ(ShiftLeft(1, 64), 0);
    EXPECT_EQ(ShiftLeft(1, -1), 0);
    EXPECT_EQ(ShiftRight(1, 1e30), 0);
    EXPECT_EQ(ShiftLeft(1, 63), double(std::numeric_limits<int64_t>::min()));
    EXPECT_EQ(Complement(0), -1);
    EXPECT_EQ(BitAnd(12, 10), 8);
    EXPECT_EQ(BitOr(12.7, 3), 15);
    EXPECT_EQ(BitXor(-1, 1), -2);
}

TEST(NumericOpsTest, PowersKeepTheSignOfTheBaseAndExactValues)
{
    const struct
    {
        double base, exponent, result;
    } cases[] = {{2, 3, 8}, {-2, 2, -4}, {-2, 3, -8}, {0, 0, 1}, {0, 5, 0}, {0, -1, 0},
        {10, 15, 1e15}, {3, 20, 3486784401.0}, {2, -2, 0.25}, {4, 0.5, 2}, {1.5, 2, 2.25}};
    for (const auto &c : cases)
        EXPECT_EQ(Power(c.base, c.exponent), c.result) << c.base << " POWER " << c.exponent;
    EXPECT_EQ(StoredInt32(Power(2, 3)), 8);
}

TEST(NumericOpsTest, StoringIntoIntegersKeepsTheLowBits)
{
    // 300.9 becomes 300, whose low byte is 300 - 256 = 44. Positive infinity sets all bits;
    // negative infinity and not-a-number clear them.
    const struct
    {
        double value;
        int32_t int32;
        uint16_t word;
        uint8_t byte;
    } cases[] = {{65537, 65537, 1, 1}, {-1, -1, 65535, 255}, {300.9, 300, 300, 44},
        {-2.7, -2, 65534, 254}, {4294967296.0 + 5, 5, 5, 5}, {notANumber, 0, 0, 0},
        {infinity, -1, 65535, 255}, {-infinity, 0, 0, 0}, {1e300, -1, 65535, 255}};
    for (const auto &c : cases) {
        EXPECT_EQ(StoredInt32(c.value), c.int32) << c.value;
        EXPECT_EQ(StoredWord(c.value), c.word) << c.value;
        EXPECT_EQ(StoredByte(c.value), c.byte) << c.value;
    }
}

} // namespace
