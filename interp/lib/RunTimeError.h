#pragma once
// Failures of the built-in libraries that end the script's run with their text: arithmetic
// that has no finite result, and files and folders that cannot be used. The engine reports them
// as the run's error, number 61 with their text; they never reach the host.
#include "messaging/core/VmrException.h"

#include <cstdint>
#include <string_view>

namespace interp {

class ERunTimeError : public EVmrException
{
public:
    explicit ERunTimeError(const QString &text)
        : EVmrException(text)
        , m_text(text)
    {
    }
    // The error as the script's user reads it, without where it was raised.
    const QString &text() const { return m_text; }

private:
    QString m_text;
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
