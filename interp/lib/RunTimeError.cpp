/*
 * Checks numeric results before they reach a script and throws the run's error for those that
 * cannot be represented.
 */
#include "interp/lib/RunTimeError.h"

#include <cmath>

namespace interp {

double FiniteResult(double value)
{
    if (std::isnan(value))
        throw ERunTimeError(QStringLiteral("Invalid floating point operation"));
    if (std::isinf(value))
        throw ERunTimeError(QStringLiteral("Floating point overflow"));
    return value;
}

int32_t LongintResult(double value)
{
    // NaN has to be stopped here, because both range comparisons below are false for it.
    FiniteResult(value);
    if (value < -2147483648.0 || value > 2147483647.0)
        throw ERunTimeError(QStringLiteral("Integer overflow"));
    return int32_t(value);
}

} // namespace interp
