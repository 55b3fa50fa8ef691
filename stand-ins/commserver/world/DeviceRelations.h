#pragma once
// Which device types the stand-in server lets hang below which: the chains through which it
// reaches its dataloggers (ports, modems, radios, packet-network ports and routers).
#include "messaging/wire/TessaroDevice.h"

#include <QList>
#include <QMap>
#include <QtGlobal>

namespace commserver {

struct TRelationSlot
{
    // A slot without a limit on its number of children.
    static constexpr quint32 Unlimited = 2147483647;

    QList<TDeviceTypeId> children;
    quint32 numberAllowed = Unlimited;
    // How many devices of the parent's own type may stand in a row above a new child.
    quint32 maxDepth = 1;
};

namespace DeviceRelations {

// The slots of a parent type; empty for a type that takes no children.
QList<TRelationSlot> slotsOf(TDeviceTypeId parent);
// Every parent type with its slots.
const QMap<TDeviceTypeId, QList<TRelationSlot>> &all();

} // namespace DeviceRelations

} // namespace commserver
