#pragma once
// The row layout of a script TABLE variable: its fields, and the fields that form its key.
#include "interp/tables/SymbolTable.h"

namespace interp {

class TTABLEFLDS : public TSymbolTable
{
public:
    static constexpr Int32Field FieldNo {4};
    static constexpr Int32Field FieldOffset {8};
    static constexpr WordField FieldType {12};
    static constexpr TextField FieldName {14, 40};
    static const TRowLayout layout;

    explicit TTABLEFLDS(std::string_view name = {})
        : TSymbolTable(layout, name)
    {
    }
    bool FindField(int32_t fieldNo);
};

class TTABLEKEYS : public TSymbolTable
{
public:
    static constexpr Int32Field KeyPartNo {4};
    static constexpr Int32Field KeyFieldNo {8};
    static const TRowLayout layout;

    explicit TTABLEKEYS(std::string_view name = {})
        : TSymbolTable(layout, name)
    {
    }
    bool FindKeyPart(int32_t keyPartNo);
    // KeyFieldNo is taken from Row.
    void PostKeyPart(int32_t keyPartNo);
};

} // namespace interp
