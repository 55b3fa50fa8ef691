/*
 * Keeps the map from session number to handler and owns the connection that all those sessions
 * share. Received messages are looked up by number and passed to the handler, while outgoing ones
 * go straight to the connection. Both ways of ending, a close reported by the transport and a
 * release by the owner, run through detachSessions, which empties the map while handlers may call
 * back into the router.
 */
#include "messaging/transport/VmrMsgRouter.h"

#include "messaging/transport/VmrConnection.h"
#include "messaging/transport/VmrMsgHandler.h"

namespace {
constexpr quint32 sessionCloseCommand = 2;
}

TVmrMsgRouter::TVmrMsgRouter(TVmrConnection *connection)
    : FConnection(connection)
{
    if (FConnection)
        FConnection->Router = this;
}

TVmrMsgRouter::~TVmrMsgRouter()
{
    ReleaseConnection();
}

quint32 TVmrMsgRouter::registerSession(TVmrMsgHandler *handler)
{
    // After four billion sessions the numbers wrap, skipping 0 and those still in use.
    do {
        ++sessionNumberGenerator;
    } while (sessionNumberGenerator == 0 || RBsessionMap.contains(sessionNumberGenerator));
    RBsessionMap.emplace(sessionNumberGenerator, handler);
    // The handler is in the map before the connection opens, so an outcome reported at once
    // already finds it. Until FConnected is set, each registration calls openConnection again.
    if (!FConnected && FConnection)
        FConnection->openConnection();
    return sessionNumberGenerator;
}

void TVmrMsgRouter::deregisterSession(quint32 number, TVmrMsgHandler *handler)
{
    const auto found = RBsessionMap.find(number);
    // Sessions told of a close have left the map already, so their own deregistration ends here
    // and sends no close command.
    if (found == RBsessionMap.end())
        return;
    Q_UNUSED(handler);
    FlushVmrAsynchronousMessagesFor(found->second);
    if (FConnection && FConnection->getIsOpened()) {
        TVmrMsg *close = TVmrMsg::createMsg(sessionCloseCommand, number);
        FConnection->sendMsg(close);
        close->release();
    }
    RBsessionMap.erase(number);
}

void TVmrMsgRouter::sendMsg(TVmrMsg *msg)
{
    if (FConnection)
        FConnection->sendMsg(msg);
}

TVmrMsgHandler *TVmrMsgRouter::getHandler(quint32 number) const
{
    const auto found = RBsessionMap.find(number);
    return found == RBsessionMap.end() ? nullptr : found->second;
}

void TVmrMsgRouter::onMsgReceived(TVmrMsg *msg)
{
    TraceMsgIn(*msg);
    // Session 0 carries the heartbeats; they end here.
    if (msg->sesNbr == 0)
        return;
    TVmrMsgHandler *handler = getHandler(msg->sesNbr);
    // Messages for a session that is no longer registered are dropped, though they have been
    // traced.
    if (!handler)
        return;
    // receiveMsg releases one reference, so one is added for it and the caller's stays intact.
    msg->incRefCnt();
    msg->rewind();
    handler->receiveMsg(msg);
}

void TVmrMsgRouter::onMsgWritten(const TVmrMsg &msg, qint64 written, qint64 whole)
{
    if (TVmrMsgHandler *handler = getHandler(msg.sesNbr))
        handler->MsgWritten(msg, written, whole);
}

void TVmrMsgRouter::detachSessions(quint32 code, const QString &reason)
{
    if (RBsessionMap.empty())
        return;
    // One at a time from the map itself: a handler told of the close may free other handlers
    // (which then deregister) but must not be told twice, nor sessions opened meanwhile.
    const quint32 last = RBsessionMap.rbegin()->first;
    // With sessions 1, 2 and 5, last is 5 and 5 is told first. If its handler opens session 6,
    // upper_bound(5) then points at 6 and the step back lands on 2, leaving 6 registered.
    for (auto it = RBsessionMap.upper_bound(last); it != RBsessionMap.begin();
         it = RBsessionMap.upper_bound(last)) {
        --it;
        TVmrMsgHandler *handler = it->second;
        RBsessionMap.erase(it);
        FlushVmrAsynchronousMessagesFor(handler);
        handler->ClosedSessionNotification(code, reason);
    }
}

void TVmrMsgRouter::OnConnectionClosed(quint32 code, const QString &reason)
{
    // Cleared before the handlers are told, so that a session registered from a notification opens
    // the attached connection again.
    FConnected = false;
    detachSessions(code, reason);
    if (ConnectionClosed)
        ConnectionClosed(code, reason);
}

void TVmrMsgRouter::ConnectionConnected(TVmrConnection *)
{
    FConnected = true;
    if (OnConnected)
        OnConnected(this);
}

bool TVmrMsgRouter::SetConnection(TVmrConnection *connection)
{
    if (FConnection)
        ReleaseConnection();
    if (FConnected)
        return false;
    FConnection.reset(connection);
    if (FConnection)
        FConnection->Router = this;
    return true;
}

std::unique_ptr<TVmrConnection> TVmrMsgRouter::takeConnection()
{
    detachSessions(rcManuallyDisconnected, QStringLiteral("Manually disconnected"));
    // Drops sessions that handlers registered while being told of the close; these get no
    // notification.
    RBsessionMap.clear();
    FConnected = false;
    std::unique_ptr<TVmrConnection> connection = std::move(FConnection);
    // Without a router the connection has nobody to report to while it is being stopped.
    if (connection)
        connection->Router = nullptr;
    return connection;
}

void TVmrMsgRouter::ReleaseConnection()
{
    // The local pointer frees the connection on return, after its thread has been stopped.
    std::unique_ptr<TVmrConnection> connection = takeConnection();
    if (connection && connection->getIsOpened())
        connection->finalizeConnectionCommunication();
}

void TVmrMsgRouter::CancelConnection()
{
    std::unique_ptr<TVmrConnection> connection = takeConnection();
    // Called whether or not the connection is open, so an attempt still under way is abandoned
    // too.
    if (connection)
        connection->AbandonConnection();
}
