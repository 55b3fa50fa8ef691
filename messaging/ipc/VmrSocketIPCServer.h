#pragma once
// The inter-application server of the main application. The programs it starts (and its own
// inter-application client) register with it over TCP on 127.0.0.1, so that it can hide, show,
// restore and close them with its own window, tell them who else is registered and pass messages
// between them. It publishes its port in the inter-application map.
//
// Threads: one listening thread and one thread per connected client, each with its own loop.
// They reach the component only through records delivered on the user-interface thread by the
// asynchronous dispatcher; the component reaches them only by posting to their mailboxes. Every
// thread is joined: client threads when their end is handled (or at the latest when the
// component is destroyed), the listening thread when the server is deactivated.
//
// Protocol (frames as on the communication server connection; S server, C client):
//   1 heartbeat (answered on session 0), 2 session close (unregisters), 3 session closed (S->C,
//   reason 4), 4 message rejected (S->C, reason 1), 5/6 query server, 275 end the connection,
//   1501/1502 register, 1503 set window state (S->C), 1504 its acknowledgement (rejected),
//   1505 close command, 1506 close answer, 1509/1510/1511/1512 client list updates,
//   1515 forward, 1516 forwarded notification, 1517 forward acknowledgement,
//   1518 forwarded notification acknowledgement, 1519/1520 restore a client, 1521 close seen
//   (sent again while the client is still at the close, asking its user).
#include "messaging/core/VmrAsynchronous.h"
#include "messaging/ipc/VmrIPCMap.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

class TListeningThread;
class TVmrIPCServerThread;
class TThreadMessage;

enum TIPCWindowState : quint32 { icHide = 0, icRestore = 1, icShow = 2 };
enum TIPCCloseResponse : quint32 { crOk = 0, crCannotClose = 1, crCancel = 2 };
enum TOperationMode : quint32 { omLocalOnly = 0, omAllowRemote = 1 };

// Message types of the inter-application protocol.
enum TIPCMessageType : quint32 {
    ipcHeartbeat = 1,
    ipcSessionCloseCmd = 2,
    ipcSessionClosedNotification = 3,
    ipcMessageRejectedNotification = 4,
    ipcQueryServerCmd = 5,
    ipcQueryServerAck = 6,
    ipcEndConnection = 275,
    IPCM_RegisterClientCmd = 1501,
    IPCM_RegisterClientAck = 1502,
    IPCM_SetWindowStateCmd = 1503,
    IPCM_SetWindowStateAck = 1504,
    IPCM_CloseCmd = 1505,
    IPCM_CloseResp = 1506,
    IPCM_EnumerateClientsStartCmd = 1509,
    IPCM_EnumerateClientsNotification = 1510,
    IPCM_EnumerateClientsStopCmd = 1511,
    IPCM_EnumerateClientsStopAck = 1512,
    IPCM_ForwardMessage = 1515,
    IPCM_ForwardedMessageNotification = 1516,
    IPCM_ForwardMessageAck = 1517,
    IPCM_ForwardMessageNotificationAck = 1518,
    IPCM_RestoreClientCmd = 1519,
    IPCM_RestoreClientAck = 1520,
    IPCM_CloseCmdReceived = 1521,
};

class TVmrSocketIPCServer : public QObject, public TVmrObject, public iVmrReceiver
{
public:
    explicit TVmrSocketIPCServer(QObject *parent = nullptr);
    // Stops and joins every thread that still runs, then clears the channel in the map.
    ~TVmrSocketIPCServer() override;

    QString ProductName() const { return FProductName; }
    void SetProductName(const QString &value) { FProductName = value; }
    // The values below are read by the client threads as well.
    QString ServerName() const { return readLocked(FServerName); }
    void SetServerName(const QString &value) { writeLocked(FServerName, value); }
    QString ServerVersion() const { return readLocked(FServerVersion); }
    void SetServerVersion(const QString &value) { writeLocked(FServerVersion, value); }
    // These also go into the map while this program owns it.
    QString ServerWorkingDirectory() const { return readLocked(FServerWorkingDirectory); }
    void SetServerWorkingDirectory(const QString &value);
    QString ApplicationDirectory() const { return readLocked(FApplicationDirectory); }
    void SetApplicationDirectory(const QString &value);
    QString HostIP() const { return readLocked(FHostIP); }
    void SetHostIP(const QString &value);
    quint32 HostPort() const { return readLocked(FHostPort); }
    void SetHostPort(quint32 value);
    // The port to listen on (0: one the system chooses); after activation the port bound.
    int Port() const { return readLocked(FPort); }
    void SetPort(int value);
    QString UserName() const { return readLocked(FUserName); }
    void SetUserName(const QString &value) { writeLocked(FUserName, value); }
    QString Password() const { return readLocked(FPassword); }
    void SetPassword(const QString &value) { writeLocked(FPassword, value); }
    TOperationMode OperationMode() const { return readLocked(FOperationMode); }
    void SetOperationMode(TOperationMode value) { writeLocked(FOperationMode, value); }
    void SetMapOwner(const QString &name);

