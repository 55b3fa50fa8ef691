/*
 * Keeps numbered locations in a vector in the order they were made and searches it from the front,
 * by number or by name without regard to case. Insert refuses a number already held, while names
 * are not checked and may repeat. No entry has number 0, so the lookups can return it for "none".
 * The holder count and the name together decide which numbers are in use, and GetOrAdd hands out
 * the number after the highest of these.
 */
#include "model/devices/InLocCollection.h"

#include <algorithm>

TInloc::TInloc(quint16 number, const QString &name)
    : m_number(number)
{
    // Both names start equal; a later SetName leaves the initial one as it was.
    SetName(name);
    SetInitialName(name);
}

void TInloc::SetName(const QString &name)
{
    // Trimming comes before the cut, so a name cut at 255 characters can still end in a blank.
    // NameOf takes such blanks off.
    m_name = name.trimmed().left(255);
}

void TInloc::SetInitialName(const QString &name)
{
    m_initialName = name.trimmed().left(255);
}

QString TInloc::DisplayName() const
{
    // "Temp" with 3 repetitions gives "Temp(3)"; with 0 or 1 it stays "Temp".
    return Reps < 2 ? m_name : m_name + QLatin1Char('(') + QString::number(Reps) + QLatin1Char(')');
}

TInLocCollection::InsertResult TInLocCollection::Insert(int number, const QString &name)
{
    if (number == 0)
        return NumberZero;
    // The range is checked on the int, before the narrowing to quint16 below would turn 65537 into
    // 1. Negative numbers share this result.
    if (number > maxNumber || number < 0)
        return NumberTooHigh;
    if (Find(number))
        return NumberTaken;
    m_entries.push_back(std::make_unique<TInloc>(quint16(number), name));
    return Added;
}

int TInLocCollection::Rename(int number, const QString &name)
{
    TInloc *entry = Find(number);
    if (!entry)
        return -1;
    entry->SetName(name);
    return 0;
}

TInloc *TInLocCollection::Find(int number) const
{
    for (const auto &entry : m_entries) {
        // The collection keeps ownership. The pointer outlasts growth of the vector, since entries
        // are held by unique_ptr, but not the entry's deletion.
        if (entry->Number() == number)
            return entry.get();
    }
    return nullptr;
}

TInloc *TInLocCollection::FindByName(const QString &name) const
{
    for (const auto &entry : m_entries) {
        // Of several entries with one name, the first made wins.
        if (entry->GetName().compare(name, Qt::CaseInsensitive) == 0)
            return entry.get();
    }
    return nullptr;
}

int TInLocCollection::NumberOf(const QString &name) const
{
    const TInloc *entry = FindByName(name);
    return entry ? entry->Number() : 0;
}

QString TInLocCollection::NameOf(int number) const
{
    const TInloc *entry = Find(number);
    if (!entry)
        return Placeholder;
    QString name = entry->GetName();
    while (name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    return name;
}

int TInLocCollection::HighestNumber() const
{
    int highest = 0;
    for (const auto &entry : m_entries)
        highest = std::max(highest, int(entry->Number()));
    return highest;
}

int TInLocCollection::HighestUsedNumber() const
{
    int highest = 0;
    for (const auto &entry : m_entries) {
        // An unreferenced placeholder does not count, so its number can be given out again: with 1
        // named and 2 such a placeholder, the result is 1 and NextNumber gives 2.
        if (entry->ReferenceCount > 0 || entry->GetName() != Placeholder)
            highest = std::max(highest, int(entry->Number()));
    }
    return highest;
}

int TInLocCollection::GetOrAdd(const QString &name)
{
    if (const int existing = NumberOf(name))
        return existing;
    // Once 9999 is in use this is 10000, which Insert refuses, and the caller gets 0.
    const int number = NextNumber();
    switch (Insert(number, name)) {
    case Added:
        return number;
    case NumberTaken:
        // An unreferenced placeholder entry holds the number: it takes the name.
        Rename(number, name);
        return number;
    default:
        return 0;
    }
}

void TInLocCollection::AddRef(int number)
{
    if (TInloc *entry = Find(number))
        ++entry->ReferenceCount;
}

void TInLocCollection::Release(int number)
{
    TInloc *entry = Find(number);
    // Surplus releases are ignored, so the count cannot go below zero.
    if (!entry || entry->ReferenceCount == 0)
        return;
    // The entry itself stays without holders, and without this mark RemoveExpressionTemporaries
    // passes it over.
    if (--entry->ReferenceCount == 0)
        entry->Flags &= ~unsigned(TInloc::ExpressionTemporary);
}

int TInLocCollection::RefCount(int number) const
{
    const TInloc *entry = Find(number);
    return entry ? entry->ReferenceCount : 0;
}

void TInLocCollection::Delete(int number)
{
    // The reference count is not consulted: an entry goes even while it has holders.
    std::erase_if(m_entries, [number](const auto &entry) { return entry->Number() == number; });
}

void TInLocCollection::ClearFlags(int number)
{
    if (TInloc *entry = Find(number))
        entry->Flags = 0;
}

void TInLocCollection::SetFlag(int number, TInloc::Flag flag, bool on)
{
    if (TInloc *entry = Find(number))
        entry->Flags = on ? entry->Flags | flag : entry->Flags & ~unsigned(flag);
}

bool TInLocCollection::HasFlag(int number, TInloc::Flag flag) const
{
    const TInloc *entry = Find(number);
    return entry && (entry->Flags & flag);
}

int TInLocCollection::SetUnits(int number, const QString &units)
{
    TInloc *entry = Find(number);
    if (!entry)
        return -1;
    entry->Units = units.left(255);
    return 0;
}
