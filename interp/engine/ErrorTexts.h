#pragma once
// The texts of the engine's numbered errors. Plug-ins may claim any number first; these are
// the engine's own.
#include <string>
#include <string_view>

namespace interp {

// Highest number with a text of the engine's own; others read "Unknown Error".
inline constexpr int lastErrorNumber = 61;
// An expression of another type where a string must stand.
inline constexpr int stringExpectedError = 18;
// Something else where a variable must stand.
inline constexpr int variableExpectedError = 26;
// Routines, blocks or expressions nested deeper than the thread's stack allows.
inline constexpr int nestingTooDeepError = 58;
// READ or READLN from the standard input while the host gave no read handler.
inline constexpr int noInputError = 59;
// The remainder of a division by zero.
inline constexpr int divisionByZeroError = 60;
// A library routine that could not compute its result or use its file: the detail says which.
inline constexpr int runTimeError = 61;
// Numbers that plug-ins take for their own texts start above this, clear of the engine's.
inline constexpr int firstPlugInErrorNumber = 1000;

// The text of an error number with its detail (a name, a library, an expected token) put in
// where the text has one; number 8 shows the current token's text. Cut to 255 characters.
std::string ErrorText(int number, std::string_view detail, std::string_view tokenText);

} // namespace interp
