/*
 * Implements the string functions of scripts and the STR command. Routines lists functions with
 * fixed parameter lists, while STR is registered as a command because its colon-separated width
 * and decimals do not fit a declaration, so strCommand reads its arguments from the token stream
 * itself. The conversions Val, StrToInt and StrText are static and know nothing of the engine; the
 * routines and the command only carry values to and from them. No routine here keeps state between
 * calls.
 */
#include "interp/lib/values/StringLibrary.h"

#include "interp/lib/PlugInSupport.h"
#include "interp/lib/RunTimeError.h"
#include "interp/run/NumericOps.h"
#include "interp/scan/ScannerText.h"
#include "interp/scan/Tokens.h"
#include "interp/tables/TypeIds.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace interp {

namespace {

// Together with the 309 digits of the largest double, a sign and a point this makes at most 341
// characters, which fits the buffer in StrText.
constexpr int64_t maxDecimals = 30;

// The index past the digits from the index on.
size_t skipDigits(std::string_view text, size_t at)
{
    while (at < text.size() && isDigit(text[at]))
        ++at;
    return at;
}

std::string copyOf(const std::string &s, int64_t index, int64_t count)
{
    // An index below 1 is raised to 1 without shortening the count, so copy('hello', 0, 2) gives
    // "he".
    index = std::max<int64_t>(index, 1);
    // Both tests are needed before the call below: substr throws for a start past the end, and a
    // negative count would turn into a huge size_t.
    if (index > int64_t(s.size()) || count < 0)
        return std::string();
    return s.substr(size_t(index - 1), size_t(std::min<int64_t>(count, int64_t(s.size()))));
}

void strCommand(TBasicParser &engine)
{
    // The number, then its width and decimals after colons.
    double parts[3] = {0, 0, 0};
    // Each further part is read only after a colon, so parts not written keep their 0: no padding
    // and no decimals.
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (engine.PeekToken() != tok::Colon)
                break;
            engine.NextToken();
        }
        if (!engine.IsNumericExpression()) {
            engine.ReportError(13);
            return;
        }
        if (!engine.EvaluateNumeric(parts[i]))
            return;
    }
    // The target comes last in the source text and is checked for its type before anything is
    // stored, so a wrong target leaves no partial result.
    TVariable target;
    if (!engine.ExpectToken(tok::Comma, ",") || !ReadVariable(engine, target, 26))
        return;
    if (target.TypeId != ty::String) {
        engine.ReportError(23);
        return;
    }
    StoreString(engine, target, TStringLibrary::StrText(parts[0], parts[1], parts[2]));
}

} // namespace

void TStringLibrary::RegisterProcs()
{
    // Routines is static and its lambdas capture nothing, so unlike the libraries with state it
    // can be passed as it is.
    m_routines.Register(*ScriptEngine, Routines);
}

void TStringLibrary::RegisterCommands()
{
    ScriptEngine->RegisterCommand("str", ty::None, true, Guarded(strCommand));
}

// Checks the grammar by hand first, because the result must name the offending position and
// because from_chars would also take words such as "inf". Positions count from 1 and include the
// leading blanks: " 12x" gives 4. Text that ends too early gives the position past its end, so ""
// gives 1 and "1e" gives 3.
int TStringLibrary::Val(std::string_view text, double &value)
{
    value = 0;
    size_t at = 0;
    while (at < text.size() && text[at] == ' ')
        ++at;
    const size_t start = at;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        ++at;
    // The sign is left out of the part handed to from_chars, which does not accept a leading plus;
    // it is applied at the end.
    const size_t mantissa = at;
    at = skipDigits(text, at);
    if (at < text.size() && text[at] == '.')
        at = skipDigits(text, at + 1);
    // At least one digit is required around the point: "5." and ".5" pass, a lone "." does not.
    if (at == mantissa || (at == mantissa + 1 && text[mantissa] == '.'))
        return int(at + 1);
    bool smallExponent = false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        size_t digits = at + 1;
        if (digits < text.size() && (text[digits] == '-' || text[digits] == '+')) {
            smallExponent = text[digits] == '-';
            ++digits;
        }
        at = skipDigits(text, digits);
        if (at == digits)
            return int(at + 1);
    }
    if (at < text.size())
        return int(at + 1);
    double number = 0;
    const auto [end, error] = std::from_chars(text.data() + mantissa, text.data() + at, number);
    // The same error code covers too large and too small. A negative exponent marks the small
    // case, so "1e-999" becomes 0 with success, while "1e999" fails at the first character after
    // the blanks.
    if (error == std::errc::result_out_of_range) {
        if (!smallExponent)
            return int(start + 1);
        number = 0;
    } else if (error != std::errc() || end != text.data() + at) {
        return int(start + 1);
    }
    value = negative ? -number : number;
    return 0;
}

