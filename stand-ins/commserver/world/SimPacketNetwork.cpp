/*
 * Works out each router's links afresh from the network map, the stations' settings and the nodes
 * that searches have heard. Two tables by port id are the only state: setNodesOnLine fills what is
 * on a line, and search copies what it hears into the found nodes, which routers then adds to the
 * configured loggers.
 */
#include "stand-ins/commserver/world/SimPacketNetwork.h"

#include <algorithm>

namespace commserver {

namespace {

// The address a logger is configured at, or with onLine, the one it answers at on the line.
quint16 addressOf(const TSimStations &stations, const TSimDevice &device, bool onLine)
{
    const TSimStation *station = stations.find(device.id);
    // A device without a station counts as having the default settings of its type and id.
    if (!station)
        return TSimStations::packetAddress(TSimStations::defaultSettings(device.type, device.id));
    return onLine ? TSimStations::answeringAddress(*station)
                  : TSimStations::packetAddress(station->settings);
}

// Farther nodes answer later; the same node always alike.
quint32 responseTime(quint16 address)
{
    // Gives 1500 to 3000 in steps of 250; address 10 leaves 3, hence 2250.
    return 1500 + (address % 7) * 250;
}

} // namespace

QString TSimPacketLink::key() const
{
    return QStringLiteral("%1 - %2").arg(node1.address).arg(node2.address);
}

bool TSimPacketNetwork::isPort(TDeviceTypeId type)
{
    return type == ldiZorvikPort || type == ldiZorvikPortHD;
}

qsizetype TSimPacketNetwork::indexOf(const TSimNetwork &network, quint32 id)
{
    const QList<TSimDevice> &devices = network.devices();
    for (qsizetype i = 0; i < devices.size(); ++i)
        if (devices[i].id == id)
            return i;
    return -1;
}

std::map<quint16, quint32> TSimPacketNetwork::configured(
    const TSimNetwork &network, const TSimStations &stations, qsizetype port, bool onLine)
{
    const QList<TSimDevice> &devices = network.devices();
    std::map<quint16, quint32> loggers;
    for (qsizetype i = port + 1; i < devices.size() && devices[i].level > devices[port].level; ++i)
        if (TTessaroDevice::IsZorvikLogger(devices[i].type))
            loggers.emplace(addressOf(stations, devices[i], onLine), devices[i].id);
    return loggers;
}

TSimPacketRouters TSimPacketNetwork::routers(const TSimNetwork &network,
    const TSimStations &stations, quint16 computerAddress, bool global) const
{
    TSimPacketRouters routers;
    // Creates the entry, so the global router is listed even when the map has no port.
    if (global)
        routers[GlobalRouter];
    const QList<TSimDevice> &devices = network.devices();
    for (qsizetype port = 0; port < devices.size(); ++port) {
        if (!isPort(devices[port].type))
            continue;
        std::map<quint16, quint32> nodes = configured(network, stations, port, false);
        const auto found = m_found.find(devices[port].id);
        if (found != m_found.end())
            for (quint16 address : found->second)
                nodes.emplace(address, 0);
        QList<TSimPacketLink> &links = routers[global ? GlobalRouter : devices[port].name];
        const TSimPacketNode base {computerAddress, devices[port].id, true};
        for (const auto &[address, deviceId] : nodes)
            if (address != computerAddress)
                links.append({base, {address, deviceId, false}, responseTime(address)});
    }
    // Each port's nodes come in address order, but the global list joins several ports and needs
    // sorting.
    if (global)
        std::sort(routers[GlobalRouter].begin(), routers[GlobalRouter].end(),
            [](const TSimPacketLink &a, const TSimPacketLink &b) {
                return a.node2.address < b.node2.address;
            });
    return routers;
}

bool TSimPacketNetwork::search(
    const TSimNetwork &network, const TSimStations &stations, quint32 portId)
{
    const qsizetype port = indexOf(network, portId);
    if (port < 0 || !isPort(network.devices()[port].type))
        return false;
    // Finds add up over searches; a node once heard stays.
    QSet<quint16> &found = m_found[portId];
    const auto onLine = m_onLine.find(portId);
    // An empty list set for the port still counts: the line is then silent, and the configured
    // loggers are not heard.
    if (onLine != m_onLine.end())
        for (quint16 address : onLine->second)
            found.insert(address);
    else
        for (const auto &[address, deviceId] : configured(network, stations, port, true))
            found.insert(address);
    return true;
}

// Replaces the port's earlier list. Links change only with the next search.
void TSimPacketNetwork::setNodesOnLine(quint32 portId, const QList<quint16> &addresses)
{
    m_onLine[portId] = addresses;
}

} // namespace commserver
