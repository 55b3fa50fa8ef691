#pragma once
// Receiver of one session's messages, and the proxy base with the server's session layer.
#include "messaging/core/VmrAsynchronous.h"
#include "messaging/wire/VmrMsg.h"

#include <QString>

class TVmrMsgRouter;

class TVmrMsgHandler : public TVmrObject, public iVmrReceiver
{
public:
    TVmrMsgHandler() = default;
    // Cancels the asynchronous deliveries still queued for this handler.
    ~TVmrMsgHandler() override;

    // User-interface thread: HandleVmrMsg, else VmrMsgWasNotHandled; then the message is released.
    void receive(TVmrObject *obj) override;
    void receiveMsg(TVmrMsg *msg);

    virtual bool HandleVmrMsg(TVmrMsg *msg);
    virtual void VmrMsgWasNotHandled(TVmrMsg *msg);
    // Of a message sent with reportWritten: written of its whole bytes (header included) are out.
    virtual void MsgWritten(const TVmrMsg &, qint64 /*written*/, qint64 /*whole*/) { }
    // The router closed this session: the connection ended or was released.
    virtual void ClosedSessionNotification(quint32 code, const QString &reason) = 0;

protected:
    // Reads a Message Rejected Notification (reason, then the rejected header) and rebuilds the
    // rejected message on the notification's session, its body a copy of the whole notification.
    static TVmrMsg *rebuildRejected(TVmrMsg *notification, quint32 &reason);
};
