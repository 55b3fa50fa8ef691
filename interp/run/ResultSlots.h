#pragma once
// The value of the function that returned last, one slot per result type, kept in the script's
// storage from one call to the next. PCHAR results of both its ids share one cell.
#include "interp/engine/ScriptMemory.h"

#include <array>

namespace interp {

class TResultSlots
{
public:
    explicit TResultSlots(TScriptMemory &memory);
    // The address of the slot of a result type; 0 for a type without one (0 and TEXT among
    // them).
    uint32_t SlotOf(uint16_t type) const;

private:
    std::array<uint32_t, 17> m_slots {};
};

} // namespace interp
