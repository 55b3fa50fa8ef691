#pragma once
// One device of the network map as the device settings component sees it: its session with the
// server and the decoded copy of its settings. Everything the session receives goes to the owner.
#include "client/settings/DeviceSettingValues.h"
#include "messaging/proxies/VmrTessaroDeviceProxy.h"

class TDeviceSettings;

class TDeviceProxy : public TVmrTessaroDeviceProxy
{
public:
    TDeviceProxy(TDeviceSettings *owner, TVmrTessaroProxy *server, const QString &name,
        TDeviceTypeId type, quint32 id, qint32 level);

    TDeviceSettings *myOwner;
    QString FName;
    quint32 ID;
    qint32 Level;
    bool FHasClosed = false;
    // A settings notification has been applied.
    bool FUpToDate = false;
    // The enumeration ended without settings (stopped, refused, session gone): the device no
    // longer holds up the map's settings report.
    bool FSettled = false;
    TDeviceSettingValues Values;
    TOverriddenSettings FOverriddenSettings;
    quint32 FEnumTransNum = 0;
    quint32 FOverTransNum = 0;
    quint32 FAccessLevel = 0;
    quint32 LoggerProtocolTransNum = 0;

    void SettingsEnumerateNotification(quint32 tran, TVmrMsg *msg) override;
    void SettingsEnumerateOverrideNotification(quint32 tran, TVmrMsg *msg) override;
    void SettingsEnumerateOverrideStopNotification(quint32 tran) override;
    void SettingsEnumerateStoppedNotification(quint32 tran, quint32 outcome) override;
    void SetSettingsAck(quint32 tran, TVmrMsg *msg) override;
    void OverrideSettingsStartAck(quint32 tran, quint32 outcome, TVmrMsg *msg) override;
    void DeviceAnnounceAccessLevel(quint32 level) override;
    void IdentifyLoggerProtocolStatusNotification(quint32 tran, quint32 status) override;
    void IdentifyLoggerProtocolStoppedNotification(
        quint32 tran, quint32 outcome, TVmrMsg *msg) override;
    void VmrMsgWasNotHandled(TVmrMsg *msg) override;
    void MessageRejectedNotification(
        quint32 code, const QString &reason, TVmrMsg *rejected) override;
    void SessionClosedNotification(quint32 code, const QString &reason) override;
};
