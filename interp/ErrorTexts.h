#pragma once
// The texts of the engine's numbered errors. Plug-ins may claim any number first; these are
// the engine's own.
#include <string>
#include <string_view>

namespace interp {

// Highest number with a text of the engine's own; others read "Unknown Error".
inline constexpr int lastErrorNumber = 57;

// The text of an error number with its detail (a name, a library, an expected token) put in
// where the text has one; number 8 shows the current token's text. Cut to 255 characters.
std::string ErrorText(int number, std::string_view detail, std::string_view tokenText);

} // namespace interp
