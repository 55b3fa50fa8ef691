#pragma once
// How a program registers with the main application's inter-application server: it finds the
// server's port in the inter-application map, connects on the local host, registers under its
// client name and turns the server's window-state and close commands, the client list and the
// messages other clients forward to it into events. It can forward messages to other clients
// and ask the server to restore one. The protocol is described with TVmrSocketIPCServer.
//
// User-interface thread only; the connection's socket thread is the transport's own.
#include "messaging/core/VmrAsynchronous.h"
#include "messaging/ipc/VmrIPCMap.h"
#include "messaging/ipc/VmrSocketIPCServer.h"
#include "messaging/wire/VmrStream.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

class TSockConnection;
class TVmrMsg;

class TVmrSocketIPCClient : public QObject, public TVmrObject, public iVmrReceiver
{
public:
    // Takes the server's port and the communication server's whereabouts from the map when it
    // exists (opening it marks the channel active), else port 8005 and "Localhost":6789.
    explicit TVmrSocketIPCClient(QObject *parent = nullptr);
    ~TVmrSocketIPCClient() override;

    QString ClientName() const { return FClientName; }
    void SetClientName(const QString &value) { FClientName = value; }
    bool Active() const { return FActive; }
    // Activating connects and registers once; to register under another name, deactivate and
    // activate again.
    void SetActive(bool value);
    bool Closing() const { return FClosing; }
    bool Registered() const { return FRegistered; }
    // The map's flag that the channel is active.
    bool IPCServerActive() const { return FIPCMap.GetIPCActive(); }

    QString ServerWorkingDirectory() const { return FServerWorkingDirectory; }
    QString ApplicationDirectory() const { return FApplicationDirectory; }
    QString HostIp() const { return FHostIP; }
    quint32 HostPort() const { return FHostPort; }
    QString UserName() const { return FUserName; }
    QString Password() const { return FPassword; }
    TOperationMode OperationMode() const { return FOperationMode; }
    QStringList RegisteredClients() const { return FRegisteredClients; }
    bool AutoCloseResponse() const { return FAutoCloseResponse; }
    void SetAutoCloseResponse(bool value) { FAutoCloseResponse = value; }
    int IpPort() const { return FIpPort; }
    void SetIpPort(int value) { FIpPort = value; }
    TSockConnection *SockConnection() const { return FSockConnection; }

    // Forwards msg to another client. The message is rewritten in place (its content follows
    // the destination and a new transaction number) and stays the caller's to release.
    void SendClientMessage(const QString &destination, TVmrMsg *msg);
    void RestoreClient(const QString &name);
    void SendCloseResponse(TIPCCloseResponse answer);
    void SendCloseAcknowledgement();
    // 1, 2, 3, ...: the number of the next forward.
    int GetTranNo() { return ++FLastTranNo; }
    // While the close query runs (its user may be asked), the close is acknowledged again this
    // often: the server waits for a silent client only for a while, and so knows the answer is
    // still coming.
    int CloseSeenIntervalMs = 2000;

    using TSetWindowStateEvent = std::function<void(TVmrSocketIPCClient *sender, bool &success)>;
    TSetWindowStateEvent OnHide;
    TSetWindowStateEvent OnRestore;
    TSetWindowStateEvent OnShow;
    std::function<void(TVmrSocketIPCClient *sender)> OnClose;
    std::function<void(TVmrSocketIPCClient *sender, TIPCCloseResponse &CloseResponse)> OnCloseQuery;
    std::function<void(TVmrSocketIPCClient *sender)> OnReceivedWorkingDirectory;
    // msg is positioned at the start of the forwarded body and lives for the call only.
    std::function<void(TVmrSocketIPCClient *sender, const QString &SourceClient, TVmrMsg *msg)>
        OnForwardedMsg;
    std::function<void(TVmrSocketIPCClient *sender)> OnClientListUpdate;
    std::function<void(quint32 reason, const QString &text)> OnDisconnected;
    std::function<void(int TranNo, int RespCode)> OnForwardedMessageAck;
    std::function<void(quint32 Code, const QString &Reason)> OnError;

    void receive(TVmrObject *obj) override;

private:
    class Link;

    void send(quint32 type, const TVmrStream &body = {});
    void RegisterClientAck(TVmrMsg *msg);
    void SetWindowStateCmd(TVmrMsg *msg);
    void CloseCmd(TVmrMsg *msg);
    void EnumerateClientsNotification(TVmrMsg *msg);
    void ReceivedForwardedMsg(TVmrMsg *msg);
    void ForwardMessageAck(TVmrMsg *msg);
    void SessionClosed(quint32 reason, const QString &text);
    void StartClientEnumeration();

    std::unique_ptr<Link> link;
    // Handlers running now; a link dropped meanwhile is freed once they have returned.
    int dispatching = 0;
    // Records queued for later and not yet received, freed when the component goes first.
    QList<TVmrObject *> pendingRecords;
    TSockConnection *FSockConnection = nullptr;
    TVmrIPCMap FIPCMap {false};
    bool FActive = false;
    int FIpPort = 8005;
    QString FClientName = QStringLiteral("Client");
    bool FRegistered = false;
    QString FServerWorkingDirectory;
    QString FApplicationDirectory;
    QString FHostIP = QStringLiteral("Localhost");
    quint32 FHostPort = 6789;
    QString FUserName;
    QString FPassword;
    TOperationMode FOperationMode = omLocalOnly;
    QStringList FRegisteredClients;
    int FLastTranNo = 0;
    bool FAutoCloseResponse = true;
    bool FClosing = false;
    QTimer closeSeenTimer;
};
