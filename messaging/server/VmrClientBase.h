#pragma once
// The base of every server client component. It ties the component to a TServerConnection, opens
// the component's own session on the one shared TCP connection by cloning the logged-on main
// session, routes the server proxy's events to the virtual handlers below, numbers the component's
// transactions and passes notifications on to the component's own observers.
//
// A subclass starts its work in LogOnAck, which Connect calls as if the log-on had just succeeded.
// Handlers taking a message get it positioned after the fields the proxy has already read.
#include "messaging/core/Observer.h"
#include "messaging/proxies/VmrEvent.h"
#include "messaging/server/ServerConnection.h"

#include <QObject>
#include <QPointer>
#include <memory>

class TVmrMsg;
class TVmrTessaroProxy;

class TVmrClientBase : public QObject, public iObserver, public iSubject
{
    Q_OBJECT
public:
    explicit TVmrClientBase(QObject *owner = nullptr);
    ~TVmrClientBase() override;

    TServerConnection *ServerConnection() const { return FServerConnection; }
    void SetServerConnection(TServerConnection *value);
    bool AutoConnect() const { return FAutoConnect; }
    void SetAutoConnect(bool value);

    // Opens a fresh session (closing the previous one) as a clone of the main session.
    void Connect();
    void DisconnectFromServer();
    // The component's own proxy, none while disconnected.
    TVmrTessaroProxy *Server() const { return FServer.get(); }
    // The next transaction number: 2 first, wrapping to 1 before 4294967294.
    quint32 GetTransNum();

    void ObserverNotify(QObject *sender, int code, const QVariant &data) override;
    TMessageSet GetSubscribedMessages() const override;
    void Subscribe(iObserver *observer) override;
    void UnSubscribe(iObserver *observer) override;
    // Tells every observer that subscribed to the code, with this component as the sender.
    void NotifySubscribers(QObject *sender, int code, const QVariant &data) override;

    TVmrEvent<QObject *, int, const QString &> OnError;
    TVmrEvent<QObject *, int, const QString &> OnSessionClosed;

protected:
    // Reports a message that held more than its handler read, in the one text every component
    // gives, under the component's own code; the unread bytes are skipped so nothing takes them
    // for the next field.
    void reportNotAtEnd(int code, const char *handler, TVmrMsg *unread = nullptr);

    virtual void MessageRejectedNotification(TVmrMsg *, quint32, const QString &) { }
    virtual void VmrMsgWasNotHandled(TVmrMsg *) { }
    virtual void SessionClosedNotification(quint32 code, const QString &reason);
    virtual void LogOnAck(quint32, bool, bool) { }
    virtual void SettingsNotification(TVmrMsg *) { }
    virtual void SetSettingsAck(quint32, TVmrMsg *) { }
    virtual void NetworkMapNotification(TVmrMsg *) { }
    virtual void LockNetworkStartAck(quint32) { }
    virtual void LockNetworkStoppedNotification(quint32, quint32, TVmrMsg *) { }
    virtual void BatchModeStartAck(quint32, quint32) { }
    virtual void BatchModeStopAck(quint32) { }
    virtual void DataBrokersEnumerateNotification(quint32, quint32, TVmrMsg *) { }
    virtual void OpenDataBrokerSessionAck(quint32, quint32) { }
    virtual void AnnounceAccessLevel(quint32) { }
    virtual void OpenSecuritySessionAck(quint32, quint32, quint32) { }
    virtual void OpenActiveDataBrokerSessionAck(quint32, quint32) { }
    virtual void AddDeviceAck(quint32, quint32) { }
    virtual void RenameDeviceAck(quint32, quint32) { }
    virtual void DeleteBranchAck(quint32, quint32) { }
    virtual void MoveBranchAck(quint32, quint32) { }
    virtual void LogAdviseNotification(quint32, bool, TVmrMsg *) { }
    virtual void AddLogMessageAck(quint32, quint32) { }
    virtual void ModemEnumerateAck(quint32, TVmrMsg *) { }
    virtual void ModemGetInformationAck(quint32, TVmrMsg *) { }
    virtual void ModemChangedAck(quint32, quint32) { }
    virtual void ModemChangedNotification(TVmrMsg *) { }
    virtual void ModemAddAck(quint32, quint32) { }
    virtual void ModemDeleteAck(quint32, quint32) { }
    virtual void GetServerClockAck(quint32, TVmrMsg *) { }
    virtual void DescribeDeviceRelationsAck(quint32, TVmrMsg *) { }
    virtual void DescribeDeviceRelationsExAck(quint32, TVmrMsg *) { }
    virtual void EnumerateTAPILinesStartedNotification(quint32) { }
    virtual void EnumerateTAPILinesLineAddedNotification(quint32, TVmrMsg *) { }
    virtual void EnumerateTAPILinesLineRemovedNotification(quint32, TVmrMsg *) { }
    virtual void EnumerateTAPILinesStoppedNotification(quint32, quint32) { }
    virtual void EnumerateCountriesAck(quint32, quint32, TVmrMsg *) { }
    virtual void GetCurrentLocaleAck(quint32, TVmrMsg *) { }
    virtual void TranslateDialingStringAck(quint32, quint32, TVmrMsg *) { }
    virtual void EnumerateZorvikRoutersStartAck(quint32, quint32, TVmrMsg *) { }
    virtual void EnumerateZorvikRoutersNotification(quint32, quint32, TVmrMsg *) { }
    virtual void EnumerateZorvikRoutersStoppedNotification(quint32, quint32) { }
    virtual void OpenZorvikRouterSessionAck(quint32, quint32) { }
    virtual void ListComPortsAck(quint32, quint32, TVmrMsg *) { }
    virtual void listDeviceDefaultSettingsAck(quint32, quint32, TVmrMsg *) { }
    virtual void EnumerateZorvikRouterNamesStartAck(quint32) { }
    virtual void EnumerateZorvikRouterNamesNotification(quint32, quint32, TVmrMsg *) { }
    virtual void EnumerateZorvikRouterNamesStoppedNotification(quint32) { }
    virtual void OpenNamedZorvikRouterSessionAck(quint32, quint32) { }
    virtual void CreateBackupFileAck(quint32, quint32, TVmrMsg *) { }
    virtual void RestoreSnapshotAck(quint32, quint32, TVmrMsg *) { }
    // Connects on scConnected when AutoConnect is on; forgets the connection on scDestroying.
    virtual void ServerConnectionNotification(TConnectionStatus status);

    quint32 transNumber = 1;

private:
    void bindProxyEvents();
    void subscribeToConnection();

    std::unique_ptr<TVmrTessaroProxy> FServer;
    QPointer<TServerConnection> FServerConnection;
    bool FAutoConnect = true;
    TObserverList FObservers;
};
