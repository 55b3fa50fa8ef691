#pragma once
// Ordered maps from integer keys to objects: TRBTree (32-bit keys, with in-order iteration) and
// TRBTree64 (64-bit keys). Adding a key that is present keeps the stored object. The maps free
// their objects on Clear() and destruction only when ownsObjects is set (it is not by default);
// Remove() hands the object back without freeing it.
#include "messaging/core/VmrObject.h"

#include <QtGlobal>
#include <map>
#include <optional>

template<class Key, class T> class TVmrOrderedMap
{
public:
    TVmrOrderedMap() = default;
    TVmrOrderedMap(const TVmrOrderedMap &) = delete;
    TVmrOrderedMap &operator=(const TVmrOrderedMap &) = delete;
    ~TVmrOrderedMap() { Clear(); }

    bool ownsObjects() const { return m_ownsObjects; }
    void setOwnsObjects(bool owns) { m_ownsObjects = owns; }
    qint32 Count() const { return static_cast<qint32>(m_nodes.size()); }

    void Add(Key key, T *object) { m_nodes.try_emplace(key, object); }

    // obj is the stored object, or nullptr when the key is absent.
    bool Find(Key key, T *&object) const
    {
        const auto it = m_nodes.find(key);
        object = it == m_nodes.end() ? nullptr : it->second;
        return it != m_nodes.end();
    }

    T *Remove(Key key)
    {
        const auto it = m_nodes.find(key);
        if (it == m_nodes.end())
            return nullptr;
        T *object = it->second;
        m_nodes.erase(it);
        return object;
    }

    void Clear()
    {
        auto nodes = std::move(m_nodes);
        m_nodes.clear();
        m_cursor.reset();
        if (m_ownsObjects)
            for (const auto &[key, object] : nodes)
                delete object;
    }

    // Iteration in ascending key order. The cursor remembers the last key returned, so removing
    // entries while iterating is safe.
    void Reset() { m_cursor.reset(); }
    bool HasNext() const { return following() != m_nodes.end(); }
    // The object of the next key, or nullptr past the end.
    T *Next()
    {
        const auto it = following();
        if (it == m_nodes.end())
            return nullptr;
        m_cursor = it->first;
        return it->second;
    }

private:
    typename std::map<Key, T *>::const_iterator following() const
    {
        return m_cursor ? m_nodes.upper_bound(*m_cursor) : m_nodes.begin();
    }

    std::map<Key, T *> m_nodes;
    std::optional<Key> m_cursor;
    bool m_ownsObjects = false;
};

template<class T = TVmrObject> class TRBTree : public TVmrOrderedMap<qint32, T>
{
};

template<class T = TVmrObject> class TRBTree64 : public TVmrOrderedMap<qint64, T>
{
};
