/*
 * Defines four tables by row size and key, with finders that fill the key fields of Row and leave
 * the search to the shared base class. None of these layouts asks for posting, so rows loaded from
 * a file are appended as they come. After a failed find Row still holds the key, ready to be
 * completed and posted.
 */
#include "interp/tables/VariableTables.h"

namespace interp {

// Scope is part of the key, so the same name can stand in several scopes.
const TRowLayout TVARIABLE::layout {64,
    [](const uint8_t *a, const uint8_t *b) {
        return compareRows(a, b, {Group, Scope, VarName});
    },
    [](const uint8_t *row) { return textsFit(row, {VarName}); }};

bool TVARIABLE::FindVar(int32_t scope, std::string_view name)
{
    Row().set(Scope, scope);
    Row().set(VarName, name);
    return Find();
}

bool TVARIABLE::RemoveVar(int32_t scope, std::string_view name)
{
    Row().set(Scope, scope);
    Row().set(VarName, name);
    return Remove();
}

const TRowLayout TLOCALNAME::layout {36,
    [](const uint8_t *a, const uint8_t *b) {
        return compareRows(a, b, {Group, VarName});
    },
    [](const uint8_t *row) { return textsFit(row, {VarName}); }};

// The name is the whole key besides Group, so posting a name twice leaves one row.
void TLOCALNAME::PostName(std::string_view name)
{
    Row().set(VarName, name);
    Post();
}

const TRowLayout TLOOP::layout {80,
    [](const uint8_t *a, const uint8_t *b) {
        return compareRows(a, b, {Group, Level});
    },
    [](const uint8_t *row) { return textsFit(row, {CounterName}); }};

bool TLOOP::FindLoop(int32_t level)
{
    Row().set(Level, level);
    return Find();
}

bool TLOOP::RemoveLoop(int32_t level)
{
    Row().set(Level, level);
    return Remove();
}

const TRowLayout TOPENARRAY::layout {12,
    [](const uint8_t *a, const uint8_t *b) {
        return compareRows(a, b, {Group, ElementNo});
    },
    [](const uint8_t *) { return true; }};

bool TOPENARRAY::FindElement(int32_t number)
{
    Row().set(ElementNo, number);
    return Find();
}

// The whole of Row is stored, so its other fields must be filled before the call.
void TOPENARRAY::PostElement(int32_t number)
{
    Row().set(ElementNo, number);
    Post();
}

} // namespace interp
