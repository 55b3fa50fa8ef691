/*
 * Defines how the rows of the script tables are ordered and checked, and wraps finding, posting
 * and removing by key. Each wrapper writes its key fields into Row and then calls the TSymbolTable
 * operation. It leaves Group and the fields outside the key alone, so these go in as Row holds
 * them. Group leads every key, which keeps equal names in different groups apart.
 */
#include "interp/scan/SourceTables.h"

namespace interp {

// Group, LineNo and Text take 4 bytes each, 12 in all. With no text field there is no length to
// check, so every row passes.
const TRowLayout TCODE::layout {12,
    [](const uint8_t *a, const uint8_t *b) {
        return compareRows(a, b, {Group, LineNo});
    },
    [](const uint8_t *) { return true; }};

bool TCODE::FindLine(int32_t line)
{
    Row().set(LineNo, line);
    return Find();
}

void TCODE::PostLine(int32_t line)
{
    Row().set(LineNo, line);
    Post();
}

bool TCODE::RemoveLine(int32_t line)
{
    Row().set(LineNo, line);
    return Remove();
}

// With their length bytes LabelName fills bytes 4 to 34 and RoutineName 35 to 65; LineNo ends the
// row at byte 71. LineNo is not in the key, so rows that differ only in it compare equal.
const TRowLayout TLABELS::layout {72,
    [](const uint8_t *a, const uint8_t *b) {
        return compareRows(a, b, {Group, LabelName, RoutineName});
    },
    [](const uint8_t *row) {
        return textsFit(row, {LabelName, RoutineName});
    }};

void TLABELS::PostLabel(std::string_view labelName, std::string_view routineName)
{
    Row().set(LabelName, labelName);
    Row().set(RoutineName, routineName);
    Post();
}

const TRowLayout TPROCPARM::layout {72,
    [](const uint8_t *a, const uint8_t *b) {
        return compareRows(a, b, {Group, RoutineName, ParamNo});
    },
    [](const uint8_t *row) {
        return textsFit(row, {RoutineName, ParamName});
    }};

bool TPROCPARM::FindParam(std::string_view routineName, uint8_t paramNo)
{
    // The setter cuts a name to 30 characters, so longer names that share their first 30 lead to
    // the same row.
    Row().set(RoutineName, routineName);
    Row().set(ParamNo, paramNo);
    return Find();
}

const TRowLayout TCOMMAND::layout {28,
    [](const uint8_t *a, const uint8_t *b) {
        return compareRows(a, b, {Group, Keyword});
    },
    [](const uint8_t *row) { return textsFit(row, {Keyword}); }};

bool TCOMMAND::FindKeyword(std::string_view text)
{
    Row().set(Keyword, text);
    return Find();
}

void TCOMMAND::PostKeyword(std::string_view text)
{
    Row().set(Keyword, text);
    Post();
}

// ModuleName ends at byte 77 and StartPos follows at 78, so the offsets do not run in the order in
// which the fields are declared.
const TRowLayout TPROCS::layout {92,
    [](const uint8_t *a, const uint8_t *b) {
        return compareRows(a, b, {Group, ProcName});
    },
    [](const uint8_t *row) {
        return textsFit(row, {ProcName, ModuleName});
    }};

bool TPROCS::FindProc(std::string_view name)
{
    Row().set(ProcName, name);
    return Find();
}

bool TPROCS::RemoveProc(std::string_view name)
{
    Row().set(ProcName, name);
    return Remove();
}

const TRowLayout TMODULES::layout {40,
    [](const uint8_t *a, const uint8_t *b) {
        return compareRows(a, b, {Group, ModuleName});
    },
    [](const uint8_t *row) { return textsFit(row, {ModuleName}); }};

bool TMODULES::FindName(std::string_view name)
{
    Row().set(ModuleName, name);
    return Find();
}

void TMODULES::PostName(std::string_view name)
{
    Row().set(ModuleName, name);
    Post();
}

} // namespace interp
