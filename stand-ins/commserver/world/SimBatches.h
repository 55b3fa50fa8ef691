#pragma once
// The open batches of network map edits: while a connection's batch is open, the devices its
// edits touched are its own, and no other connection may rename, move or delete them. A batch
// ends when its connection stops it or goes away. Not thread-safe; TServerState guards it.
#include <QSet>
#include <QtGlobal>

#include <map>

namespace commserver {

class TSimBatches
{
public:
    void start(quint64 connection) { m_batches[connection]; }
    void stop(quint64 connection) { m_batches.erase(connection); }
    bool inBatch(quint64 connection) const { return m_batches.count(connection) != 0; }
    // Keeps the devices for the connection's open batch; nothing without one.
    void hold(quint64 connection, const QSet<quint32> &devices);
    bool heldByOther(quint64 connection, const QSet<quint32> &devices) const;

private:
    std::map<quint64, QSet<quint32>> m_batches;
};

} // namespace commserver
