/*
 * Parses decimal text into a scaled 128-bit integer and tests divisibility on such integers. Since
 * both operands count the same unit, the remainder of the counts answers for the numbers
 * themselves.
 */
#include "model/ExactDecimal.h"

namespace {

// With 18 decimals this makes at most 36 digits, which __int128 holds; leading zeros count towards
// the limit too.
constexpr int maxWholeDigits = 18;

} // namespace

std::optional<TExactDecimal> TExactDecimal::FromText(const QString &text)
{
    const QString compact = QString(text).remove(QLatin1Char(' '));
    qsizetype at = 0;
    bool negative = false;
    if (at < compact.size() && (compact[at] == QLatin1Char('-') || compact[at] == QLatin1Char('+')))
        negative = compact[at++] == QLatin1Char('-');
    __int128 units = 0;
    int whole = 0;
    int fraction = -1;
    bool digits = false;
    for (; at < compact.size(); ++at) {
        const QChar c = compact[at];
        if (c == QLatin1Char('.') && fraction < 0) {
            fraction = 0;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        digits = true;
        if (fraction >= 0) {
            if (++fraction > decimals)
                return std::nullopt;
        } else if (++whole > maxWholeDigits) {
            return std::nullopt;
        }
        units = units * 10 + (c.unicode() - '0');
    }
    if (!digits)
        return std::nullopt;
    // Pads to 18 decimals: "0.5" arrives as 5 with one decimal, and 17 more factors of ten make it
    // 5 * 10^17.
    for (int scale = std::max(fraction, 0); scale < decimals; ++scale)
        units *= 10;
    TExactDecimal value;
    value.m_units = negative ? -units : units;
    return value;
}

bool TExactDecimal::IsDivisibleBy(const TExactDecimal &divisor) const
{
    return divisor.m_units != 0 && m_units % divisor.m_units == 0;
}
