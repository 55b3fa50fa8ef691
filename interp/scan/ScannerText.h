#pragma once
// Short-string routines that the scanner, the loader, the WRITE statement and the libraries
// share. Texts are 8-bit; positions count from 1.
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace interp {

using TCharSet = std::bitset<256>;

// A short string holds at most this many characters after its length byte.
inline constexpr size_t maxShortString = 255;

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The set of the given characters.
TCharSet charSet(std::string_view characters);

// The character that NextWord hands back as a word of its own when it ends a word.
inline constexpr char wordMarker = char(255);

// Advances the position over tabs and blanks.
void SkipBlanks(std::string_view text, int &position);
// Reads the word from the position up to a delimiter, leaving the position after it; the word
// is empty when the position stands on a delimiter or beyond the text.
void NextWord(std::string_view text, int &position, std::string &word, const TCharSet &delimiters,
    bool upperCase);
// Folds a to z to upper case and leaves every other character as it is.
std::string UpperAscii(std::string_view text);
std::string IntToText(int32_t value);
// With a negative width the value's default scientific form; otherwise the value with the
// given decimals right-aligned in the width, which a longer text exceeds. Widths and decimals
// beyond a short string's 255 characters count as 255.
std::string FormatReal(int width, int decimals, double value);
double SignOf(double value);

} // namespace interp
