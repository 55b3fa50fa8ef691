/*
 * Keeps item pointers in an array that tracks its logical capacity itself, and builds sorted
 * storage on top of it. Add in the sorted form asks FindKey for the place and passes it to
 * InsertAt, so going around Add can break the order. The Dispose methods free items, the Remove
 * methods only let go of them. Positions are not range-checked.
 */
#include "interp/engine/TerpCollection.h"

#include "messaging/core/VmrException.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace interp {

TCollection::TCollection(int initialCapacity, int growBy)
{
    SetCapacity(initialCapacity);
    // An initial capacity of 0 or less ends here.
    if (m_capacity == 0)
        throw EVmrException(QStringLiteral("Can not allocate item array"));
    m_growBy = growBy;
}

TCollection::~TCollection()
{
    DisposeAll();
}

void TCollection::RemoveAt(int index)
{
    std::copy(m_items.begin() + index + 1, m_items.begin() + m_count, m_items.begin() + index);
    --m_count;
    // Insertion keeps a slot beyond the last item, so this one always exists.
    m_items[m_count] = nullptr;
}

void TCollection::DisposeAt(int index)
{
    DisposeItem(ItemAt(index));
    RemoveAt(index);
}

void TCollection::DisposeAll()
{
    // Back to front, so no removal has to shift the items behind it.
    for (int i = m_count - 1; i >= 0; --i)
        DisposeAt(i);
}

void TCollection::RemoveAll()
{
    for (int i = m_count - 1; i >= 0; --i)
        RemoveAt(i);
}

int TCollection::InsertAt(int index, void *item)
{
    // With 9 items, capacity 10 and growBy 5 the capacity becomes 14. A full array gains a slot
    // only if growBy is at least 1.
    if (m_capacity - m_count < 2)
        SetCapacity(m_count + m_growBy);
    std::copy_backward(
        m_items.begin() + index, m_items.begin() + m_count, m_items.begin() + m_count + 1);
    m_items[index] = item;
    ++m_count;
    return index;
}

int TCollection::IndexOfItem(const void *item) const
{
    const auto end = m_items.begin() + m_count;
    const auto found = std::find(m_items.begin(), end, item);
    return found == end ? -1 : int(found - m_items.begin());
}

int TCollection::Add(void *item)
{
    return InsertAt(m_count, item);
}

void TCollection::SetCapacity(int n)
{
    n = std::max(n, m_count);
    if (n == m_capacity)
        return;
    m_items.resize(n);
    m_capacity = n;
}

void *TCollection::NewItem(int size)
{
    void *item = std::calloc(1, size);
    if (!item)
        throw std::bad_alloc();
    return item;
}

void TCollection::DisposeItem(void *item)
{
    std::free(item);
}

TSortedCollection::TSortedCollection(int initialCapacity, int growBy, bool allowDuplicates)
    : TCollection(initialCapacity, growBy)
    , m_allowDuplicates(allowDuplicates)
{
}

int TSortedCollection::IndexOfItem(const void *item) const
{
    int position = 0;
    return FindKey(KeyOfItem(item), position) ? position : -1;
}

int TSortedCollection::Add(void *item)
{
    int position = 0;
    if (!FindKey(KeyOfItem(item), position) || m_allowDuplicates)
        return InsertAt(position, item);
    // The refused item stays with the caller. The result encodes the equal item's position: 0
    // gives -1, 3 gives -4.
    return -(position + 1);
}

bool TSortedCollection::FindKey(const void *key, int &position) const
{
    position = 0;
    if (Count() == 0)
        return false;
    int low = 0;
    int high = Count();
    int mid = -1;
    int previous = 0;
    int c = 0;
    // Halves the span until a match or until mid repeats. Key 25 in 10, 20, 30 visits positions 1,
    // 2, 1, 1 and ends with c above 0, so the step after the loop makes the position 2.
    do {
        previous = mid;
        mid = (low + high) / 2;
        c = CompareKeys(key, KeyOfItem(ItemAt(mid)));
        if (c <= 0)
            high = mid;
        else
            low = mid;
    } while (c != 0 && mid != previous);
    if (c > 0)
        ++mid;
    position = mid;
    return c == 0;
}

wtCollection::wtCollection(int initialCapacity, int growBy)
    : TSortedCollection(initialCapacity, growBy, false)
{
}

void wtCollection::StoreAt(int index, void *item)
{
    // The new item has to sort into the same place, or FindKey may miss rows.
    PutAt(index, item);
}

} // namespace interp
