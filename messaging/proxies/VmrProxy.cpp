/*
 * Ties a proxy to one session on a router, from registration to closing, and stamps outgoing
 * messages with the session number. Incoming session-layer messages are decoded here and passed to
 * the virtual notifications that derived classes implement. The router pointer doubles as the
 * connected state, so it is set and cleared together with the number.
 */
#include "messaging/proxies/VmrProxy.h"

#include "messaging/transport/VmrMsgRouter.h"

TVmrProxy::~TVmrProxy()
{
    closeSession();
}

QString TVmrProxy::sessionClosedText(quint32 reason)
{
    switch (reason) {
    case 1:
        return QStringLiteral("open failed, specified object does not exist");
    case 2:
        return QStringLiteral("insufficient resources to open session");
    case 3:
        return QStringLiteral("server object was deleted or shut down");
    default:
        return {};
    }
}

QString TVmrProxy::messageRejectedText(quint32 reason)
{
    switch (reason) {
    case 1:
        return QStringLiteral("unsupported message type.");
    case 2:
        return QStringLiteral("malformed message.");
    case 3:
        return QStringLiteral("orphaned session.");
    case 4:
        return QStringLiteral("security violation.");
    default:
        return {};
    }
}

void TVmrProxy::openSession(TVmrMsgRouter *router)
{
    // The router link is set last: if registering throws, the proxy still counts as not connected.
    m_sessionNumber = router->registerSession(this);
    m_router = router;
}

void TVmrProxy::closeSession()
{
    // A second call finds no router and does nothing, so the destructor can follow an explicit
    // close.
    if (m_router)
        m_router->deregisterSession(m_sessionNumber, this);
    m_router = nullptr;
    m_sessionNumber = 0;
}

void TVmrProxy::sendMsg(TVmrMsg *msg)
{
    if (isConnected()) {
        msg->sesNbr = m_sessionNumber;
        m_router->sendMsg(msg);
    } else {
        // Code 4 is raised locally and has no entry in sessionClosedText, hence the text given
        // here.
        SessionClosedNotification(4, QStringLiteral("Session is not open"));
    }
    // Gives up the caller's reference on both paths; the caller must not use msg afterwards.
    msg->release();
}

void TVmrProxy::querySvrCmd()
{
    sendMsg(TVmrMsg::createMsg(queryServerCmd));
}

bool TVmrProxy::HandleVmrMsg(TVmrMsg *msg)
{
    switch (msg->msgType) {
    case sessionClosedNotification: {
        const quint32 reason = msg->readUInt4();
        SessionClosedNotification(reason, sessionClosedText(reason));
        // The notification runs with the session still open, and its handler may already have
        // closed it.
        if (isConnected())
            closeSession();
        return true;
    }
    case messageRejectedNotification: {
        quint32 reason;
        // rebuildRejected also fills in reason, so it must run before the notification.
        TVmrMsg *rejected = rebuildRejected(msg, reason);
        MessageRejectedNotification(reason, messageRejectedText(reason), rejected);
        rejected->release();
        return true;
    }
    case queryServerAck: {
        const QString name = msg->readUnicodeString();
        const QString version = msg->readUnicodeString();
        QuerySvrResp(name, version);
        return true;
    }
    default:
        return TVmrMsgHandler::HandleVmrMsg(msg);
    }
}

void TVmrProxy::ClosedSessionNotification(quint32 code, const QString &reason)
{
    // The owner is told while the number and router are still set. They are then cleared directly,
    // without deregistering as closeSession would.
    SessionClosedNotification(code, reason);
    m_sessionNumber = 0;
    m_router = nullptr;
}
