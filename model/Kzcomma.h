#pragma once
// Comma-separated fields of instruction lines, with "--" starting a comment.
#include <QString>

#include <optional>

namespace Kzcomma {

// The leading integer of a text: blanks skipped, an optional sign, then decimal digits or
// hexadecimal ones after "$" or "0x"; reading stops at the first other character. 0 without
// digits.
int LeadingInteger(const QString &text);
// The whole text as such an integer; none when anything follows the digits, there are none, or
// the value does not fit 32 bits.
std::optional<int> ToInteger(const QString &text);

// Field n counted after the first comma (the whole line when it has none; n = 1 is the text
// between the first and second commas), without its comment.
QString CommaField(int n, const QString &line);
// The same with the comment kept.
QString CommaFieldRaw(int n, const QString &line);
int CommaFieldInt(int n, const QString &line);
// The leading integer of the text before the first comma.
int FirstFieldInt(const QString &line);

} // namespace Kzcomma
