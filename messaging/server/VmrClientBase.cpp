/*
 * Keeps one client component attached to a server connection and runs its own session there.
 * Status changes of the connection enter through ObserverNotify and, with automatic connection on,
 * lead to Connect, which clones the main session's proxy, binds its events to the virtual handlers
 * and then calls LogOnAck so that a subclass can begin. FServer holds the proxy between Connect
 * and DisconnectFromServer, and a new Connect first drops the old one. A failed Connect and a
 * closed session both end in SessionClosedNotification, so a subclass handles them in one place.
 */
#include "messaging/server/VmrClientBase.h"

#include "messaging/core/VmrAsynchronous.h"
#include "messaging/proxies/VmrTessaroProxy.h"
#include "messaging/wire/VmrMsg.h"

namespace {
const QString SessionNotOpenText = QStringLiteral("Session is not open");
}

// Automatic connection starts out on, but with no connection set there is nothing to observe until
// SetServerConnection is called.
TVmrClientBase::TVmrClientBase(QObject *owner)
    : QObject(owner)
{
}

TVmrClientBase::~TVmrClientBase()
{
    DisconnectFromServer();
    // The connection component may be gone while the shared controller still holds this observer.
    if (TServerController *controller = TServerController::instance())
        controller->UnSubscribe(this);
}

void TVmrClientBase::SetServerConnection(TServerConnection *value)
{
    // The old connection must be unsubscribed before the pointer is overwritten, or it would go on
    // notifying this component. Setting the same connection again skips this and just renews the
    // subscription.
    if (FServerConnection && FServerConnection != value)
        FServerConnection->UnSubscribe(this);
    FServerConnection = value;
    subscribeToConnection();
}

void TVmrClientBase::SetAutoConnect(bool value)
{
    // Turning this off drops the whole subscription, so scDestroying no longer arrives either;
    // FServerConnection is then cleared by QPointer alone.
    FAutoConnect = value;
    subscribeToConnection();
}

void TVmrClientBase::subscribeToConnection()
{
    if (!FServerConnection)
        return;
    if (FAutoConnect)
        FServerConnection->Subscribe(this);
    else
        FServerConnection->UnSubscribe(this);
}

void TVmrClientBase::Connect()
{
    DisconnectFromServer();
    // Only a logged-on session passes its log-on to a clone.
    TVmrTessaroProxy *mainProxy = FServerConnection ? FServerConnection->GetMainProxy() : nullptr;
    // A non-null mainProxy implies that FServerConnection is set, so the last test may dereference
    // it.
    if (!mainProxy || !mainProxy->isConnected() || !FServerConnection->GetConnected()) {
        // Goes through the virtual handler, not straight to OnSessionClosed, so an override sees
        // the failure too. FServer stays null here.
        SessionClosedNotification(4, SessionNotOpenText);
        return;
    }
    FServer = std::make_unique<TVmrTessaroProxy>(mainProxy);
    // Binding comes before LogOnAck because an override may send requests at once, and their
    // answers need handlers.
    bindProxyEvents();
    // Runs inside Connect, so a subclass's start-up work has been called before Connect returns.
    LogOnAck(0, true, FServerConnection->GetAdminServer());
}

void TVmrClientBase::DisconnectFromServer()
{
    if (!FServer)
        return;
    // The session is closed while FServer still owns the proxy. The release below then empties
    // FServer at once, so Server() gives null and a second call returns early, even though the
    // proxy itself is freed later.
    FServer->closeSession();
    // A subclass may disconnect from inside one of this proxy's own events.
    AsynchronousFree(FServer.release());
}

quint32 TVmrClientBase::GetTransNum()
{
    ++transNumber;
    // After 4294967293 the increment gives 4294967294, which becomes 1, so neither 0 nor the two
    // highest values are handed out.
    if (transNumber >= 4294967294u)
        transNumber = 1;
    return transNumber;
}

