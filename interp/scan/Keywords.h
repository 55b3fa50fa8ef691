#pragma once
// The keywords of the script language and the token code each stands for.
#include <cstdint>
#include <span>

namespace interp {

class TCOMMAND;

struct TKeyword
{
    const char *text;
    uint16_t code;
};

std::span<const TKeyword> Keywords();
// Enters every keyword into the keyword table.
void PostKeywords(TCOMMAND &commands);

} // namespace interp
