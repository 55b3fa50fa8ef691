/*
 * Builds the message for an error number from a fixed table of prefixes and suffixes. ErrorText
 * picks the row by number, puts the detail or the current token's text between the two parts where
 * the row has both, and cuts the joined result. The table is constant, so calls share no changing
 * state.
 */
#include "interp/engine/ErrorTexts.h"

#include "interp/scan/ScannerText.h"
#include "interp/tables/RowLayout.h"

namespace interp {

namespace {

// Each text as a prefix and a suffix around what the error shows; empty slots show nothing.
struct TErrorText
{
    const char *before;
    // Null means the row shows its prefix alone and ignores the detail; an empty string still lets
    // the detail through with nothing after it.
    const char *after = nullptr;
};

// The position in the list is the error number, so rows may not be reordered, and a new one goes
// at the end together with a higher lastErrorNumber. Surplus rows do not compile; a missing one
// would leave a null prefix, from which no std::string can be built.
constexpr TErrorText texts[lastErrorNumber + 1] = {
    {"Unknown Error"},
    {"Procedure ", " not defined."},
    {"Module Keyword or Name is Expected."},
    {"Module ", " Could not be loaded."},
    {"Dynamic Function ", " Not Found."},
    {"String is not terminated on this line."},
    {"Improper place for \".\"."},
    {"Multiple E characters are not allowed."},
    {"Illegal statement or Unknown Identifier - ", ""},
    {"Remark not closed before end of file."},
    {"Internal : Unbalanced Push/Pop position."},
    {"Expecting \")\" Character."},
    {"Variable Type Mismatch, Numeric expected."},
    {"Expression Type Mismatch, Numeric expected."},
    {"Function Type Mismatch, Numeric expected."},
    {"", " - Duplicate Symbol Definition."},
    {"EndVar Token Expected."},
    {"Expression Type Mismatch, Pointer expected."},
    {"Expression Type Mismatch, String expected."},
    {"Expression Type Mismatch, Boolean expected."},
    {"Expression Type Mismatch, Char expected."},
    {"Unknown Type"},
    {"", " Expected."},
    {"Variable Type Mismatch, String expected."},
    {"Function Type Mismatch, String expected."},
    {"Can not assign a value to a constant."},
    {"Variable Expected."},
    {"Function Execution Failed."},
    {"Operator Expected."},
    {"Function Type Mismatch, Boolean expected."},
    {"Var Type Mismatch, Boolean expected."},
    {"Endif Expected."},
    {"Un-Balanced Loop/Call - Last Was Not While."},
    {"EndWhile or WEND Expected."},
    {"To or Downto Expected."},
    {"Un-Balanced Loop/Call - Last Was Not For."},
    {"EndFor Expected."},
    {"Un-Balanced Loop/Call - Last Was Not Repeat."},
    {"Variable Type Mismatch, File expected."},
    {"SysProc Not Implemented Yet."},
    {"Can Not Read This Variable Type."},
    {"Can Not Continue Un-recognized Loop."},
    {"String or Numeric Expression expected."},
    {"Variable Type Mismatch, Pointer expected."},
    {"Function Type Mismatch, Pointer expected."},
    {"Can not assign pointer to an existing variable."},
    {"Array index out of bounds."},
    {"Can not write this expression."},
    {"Parameter Expected in procedure/function call."},
    {"Array expected"},
    {"EndType Token Expected."},
    {"Identifier expected"},
    {"Internal integrity error, please contact your software vendor"},
    {"", " is not a field"},
    {"Record or Class Type expected"},
    {"Table Variable Expected."},
    {"Type mismatch"},
    {"Can not mix byVal and byref parameters"},
    {"Routines, blocks or expressions nested too deeply."},
    {"No input handler for READ or READLN."},
    {"Remainder of a division by zero."},
    {"", ""},
};

constexpr int currentTokenError = 8;

} // namespace

std::string ErrorText(int number, std::string_view detail, std::string_view tokenText)
{
    // Numbers outside 1 to 61 take row 0: 1000 or -3 gives "Unknown Error".
    const TErrorText &text = texts[number >= 1 && number <= lastErrorNumber ? number : 0];
    std::string result = text.before;
    // Number 1 with the detail FOO gives "Procedure FOO not defined."; number 61 has two empty
    // parts and shows its detail alone.
    if (text.after) {
        result += number == currentTokenError ? tokenText : detail;
        result += text.after;
    }
    return std::string(cutTo(result, maxShortString));
}

} // namespace interp
