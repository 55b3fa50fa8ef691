#pragma once
// Base of every proxy: one session on a router, with the server's session layer handled
// (Session Closed 3, Message Rejected 4, Query Server answer 6).
#include "messaging/transport/VmrMsgHandler.h"

class TVmrProxy : public TVmrMsgHandler
{
public:
    // The session layer's own message types, which every kind of session answers alike.
    enum SessionLayerMessage : quint32 {
        sessionClosedNotification = 3,
        messageRejectedNotification = 4,
        queryServerCmd = 5,
        queryServerAck = 6,
    };

    // Closes the session when it is still open.
    ~TVmrProxy() override;

    TVmrMsgRouter *Router() const { return m_router; }
    quint32 SessionNumber() const { return m_sessionNumber; }

    void openSession(TVmrMsgRouter *router);
    // Deregisters the session (a Session Close Command goes out while the connection is open).
    void closeSession();
    // A proxy is connected exactly while its router link is set.
    bool isConnected() const { return m_router != nullptr; }
    // Takes over the caller's reference. Not connected: SessionClosedNotification(4,
    // "Session is not open") reports it, and the message is released all the same.
    void sendMsg(TVmrMsg *msg);
    // Query Server (5); the answer arrives in QuerySvrResp.
    void querySvrCmd();

    bool HandleVmrMsg(TVmrMsg *msg) override;
    void ClosedSessionNotification(quint32 code, const QString &reason) override;
    // The rejected message lives for this call only; keep it with incRefCnt.
    virtual void MessageRejectedNotification(quint32 code, const QString &reason, TVmrMsg *rejected)
        = 0;
    virtual void SessionClosedNotification(quint32 code, const QString &reason) = 0;
    virtual void QuerySvrResp(const QString &serverName, const QString &serverVersion) = 0;

    static QString sessionClosedText(quint32 reason);
    static QString messageRejectedText(quint32 reason);

protected:
    TVmrMsgRouter *m_router = nullptr;
    quint32 m_sessionNumber = 0;
};
