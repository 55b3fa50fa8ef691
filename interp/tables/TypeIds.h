#pragma once
// The type ids that variables, parameters and results carry.
#include <cstdint>

namespace interp::ty {

inline constexpr uint16_t None = 0;
inline constexpr uint16_t Pointer = 1;
inline constexpr uint16_t String = 2;
inline constexpr uint16_t PChar = 3;
// Accepted wherever a PCHAR is.
inline constexpr uint16_t PCharAlias = 4;
inline constexpr uint16_t Real = 5;
inline constexpr uint16_t Integer = 8;
inline constexpr uint16_t Word = 9;
inline constexpr uint16_t Byte = 10;
inline constexpr uint16_t LongInt = 11;
inline constexpr uint16_t Char = 12;
inline constexpr uint16_t Boolean = 13;
inline constexpr uint16_t Text = 14;
inline constexpr uint16_t Bool = 16;
// Declared types get ids from here on.
inline constexpr uint16_t FirstUserType = 101;

// The bytes of a STRING value: its length and 255 characters.
inline constexpr uint32_t stringStorage = 256;

// The types a numeric expression reads (6 and 7 are numeric ids no declaration makes).
inline bool IsNumeric(uint16_t type)
{
    return type == Real || type == Integer || type == Word || type == Byte || type == LongInt
        || type == 6 || type == 7;
}

inline bool IsPChar(uint16_t type)
{
    return type == PChar || type == PCharAlias;
}

} // namespace interp::ty
