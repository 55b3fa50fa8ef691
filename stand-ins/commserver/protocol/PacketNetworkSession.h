#pragma once
// What a session remembers of the packet network it follows: on a server session the router
// names it was told of, on a router session the links, on a port's device session its running
// neighbour search.
#include "stand-ins/commserver/world/SimPacketNetwork.h"

#include <QSet>
#include <QString>

#include <map>
#include <optional>

namespace commserver {

struct TPacketNetworkSession
{
    // The enumeration's transaction, while the session follows the router names.
    std::optional<quint32> namesTransaction;
    // In lower case, as the client compares them, with the spelling it was told.
    std::map<QString, QString> namesSent;
    std::optional<quint32> linksTransaction;
    // By link key.
    std::map<QString, TSimPacketLink> linksSent;

    struct Search
    {
        quint32 transaction = 0;
        // Server time at which the search has listened long enough.
        qint64 ends = 0;
    };
    std::optional<Search> search;
};

} // namespace commserver