// Needed for each new proxy, since the bindings belong to the proxy's own events. The handlers are
// virtual, so a pointer to the base member still reaches the subclass's override.
void TVmrClientBase::bindProxyEvents()
{
    using C = TVmrClientBase;
    TVmrTessaroProxy &p = *FServer;
    bindEvent(p.OnMessageRejectedNotification, this, &C::MessageRejectedNotification);
    bindEvent(p.OnMessageNotHandledNotification, this, &C::VmrMsgWasNotHandled);
    bindEvent(p.OnSessionClosedNotification, this, &C::SessionClosedNotification);
    // The same handler that Connect calls directly, so an override can be entered from either
    // place.
    bindEvent(p.OnLogonAck, this, &C::LogOnAck);
    bindEvent(p.OnSettingsNotification, this, &C::SettingsNotification);
    bindEvent(p.OnSetSettingsAck, this, &C::SetSettingsAck);
    bindEvent(p.OnNetworkMapNotification, this, &C::NetworkMapNotification);
    bindEvent(p.OnLockNetworkStartAck, this, &C::LockNetworkStartAck);
    bindEvent(p.OnLockNetworkStoppedNotification, this, &C::LockNetworkStoppedNotification);
    bindEvent(p.OnBatchModeStartAck, this, &C::BatchModeStartAck);
    bindEvent(p.OnBatchModeStopAck, this, &C::BatchModeStopAck);
    bindEvent(p.OnDataBrokersEnumerateNotification, this, &C::DataBrokersEnumerateNotification);
    bindEvent(p.OnOpenDataBrokerSessionAck, this, &C::OpenDataBrokerSessionAck);
    bindEvent(p.OnAnnounceAccessLevel, this, &C::AnnounceAccessLevel);
    bindEvent(p.OnOpenSecuritySessionAck, this, &C::OpenSecuritySessionAck);
    bindEvent(p.OnOpenActiveDataBrokerSessionAck, this, &C::OpenActiveDataBrokerSessionAck);
    bindEvent(p.OnAddDeviceAck, this, &C::AddDeviceAck);
    bindEvent(p.OnRenameDeviceAck, this, &C::RenameDeviceAck);
    bindEvent(p.OnDeleteBranchAck, this, &C::DeleteBranchAck);
    bindEvent(p.OnMoveBranchAck, this, &C::MoveBranchAck);
    bindEvent(p.OnLogAdviseNotification, this, &C::LogAdviseNotification);
    bindEvent(p.OnAddLogMessageAck, this, &C::AddLogMessageAck);
    bindEvent(p.OnModemEnumerateAck, this, &C::ModemEnumerateAck);
    bindEvent(p.OnModemGetInformationAck, this, &C::ModemGetInformationAck);
    // Easily confused with the next binding: this one answers a request with two numbers, while
    // the notification carries a message.
    bindEvent(p.OnModemChangeAck, this, &C::ModemChangedAck);
    bindEvent(p.OnModemChangedNotification, this, &C::ModemChangedNotification);
    bindEvent(p.OnModemAddAck, this, &C::ModemAddAck);
    bindEvent(p.OnModemDeleteAck, this, &C::ModemDeleteAck);
    bindEvent(p.OnGetServerClockAck, this, &C::GetServerClockAck);
    bindEvent(p.OnDescribeDeviceRelationsAck, this, &C::DescribeDeviceRelationsAck);
    bindEvent(p.OnDescribeDeviceRelationsExAck, this, &C::DescribeDeviceRelationsExAck);
    bindEvent(
        p.OnEnumerateTAPILinesStartedNotification, this, &C::EnumerateTAPILinesStartedNotification);
    bindEvent(p.OnEnumerateTAPILinesLineAddedNotification, this,
        &C::EnumerateTAPILinesLineAddedNotification);
    bindEvent(p.OnEnumerateTAPILinesLineRemovedNotification, this,
        &C::EnumerateTAPILinesLineRemovedNotification);
    bindEvent(
        p.OnEnumerateTAPILinesStoppedNotification, this, &C::EnumerateTAPILinesStoppedNotification);
    bindEvent(p.OnEnumerateCountriesAck, this, &C::EnumerateCountriesAck);
    bindEvent(p.OnGetCurrentLocaleAck, this, &C::GetCurrentLocaleAck);
    bindEvent(p.OnTranslateDialingStringAck, this, &C::TranslateDialingStringAck);
    bindEvent(p.OnEnumerateZorvikRoutersStartAck, this, &C::EnumerateZorvikRoutersStartAck);
    bindEvent(p.OnEnumerateZorvikRoutersNotification, this, &C::EnumerateZorvikRoutersNotification);
    bindEvent(p.OnEnumerateZorvikRoutersStoppedNotification, this,
        &C::EnumerateZorvikRoutersStoppedNotification);
    bindEvent(p.OnOpenZorvikRouterSessionAck, this, &C::OpenZorvikRouterSessionAck);
    bindEvent(p.OnListComPortsAck, this, &C::ListComPortsAck);
    bindEvent(p.OnListDeviceDefaultSettingsAck, this, &C::listDeviceDefaultSettingsAck);
    bindEvent(p.OnEnumerateZorvikRouterNamesStartAck, this, &C::EnumerateZorvikRouterNamesStartAck);
    bindEvent(p.OnEnumerateZorvikRouterNamesNotification, this,
        &C::EnumerateZorvikRouterNamesNotification);
    bindEvent(p.OnEnumerateZorvikRouterNamesStoppedNotification, this,
        &C::EnumerateZorvikRouterNamesStoppedNotification);
    bindEvent(p.OnOpenNamedZorvikRouterSessionAck, this, &C::OpenNamedZorvikRouterSessionAck);
    bindEvent(p.OnCreateBackupFileAck, this, &C::CreateBackupFileAck);
    bindEvent(p.OnRestoreSnapshotAck, this, &C::RestoreSnapshotAck);
}

