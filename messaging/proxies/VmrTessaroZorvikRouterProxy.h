#pragma once
// The client-side face of one packet-network (Zorvik) router session: a router of one port, or
// the global one ("__global__") when the server keeps a single router for all ports. Answers
// arriving on the session become calls of the virtual operations below, which fire the event of
// the same name with the prefix On; the message passed on is positioned after the leading fields.
#include "messaging/proxies/VmrEventProxy.h"
// ELgrDeviceProxy, which the constructor raises.
#include "messaging/proxies/VmrTessaroDeviceProxy.h"

#include <QString>

class TVmrTessaroProxy;

class TVmrTessaroZorvikRouterProxy : public TVmrEventProxy
{
public:
    // Opens a session and asks the server, through the server proxy's session, to attach the named
    // router to it. Raises ELgrDeviceProxy, with nothing sent, when the server proxy is absent or
    // not connected.
    TVmrTessaroZorvikRouterProxy(TVmrTessaroProxy *serverProxy, const QString &routerName);

    // The links known now arrive in the start acknowledgement, changes in link notifications.
    void ZorvikLinksEnumerateStartCmd(quint32 tran);

    bool HandleVmrMsg(TVmrMsg *msg) override;

    virtual void ListNodesAck(quint32 tran, TVmrMsg *msg) { OnListNodesAck(tran, msg); }
    virtual void GetSettingsAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnGetSettingsAck(tran, outcome, msg);
    }
    virtual void SetSettingsAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnSetSettingsAck(tran, outcome, msg);
    }
    virtual void ZorvikLinksEnumerateStartAck(quint32 tran, TVmrMsg *msg)
    {
        OnZorvikLinksEnumerateStartAck(tran, msg);
    }
    virtual void ZorvikLinksEnumerateStoppedNotification(quint32 tran, quint32 outcome)
    {
        OnZorvikLinksEnumerateStoppedNotification(tran, outcome);
    }
    // changeKind: 1 link added, 2 deleted, 3 changed.
    virtual void ZorvikLinksEnumerateLinksNotification(
        quint32 tran, qint16 changeKind, TVmrMsg *msg)
    {
        OnZorvikLinksEnumerateLinksNotification(tran, changeKind, msg);
    }
    virtual void ResetRouterAck(quint32 tran, quint32 outcome) { OnResetRouterAck(tran, outcome); }
    virtual void PingAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
    {
        OnPingAck(tran, outcome, msg);
    }

    TVmrEvent<quint32, TVmrMsg *> OnListNodesAck;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnGetSettingsAck;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnSetSettingsAck;
    TVmrEvent<quint32, TVmrMsg *> OnZorvikLinksEnumerateStartAck;
    TVmrEvent<quint32, quint32> OnZorvikLinksEnumerateStoppedNotification;
    TVmrEvent<quint32, qint16, TVmrMsg *> OnZorvikLinksEnumerateLinksNotification;
    TVmrEvent<quint32, quint32> OnResetRouterAck;
    TVmrEvent<quint32, quint32, TVmrMsg *> OnPingAck;
};