// The value is written only on success. Anything left after the digits fails the conversion,
// trailing blanks included, because the end must be reached exactly.
bool TStringLibrary::StrToInt(std::string_view text, int32_t &value)
{
    size_t at = 0;
    while (at < text.size() && text[at] == ' ')
        ++at;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        ++at;
    const bool hex = at < text.size() && text[at] == '$';
    if (hex)
        ++at;
    const char *first = text.data() + at;
    const char *last = text.data() + text.size();
    if (first == last)
        return false;
    // An unsigned type makes from_chars refuse a second sign, as in "--5", and 64 bits leave room
    // to compare with the limits below.
    uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(first, last, magnitude, hex ? 16 : 10);
    if (error != std::errc() || end != last)
        return false;
    if (hex) {
        // Hexadecimal digits give the 32 bits themselves.
        if (magnitude > 0xFFFFFFFFu)
            return false;
        // "$FFFFFFFF" therefore gives -1, and "-$1" gives the same through the unsigned
        // subtraction, which wraps without overflow.
        const uint32_t bits = uint32_t(magnitude);
        value = int32_t(negative ? 0u - bits : bits);
        return true;
    }
    // The negative side reaches one further, so "-2147483648" passes and "2147483648" does not.
    // The negation is done in 64 bits because that magnitude has no positive int32_t.
    if (magnitude > (negative ? 2147483648u : 2147483647u))
        return false;
    value = int32_t(negative ? -int64_t(magnitude) : int64_t(magnitude));
    return true;
}

std::string TStringLibrary::StrText(double x, double width, double decimals)
{
    // Called for its check alone; infinity and NaN have no digits to write.
    FiniteResult(x);
    const int64_t w = std::clamp<int64_t>(TruncInt64(width), 0, int64_t(maxShortString));
    const int d = int(std::clamp<int64_t>(TruncInt64(decimals), 0, maxDecimals));
    // The largest double has 309 digits before the point.
    char digits[400];
    const auto written
        = std::to_chars(digits, digits + sizeof digits, x, std::chars_format::fixed, d);
    std::string text(digits, written.ptr);
    // Padding only widens: 3.14159 with width 8 and 2 decimals gives "3.14" after four blanks,
    // while a width of 2 leaves "3.14" whole.
    if (int64_t(text.size()) < w)
        text.insert(0, size_t(w) - text.size(), ' ');
    return text.substr(0, maxShortString);
}

THostRoutines TStringLibrary::Routines()
{
    return {
        {"function chr(b : byte) : char",
            [](TProcParms &parms) {
                parms.Result().SetAsChar(char(parms.GetParameter(1).GetAsByte()));
            }},
        {"function ord(c : char) : byte",
            [](TProcParms &parms) {
                parms.Result().SetAsByte(uint8_t(parms.GetParameter(1).GetAsChar()));
            }},
        {"function copy(s : string; i : integer; l : integer) : string",
            [](TProcParms &parms) {
                parms.Result().SetAsString(copyOf(parms.GetParameter(1).GetAsString(),
                    parms.GetParameter(2).GetAsInteger(), parms.GetParameter(3).GetAsInteger()));
            }},
        {"function length(s : string) : integer",
            [](TProcParms &parms) {
                parms.Result().SetAsInteger(
                    int32_t(parms.GetParameter(1).GetAsStringView().size()));
            }},
        {"procedure insert(s : string; var d : string; i : integer)",
            [](TProcParms &parms) {
                TParameter &d = parms.GetParameter(2);
                std::string text = d.GetAsString();
                // Positions outside the text are moved to its nearest end, so insert('X', d, 10)
                // on "abc" gives "abcX" and position 0 puts it in front.
                const int64_t at = std::clamp<int64_t>(
                    parms.GetParameter(3).GetAsInteger(), 1, int64_t(text.size()) + 1);
                text.insert(size_t(at - 1), parms.GetParameter(1).GetAsString());
                d.SetAsString(text);
            }},
        {"procedure delete(var s : string; i : integer; c : integer)",
            [](TProcParms &parms) {
                TParameter &s = parms.GetParameter(1);
                std::string text = s.GetAsString();
                const int64_t at = parms.GetParameter(2).GetAsInteger();
                const int64_t count = parms.GetParameter(3).GetAsInteger();
                // Unlike copy, a position below 1 is not raised to 1: the call does nothing and
                // the variable is not written. From "abcdef", position 2 and count 3 leave "aef".
                if (at < 1 || at > int64_t(text.size()) || count <= 0)
                    return;
                text.erase(size_t(at - 1), size_t(std::min<int64_t>(count, int64_t(text.size()))));
                s.SetAsString(text);
            }},
        {"function pos(subStr : string; s : string) : integer",
            [](TProcParms &parms) {
                const std::string_view sub = parms.GetParameter(1).GetAsStringView();
                // find would report an empty text at index 0, which would come out as position 1;
                // here it counts as not found and gives 0.
                const size_t found = sub.empty()
                    ? std::string::npos
                    : parms.GetParameter(2).GetAsStringView().find(sub);
                parms.Result().SetAsInteger(found == std::string::npos ? 0 : int32_t(found) + 1);
            }},
        {"function val(s : string; var r : real) : integer",
            [](TProcParms &parms) {
                double value = 0;
                const int code = Val(parms.GetParameter(1).GetAsString(), value);
                // Written on failure too, so the script's variable becomes 0 whenever the code is
                // not 0.
                parms.GetParameter(2).SetAsReal(value);
                parms.Result().SetAsInteger(code);
            }},
        {"function strToInt(s : string) : longint",
            [](TProcParms &parms) {
                int32_t value = 0;
                if (!StrToInt(parms.GetParameter(1).GetAsString(), value))
                    return FailCall(parms, "StrToInt can not convert this value");
                parms.Result().SetAsLongint(value);
            }},
        {"function intToStr(i : longint) : string",
            [](TProcParms &parms) {
                parms.Result().SetAsString(std::to_string(parms.GetParameter(1).GetAsLongint()));
            }},
    };
}

} // namespace interp
