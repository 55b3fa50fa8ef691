#pragma once
// Windows language ids (LANGID) as the language files carry them, and what they mean here:
// the language's name in words, the tag used in translated file names, and the id of the
// system's own language.
#include <QString>

struct TXMLLang
{
    int Major; // primary language id
    int Minor; // sub-language id
    const char *tag;
};

constexpr int PRIMARYLANGID(int id)
{
    return id & 0x3FF;
}
constexpr int SUBLANGID(int id)
{
    return (id >> 10) & 0x3F;
}

namespace LanguageTags {

constexpr int englishId = 1033;

// The first row with both ids, or null.
const TXMLLang *find(int major, int minor);
// "German (Germany)" for 1031; empty for an id the system does not know.
QString displayName(int id);
// The system's three-letter abbreviation of the language, empty for an unknown id.
QString abbreviation(int id);
// The id of the user's locale; English (United States) for the neutral "C" locale.
int systemDefaultId();

} // namespace LanguageTags
