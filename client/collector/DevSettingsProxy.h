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
    void ManualPollAck(quint32 tran, quint32 outcome) override;
    void ManualPollStatusNotification(quint32 tran, TVmrMsg *msg) override;
    void LoggerQueryStatusNotification(quint32 tran, quint32 outcome, TVmrMsg *msg) override;
    void LoggerQueryStoppedNotification(quint32 tran, quint32 outcome) override;
    void SetVariableAck(quint32 tran, quint32 outcome) override;
    void GetVariableAck(quint32 tran, quint32 outcome, TVmrMsg *msg) override;
    void SelectiveManualPollAck(quint32 tran, quint32 outcome) override;
    void SelectiveManualPollStatusNotification(quint32 tran, TVmrMsg *msg) override;
    void TableResetAck(quint32 tran, quint32 outcome) override;
};
