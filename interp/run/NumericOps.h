#pragma once
// The numeric operators of the script language and the conversions of a number stored into
// an integer type. Numbers are doubles; integer operators work on operands truncated to 64
// bits. Every input has a defined result: NaN truncates to 0 and values beyond the 64-bit
// range to its nearest end.
#include "interp/scan/Tokens.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace interp {

inline int64_t TruncInt64(double value)
{
    constexpr double twoTo63 = 9223372036854775808.0;
    if (std::isnan(value))
        return 0;
    if (value >= twoTo63)
        return std::numeric_limits<int64_t>::max();
    if (value < -twoTo63)
        return std::numeric_limits<int64_t>::min();
    return int64_t(value);
}

// The low bits of the truncated value, as INTEGER and LONGINT, WORD and BYTE store it.
inline int32_t StoredInt32(double value)
{
    return int32_t(uint32_t(uint64_t(TruncInt64(value))));
}
inline uint16_t StoredWord(double value)
{
    return uint16_t(uint64_t(TruncInt64(value)));
}
inline uint8_t StoredByte(double value)
{
    return uint8_t(uint64_t(TruncInt64(value)));
}

// The sign of the base times |base| to the power; 0 to the power 0 is 1, to any other 0.
// Powers that are exactly representable come out exact.
double Power(double base, double exponent);
// The remainder of the truncated operands with the dividend's sign; false for a zero divisor.
bool Remainder(double dividend, double divisor, double &result);
double BitAnd(double a, double b);
double BitOr(double a, double b);
double BitXor(double a, double b);
double Complement(double a);
// Shifts by the truncated count; a count outside 0 to 63 shifts every bit out.
double ShiftLeft(double a, double count);
double ShiftRight(double a, double count);

// An integer literal, decimal or hexadecimal after "$", as a signed 32-bit value; false when
// it is none or out of range.
bool IntegerLiteral(const std::string &text, double &value);
bool RealLiteral(const std::string &text, double &value);

// The binary operators of a numeric expression other than + - / *: OR XOR % AND SHL SHR.
// False for a remainder by zero.
bool ApplyBitOperator(int token, double &value, double right);

// The binary operators of a numeric expression by their token: the sum level's + - OR XOR and
// the term level's / * % AND SHL SHR. False for a remainder by zero.
inline bool ApplyOperator(int token, double &value, double right)
{
    switch (token) {
    case tok::Plus:
        value += right;
        return true;
    case tok::Minus:
        value -= right;
        return true;
    case tok::Slash:
        value /= right;
        return true;
    case tok::Star:
        value *= right;
        return true;
    default:
        return ApplyBitOperator(token, value, right);
    }
}
bool IsSumOperator(int token);
bool IsTermOperator(int token);

} // namespace interp
