/*
 * Shares one reference-counted controller among the connection components and drives its
 * connection to the server. Connect hands a new socket to the router and opens a session on a
 * fresh proxy; the router's connected callback then sends the query, its answer triggers the
 * log-on, and the acknowledgement sets the connected status. Closes arrive on two paths: the
 * router's own callback, handled at once, and the proxy's session notice, queued and handled later
 * in SessionClosed. Both may start the one-shot timer that calls Connect again. Component handlers
 * can free the controller, so code that runs after them must first check that it survived.
 */
#include "messaging/server/ServerConnection.h"

#include "messaging/core/Trace.h"
#include "messaging/core/VmrOneShot.h"
#include "messaging/proxies/VmrTessaroProxy.h"
#include "messaging/transport/VmrMsgRouter.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

// Set by acquire() and cleared by the controller's destructor, so a component created after the
// last one has gone starts a new controller with default settings.
TServerController *sharedController = nullptr;

// The log-on failure is acted on after the acknowledgement's dispatch has unwound: first the
// connection is dropped, then the failure is reported.
const QEvent::Type DisconnectEvent = QEvent::Type(QEvent::User + 1841);
const QEvent::Type ReportLogOnFailedEvent = QEvent::Type(QEvent::User + 1842);

const quint32 LogonFailedCode = 10;
const QString LogonFailedText = QStringLiteral("Logon Failed");

} // namespace

// Carries one close notice through the asynchronous queue; the reason is copied because the notice
// is read after the notifying call has returned.
struct TServerController::SessionClosedReport : TVmrObject
{
    SessionClosedReport(quint32 code, const QString &reason)
        : code(code)
        , reason(reason)
    {
    }
    quint32 code;
    QString reason;
};

TServerController *TServerController::instance()
{
    return sharedController;
}

// Each call adds one hold, which the caller must give back with releaseHold().
TServerController *TServerController::acquire()
{
    if (!sharedController)
        sharedController = new TServerController;
    ++sharedController->FRefCount;
    return sharedController;
}

// Dropping the last hold deletes the controller, so the caller must not touch it afterwards.
void TServerController::releaseHold()
{
    if (--FRefCount <= 0)
        delete this;
}

TServerController::TServerController()
    : FRouter(std::make_unique<TVmrMsgRouter>())
{
    FRouter->OnConnected = [this](TVmrMsgRouter *) { RouterConnectionConnected(); };
    FRouter->ConnectionClosed
        = [this](quint32 code, const QString &reason) { RouterConnectionClosed(code, reason); };
}

TServerController::~TServerController()
{
    // A timer left pending would call Connect on a freed object.
    TVmrOneShot::cancel(TVmrMethod::of<&TServerController::Connect>(this));
    if (FRouter->Connected()) {
        // With the observer list emptied first, the status broadcast inside Disconnect reaches no
        // observer during destruction.
        FSubscribers.clear();
        Disconnect();
        BroadcastConnectionStatus();
    }
    // Freeing the router tells the remaining sessions, which queues deliveries to this object.
    FRouter.reset();
    FlushVmrAsynchronousMessagesFor(this);
    // Cancelled deliveries are not freed by the dispatcher.
    qDeleteAll(FPendingReports);
    // Comes after the router is gone, since freeing the router still notifies its sessions.
    freeMainProxy();
    FConnectionStatus = scDestroying;
    sharedController = nullptr;
}

// Calls f for each component still alive and returns false once the controller itself has been
// freed. After false the caller must return without touching a member. Components added by a
// handler are not in the copy and miss this round.
template<typename F> bool TServerController::forEachComponent(F &&f)
{
    // A handler may free components (its form closes), the last one taking this controller with
    // it; the list is walked over a copy.
    const QPointer<TServerController> alive(this);
    const auto components = FServerConnectComponents;
    for (const QPointer<TServerConnection> &component : components) {
        if (component)
            f(component.data());
        if (!alive)
            return false;
    }
    return true;
}

