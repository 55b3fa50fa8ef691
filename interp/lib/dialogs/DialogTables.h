#pragma once
// The definitions of the dialogs scripts build: one row per screen (a dialog window) and one
// per control on it, kept until the library that holds them goes.
#include "interp/tables/SymbolTable.h"

namespace interp {

class TSCREENS : public TSymbolTable
{
public:
    static constexpr TextField ScreenName {4, 30};
    static constexpr Int32Field WindowStyle {36};
    // Signed 16-bit pixels.
    static constexpr WordField Left {40};
    static constexpr WordField Top {42};
    static constexpr WordField Width {44};
    static constexpr WordField Height {46};
    // 2 for a new screen, one more for each control added.
    static constexpr ByteField ControlCounter {48};
    static constexpr TextField Caption {49, 100};
    static constexpr TextField ShowProcName {173, 30};
    static const TRowLayout layout;

    TSCREENS()
        : TSymbolTable(layout, "SCR")
    {
    }
    bool FindScreen(std::string_view name);
    void PostScreen(std::string_view name);
};

class TFRMCONTROLS : public TSymbolTable
{
public:
    enum : uint8_t { PushButton = 128, EditBox = 129, StaticText = 130, CheckBox = 144 };

    static constexpr TextField ScreenName {4, 30};
    static constexpr WordField ControlId {36};
    static constexpr WordField Left {38};
    static constexpr WordField Top {40};
    static constexpr WordField Width {42};
    static constexpr WordField Height {44};
    static constexpr Int32Field WindowStyle {48};
    static constexpr ByteField ControlKind {52};
    static constexpr TextField Caption {53, 100};
    // The variable an edit or check box shows; a static text's own text.
    static constexpr TextField SourceVarName {154, 30};
    static constexpr TextField TargetVarName {185, 30};
    static constexpr TextField ProcName {216, 30};
    static const TRowLayout layout;

    TFRMCONTROLS()
        : TSymbolTable(layout, "CTL")
    {
    }
    bool FindControlRow(std::string_view screenName, uint16_t controlId);
};

} // namespace interp
