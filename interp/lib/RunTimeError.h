#pragma once
// Failures of the built-in libraries that end the script's run with their text: arithmetic
// that has no finite result, and files and folders that cannot be used. The engine reports them
// as the run's error; they never reach the host.
#include "messaging/core/VmrException.h"

#include <cstdint>
#include <string_view>

namespace interp {

class ERunTimeError : public EVmrException
{
public:
    using EVmrException::EVmrException;
};

class EInOutError : public ERunTimeError
{
public:
    using ERunTimeError::ERunTimeError;
};

// The value, or the run-time error of a NaN or infinite result.
double FiniteResult(double value);
// The value truncated or rounded into a LONGINT, or the run-time error when it does not fit.
int32_t LongintResult(double value);

} // namespace interp
