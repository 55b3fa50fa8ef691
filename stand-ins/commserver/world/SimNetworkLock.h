#pragma once
// The server-wide network lock: one connection at a time holds it, whichever of its sessions
// asked, until it lets go, its connection ends, or the server takes it away. Not thread-safe;
// TServerState guards it. No message format here.
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace commserver {

class TSimNetworkLock
{
public:
    struct THolder
    {
        // The connection that holds the lock; its sessions share it.
        quint64 connection = 0;
        // The session that asked and the transaction it asked under, for telling it the lock ended.
        quint32 session = 0;
        quint32 transaction = 0;
        QString user;
        QString application;
    };

    // Grants the lock to the candidate's connection (again when it already holds it). False,
    // with the holder, when another connection holds it.
    bool take(const THolder &candidate, THolder &holder);
    // Lets go of the lock when the connection holds it; nothing otherwise.
    void release(quint64 connection);
    bool heldByOther(quint64 connection) const;
    // Takes the lock away from its holder, who is to be told (see takeEnded).
    void end();
    // The connection's lock that the server ended, once.
    std::optional<THolder> takeEnded(quint64 connection);

private:
    std::optional<THolder> m_holder;
    QList<THolder> m_ended;
};

} // namespace commserver
