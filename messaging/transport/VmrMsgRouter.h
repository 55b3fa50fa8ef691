#pragma once
// Numbers the sessions of one connection, delivers each received message to its session's
// handler, and tells every handler when the connection closes. User-interface thread only.
#include <QString>
#include <functional>
#include <map>
#include <memory>

class TVmrConnection;
class TVmrMsg;
class TVmrMsgHandler;

class TVmrMsgRouter
{
public:
    // Takes ownership of the connection, if any, and becomes its router.
    explicit TVmrMsgRouter(TVmrConnection *connection = nullptr);
    // Releases the connection (sessions are told 9 "Manually disconnected").
    ~TVmrMsgRouter();
    TVmrMsgRouter(const TVmrMsgRouter &) = delete;
    TVmrMsgRouter &operator=(const TVmrMsgRouter &) = delete;

    // Session numbers start at 1 and are not reused while the router lives. The first
    // registration on a router that is not connected opens the connection.
    quint32 registerSession(TVmrMsgHandler *handler);
    // Cancels the handler's queued deliveries and, while the connection is open, sends the
    // Session Close Command. Unknown numbers are ignored.
    void deregisterSession(quint32 number, TVmrMsgHandler *handler);
    // To the connection, when one is attached; the caller keeps its reference.
    void sendMsg(TVmrMsg *msg);
    TVmrMsgHandler *getHandler(quint32 number) const;
    int SessionCount() const { return int(RBsessionMap.size()); }
    bool Connected() const { return FConnected; }
    TVmrConnection *Connection() const { return FConnection.get(); }

    // Attaches a connection (ownership passes) after releasing the one attached. False, with the
    // connection still the caller's, while the router is connected.
    bool SetConnection(TVmrConnection *connection);
    // Sessions are told 9 "Manually disconnected"; the connection is stopped, its thread joined,
    // and freed. ConnectionClosed does not fire.
    void ReleaseConnection();
    // As ReleaseConnection, but the connection's thread is abandoned rather than waited for.
    void CancelConnection();

    // From the transport, on the user-interface thread.
    void onMsgReceived(TVmrMsg *msg);
    void onMsgWritten(const TVmrMsg &msg, qint64 written, qint64 whole);
    void OnConnectionClosed(quint32 code, const QString &reason);
    void ConnectionConnected(TVmrConnection *sender);

    // Fires after every session was told of the close.
    std::function<void(quint32 code, const QString &reason)> ConnectionClosed;
    std::function<void(TVmrMsgRouter *sender)> OnConnected;

private:
    // Tells the sessions registered now, highest number first, and forgets them.
    void detachSessions(quint32 code, const QString &reason);
    std::unique_ptr<TVmrConnection> takeConnection();

    std::map<quint32, TVmrMsgHandler *> RBsessionMap;
    std::unique_ptr<TVmrConnection> FConnection;
    bool FConnected = false;
    quint32 sessionNumberGenerator = 0;
};
