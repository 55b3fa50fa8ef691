/*
 * Keeps dial strings and their delays as pairs in one list, and sends indexed access through a
 * single bounds check.
 */
#include "messaging/proxies/GXDdialStrList.h"

#include "messaging/core/VmrException.h"

int TGXDdialStrList::Add(const QString &dialString, int delay)
{
    m_entries.append({dialString, delay});
    return Count() - 1;
}

void TGXDdialStrList::Delete(int index)
{
    // Called only for its range check, so a bad index raises EVmrException before removeAt sees
    // it.
    at(index);
    m_entries.removeAt(index);
}

QString TGXDdialStrList::Strings(int index) const
{
    return at(index).dialString;
}

int TGXDdialStrList::GetDelay(int index) const
{
    return at(index).delay;
}

void TGXDdialStrList::SetDelay(int index, int delay)
{
    at(index).delay = delay;
}

const TGXDdialStrList::Entry &TGXDdialStrList::at(int index) const
{
    if (index < 0 || index >= Count())
        throw EVmrException(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_entries.at(index);
}

TGXDdialStrList::Entry &TGXDdialStrList::at(int index)
{
    // The const overload does the check; m_entries[index] then gives a writable entry.
    std::as_const(*this).at(index);
    return m_entries[index];
}
