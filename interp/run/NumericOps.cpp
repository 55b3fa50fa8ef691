/*
 * Carries out the script's operators on doubles and turns literal text into numbers. The bit
 * operators and shifts pass their operands through bits to a 64-bit pattern and bring it back as a
 * signed number through fromBits, which rounds results needing more than 53 bits. ApplyBitOperator
 * picks among them by token and updates the left operand in place.
 */
#include "interp/run/NumericOps.h"

#include "interp/scan/ScannerText.h"
#include "interp/scan/Tokens.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace interp {

namespace {

uint64_t bits(double value)
{
    return uint64_t(TruncInt64(value));
}

double fromBits(uint64_t value)
{
    return double(int64_t(value));
}

// Gives -1 outside 0 to 63, where C++ leaves a 64-bit shift undefined. Truncation comes first, so
// -0.5 counts as 0.
int shiftCount(double count)
{
    const int64_t n = TruncInt64(count);
    return n < 0 || n > 63 ? -1 : int(n);
}

} // namespace

double Power(double base, double exponent)
{
    if (base == 0)
        return exponent == 0 ? 1.0 : 0.0;
    // pow gives NaN for a negative base with a fractional exponent, so the sign is applied
    // afterwards: -4 to the power 0.5 is -2.
    return SignOf(base) * std::pow(std::fabs(base), exponent);
}

bool Remainder(double dividend, double divisor, double &result)
{
    const int64_t a = TruncInt64(dividend);
    const int64_t b = TruncInt64(divisor);
    if (b == 0)
        return false;
    // The smallest 64-bit value % -1 would overflow; the remainder by -1 is 0 in any case.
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
    // The pattern is unsigned, so zeros come in from the left: -1 shifted by 60 gives 15.
    return n < 0 ? 0.0 : fromBits(bits(a) >> n);
}

bool IntegerLiteral(const std::string &text, double &value)
{
    const bool hex = !text.empty() && text[0] == '$';
    const std::string digits = hex ? text.substr(1) : text;
    if (digits.empty() || digits.size() > (hex ? 8u : 10u))
        return false;
    char *end = nullptr;
    errno = 0;
    const unsigned long long number = std::strtoull(digits.c_str(), &end, hex ? 16 : 10);
    if (errno != 0 || *end != '\0')
        return false;
    if (hex) {
        // The top bit of eight digits becomes the sign: $FFFFFFFF gives -1, while decimal
        // 2147483648 is refused below.
        value = int32_t(uint32_t(number));
        return true;
    }
    if (number > uint64_t(INT32_MAX))
        return false;
    value = double(number);
    return true;
}

bool RealLiteral(const std::string &text, double &value)
{
    char *end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // Text left over means failure, but value is already written: "1E" returns false with value 1.
    return !text.empty() && *end == '\0';
}

bool IsSumOperator(int token)
{
    return token == tok::Plus || token == tok::Minus || token == tok::Or || token == tok::Xor;
}

bool IsTermOperator(int token)
{
    return token == tok::Slash || token == tok::Star || token == tok::Percent || token == tok::And
        || token == tok::Shl || token == tok::Shr;
}

bool ApplyBitOperator(int token, double &value, double right)
{
    switch (token) {
    case tok::Or:
        value = BitOr(value, right);
        return true;
    case tok::Xor:
        value = BitXor(value, right);
        return true;
    case tok::Percent:
        // The dividend is passed by value, so value can also receive the result; it stays
        // unchanged for a zero divisor.
        return Remainder(value, right, value);
    case tok::And:
        value = BitAnd(value, right);
        return true;
    case tok::Shl:
        value = ShiftLeft(value, right);
        return true;
    // Tokens not listed above are treated as a right shift, so the caller must pass an operator
    // token.
    default:
        value = ShiftRight(value, right);
        return true;
    }
}

} // namespace interp
