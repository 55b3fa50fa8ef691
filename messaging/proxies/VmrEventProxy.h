#pragma once
// A proxy whose session operations fire events, for owners that assign events rather than derive:
// the device and packet-network router proxies share these four with the server proxy.
#include "messaging/proxies/VmrEvent.h"
#include "messaging/proxies/VmrProxy.h"

#include <QString>

class TVmrEventProxy : public TVmrProxy
{
public:
    // Unlike the session layer beneath, tells the owner about a message nobody handles, so a
    // server newer than this program does not go unnoticed.
    void VmrMsgWasNotHandled(TVmrMsg *msg) override;
    void MessageRejectedNotification(
        quint32 code, const QString &reason, TVmrMsg *rejected) override;
    void SessionClosedNotification(quint32 code, const QString &reason) override;
    void QuerySvrResp(const QString &serverName, const QString &serverVersion) override;

    TVmrEvent<quint32, const QString &> OnSessionClosedNotification;
    TVmrEvent<TVmrMsg *, quint32, const QString &> OnMessageRejectedNotification;
    TVmrEvent<const QString &, const QString &> OnQueryServerResponse;
    TVmrEvent<TVmrMsg *> OnMessageNotHandledNotification;
};
