#pragma once
// The short-string routines of scripts: positions count from 1, texts hold at most 255
// characters, and every position and count out of range has a defined result.
#include "interp/engine/PlugIn.h"
#include "interp/lib/HostRoutine.h"

#include <string>

namespace interp {

class TStringLibrary : public THyperTerpPlugIn
{
public:
    void RegisterProcs() override;
    // STR(x, s), STR(x : width, s), STR(x : width : decimals, s).
    void RegisterCommands() override;
    static THostRoutines Routines();

    // 0 with the value when the whole text is a number (after leading blanks), else the
    // position of the first character that is not part of one, with the value 0.
    static int Val(std::string_view text, double &value);
    // An optional sign with decimal digits, or "$" and up to 8 hexadecimal digits.
    static bool StrToInt(std::string_view text, int32_t &value);
    // STR(x : width : decimals): x with that many decimals, right-aligned to the width (both
    // truncated to whole numbers and kept within what a STRING can show).
    static std::string StrText(double x, double width, double decimals);

private:
    TLibraryRoutines m_routines;
};

} // namespace interp
