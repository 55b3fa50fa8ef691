#pragma once
// The packet network (Zorvik) behind the server's packet-network ports. Every port has a router
// (or one global router serves them all, as the server settings say), whose base is the server
// computer's own address. A router knows a link from its base to each packet-network logger
// configured below its port, at the logger's address (setting 55), and to each node a neighbour
// search heard on the port's line. The line carries the configured loggers, each where it answers,
// unless a test puts other nodes on it. Not thread-safe; TServerState guards it. No message and no
// file here.
#include "stand-ins/commserver/world/SimNetwork.h"
#include "stand-ins/commserver/world/SimStations.h"

#include <QList>
#include <QSet>
#include <QString>

#include <map>

namespace commserver {

struct TSimPacketNode
{
    quint16 address = 0;
    // The device of the network map at that address, 0 for a node the map does not hold.
    quint32 deviceId = 0;
    bool router = false;

    bool operator==(const TSimPacketNode &) const = default;
};

struct TSimPacketLink
{
    TSimPacketNode node1;
    TSimPacketNode node2;
    quint32 worstCaseResponseTime = 0;

    // Tells links apart as the clients do: by the two addresses.
    QString key() const;
    bool operator==(const TSimPacketLink &) const = default;
};

// Each router's links by router name, in address order.
using TSimPacketRouters = std::map<QString, QList<TSimPacketLink>>;

class TSimPacketNetwork
{
public:
    static inline const QString GlobalRouter = QStringLiteral("__global__");
    static bool isPort(TDeviceTypeId type);

    // computerAddress: the base of every router; global: one router for all ports.
    TSimPacketRouters routers(const TSimNetwork &network, const TSimStations &stations,
        quint16 computerAddress, bool global) const;
    // A neighbour search on the port hears the nodes on its line, which join its router's links
    // from now on. False for a device that is no packet-network port.
    bool search(const TSimNetwork &network, const TSimStations &stations, quint32 portId);
    void setNodesOnLine(quint32 portId, const QList<quint16> &addresses);

private:
    // The packet-network loggers below the port, by the address each is configured at, or with
    // onLine, by the one it answers at on the line.
    static std::map<quint16, quint32> configured(
        const TSimNetwork &network, const TSimStations &stations, qsizetype port, bool onLine);
    static qsizetype indexOf(const TSimNetwork &network, quint32 id);

    std::map<quint32, QList<quint16>> m_onLine;
    std::map<quint32, QSet<quint16>> m_found;
};

} // namespace commserver