void TServerController::Connect()
{
    if (!forEachComponent([](TServerConnection *c) { c->OnAttemptingConnection(c); }))
        return;
    NotifySubscribers(this, sccAttemptingConnection, 0);
    // Observers hear sc_Connecting, but FConnectionStatus keeps its old value.
    // RouterConnectionClosed relies on that: scNotYetConnected still means that no log-on has
    // succeeded so far.
    NotifySubscribers(this, sccConnectionStatus, int(sc_Connecting));

    auto connection = std::make_unique<TSockConnection>(FHost, FPort, true, FSocketTimings);
    // Until the router accepts the connection the unique_ptr owns it, so a refusal frees it on
    // return. After acceptance the router owns it and FSocketConnection merely points to it.
    if (!FRouter->SetConnection(connection.get()))
        return;
    FSocketConnection = connection.release();

    freeMainProxy();
    FMainProxy = std::make_unique<TVmrTessaroProxy>();
    // The handlers are bound before openSession, so they are in place when the session starts the
    // connection.
    bindEvent(FMainProxy->OnLogonAck, this, &TServerController::LogOnAck);
    bindEvent(FMainProxy->OnSessionClosedNotification, this,
        &TServerController::SessionClosedNotification);
    bindEvent(FMainProxy->OnMessageRejectedNotification, this,
        &TServerController::MessageRejectedNotification);
    bindEvent(FMainProxy->OnMessageNotHandledNotification, this,
        &TServerController::MessageNotHandledNotification);
    bindEvent(FMainProxy->OnQueryServerResponse, this, &TServerController::QueryServerResponse);
    bindEvent(FMainProxy->OnAnnounceAccessLevel, this, &TServerController::AnnounceAccessLevel);
    // The first session on the router starts the TCP connection.
    FMainProxy->openSession(FRouter.get());
}

// Does nothing without a socket, so repeated calls are harmless. Only scConnected turns into
// scDisconnected; an attempt that fails before the first log-on leaves scNotYetConnected.
void TServerController::Disconnect()
{
    if (!FSocketConnection)
        return;
    if (FConnectionStatus == scConnected)
        FConnectionStatus = scDisconnected;
    BroadcastConnectionStatus();
    FRouter->ReleaseConnection();
    // The router owned the socket, so the pointer must not outlive the release.
    FSocketConnection = nullptr;
    freeMainProxy();
}

void TServerController::CancelConnection()
{
    if (!FMainProxy)
        return;
    // The proxy lives on until it is next replaced or freed, so its handlers are cleared to keep
    // late answers from continuing the log-on.
    FMainProxy->OnLogonAck = nullptr;
    FMainProxy->OnMessageRejectedNotification = nullptr;
    FMainProxy->OnMessageNotHandledNotification = nullptr;
    FMainProxy->OnQueryServerResponse = nullptr;
    FMainProxy->OnAnnounceAccessLevel = nullptr;
    FRouter->CancelConnection();
    FSocketConnection = nullptr;
    NotifySubscribers(this, sccConnectionCancelled, 0);
}

bool TServerController::Connected() const
{
    return FRouter->Connected();
}

void TServerController::Subscribe(iObserver *observer)
{
    // Null and already listed observers are ignored, so a repeated Subscribe brings no second
    // status notice.
    if (!observer || FSubscribers.contains(observer))
        return;
    FSubscribers.add(observer);
    // A new observer that listens for status changes learns the present status at once instead of
    // waiting for the next change.
    if (messageSetContains(observer->GetSubscribedMessages(), sccConnectionStatus))
        observer->ObserverNotify(this, sccConnectionStatus, int(FConnectionStatus));
}

void TServerController::UnSubscribe(iObserver *observer)
{
    FSubscribers.remove(observer);
}

void TServerController::NotifySubscribers(QObject *sender, int code, const QVariant &data)
{
    FSubscribers.notify(sender, code, data);
}

void TServerController::BroadcastConnectionStatus()
{
    NotifySubscribers(this, sccConnectionStatus, int(FConnectionStatus));
}

void TServerController::RouterConnectionConnected()
{
    FMainProxy->querySvrCmd();
    // A reconnect still waiting on the timer would otherwise start a second attempt over this
    // connection.
    TVmrOneShot::cancel(TVmrMethod::of<&TServerController::Connect>(this));
}

void TServerController::RouterConnectionClosed(quint32 code, const QString &)
{
    if (code == 8) {
        // Before the first log-on the status is 0 and no retry starts here. After one it is 2,
        // then 3 once dropped, so with FAutoReconnect on, each further close with code 8 schedules
        // another attempt.
        if (FAutoReconnect && FConnectionStatus != scNotYetConnected) {
            FAutoReconnecting = true;
            TVmrOneShot::start(
                TVmrMethod::of<&TServerController::Connect>(this), FAutoReconnectInterval);
        } else {
            NotifySubscribers(this, sccConnectionFailed, int(code));
        }
    }
    Disconnect();
}

