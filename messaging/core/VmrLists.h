#pragma once
// Small lists of the messaging core and the network map, all in insertion order:
// TvmrInt64List (64-bit keys with objects), TvmrMethodIntList (message types with handler
// methods) and TvmrObjectList (objects it does not own).
#include "messaging/core/RBTree.h"
#include "messaging/core/VmrObject.h"

#include <QList>
#include <utility>

template<class T = TVmrObject> class TvmrInt64List
{
public:
    // A simple list keeps no index from key to object; Find then searches the list.
    explicit TvmrInt64List(bool simple = false)
        : m_simple(simple)
    {
    }
    TvmrInt64List(const TvmrInt64List &) = delete;
    TvmrInt64List &operator=(const TvmrInt64List &) = delete;
    ~TvmrInt64List()
    {
        if (m_ownsObjects)
            for (qsizetype i = m_entries.size() - 1; i >= 0; --i)
                delete m_entries[i].second;
    }

    bool ownsObjects() const { return m_ownsObjects; }
    void setOwnsObjects(bool owns) { m_ownsObjects = owns; }
    int Count() const { return int(m_entries.size()); }

    void Add(qint64 key) { AddObject(key, nullptr); }
    // A key that is already indexed keeps its first object in the index.
    void AddObject(qint64 key, T *object)
    {
        m_entries.append({key, object});
        if (!m_simple)
            m_index.Add(key, object);
    }
    qint64 Get(int index) const { return m_entries.at(index).first; }
    T *GetObject(int index) const { return m_entries.at(index).second; }

    int IndexOf(qint64 key) const
    {
        for (qsizetype i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].first == key)
                return int(i);
        return -1;
    }
    // The object of the first entry with the key (nullptr when absent).
    bool Find(qint64 key, T *&object) const
    {
        if (!m_simple)
            return m_index.Find(key, object);
        const int index = IndexOf(key);
        object = index < 0 ? nullptr : GetObject(index);
        return index >= 0;
    }

    // Removes the first entry with the key; returns its former position, or -1.
    int remove(qint64 key)
    {
        const int index = IndexOf(key);
        if (index >= 0)
            Delete(index);
        return index;
    }
    // The object is not freed. When another entry has the same key, the index moves to it.
    void Delete(int index)
    {
        const qint64 key = m_entries.at(index).first;
        m_entries.removeAt(index);
        if (m_simple)
            return;
        m_index.Remove(key);
        const int next = IndexOf(key);
        if (next >= 0)
            m_index.Add(key, GetObject(next));
    }
    // Objects are not freed.
    void Clear()
    {
        m_index.Clear();
        m_entries.clear();
    }

private:
    QList<std::pair<qint64, T *>> m_entries;
    TRBTree64<T> m_index;
    bool m_simple;
    bool m_ownsObjects = false;
};

// Method is any callable the owner dispatches through, e.g. a handler of a message type.
template<class Method> class TvmrMethodIntList
{
public:
    void AddMethod(int value, Method method) { m_entries.append({value, std::move(method)}); }
    int Get(int index) const { return m_entries.at(index).first; }
    const Method &GetMethod(int index) const { return m_entries.at(index).second; }
    int Count() const { return int(m_entries.size()); }
    void Clear() { m_entries.clear(); }

private:
    QList<std::pair<int, Method>> m_entries;
};

template<class T = TVmrObject> class TvmrObjectList
{
public:
    int Count() const { return int(m_objects.size()); }
    T *Get(int index) const { return m_objects.at(index); }
    // Returns the new entry's position.
    int add(T *object)
    {
        m_objects.append(object);
        return int(m_objects.size()) - 1;
    }
    // nullptr when the list is empty.
    T *first() const { return m_objects.isEmpty() ? nullptr : m_objects.first(); }
    void insert(int index, T *object) { m_objects.insert(index, object); }
    // Removes the first occurrence; returns its former position, or -1.
    int remove(T *object)
    {
        const int index = int(m_objects.indexOf(object));
        if (index >= 0)
            m_objects.removeAt(index);
        return index;
    }
    void Delete(int index) { m_objects.removeAt(index); }
    void Clear() { m_objects.clear(); }

private:
    QList<T *> m_objects;
};
