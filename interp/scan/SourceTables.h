#pragma once
// What the interpreter learns when it loads a script and what hosts register: source lines,
// labels and marked lines, routine parameters, keywords, routines and name lists.
#include "interp/tables/SymbolTable.h"

namespace interp {

// One row per source line; Text is the interpreter's handle of the line's text.
class TCODE : public TSymbolTable
{
public:
    static constexpr Int32Field LineNo {4};
    static constexpr HandleField Text {8};
    static const TRowLayout layout;

    TCODE()
        : TSymbolTable(layout)
    {
    }
    bool FindLine(int32_t line);
    void PostLine(int32_t line);
    bool RemoveLine(int32_t line);
};

class TLABELS : public TSymbolTable
{
public:
    static constexpr TextField LabelName {4, 30};
    static constexpr TextField RoutineName {35, 30};
    // Full width: scripts may run past 65,535 lines.
    static constexpr Int32Field LineNo {68};
    static const TRowLayout layout;

    explicit TLABELS(std::string_view name = {})
        : TSymbolTable(layout, name)
    {
    }
    // LineNo is taken from Row as the caller left it.
    void PostLabel(std::string_view labelName, std::string_view routineName);
};

class TPROCPARM : public TSymbolTable
{
public:
    static constexpr TextField RoutineName {4, 30};
    static constexpr ByteField ParamNo {35};
    static constexpr TextField ParamName {36, 30};
    static constexpr WordField TypeId {68};
    static constexpr ByteField ByRef {70};
    static constexpr ByteField IsOpenArray {71};
    static const TRowLayout layout;

    TPROCPARM()
        : TSymbolTable(layout)
    {
    }
    bool FindParam(std::string_view routineName, uint8_t paramNo);
};

class TCOMMAND : public TSymbolTable
{
public:
    static constexpr TextField Keyword {4, 20};
    static constexpr WordField CommandCode {26};
    static const TRowLayout layout;

    TCOMMAND()
        : TSymbolTable(layout)
    {
    }
    bool FindKeyword(std::string_view text);
    // CommandCode is taken from Row.
    void PostKeyword(std::string_view text);
};

class TPROCS : public TSymbolTable
{
public:
    // Kinds of routine.
    enum : uint8_t { ScriptRoutine = 0, ExternalRoutine = 2, Command = 3, HostRoutine = 4 };

    static constexpr TextField ProcName {4, 30};
    static constexpr Int32Field ParamCount {36};
    // Positions are full width: lines past 65,535 and the column behind a 255-character line.
    static constexpr Int32Field StartLine {40};
    static constexpr WordField StartPos {78};
    static constexpr WordField ResultType {44};
    static constexpr ByteField ProcKind {46};
    static constexpr TextField ModuleName {47, 30};
    static constexpr HandleField EntryPoint {80};
    static constexpr HandleField PlugIn {84};
    static constexpr WordField CommandNo {88};
    static constexpr ByteField PascalOrder {90};
    static const TRowLayout layout;

    TPROCS()
        : TSymbolTable(layout)
    {
    }
    bool FindProc(std::string_view name);
    bool RemoveProc(std::string_view name);
};

class TMODULES : public TSymbolTable
{
public:
    static constexpr TextField ModuleName {4, 30};
    static constexpr Int32Field ModuleHandle {36};
    static const TRowLayout layout;

    TMODULES()
        : TSymbolTable(layout)
    {
    }
    bool FindName(std::string_view name);
    // ModuleHandle is taken from Row.
    void PostName(std::string_view name);
};

} // namespace interp
