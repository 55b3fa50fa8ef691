/*
 * Cuts texts into words and turns numbers into text. NextWord passes leading blanks with
 * SkipBlanks, collects characters up to a delimiter and folds them through UpperAscii on request.
 * FormatReal writes reals, handing the default form and the non-finite values to defaultRealText.
 * No state is kept between calls: the caller's position carries the progress and counts from 1,
 * hence the minus one at each index.
 */
#include "interp/scan/ScannerText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace interp {

namespace {

bool isBlank(char c)
{
    return c == '\t' || c == ' ';
}

// The platform's default form of a real: sign or blank, 15 significant digits, and a signed
// four-digit exponent.
std::string defaultRealText(double value)
{
    if (std::isnan(value))
        return "Nan";
    if (std::isinf(value))
        return value < 0 ? "-Inf" : "+Inf";
    char mantissa[32];
    // For 1234.5 this gives 1.23450000000000E+03. The exponent is read back and padded to four
    // digits, so the result is a blank and then 1.23450000000000E+0003. A negative value brings
    // its own minus sign in the mantissa.
    std::snprintf(mantissa, sizeof mantissa, "%.14E", value);
    const char *e = std::strchr(mantissa, 'E');
    const int exponent = std::atoi(e + 1);
    char text[48];
    std::snprintf(text, sizeof text, "%s%.*sE%c%04d", value < 0 ? "" : " ", int(e - mantissa),
        mantissa, exponent < 0 ? '-' : '+', std::abs(exponent));
    return text;
}

} // namespace

TCharSet charSet(std::string_view characters)
{
    TCharSet set;
    // Plain char may be signed, so the cast keeps codes from 128 up within 0 to 255.
    for (char c : characters)
        set.set(uint8_t(c));
    return set;
}

void SkipBlanks(std::string_view text, int &position)
{
    while (position >= 1 && size_t(position) <= text.size() && isBlank(text[size_t(position) - 1]))
        ++position;
}

void NextWord(std::string_view text, int &position, std::string &word, const TCharSet &delimiters,
    bool upperCase)
{
    SkipBlanks(text, position);
    word.clear();
    if (position < 1)
        return;
    while (
        size_t(position) <= text.size() && !delimiters.test(uint8_t(text[size_t(position) - 1]))) {
        word += text[size_t(position) - 1];
        ++position;
    }
    if (upperCase)
        word = UpperAscii(word);
    // A marker that ends a longer word is given back by moving the position one back, so the next
    // call returns it alone. The size test lets a lone marker through; without it the position
    // would never get past one.
    if (word.size() > 1 && word.back() == wordMarker) {
        word.pop_back();
        --position;
    }
}

std::string UpperAscii(std::string_view text)
{
    std::string result(text);
    for (char &c : result) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return result;
}

std::string IntToText(int32_t value)
{
    return std::to_string(value);
}

std::string FormatReal(int width, int decimals, double value)
{
    if (width < 0)
        return defaultRealText(value);
    width = std::min(width, int(maxShortString));
    decimals = std::clamp(decimals, 0, int(maxShortString));
    if (!std::isfinite(value)) {
        const std::string text = defaultRealText(value);
        return std::string(size_t(std::max(0, width - int(text.size()))), ' ') + text;
    }
    // Room for the 309 integer digits of the largest double, a sign, a point and the decimals.
    char text[maxShortString + 320];
    std::snprintf(text, sizeof text, "%*.*f", width, decimals, value);
    return text;
}

double SignOf(double value)
{
    // Zero and NaN fail the comparison and so count as positive.
    return value < 0 ? -1.0 : 1.0;
}

} // namespace interp
