/*
 * Tracks the devices that each open batch has touched and finds overlaps between connections.
 */
#include "stand-ins/commserver/world/SimBatches.h"

namespace commserver {

void TSimBatches::hold(quint64 connection, const QSet<quint32> &devices)
{
    // Looked up without inserting, because the mere presence of an entry means an open batch.
    const auto batch = m_batches.find(connection);
    if (batch != m_batches.end())
        batch->second.unite(devices);
}

bool TSimBatches::heldByOther(quint64 connection, const QSet<quint32> &devices) const
{
    for (const auto &[holder, held] : m_batches)
        if (holder != connection && held.intersects(devices))
            return true;
    return false;
}

} // namespace commserver
