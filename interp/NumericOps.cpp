/*
 * Gives doubles the script's whole-number and power arithmetic. Whole-number operands pass through
 * TruncInt64; the bit operations then work on unsigned 64-bit patterns and return doubles, exact
 * up to 2^53 in size. The Stored functions keep just the low bits.
 */
#include "interp/NumericOps.h"

#include "interp/ScannerText.h"

#include <cmath>
#include <limits>

namespace interp {

namespace {

constexpr double twoTo63 = 9223372036854775808.0;

uint64_t bits(double value)
{
    return uint64_t(TruncInt64(value));
}

double fromBits(uint64_t value)
{
    return double(int64_t(value));
}

int shiftCount(double count)
{
    const int64_t n = TruncInt64(count);
    return n < 0 || n > 63 ? -1 : int(n);
}

} // namespace

// The range checks come before the cast, which C++ leaves undefined for NaN or a value outside
// int64_t; 1e30 gives the largest integer.
int64_t TruncInt64(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= twoTo63)
        return std::numeric_limits<int64_t>::max();
    if (value < -twoTo63)
        return std::numeric_limits<int64_t>::min();
    return int64_t(value);
}

int32_t StoredInt32(double value)
{
    return int32_t(uint32_t(bits(value)));
}

uint16_t StoredWord(double value)
{
    // 65537 is stored as 1 and -1 as 65535.
    return uint16_t(bits(value));
}

uint8_t StoredByte(double value)
{
    return uint8_t(bits(value));
}

double Power(double base, double exponent)
{
    if (base == 0)
        return exponent == 0 ? 1.0 : 0.0;
    return SignOf(base) * std::pow(std::fabs(base), exponent);
}

bool Remainder(double dividend, double divisor, double &result)
{
    const int64_t a = TruncInt64(dividend);
    const int64_t b = TruncInt64(divisor);
    if (b == 0)
        return false;
    // The smallest integer % -1 overflows, so this remainder is set without dividing.
    result = b == -1 ? 0.0 : double(a % b);
    return true;
}

double BitAnd(double a, double b)
{
    return fromBits(bits(a) & bits(b));
}

double BitOr(double a, double b)
{
    return fromBits(bits(a) | bits(b));
}

double BitXor(double a, double b)
{
    return fromBits(bits(a) ^ bits(b));
}

double Complement(double a)
{
    return fromBits(~bits(a));
}

double ShiftLeft(double a, double count)
{
    const int n = shiftCount(count);
    return n < 0 ? 0.0 : fromBits(bits(a) << n);
}

double ShiftRight(double a, double count)
{
    const int n = shiftCount(count);
    // The bits are unsigned, so zeros come in: -8 shifted by 60 gives 15.
    return n < 0 ? 0.0 : fromBits(bits(a) >> n);
}

} // namespace interp
