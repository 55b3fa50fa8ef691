#pragma once
// The transport under a message router: how a router's messages reach the peer and back.
#include <QString>

class TVmrMsg;
class TVmrMsgRouter;

// Why a connection ended, as reported to the router; closeReasonText gives the text of each.
enum TCloseReason : quint32 {
    rcOpenFailed = 1,
    rcInsufficientResources = 2,
    rcConnectionLost = 3, // the peer closed the connection, a receive failed, or a frame was bad
    rcNormalShutdown = 4,
    rcHeartbeatFailed = 5,
    rcSocketFailed = 6,
    rcServerClosed = 7,
    rcConnectFailed = 8,
    rcManuallyDisconnected = 9,
    rcLogonFailed = 10,
};
QString closeReasonText(quint32 code);

class TVmrConnection
{
public:
    virtual ~TVmrConnection() = default;

    // The router this connection reports to, or none; the router sets it when it attaches.
    TVmrMsgRouter *Router = nullptr;

    // While paused, received data is left unread and nothing is delivered.
    virtual bool GetPaused() const = 0;
    virtual void SetPaused(bool paused) = 0;
    // Starts connecting; the router hears of the outcome later. Callers ignore the result.
    virtual bool openConnection() = 0;
    virtual bool getIsOpened() const = 0;
    // The caller keeps its reference.
    virtual void sendMsg(TVmrMsg *msg) = 0;
    // Stops the connection and waits for its thread to end.
    virtual bool finalizeConnectionCommunication() = 0;
    // Stops the connection without waiting; nothing more reaches the router.
    virtual void AbandonConnection() = 0;
};
