#pragma once
// The one connection of a program to the communication server.
//
// Any number of forms place a TServerConnection; all of them share one process-wide
// TServerController, which owns the router, the TCP connection (with heartbeat and watchdog) and
// the main server proxy. It runs the road connect -> query server -> log on, tells observers and
// the components' events about every change, and reconnects on one-shot timers. Client components
// subscribe to it and open their own sessions once it is logged on.
//
// The component whose creation brought the controller to life is the controlling one: only its
// setters change the shared settings. User-interface thread only.
#include "messaging/core/Observer.h"
#include "messaging/core/VmrAsynchronous.h"
#include "messaging/proxies/VmrEvent.h"
#include "messaging/transport/SockConnection.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class TServerConnection;
class TVmrMsg;
class TVmrMsgRouter;
class TVmrTessaroProxy;

enum TConnectionStatus : quint8 {
    scNotYetConnected = 0,
    sc_Connecting = 1,
    scConnected = 2,
    scDisconnected = 3,
    scDestroying = 4,
};

// Change codes the controller sends to its observers.
enum TServerConnectionCode : quint8 {
    sccAttemptingConnection = 44, // data 0
    sccConnectionStatus = 45, // data: the TConnectionStatus
    sccConnectionFailed = 46, // data: the reason code
    sccConnectionCancelled = 49, // data 0
};

class TServerController : public QObject, public TVmrObject, public iVmrReceiver, public iSubject
{
    Q_OBJECT
public:
    // The process-wide instance, or none.
    static TServerController *instance();

    void Connect();
    void Disconnect();
    void CancelConnection();
    // The router reports the TCP connection as established.
    bool Connected() const;

    void Subscribe(iObserver *observer) override;
    void UnSubscribe(iObserver *observer) override;
    void NotifySubscribers(QObject *sender, int code, const QVariant &data) override;
    void BroadcastConnectionStatus();

    TConnectionStatus connectionStatus() const { return FConnectionStatus; }
    TVmrTessaroProxy *mainProxy() const { return FMainProxy.get(); }
    TVmrMsgRouter *router() const { return FRouter.get(); }
    const QString &serverName() const { return FServerName; }
    const QString &serverVersionString() const { return FServerVersionString; }
    bool adminServer() const { return FAdminServer; }

    void receive(TVmrObject *obj) override;

    // Heartbeat and watchdog of the connections made from now on (tests shorten them).
    void setSocketTimings(const TSockTimings &timings) { FSocketTimings = timings; }

protected:
    bool event(QEvent *event) override;

private:
    friend class TServerConnection;
    TServerController();
    ~TServerController() override;
    static TServerController *acquire();
    void releaseHold();

    void RouterConnectionConnected();
    void RouterConnectionClosed(quint32 code, const QString &reason);
    void QueryServerResponse(const QString &name, const QString &version);
    void LogOnAck(quint32 tran, bool success, bool admin);
    void SessionClosedNotification(quint32 code, const QString &reason);
    void MessageRejectedNotification(TVmrMsg *msg, quint32 code, const QString &reason);
    void MessageNotHandledNotification(TVmrMsg *msg);
    void AnnounceAccessLevel(quint32 level);
    void SessionClosed(quint32 code, const QString &reason);
    void scheduleConnect(quint32 interval);
    void freeMainProxy();
    // False when a handler freed this controller.
    template<typename F> bool forEachComponent(F &&f);

    std::unique_ptr<TVmrMsgRouter> FRouter;
    TSockConnection *FSocketConnection = nullptr; // owned by the router
    TSockTimings FSocketTimings;
    struct SessionClosedReport;
    QList<SessionClosedReport *> FPendingReports; // queued to this object, not yet delivered
    std::unique_ptr<TVmrTessaroProxy> FMainProxy;
    QString FHost = QStringLiteral("Localhost");
    int FPort = 6789;
    QString FUsername;
    QString FPassword;
    QString FApplicationName;
    TObserverList FSubscribers;
    QList<QPointer<TServerConnection>> FServerConnectComponents;
    TConnectionStatus FConnectionStatus = scNotYetConnected;
    QString FServerName;
    QString FServerVersionString;
    bool FAdminServer = false;
    bool FAutoReconnect = false;
    quint32 FAutoReconnectInterval = 30000;
    bool FAutoReconnecting = false;
    bool FAutoLogin = false;
    quint32 FAutoLoginInterval = 15000;
    int FRefCount = 0;
};

class TServerConnection : public QObject, public iSubject
{
    Q_OBJECT
public:
    explicit TServerConnection(QObject *owner = nullptr);
    ~TServerConnection() override;

    QString Host() const { return FController->FHost; }
    void setHost(const QString &value);
    int Port() const { return FController->FPort; }
    void setPort(int value);
    QString Username() const { return FController->FUsername; }
    void setUsername(const QString &value);
    QString Password() const { return FController->FPassword; }
    void setPassword(const QString &value);
    QString ApplicationName() const { return FController->FApplicationName; }
    void setApplicationName(const QString &value);
    bool AutoReconnect() const { return FController->FAutoReconnect; }
    void setAutoReconnect(bool value);
    quint32 AutoReconnectInterval() const { return FController->FAutoReconnectInterval; }
    void setAutoReconnectInterval(quint32 value);
    bool AutoLogin() const { return FController->FAutoLogin; }
    void setAutoLogin(bool value);
    quint32 AutoLoginInterval() const { return FController->FAutoLoginInterval; }
    void setAutoLoginInterval(quint32 value);

    // Connects unless already connected to the present host and port; when the settings changed
    // since the connection was made, reconnects to the new place.
    void Connect();
    void Disconnect();
    void CancelConnection();

    void Subscribe(iObserver *observer) override;
    void UnSubscribe(iObserver *observer) override;
    void NotifySubscribers(QObject *sender, int code, const QVariant &data) override;

    TVmrTessaroProxy *GetMainProxy() const;
    bool GetConnected() const;
    TConnectionStatus GetConnectionStatus() const;
    QString GetServerName() const;
    bool GetAdminServer() const;
    bool controlling() const { return FControlling; }

    TVmrEvent<QObject *> OnConnected;
    TVmrEvent<QObject *, quint32, const QString &> OnConnectionFailed;
    TVmrEvent<QObject *, quint32, const QString &> OnConnectionClosed;
    // Sender is the controller.
    TVmrEvent<QObject *, quint32, const QString &> OnError;
    TVmrEvent<QObject *> OnAttemptingConnection;
    TVmrEvent<quint32> OnAnnounceAccessLevel;

private:
    template<typename T> void setShared(T TServerController::*field, const T &value);

    TServerController *FController;
    bool FControlling;
};
