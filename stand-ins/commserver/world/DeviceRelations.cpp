/*
 * Holds the table of which device types may stand beneath which others, as a list of slots per
 * parent type. The table is built from the type tests of TTessaroDevice and a fixed set of links,
 * and both public functions read that one table.
 */
#include "stand-ins/commserver/world/DeviceRelations.h"

namespace commserver {

namespace {

QList<TDeviceTypeId> loggerTypes()
{
    QList<TDeviceTypeId> loggers;
    for (int id = 0; id < TTessaroDevice::DeviceTypeCount; ++id)
        if (TTessaroDevice::IsALogger(TTessaroDevice::IntToDevType(id)))
            loggers.append(TTessaroDevice::IntToDevType(id));
    return loggers;
}

// Narrows loggerTypes, so a type must pass both tests to be listed.
QList<TDeviceTypeId> packetNetworkLoggerTypes()
{
    QList<TDeviceTypeId> loggers;
    for (TDeviceTypeId id : loggerTypes())
        if (TTessaroDevice::IsZorvikLogger(id))
            loggers.append(id);
    return loggers;
}

const QMap<TDeviceTypeId, QList<TRelationSlot>> &relations()
{
    // Built once, at the first call, and constant from then on, so the reference returned stays
    // valid while the program runs.
    static const QMap<TDeviceTypeId, QList<TRelationSlot>> table = [] {
        const QList<TDeviceTypeId> packetPorts = {ldiZorvikPort, ldiZorvikPortHD};
        // What may stand at the far end of a link: a logger or a packet-network port.
        const QList<TDeviceTypeId> endPoints = loggerTypes() + packetPorts;
        const QList<TDeviceTypeId> radios = {ldiRW2, ldiRW7};
        QMap<TDeviceTypeId, QList<TRelationSlot>> relations;
        relations[ldiComPort]
            = {{endPoints + radios + QList<TDeviceTypeId> {ldiPHModem, ldiMX4, ldiSM}}};
        relations[ldiIPComPort] = {{endPoints}};
        // The braces nest as list of slots, slot, and list of types: one slot that takes one type.
        relations[ldiTapiPort] = {{{ldiTapiRemote}}};
        relations[ldiPHModem] = {{{ldiPHModemPass}}};
        relations[ldiPHModemPass] = {{endPoints + radios, 1}};
        relations[ldiTapiRemote] = {{endPoints + radios, 1}};
        relations[ldiRW2] = {{{ldiRW2Pass}}};
        // Radio remotes repeat for one another, a few hops deep.
        relations[ldiRW2Pass] = {{endPoints, 1, 8}, {{ldiRW2Pass}, TRelationSlot::Unlimited, 8}};
        relations[ldiRW7] = {{{ldiRW7Remote}}};
        relations[ldiRW7Remote] = {{endPoints, 1}};
        relations[ldiMX4] = {{{ldiMX4Pass}}};
        relations[ldiMX4Pass] = {{endPoints, 1}};
        relations[ldiZorvikPort]
            = {{packetNetworkLoggerTypes() + QList<TDeviceTypeId> {ldizvRouter}}};
        // Copies the list as it stands at this point, so the line has to follow the one that fills
        // ldiZorvikPort.
        relations[ldiZorvikPortHD] = relations[ldiZorvikPort];
        // Loggers only: the router type is added for the ports above but not here, so routers do
        // not nest.
        relations[ldizvRouter] = {{packetNetworkLoggerTypes()}};
        // Every device the server offers is described, those without children too.
        for (TDeviceTypeId logger : loggerTypes())
            relations.insert(logger, {});
        return relations;
    }();
    return table;
}

} // namespace

// Gives an empty list both for a type without children and for one the table does not hold; all()
// tells them apart, since the former has a key.
QList<TRelationSlot> DeviceRelations::slotsOf(TDeviceTypeId parent)
{
    return relations().value(parent);
}

const QMap<TDeviceTypeId, QList<TRelationSlot>> &DeviceRelations::all()
{
    return relations();
}

} // namespace commserver
