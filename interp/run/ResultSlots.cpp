/*
 * Allocates a cell in script memory for each listed result type at construction and finds it by
 * type id afterwards; unlisted ids keep 0.
 */
#include "interp/run/ResultSlots.h"

#include "interp/tables/TypeIds.h"

namespace interp {

TResultSlots::TResultSlots(TScriptMemory &memory)
{
    const struct
    {
        uint16_t type;
        uint32_t size;
    } sizes[] = {{ty::Pointer, 4}, {ty::String, ty::stringStorage}, {ty::PChar, 4}, {ty::Real, 8},
        {ty::Integer, 4}, {ty::Word, 2}, {ty::Byte, 1}, {ty::LongInt, 4}, {ty::Char, 1},
        {ty::Boolean, 1}, {ty::Bool, 2}};
    // The index is unchecked, so a type added to the list needs an id below 17.
    for (const auto &slot : sizes)
        m_slots[slot.type] = memory.Allocate(slot.size);
    m_slots[ty::PCharAlias] = m_slots[ty::PChar];
}

uint32_t TResultSlots::SlotOf(uint16_t type) const
{
    return type < m_slots.size() ? m_slots[type] : 0;
}

} // namespace interp
