/*
 * Ties one handler to one router session and turns its traffic into callbacks. openSession obtains
 * the number that sendMsg stamps on each outgoing message; incoming ones go to the method table
 * first, then to the built-in close and rejection cases. The router pointer and number are cleared
 * together when the session ends, from either side, which makes a later closeSession, the
 * destructor's included, do nothing.
 */
#include "messaging/transport/VmrSession.h"

#include "messaging/proxies/VmrProxy.h"
#include "messaging/transport/VmrMsgRouter.h"

TVmrSession::~TVmrSession()
{
    closeSession();
}

QString TVmrSession::sessionClosedText(quint32 reason)
{
    if (reason == 4)
        return QStringLiteral("Normal deregister session");
    return TVmrProxy::sessionClosedText(reason);
}

QString TVmrSession::messageRejectedText(quint32 reason)
{
    QString text = TVmrProxy::messageRejectedText(reason);
    // Removes one final full stop if there is one; chop(0) leaves the text as it is.
    text.chop(text.endsWith(QLatin1Char('.')) ? 1 : 0);
    return text;
}

void TVmrSession::openSession(TVmrMsgRouter *router)
{
    FSessionNumber = router->registerSession(this);
    FRouter = router;
}

void TVmrSession::closeSession()
{
    if (FRouter)
        FRouter->deregisterSession(FSessionNumber, this);
    FRouter = nullptr;
    FSessionNumber = 0;
}

void TVmrSession::sendMsg(TVmrMsg *msg)
{
    if (isConnected()) {
        msg->sesNbr = FSessionNumber;
        FRouter->sendMsg(msg);
    } else if (OnClosedSessionNotification) {
        // The message is not sent or kept; the callback hears of code 4 instead.
        OnClosedSessionNotification(4, QStringLiteral("Session is not open"));
    }
}

void TVmrSession::AddMessage(quint32 type, TMsgMethod handler)
{
    m_MethodTable.emplace_back(type, std::move(handler));
}

bool TVmrSession::HandleVmrMsg(TVmrMsg *msg)
{
    for (const auto &[type, handler] : m_MethodTable) {
        // The first entry for a type wins, and a match also keeps the built-in cases below from
        // running.
        if (type == msg->msgType) {
            // A copy: the handler may add entries to the table.
            const TMsgMethod run = handler;
            run(msg);
            return true;
        }
    }
    switch (msg->msgType) {
    case TVmrProxy::sessionClosedNotification:
        if (OnClosedSessionNotification) {
            const quint32 reason = msg->readUInt4();
            OnClosedSessionNotification(reason, sessionClosedText(reason));
            // The callback may have closed the session itself, hence the second look before
            // closing.
            if (isConnected())
                closeSession();
        }
        return true;
    case TVmrProxy::messageRejectedNotification:
        if (OnMessageRejectedNotification) {
            quint32 reason;
            TVmrMsg *rejected = rebuildRejected(msg, reason);
            OnMessageRejectedNotification(rejected, reason, messageRejectedText(reason));
            // Drops the reference from rebuildRejected, so a callback that keeps the message must
            // add its own.
            rejected->release();
        }
        return true;
    default:
        return false;
    }
}

void TVmrSession::VmrMsgWasNotHandled(TVmrMsg *msg)
{
    if (OnMessageNotHandledNotification)
        OnMessageNotHandledNotification(msg);
}

void TVmrSession::ClosedSessionNotification(quint32 code, const QString &reason)
{
    if (OnClosedSessionNotification)
        OnClosedSessionNotification(code, reason);
    // The router has already removed this session from its map, so clearing the fields is enough
    // and nothing is deregistered.
    FSessionNumber = 0;
    FRouter = nullptr;
}
