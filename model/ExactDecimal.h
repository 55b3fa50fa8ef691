#pragma once
// An exact decimal number: a whole count of 10^-18, so that texts such as "0.015625" compare and
// divide without the errors of binary floating point.
#include <QString>

#include <compare>
#include <optional>

class TExactDecimal
{
public:
    static constexpr int decimals = 18;

    // Blanks removed, an optional sign, digits and at most one "."; the user's separators play no
    // part. None for anything else, or for more digits than the type holds.
    static std::optional<TExactDecimal> FromText(const QString &text);

    bool IsZero() const { return m_units == 0; }
    // Whether this is a whole multiple of the divisor.
    bool IsDivisibleBy(const TExactDecimal &divisor) const;

    friend std::strong_ordering operator<=>(const TExactDecimal &, const TExactDecimal &) = default;
    friend bool operator==(const TExactDecimal &, const TExactDecimal &) = default;

private:
    __int128 m_units = 0;
};
