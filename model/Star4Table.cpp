/*
 * Keeps one shared record of the taken star-4 slots; finding a slot does not reserve it, so the
 * caller must take it before asking again.
 */
#include "model/Star4Table.h"

#include <array>
#include <cstddef>

namespace kzPlugin {

namespace {

// Slot 0 is never handed out.
std::array<bool, 100> &slots()
{
    static std::array<bool, 100> taken {};
    return taken;
}

} // namespace

void ClearStar4Slots()
{
    slots().fill(false);
}

int FindFreeStar4Slot()
{
    for (int slot = 1; slot < int(slots().size()); ++slot) {
        if (!slots()[std::size_t(slot)])
            return slot;
    }
    return -1;
}

void TakeStar4Slot(int slot)
{
    // Numbers outside 1 to 99, such as the -1 of a full table, are ignored.
    if (slot > 0 && slot < int(slots().size()))
        slots()[std::size_t(slot)] = true;
}

} // namespace kzPlugin
