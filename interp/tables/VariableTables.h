#pragma once
// The run-time state of a script: variables and constants, the locals of one routine call,
// the loops being executed and the elements of an open array.
#include "interp/tables/SymbolTable.h"

namespace interp {

class TVARIABLE : public TSymbolTable
{
public:
    // The scope of globals and constants.
    static constexpr int32_t globalScope = -1;

    static constexpr Int32Field Scope {4};
    static constexpr TextField VarName {8, 30};
    static constexpr WordField TypeId {40};
    // Ours, in a byte the layout leaves free: a VAR parameter over a STRING slot of a record or
    // fixed array, which holds 254 characters at most.
    static constexpr ByteField IsSlot {42};
    static constexpr HandleField Data {44};
    static constexpr ByteField IsArray {48};
    static constexpr Int32Field LowBound {52};
    static constexpr Int32Field HighBound {56};
    static constexpr ByteField IsOpenArray {60};
    static constexpr ByteField IsConstant {61};
    static constexpr ByteField IsTable {62};
    static constexpr ByteField IsParam {63};
    static const TRowLayout layout;

    TVARIABLE()
        : TSymbolTable(layout)
    {
    }
    bool FindVar(int32_t scope, std::string_view name);
    bool RemoveVar(int32_t scope, std::string_view name);
};

class TLOCALNAME : public TSymbolTable
{
public:
    static constexpr TextField VarName {4, 30};
    static const TRowLayout layout;

    explicit TLOCALNAME(std::string_view name = {})
        : TSymbolTable(layout, name)
    {
    }
    void PostName(std::string_view name);
};

class TLOOP : public TSymbolTable
{
public:
    static constexpr Int32Field Level {4};
    static constexpr WordField LoopKind {8};
    // Positions are full width: lines past 65,535 and the column behind a 255-character line.
    static constexpr WordField HeadPos {10};
    static constexpr Int32Field HeadLine {12};
    static constexpr Int32Field ExitLine {16};
    static constexpr WordField ExitPos {20};
    static constexpr DoubleField LimitValue {24};
    static constexpr DoubleField StepValue {32};
    static constexpr TextField CounterName {40, 30};
    static constexpr Int32Field CounterScope {72};
    static const TRowLayout layout;

    TLOOP()
        : TSymbolTable(layout)
    {
    }
    bool FindLoop(int32_t level);
    bool RemoveLoop(int32_t level);
};

class TOPENARRAY : public TSymbolTable
{
public:
    static constexpr Int32Field ElementNo {4};
    static constexpr HandleField ElementData {8};
    static const TRowLayout layout;

    explicit TOPENARRAY(std::string_view name = {})
        : TSymbolTable(layout, name)
    {
    }
    bool FindElement(int32_t number);
    // ElementData is taken from Row.
    void PostElement(int32_t number);
};

} // namespace interp
