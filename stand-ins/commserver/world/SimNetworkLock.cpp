/*
 * Grants one connection at a time the lock and remembers holders that lost it through end, so that
 * each can be told later. takeEnded hands such a record out once, the oldest first.
 */
#include "stand-ins/commserver/world/SimNetworkLock.h"

namespace commserver {

bool TSimNetworkLock::take(const THolder &candidate, THolder &holder)
{
    if (m_holder && m_holder->connection != candidate.connection) {
        holder = *m_holder;
        return false;
    }
    // A repeated request replaces the recorded session and transaction, so the latest one is told
    // if the lock ends.
    m_holder = candidate;
    holder = candidate;
    return true;
}

void TSimNetworkLock::release(quint64 connection)
{
    if (m_holder && m_holder->connection == connection)
        m_holder.reset();
    // Records not yet collected go too.
    m_ended.removeIf([connection](const THolder &h) { return h.connection == connection; });
}

bool TSimNetworkLock::heldByOther(quint64 connection) const
{
    return m_holder && m_holder->connection != connection;
}

void TSimNetworkLock::end()
{
    if (m_holder)
        m_ended.append(*m_holder);
    m_holder.reset();
}

std::optional<TSimNetworkLock::THolder> TSimNetworkLock::takeEnded(quint64 connection)
{
    for (qsizetype i = 0; i < m_ended.size(); ++i)
        if (m_ended[i].connection == connection)
            return m_ended.takeAt(i);
    return std::nullopt;
}

} // namespace commserver
