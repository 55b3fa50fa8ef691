#pragma once
// A station's device session as the data collector uses it: polls, variables and table resets.
// Everything it receives goes to the collector; once the station lets it go (myOwner cleared) it
// passes nothing on.
#include "messaging/proxies/VmrTessaroDeviceProxy.h"

struct TStation;

class TDevSettingsProxy : public TVmrTessaroDeviceProxy
{
public:
    TDevSettingsProxy(
        TStation *owner, TVmrTessaroProxy *server, const QString &name, TDeviceTypeId type);

    TStation *myOwner;
    QString stationName;

    void VmrMsgWasNotHandled(TVmrMsg *msg) override;
    void MessageRejectedNotification(
        quint32 code, const QString &reason, TVmrMsg *rejected) override;
    void SessionClosedNotification(quint32 code, const QString &reason) override;
    void DeviceAnnounceAccessLevel(quint32 level) override;
};