    bool Active() const { return FActive; }
    void SetActive(bool value);
    bool CloseApproved() const { return FCloseApproved; }
    bool Closing() const { return closing; }
    // Registered names in registration order.
    QStringList RegisteredClients() const;
    // While a close is asked for: the clients that have not agreed yet and have not told, since
    // the last look, that they are still at it (a client asking its user tells so again and
    // again, while one that hangs falls silent).
    QStringList SilentCloseClients();
    // The client whose refusal ended the last close asked for.
    QString CloseRefusedBy() const { return FCloseRefusedBy; }
    int ThreadCount() const;

    bool isMapOwner() const;
    bool ClientIsRegistered(const QString &name) const;
    void HideClients();
    void RestoreClients();
    void ShowClients();
    void RestoreClient(const QString &name);
    // Asks every registered client to close; OnCloseApproved fires once all agreed (a client
    // whose connection ends counts as agreeing), OnCloseAborted when one refuses or cancels.
    void CloseClients();
    void DisconnectClients();
    // Sends the client list to every client that asked for updates.
    void EnumerateClients();
    quint32 GetTransactionNumber();

    std::function<void(bool connected, const QString &clientName)> OnConnectionCountChanged;
    std::function<void(TVmrSocketIPCServer *sender)> OnCloseApproved;
    std::function<void(TVmrSocketIPCServer *sender)> OnCloseAborted;
    std::function<void(TVmrSocketIPCServer *sender)> OnPortSet;
    std::function<void(quint32 code, const QString &reason)> OnError;

    void receive(TVmrObject *obj) override;

private:
    friend class TListeningThread;
    friend class TVmrIPCServerThread;

    // Until every client thread has ended, or at most limit.
    void waitForClientThreads(std::chrono::milliseconds limit) const;

    struct Registration
    {
        QString name;
        TVmrIPCServerThread *thread;
    };

    // Called by the threads.
    void postRecord(TThreadMessage *record);
    void addThread(int socket);
    QString registerClient(const QString &name, TVmrIPCServerThread *thread);
    void unregisterClient(TVmrIPCServerThread *thread);
    TVmrIPCServerThread *threadNamed(const QString &name) const;
    TVmrIPCServerThread *threadWithId(quint32 id) const;

    template<typename T> T readLocked(const T &field) const
    {
        std::lock_guard guard(lock);
        return field;
    }
    template<typename T> void writeLocked(T &field, const T &value)
    {
        std::lock_guard guard(lock);
        field = value;
    }
    void postToAll(int message, quint32 wParam = 0);
    void RegisterCloseResponse(const QString &name, quint32 answer);
    void ThreadTerminated(TVmrIPCServerThread *thread);
    qsizetype registeredIndex(const QString &name) const;

    mutable std::mutex lock; // guards the lists and the values the threads read
    QList<TVmrIPCServerThread *> ThreadList;
    QList<Registration> FRegisteredClients;
    QStringList CloseList;
    std::unique_ptr<TListeningThread> ListeningThread;
    // Records posted and not yet received, freed when the component goes first.
    std::set<TThreadMessage *> pendingRecords;

    TVmrIPCMap FIPCMap {true};
    QString FServerName = QStringLiteral("Vmr IPC Server");
    QString FServerVersion = QStringLiteral("0.0.0.1");
    QString FServerWorkingDirectory;
    QString FApplicationDirectory;
    QString FHostIP;
    quint32 FHostPort = 0;
    QString FUserName;
    QString FPassword;
    TOperationMode FOperationMode = omAllowRemote;
    int FPort = 8001;
    QString FProductName;
    bool FActive = false;
    bool FCloseApproved = false;
    bool closing = false;
    QString FCloseRefusedBy;
    std::atomic<quint32> FTransactionNumber {1234};
    std::atomic<quint32> nextThreadId {0};
};
