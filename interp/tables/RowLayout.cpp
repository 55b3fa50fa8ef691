/*
 * Compares rows by their key parts and checks the lengths of their texts, working directly on the
 * row bytes. The order of the parts in the list is the sort order, as the first difference
 * decides.
 */
#include "interp/tables/RowLayout.h"

#include <algorithm>

namespace interp {

namespace {

int compareTextsWithin(const uint8_t *a, const uint8_t *b, int capacity)
{
    // Limiting the length to the capacity keeps memcmp inside the field even when the length byte
    // is damaged.
    const int lengthA = std::min<int>(a[0], capacity);
    const int lengthB = std::min<int>(b[0], capacity);
    const int c = std::memcmp(a + 1, b + 1, size_t(std::min(lengthA, lengthB)));
    // AB and ABC agree over two characters, so the lengths 2 and 3 put AB first. The result of
    // memcmp may be any non-zero number, so only its sign counts.
    return c != 0 ? c : compareNumbers(lengthA, lengthB);
}

} // namespace

int compareRows(const uint8_t *a, const uint8_t *b, std::initializer_list<KeyPart> key)
{
    for (const KeyPart &part : key) {
        const uint8_t *fa = a + part.offset;
        const uint8_t *fb = b + part.offset;
        int c = 0;
        switch (part.kind) {
        case KeyPart::Int32:
            c = compareNumbers(qFromLittleEndian<int32_t>(fa), qFromLittleEndian<int32_t>(fb));
            break;
        case KeyPart::Word:
            c = compareNumbers(qFromLittleEndian<uint16_t>(fa), qFromLittleEndian<uint16_t>(fb));
            break;
        case KeyPart::Byte:
            c = compareNumbers(*fa, *fb);
            break;
        case KeyPart::Text:
            c = compareTextsWithin(fa, fb, part.capacity);
            break;
        }
        if (c != 0)
            return c;
    }
    return 0;
}

bool textsFit(const uint8_t *row, std::initializer_list<TextField> texts)
{
    for (const TextField &f : texts) {
        // Looks at the raw length byte, because TRowView::get would hide an excess by cutting it
        // to the capacity.
        if (row[f.offset] > f.capacity)
            return false;
    }
    return true;
}

} // namespace interp
