#include "stand-ins/commserver/protocol/WorldEncoding.h"

#include "messaging/wire/VmrStream.h"
#include "stand-ins/commserver/world/DeviceRelations.h"
#include "stand-ins/commserver/world/SimNetwork.h"
#include "stand-ins/commserver/world/SimSettings.h"

namespace commserver::WorldEncoding {

QByteArray networkMap(const TSimNetwork &network)
{
    TVmrStream body;
    body.appendUInt4(network.version());
    body.appendUInt4(network.agentTransaction());
    body.appendUInt4(quint32(network.devices().size()));
    for (const TSimDevice &device : network.devices()) {
        body.appendUInt4(quint32(device.type));
        body.appendUInt4(device.id);
        body.appendUnicodeString(device.name);
        body.appendUInt4(device.level);
    }
    return body.data();
}

QByteArray settingsStream(const TSimSettings &settings)
{
    TVmrStream stream;
    stream.appendUInt4(quint32(settings.values().size()));
    for (auto it = settings.values().cbegin(); it != settings.values().cend(); ++it) {
        stream.appendUInt4(it.key());
        stream.appendUInt4(quint32(it.value().size()));
        stream.appendRaw(it.value());
    }
    return stream.data();
}

QByteArray deviceRelations()
{
    const auto &relations = DeviceRelations::all();
    TVmrStream description;
    description.appendUInt4(quint32(relations.size()));
    for (auto it = relations.cbegin(); it != relations.cend(); ++it) {
        description.appendUInt4(quint32(it.key()));
        description.appendUInt4(0);
        description.appendUInt4(quint32(it.value().size()));
        for (const TRelationSlot &slot : it.value()) {
            description.appendUInt4(quint32(slot.children.size()));
            for (TDeviceTypeId child : slot.children)
                description.appendUInt4(quint32(child));
            description.appendUInt4(slot.numberAllowed);
            description.appendUInt4(slot.maxDepth);
        }
    }
    return description.data();
}

} // namespace commserver::WorldEncoding
