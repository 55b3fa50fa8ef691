#pragma once
// TCP transport of one message router. A socket thread (std::thread, POSIX sockets, no Qt beyond
// posting events) connects, frames and reads incoming messages, writes queued outgoing ones and
// keeps the heartbeat and its watchdog. What it learns reaches the user-interface thread as
// events posted to the connection, which hands them to its router there.
//
// Frames on the wire: see TVmrFrameReader. A frame with a bad length ends the connection as lost.
#include "messaging/transport/VmrConnection.h"

#include <QObject>
#include <QString>
#include <memory>

class TClientSocketThread;
struct TSocketLink;

struct TSockTimings
{
    // Product values; tests shorten them.
    quint32 heartbeatMs = 60000; // a heartbeat goes out after this long without sending
    quint32 watchdogMs = 240000; // the connection counts as dead after this long without receiving
};

class TSockConnection : public QObject, public TVmrConnection
{
    Q_OBJECT
public:
    // The socket thread stops reading while this many received messages wait for delivery.
    static constexpr int backPressureLimit = 101;

    // Nothing connects until openConnection(). The host is a name or a dotted IPv4 address and
    // is looked up for IPv4 only.
    TSockConnection(const QString &host, int port, bool useWatchdog, TSockTimings timings = {});
    ~TSockConnection() override;

    QString ipAddr() const { return FipAddr; }
    int ipPort() const { return FipPort; }

    bool GetPaused() const override;
    void SetPaused(bool paused) override;
    bool openConnection() override;
    bool getIsOpened() const override;
    // Sends the first message of an event-loop pass at once when nothing else is on its way and
    // the socket takes it; otherwise adds a reference and queues it for the socket thread.
    void sendMsg(TVmrMsg *msg) override;
    bool finalizeConnectionCommunication() override;
    void AbandonConnection() override;

    // Received messages waiting for the user-interface thread.
    int queuedCount() const;
    // Socket threads of this process still running, abandoned ones included.
    static int liveThreadCount();
    // Runs in AbandonConnection once the socket thread may free itself, on the caller's thread;
    // tests let the thread end right there.
    static void setAbandonedHook(void (*hook)());

protected:
    bool event(QEvent *event) override;

private:
    void deliverQueued();

    QString FipAddr;
    int FipPort;
    bool FUseWatchdog;
    TSockTimings timings;
    bool destroying = false;
    // Cleared by a send, set again when the event loop is about to wait.
    bool mayWriteDirectly = true;
    std::shared_ptr<TSocketLink> link;
    TClientSocketThread *ClientThread = nullptr;
};
