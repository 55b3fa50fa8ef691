#pragma once
// The source lines of the loaded script (and of a prototype or statement being read), kept as
// rows of the line table that name their texts by handle. Lines are short strings: a longer
// text is cut to 255 characters when stored.
#include "interp/scan/SourceTables.h"

#include <string>
#include <string_view>
#include <vector>

namespace interp {

// The characters a source line keeps.
inline constexpr size_t maxLine = 255;

class TSourceLines
{
public:
    // Line numbers of texts read outside the script.
    static constexpr int32_t prototypeLine = 2147483646;
    static constexpr int32_t statementLine = 2147483647;

    explicit TSourceLines(TCODE &code);

    // Stores a line's text, replacing the text the line had.
    void Store(int32_t lineNo, std::string_view text);
    bool Text(int32_t lineNo, std::string &text);
    // A number that changes whenever the line's text is stored anew, so a reader can keep
    // what it made of the text; 0 when the line has none to give (then read the text).
    uint64_t Stamp(int32_t lineNo) const;
    void Remove(int32_t lineNo);
    void Clear();

private:
    uint32_t keep(std::string_view text);

    TCODE &m_code;
    // The handles of the script's own lines by number, so a line is found without a search.
    std::vector<uint32_t> m_byLine;
    std::vector<uint64_t> m_stampByLine;
    uint64_t m_lastStamp = 0;
    // Texts by handle (the index plus one); freed handles are given out again.
    std::vector<std::string> m_texts;
    std::vector<uint32_t> m_freeHandles;
};

} // namespace interp