void TServerController::QueryServerResponse(const QString &name, const QString &version)
{
    FServerName = name;
    FServerVersionString = version;
    FMainProxy->LogOnCmd(0, FUsername, FPassword, FApplicationName);
}

void TServerController::LogOnAck(quint32, bool success, bool admin)
{
    if (!success) {
        // Both events go to the same object at equal priority, so Qt delivers them in posting
        // order and handlers hear of the failure after the connection was dropped.
        QCoreApplication::postEvent(this, new QEvent(DisconnectEvent));
        QCoreApplication::postEvent(this, new QEvent(ReportLogOnFailedEvent));
        return;
    }
    FAdminServer = admin;
    FAutoReconnecting = false;
    // Set before anyone is told, so a handler that asks GetConnected() already gets true.
    FConnectionStatus = scConnected;
    BroadcastConnectionStatus();
    forEachComponent([](TServerConnection *c) { c->OnConnected(c); });
}

void TServerController::SessionClosedNotification(quint32 code, const QString &reason)
{
    // The router is still walking its sessions; the outcome is acted on after it unwound.
    auto *report = new SessionClosedReport(code, reason);
    // Remembered so that the destructor can free reports that were never delivered.
    FPendingReports.append(report);
    SendVMRAsynchronousMessage(this, report);
}

void TServerController::receive(TVmrObject *obj)
{
    const std::unique_ptr<SessionClosedReport> report(static_cast<SessionClosedReport *>(obj));
    // Must precede SessionClosed: a handler there may free the controller, whose destructor would
    // delete a report still listed, and the unique_ptr would then delete it again.
    FPendingReports.removeOne(report.get());
    SessionClosed(report->code, report->reason);
}

// Sorts the reason codes into three groups: 1 and 8 count as a failed connection and may retry
// through auto-login; 2, 3, 5, 6 and 7 count as a close and may auto-reconnect; 4 and 9 count as a
// close without a retry. Other codes are ignored.
void TServerController::SessionClosed(quint32 code, const QString &reason)
{
    switch (code) {
    case 1:
    case 8:
        if (!forEachComponent(
                [&](TServerConnection *c) { c->OnConnectionFailed(c, code, reason); }))
            return;
        NotifySubscribers(this, sccConnectionFailed, int(code));
        // While a reconnect is under way its timer must stand. Without this test, scheduleConnect
        // would cancel a pending 30000 reconnect and put the 15000 auto-login interval in its
        // place, taking the default values.
        if (FAutoLogin && !FAutoReconnecting)
            scheduleConnect(FAutoLoginInterval);
        break;
    case 2:
    case 3:
    case 5:
    case 6:
    case 7:
        if (!forEachComponent(
                [&](TServerConnection *c) { c->OnConnectionClosed(c, code, reason); }))
            return;
        if (FAutoReconnect) {
            FAutoReconnecting = true;
            scheduleConnect(FAutoReconnectInterval);
        }
        break;
    case 4:
    case 9:
        forEachComponent([&](TServerConnection *c) { c->OnConnectionClosed(c, code, reason); });
        break;
    default:
        break;
    }
}

// Cancelling first leaves one pending Connect at most, and the latest interval wins.
void TServerController::scheduleConnect(quint32 interval)
{
    const TVmrMethod connect = TVmrMethod::of<&TServerController::Connect>(this);
    TVmrOneShot::cancel(connect);
    TVmrOneShot::start(connect, interval);
}

void TServerController::MessageRejectedNotification(TVmrMsg *, quint32 code, const QString &reason)
{
    forEachComponent([&](TServerConnection *c) { c->OnError(this, code, reason); });
}

void TServerController::MessageNotHandledNotification(TVmrMsg *)
{
    const QString text = QStringLiteral("Unhandled message, check server version.");
    forEachComponent([&](TServerConnection *c) { c->OnError(this, 10, text); });
}

void TServerController::AnnounceAccessLevel(quint32 level)
{
    forEachComponent([&](TServerConnection *c) { c->OnAnnounceAccessLevel(level); });
}

