/*
 * Orders and checks the rows of screens and controls, and finds or posts them by key. A lookup
 * first writes the key into the current row, so callers must not count on what that row held
 * before.
 */
#include "interp/lib/dialogs/DialogTables.h"

namespace interp {

const TRowLayout TSCREENS::layout {204,
    [](const uint8_t *a, const uint8_t *b) {
        return compareRows(a, b, {Group, ScreenName});
    },
    [](const uint8_t *row) {
        return textsFit(row, {ScreenName, Caption, ShowProcName});
    }};

bool TSCREENS::FindScreen(std::string_view name)
{
    Row().set(ScreenName, name);
    return Find();
}

void TSCREENS::PostScreen(std::string_view name)
{
    Row().set(ScreenName, name);
    Post();
}

// Each text field takes its capacity plus one byte: 185 + 31 = 216 for ProcName, which ends at
// 247, within the 248.
const TRowLayout TFRMCONTROLS::layout {248,
    [](const uint8_t *a, const uint8_t *b) {
        return compareRows(a, b, {Group, ScreenName, ControlId});
    },
    [](const uint8_t *row) {
        return textsFit(row, {ScreenName, Caption, SourceVarName, TargetVarName, ProcName});
    }};

bool TFRMCONTROLS::FindControlRow(std::string_view screenName, uint16_t controlId)
{
    Row().set(ScreenName, screenName);
    Row().set(ControlId, controlId);
    return Find();
}

} // namespace interp
