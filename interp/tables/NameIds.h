#pragma once
// Names of variables and routines as small numbers, so that a word read again is found by its
// number instead of by hashing and comparing its text. A name is its first 30 characters, as
// the tables keep it; numbers are never taken back, so a number kept by a reader stays good.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace interp {

class TNameIds
{
public:
    static constexpr size_t nameLength = 30;

    // The number of a name, given when the name has none yet.
    uint32_t Intern(std::string_view name);
    // The number of a name; -1 when it has none.
    int32_t Find(std::string_view name) const;

private:
    struct THash
    {
        using is_transparent = void;
        size_t operator()(std::string_view text) const
        {
            return std::hash<std::string_view> {}(text);
        }
    };

    std::unordered_map<std::string, uint32_t, THash, std::equal_to<>> m_ids;
};

} // namespace interp
