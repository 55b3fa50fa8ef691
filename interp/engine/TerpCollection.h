#pragma once
// The interpreter database's own pointer collections: a growable array of item pointers, its
// sorted form with binary search, and the row collection that every table keeps its rows in.
// Items are plain memory blocks (row records and index entries) owned by the collection.
#include <cstdint>
#include <vector>

namespace interp {

class TCollection
{
public:
    TCollection(int initialCapacity, int growBy);
    virtual ~TCollection();
    TCollection(const TCollection &) = delete;
    TCollection &operator=(const TCollection &) = delete;

    int Count() const { return m_count; }
    int Capacity() const { return m_capacity; }
    int GrowBy() const { return m_growBy; }

    void *ItemAt(int index) const { return m_items[index]; }
    // Takes the item out without freeing it.
    void RemoveAt(int index);
    void DisposeAt(int index);
    void DisposeAll();
    // Takes every item out, freeing none.
    void RemoveAll();
    int InsertAt(int index, void *item);
    virtual int IndexOfItem(const void *item) const;
    virtual int Add(void *item);
    void SetCapacity(int n);

    // Allocates an item block of the given size for a collection to own.
    static void *NewItem(int size);
    static void DisposeItem(void *item);

protected:
    void PutAt(int index, void *item) { m_items[index] = item; }

private:
    // The logical slot count follows the growth step; the vector underneath grows
    // geometrically, so adding rows one by one stays linear.
    std::vector<void *> m_items;
    int m_count = 0;
    int m_capacity = 0;
    int m_growBy = 0;
};

class TSortedCollection : public TCollection
{
public:
    TSortedCollection(int initialCapacity, int growBy, bool allowDuplicates);

    bool AllowDuplicates() const { return m_allowDuplicates; }
    int IndexOfItem(const void *item) const override;
    int Add(void *item) override;
    virtual int CompareKeys(const void *key1, const void *key2) const = 0;
    // Rows are their own keys.
    const void *KeyOfItem(const void *item) const { return item; }
    // The position of an equal item, or where the key would go when none is stored.
    bool FindKey(const void *key, int &position) const;

private:
    bool m_allowDuplicates;
};

// The row collection of every table: sorted, one row per key.
class wtCollection : public TSortedCollection
{
public:
    wtCollection(int initialCapacity, int growBy);
    // Replaces a position's pointer without freeing the old one and without re-sorting.
    void StoreAt(int index, void *item);
};

} // namespace interp
