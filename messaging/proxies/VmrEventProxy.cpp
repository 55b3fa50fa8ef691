/*
 * Forwards the session operations to assignable events; one without a handler is silently dropped.
 */
#include "messaging/proxies/VmrEventProxy.h"

void TVmrEventProxy::VmrMsgWasNotHandled(TVmrMsg *msg)
{
    OnMessageNotHandledNotification(msg);
}

void TVmrEventProxy::MessageRejectedNotification(
    quint32 code, const QString &reason, TVmrMsg *rejected)
{
    // The event takes the message first, unlike the operation, so the arguments are reordered
    // here.
    OnMessageRejectedNotification(rejected, code, reason);
}

void TVmrEventProxy::SessionClosedNotification(quint32 code, const QString &reason)
{
    OnSessionClosedNotification(code, reason);
}

void TVmrEventProxy::QuerySvrResp(const QString &serverName, const QString &serverVersion)
{
    OnQueryServerResponse(serverName, serverVersion);
}