void TVmrClientBase::SessionClosedNotification(quint32 code, const QString &reason)
{
    // The proxy is not dropped here: Server() keeps returning it until Connect or
    // DisconnectFromServer runs.
    OnSessionClosed(this, int(code), reason);
}

void TVmrClientBase::ObserverNotify(QObject *, int code, const QVariant &data)
{
    if (code == sccConnectionStatus)
        ServerConnectionNotification(TConnectionStatus(data.toInt() & 0xFF));
}

TMessageSet TVmrClientBase::GetSubscribedMessages() const
{
    TMessageSet set;
    // A further code handled in ObserverNotify has to be added to this set as well.
    set.set(sccConnectionStatus);
    return set;
}

void TVmrClientBase::ServerConnectionNotification(TConnectionStatus status)
{
    if (status == scConnected && FAutoConnect)
        Connect();
    else if (status == scDestroying)
        FServerConnection = nullptr;
}

void TVmrClientBase::Subscribe(iObserver *observer)
{
    // This list is separate from the component's own subscription to FServerConnection: it is an
    // observer there and a subject here.
    FObservers.add(observer);
}

void TVmrClientBase::UnSubscribe(iObserver *observer)
{
    FObservers.remove(observer);
}

void TVmrClientBase::NotifySubscribers(QObject *, int code, const QVariant &data)
{
    FObservers.notify(this, code, data);
}

void TVmrClientBase::reportNotAtEnd(int code, const char *handler, TVmrMsg *unread)
{
    // Moved to the end before OnError fires, so a listener already finds the message fully
    // consumed. Without a message only the error is raised, for example: Not at end of message in
    // "ListComPortsAck".
    if (unread)
        unread->setPosition(unread->size());
    OnError(this, code,
        QStringLiteral("Internal Error! Not at end of message in \"%1\"")
            .arg(QLatin1String(handler)));
}
