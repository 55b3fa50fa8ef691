#pragma once
// One station of the network map as the station tools see it: its device session and the
// transactions of the operations running on it. Everything the session receives goes to the owner.
#include "messaging/proxies/VmrTessaroDeviceProxy.h"

class TStationTools;

class TStationProxy : public TVmrTessaroDeviceProxy
{
public:
    TStationProxy(TStationTools *owner, TVmrTessaroProxy *server, const QString &name,
        TDeviceTypeId type, quint32 objId);

    TStationTools *myOwner;
    QString FName;
    TDeviceTypeId FDevType;
    quint32 FObjId;
    quint32 FConnTransNum = 0;
    bool FVerifyConnection = false;
    bool FPinging = false;
    quint32 FClockCheckNum = 0;
    quint32 FClockSetNum = 0;
    quint32 FProgTransNum = 0;
    qint64 FProgSize = 0;
    // The server's own counts of the send have begun: a count of the bytes written that arrives
    // after them is stale.
    bool FProgServerCounts = false;
    quint32 FAssocTransNum = 0;
    QString FFileToAssociate;
    quint32 FTableDefsTransNum = 0;
    QString FCompileResults;
    QString FCurrentProgramName;
    quint32 FMonitorTransNum = 0;
    bool FMonitoringSettings = false;
    bool FHasBeenClosed = false;

    void ManageCommResourceStartAck(quint32 tran, quint32 outcome) override;
    void ManageCommResourceStoppedNotification(quint32 tran, quint32 outcome) override;
    void ClockCheckAck(quint32 tran, quint32 outcome, TVmrMsg *msg) override;
    void ClockSetAck(quint32 tran, quint32 outcome, TVmrMsg *msg) override;
    void ProgFileSendAck(quint32 tran, quint32 outcome) override;
    void ProgFileSendStatusNotification(quint32 tran, quint32 outcome, TVmrMsg *msg) override;
    void ProgFileSendExtendedStatusNotification(quint32 tran, quint32 value) override;
    void MsgWritten(const TVmrMsg &msg, qint64 written, qint64 whole) override;
    void ProgFileAssociateStartAck(quint32 tran, quint32 outcome) override;
    void ProgFileAssociateSendAck(quint32 tran, quint32 outcome) override;
    void ProgFileReceiveAck(quint32 tran, quint32 outcome, TVmrMsg *msg) override;
    void GetLoggerTableDefinitionsAck(quint32 tran, quint32 outcome) override;
    void SetSettingsAck(quint32 tran, TVmrMsg *msg) override;
    void SettingsEnumerateNotification(quint32 tran, TVmrMsg *msg) override;
    void SettingsEnumerateOverrideNotification(quint32 tran, TVmrMsg *msg) override;
    void SettingsEnumerateOverrideStopNotification(quint32 tran) override;
    void SettingsEnumerateStoppedNotification(quint32 tran, quint32 outcome) override;
    void DeviceAnnounceAccessLevel(quint32 level) override;
    void VmrMsgWasNotHandled(TVmrMsg *msg) override;
    void MessageRejectedNotification(
        quint32 code, const QString &reason, TVmrMsg *rejected) override;
    void SessionClosedNotification(quint32 code, const QString &reason) override;

private:
    // False, with a trace line, for an answer to a transaction this station does not hold.
    bool holds(quint32 expected, quint32 tran, const char *answer) const;
};
