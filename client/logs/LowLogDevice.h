#pragma once
// The device session of one root device or logger of the log monitor; what it receives goes to
// the owner.
#include "messaging/proxies/VmrTessaroDeviceProxy.h"

class TLogMonitor;

class TLowLogDevice : public TVmrTessaroDeviceProxy
{
public:
    TLowLogDevice(
        TLogMonitor *owner, TVmrTessaroProxy *server, const QString &name, TDeviceTypeId type);

    QString FDevName;
    TDeviceTypeId FDevType;
    TLogMonitor *myOwner;
    // The link messages request always goes out under 0.
    quint32 FTransNum = 0;
    bool FHasBeenClosed = false;

    void GetLinkWFMsgsAck(quint32 tran, TVmrMsg *msg) override;
    void VmrMsgWasNotHandled(TVmrMsg *msg) override;
    void MessageRejectedNotification(
        quint32 code, const QString &reason, TVmrMsg *rejected) override;
    void SessionClosedNotification(quint32 code, const QString &reason) override;
};