bool TServerController::event(QEvent *event)
{
    if (event->type() == DisconnectEvent) {
        Disconnect();
        return true;
    }
    if (event->type() == ReportLogOnFailedEvent) {
        // Observers are notified only if the controller outlived the component handlers; either
        // way the event counts as handled, and no member is touched after a false result.
        if (forEachComponent([](TServerConnection *c) {
                c->OnConnectionFailed(c, LogonFailedCode, LogonFailedText);
            }))
            NotifySubscribers(this, sccConnectionFailed, int(LogonFailedCode));
        return true;
    }
    return QObject::event(event);
}

// FMainProxy becomes null at once, while the object itself is freed later.
void TServerController::freeMainProxy()
{
    // The proxy may be the one whose event is being handled further up the stack.
    if (FMainProxy)
        AsynchronousFree(FMainProxy.release());
}

// FController is declared before FControlling, so the count already includes this component: 1
// means it created the controller, 2 or more that it joined. The flag never moves to another
// component, even when the controlling one is freed first.
TServerConnection::TServerConnection(QObject *owner)
    : QObject(owner)
    , FController(TServerController::acquire())
    , FControlling(FController->FRefCount == 1)
{
    FController->FServerConnectComponents.append(this);
}

TServerConnection::~TServerConnection()
{
    // Must come before releaseHold, which may delete the controller and its list.
    FController->FServerConnectComponents.removeAll(this);
    FController->releaseHold();
}

// Calls from a component that is not controlling are silently ignored. A new value does not touch
// a running connection; host and port are read at the next Connect, user name and password when
// the server answers the query.
template<typename T> void TServerConnection::setShared(T TServerController::*field, const T &value)
{
    if (FControlling)
        FController->*field = value;
}

void TServerConnection::setHost(const QString &value)
{
    setShared(&TServerController::FHost, value);
}

void TServerConnection::setPort(int value)
{
    setShared(&TServerController::FPort, value);
}

void TServerConnection::setUsername(const QString &value)
{
    setShared(&TServerController::FUsername, value);
}

void TServerConnection::setPassword(const QString &value)
{
    setShared(&TServerController::FPassword, value);
}

void TServerConnection::setApplicationName(const QString &value)
{
    setShared(&TServerController::FApplicationName, value);
}

void TServerConnection::setAutoReconnect(bool value)
{
    setShared(&TServerController::FAutoReconnect, value);
}

void TServerConnection::setAutoReconnectInterval(quint32 value)
{
    setShared(&TServerController::FAutoReconnectInterval, value);
}

void TServerConnection::setAutoLogin(bool value)
{
    setShared(&TServerController::FAutoLogin, value);
}

void TServerConnection::setAutoLoginInterval(quint32 value)
{
    setShared(&TServerController::FAutoLoginInterval, value);
}

void TServerConnection::Connect()
{
    trace(QStringLiteral("TServerConnection.Connect"));
    TServerController *c = FController;
    if (!c->Connected()) {
        c->Connect();
        return;
    }
    // Only address and port are compared. Connected to port 6789, a call after setPort(6790) drops
    // the connection and makes a new one, whereas a changed user name alone leaves it as it is.
    const TSockConnection *current = c->FSocketConnection;
    if (current && current->ipAddr() == c->FHost && current->ipPort() == c->FPort)
        return;
    c->Disconnect();
    c->Connect();
}

void TServerConnection::Disconnect()
{
    FController->Disconnect();
}

void TServerConnection::CancelConnection()
{
    FController->CancelConnection();
}

void TServerConnection::Subscribe(iObserver *observer)
{
    FController->Subscribe(observer);
}

void TServerConnection::UnSubscribe(iObserver *observer)
{
    FController->UnSubscribe(observer);
}

void TServerConnection::NotifySubscribers(QObject *sender, int code, const QVariant &data)
{
    FController->NotifySubscribers(sender, code, data);
}

// Null before the first Connect and after a Disconnect. The controller keeps ownership and
// replaces the proxy on each new connection, so callers should not hold on to the pointer.
TVmrTessaroProxy *TServerConnection::GetMainProxy() const
{
    return FController->mainProxy();
}

// True only after a successful log-on, unlike TServerController::Connected(), which already
// reports the router's TCP connection while the query and log-on are still running.
bool TServerConnection::GetConnected() const
{
    return FController->connectionStatus() == scConnected;
}

TConnectionStatus TServerConnection::GetConnectionStatus() const
{
    return FController->connectionStatus();
}

QString TServerConnection::GetServerName() const
{
    return FController->serverName();
}

bool TServerConnection::GetAdminServer() const
{
    return FController->adminServer();
}
