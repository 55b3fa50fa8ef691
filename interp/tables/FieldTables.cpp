/*
 * Orders a table's fields by FieldNo and its key parts by KeyPartNo, each within its group, and
 * finds rows by these numbers.
 */
#include "interp/tables/FieldTables.h"

namespace interp {

// FieldName takes 41 bytes with its length byte, 14 to 54, which leaves one spare byte in the row
// of 56.
const TRowLayout TTABLEFLDS::layout {56,
    [](const uint8_t *a, const uint8_t *b) {
        return compareRows(a, b, {Group, FieldNo});
    },
    [](const uint8_t *row) { return textsFit(row, {FieldName}); }};

bool TTABLEFLDS::FindField(int32_t fieldNo)
{
    Row().set(FieldNo, fieldNo);
    return Find();
}

const TRowLayout TTABLEKEYS::layout {12,
    [](const uint8_t *a, const uint8_t *b) {
        return compareRows(a, b, {Group, KeyPartNo});
    },
    [](const uint8_t *) { return true; }};

bool TTABLEKEYS::FindKeyPart(int32_t keyPartNo)
{
    Row().set(KeyPartNo, keyPartNo);
    return Find();
}

void TTABLEKEYS::PostKeyPart(int32_t keyPartNo)
{
    Row().set(KeyPartNo, keyPartNo);
    Post();
}

} // namespace interp
