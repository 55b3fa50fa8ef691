#pragma once
// The statistics tools' session on one device of the network map, through which the server
// announces the access level the user has on it.
#include "messaging/proxies/VmrTessaroDeviceProxy.h"

class TStatisticTools;

namespace Statistics {

class TDevice : public TVmrTessaroDeviceProxy
{
public:
    TDevice(TStatisticTools *owner, TVmrTessaroProxy *server, TDeviceTypeId type, quint32 objId,
        const QString &name, quint32 level);

    quint32 FObjId;
    quint32 FLevel;
    TDeviceTypeId FDevType;
    QString FName;
    TStatisticTools *myOwner;

    void VmrMsgWasNotHandled(TVmrMsg *msg) override;
    void MessageRejectedNotification(
        quint32 code, const QString &reason, TVmrMsg *rejected) override;
    void SessionClosedNotification(quint32, const QString &) override { }
    void DeviceAnnounceAccessLevel(quint32 level) override;
};

} // namespace Statistics
