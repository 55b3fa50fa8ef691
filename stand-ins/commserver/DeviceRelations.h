#pragma once
// Which device types the stand-in server lets hang below which: the chains through which it
// reaches its dataloggers (ports, modems, radios, packet-network ports and routers).
#include "messaging/wire/TessaroDevice.h"

#include <QByteArray>
#include <QList>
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

// The relation description of the Describe Device Relations Ex acknowledgement (without its
// transaction number): per supported type, no disallowed descendants and its slots.
QByteArray encodeDescription();

} // namespace DeviceRelations

} // namespace commserver
