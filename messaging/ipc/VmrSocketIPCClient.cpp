/*
 * Connects to the local server, registers, and turns the messages that arrive into callbacks and
 * answers. SetActive builds a link of session and router, installs the handlers and sends the
 * registration; the acknowledgement fills in the server's data and starts the client enumeration a
 * little later. Outgoing messages pass through the link and are silently dropped without one.
 * Because callbacks may deactivate the client while the session is still calling it, the
 * dispatching counter decides whether the link is freed at once or later.
 */
#include "messaging/ipc/VmrSocketIPCClient.h"

#include "messaging/core/VmrOneShot.h"
#include "messaging/transport/SockConnection.h"
#include "messaging/transport/VmrMsgRouter.h"
#include "messaging/transport/VmrSession.h"

#include <QCoreApplication>

namespace {

// What the session's closed notification leaves for later, when no handler is running.
class TSessionClosedRecord : public TVmrObject
{
public:
    TSessionClosedRecord(quint32 reason, const QString &text)
        : reason(reason)
        , text(text)
    {
    }
    const quint32 reason;
    const QString text;
};

} // namespace

// The session and the router over the connection; freed together.
class TVmrSocketIPCClient::Link : public TVmrObject
{
public:
    ~Link() override
    {
        // The session is closed while the router it was opened on still exists; only then is the
        // router freed.
        session.closeSession();
        router.reset();
    }
    TVmrSession session;
    std::unique_ptr<TVmrMsgRouter> router;
};

TVmrSocketIPCClient::TVmrSocketIPCClient(QObject *parent)
    : QObject(parent)
{
    connect(
        &closeSeenTimer, &QTimer::timeout, this, &TVmrSocketIPCClient::SendCloseAcknowledgement);
    if (!FIPCMap.isMapped())
        return;
    // The two ports of the map differ in use: TBPort is the one this client connects to, while
    // Port goes with the host as the communication server's address. SetIpPort can still replace
    // the first before activation.
    FIpPort = int(FIPCMap.GetTBPort());
    FHostIP = FIPCMap.GetHost();
    FHostPort = FIPCMap.GetPort();
    FServerWorkingDirectory = FIPCMap.GetWorkingDirectory();
    FApplicationDirectory = FIPCMap.GetApplicationDirectory();
}

TVmrSocketIPCClient::~TVmrSocketIPCClient()
{
    // Deactivating comes first, so that a record queued while the session closes is still covered
    // by the steps below. The one-shot is cancelled because it holds a bare pointer to this object
    // and could fire up to 250 ms later.
    SetActive(false);
    TVmrOneShot::cancel(TVmrMethod::of<&TVmrSocketIPCClient::StartClientEnumeration>(this));
    FlushVmrAsynchronousMessagesFor(this);
    qDeleteAll(pendingRecords);
}

// Does nothing to the link when it is already in the requested state, so activating twice does not
// register twice.
void TVmrSocketIPCClient::SetActive(bool value)
{
    if (value && !link) {
        auto *connection = new TSockConnection(QStringLiteral("LocalHost"), FIpPort, false);
        link = std::make_unique<Link>();
        link->router = std::make_unique<TVmrMsgRouter>(connection);
        FSockConnection = connection;
        TVmrSession &session = link->session;
        session.OnClosedSessionNotification
            = [this](quint32 code, const QString &reason) { SessionClosed(code, reason); };
        session.OnMessageRejectedNotification
            = [this](TVmrMsg *, quint32 code, const QString &reason) {
                  if (OnError)
                      OnError(code, reason);
              };
        session.OnMessageNotHandledNotification = [this](TVmrMsg *) {
            if (OnError)
                OnError(0, QStringLiteral("Message not handled"));
        };
        const std::pair<quint32, void (TVmrSocketIPCClient::*)(TVmrMsg *)> handlers[] = {
            {IPCM_RegisterClientAck, &TVmrSocketIPCClient::RegisterClientAck},
            {IPCM_SetWindowStateCmd, &TVmrSocketIPCClient::SetWindowStateCmd},
            {IPCM_CloseCmd, &TVmrSocketIPCClient::CloseCmd},
            {IPCM_EnumerateClientsNotification, &TVmrSocketIPCClient::EnumerateClientsNotification},
            {IPCM_ForwardedMessageNotification, &TVmrSocketIPCClient::ReceivedForwardedMsg},
            {IPCM_ForwardMessageAck, &TVmrSocketIPCClient::ForwardMessageAck},
        };
        for (const auto &[type, handler] : handlers) {
            // The handler is captured by value, since the table is a local that is gone when
            // messages arrive.
            session.AddMessage(type, [this, handler = handler](TVmrMsg *msg) {
                // While this is above 0 the session is on the call stack, and SetActive(false)
                // must not delete it. A counter is needed rather than a flag because a callback
                // that runs an event loop can let another handler start inside the first.
                ++dispatching;
                (this->*handler)(msg);
                --dispatching;
            });
        }
        // Opened after the handlers are in place, so that an early message already finds its
        // handler.
        session.openSession(link->router.get());
        QCoreApplication::processEvents();
        // A connection that failed meanwhile may have dropped the link already.
        if (link) {
            TVmrStream registration;
            registration.appendAsciiString(FClientName);
            registration.appendAsciiString(QCoreApplication::applicationFilePath());
            send(IPCM_RegisterClientCmd, registration);
        }
    } else if (!value && link) {
        // The pointer belongs to the link's connection and is cleared before the link goes, so
        // SockConnection() gives nullptr from here on.
        FSockConnection = nullptr;
        FRegistered = false;
        if (dispatching > 0)
            AsynchronousFree(link.release());
        else
            link.reset();
    }
    FActive = value;
}

void TVmrSocketIPCClient::send(quint32 type, const TVmrStream &body)
{
    if (!link)
        return;
    TVmrMsg *msg = TVmrMsg::createMsg(type);
    msg->appendRaw(body.data());
    link->session.sendMsg(msg);
    // Gives up the reference from createMsg; the message must not be touched afterwards.
    msg->release();
}

void TVmrSocketIPCClient::SendClientMessage(const QString &destination, TVmrMsg *msg)
{
    if (!link)
        return;
    // The content is copied out before clear() empties the message. A first forward to "B" with
    // body X becomes "B", 1, X; the message's former type is overwritten and not sent along.
    const QByteArray content = msg->data();
    msg->clear();
    msg->msgType = IPCM_ForwardMessage;
    msg->appendAsciiString(destination);
    msg->appendUInt4(quint32(GetTranNo()));
    msg->appendRaw(content);
    link->session.sendMsg(msg);
}

void TVmrSocketIPCClient::RestoreClient(const QString &name)
{
    TVmrStream body;
    body.appendAsciiString(name);
    send(IPCM_RestoreClientCmd, body);
}

void TVmrSocketIPCClient::SendCloseResponse(TIPCCloseResponse answer)
{
    TVmrStream body;
    body.appendUInt4(answer);
    send(IPCM_CloseResp, body);
}

void TVmrSocketIPCClient::SendCloseAcknowledgement()
{
    send(IPCM_CloseCmdReceived);
}

void TVmrSocketIPCClient::StartClientEnumeration()
{
    send(IPCM_EnumerateClientsStartCmd);
}

// The fields must be read in exactly this order. The later groups are optional: an acknowledgement
// that ends after the working directory leaves host, port and application directory as the map or
// the defaults set them.
void TVmrSocketIPCClient::RegisterClientAck(TVmrMsg *msg)
{
    FRegistered = msg->readBool();
    FServerWorkingDirectory = msg->readAsciiString();
    if (msg->remaining() > 0) {
        FHostIP = msg->readAsciiString();
        FHostPort = quint32(msg->readUInt31());
        FUserName = msg->readUnicodeString();
        FPassword = msg->readUnicodeString();
        FOperationMode = TOperationMode(msg->readUInt31() & 0xFF);
    }
    if (msg->remaining() > 0)
        FApplicationDirectory = msg->readAsciiString();
    // Called once all fields are stored, so the callback can read the new host, user and operation
    // mode too.
    if (OnReceivedWorkingDirectory)
        OnReceivedWorkingDirectory(this);
    TVmrOneShot::start(TVmrMethod::of<&TVmrSocketIPCClient::StartClientEnumeration>(this), 250);
}

void TVmrSocketIPCClient::SetWindowStateCmd(TVmrMsg *msg)
{
    const TSetWindowStateEvent *event = nullptr;
    // Only the low byte selects the state, so 0x101 counts as 1. An unknown state, or one without
    // a callback, gets no acknowledgement.
    switch (msg->readUInt4() & 0xFF) {
    case icHide:
        event = &OnHide;
        break;
    case icRestore:
        event = &OnRestore;
        break;
    case icShow:
        event = &OnShow;
        break;
    }
    if (!event || !*event)
        return;
    bool success = false;
    (*event)(this, success);
    TVmrStream answer;
    answer.appendBool(success);
    send(IPCM_SetWindowStateAck, answer);
}

// Acknowledges at once, asks, then closes and answers in that order. Without OnCloseQuery the
// answer is crOk. With automatic responses off, the owner has to call SendCloseResponse itself.
void TVmrSocketIPCClient::CloseCmd(TVmrMsg *)
{
    SendCloseAcknowledgement();
    FClosing = true;
    TIPCCloseResponse answer = crOk;
    if (OnCloseQuery) {
        // The user sees the window before being asked.
        if (OnRestore) {
            bool shown = false;
            OnRestore(this, shown);
        }
        // The repeats need an event loop running inside the query, as a modal dialog has. With
        // 2000 ms, a query open for 5 s sends again after about 2 and 4 s.
        closeSeenTimer.start(CloseSeenIntervalMs);
        OnCloseQuery(this, answer);
        closeSeenTimer.stop();
    }
    if (answer == crOk && OnClose)
        OnClose(this);
    if (FAutoCloseResponse)
        SendCloseResponse(answer);
    FClosing = false;
}

void TVmrSocketIPCClient::EnumerateClientsNotification(TVmrMsg *msg)
{
    FRegisteredClients.clear();
    const quint32 count = msg->readUInt4();
    // The count from the message is not relied on alone: with a count of 5 and only three names
    // present, the loop ends after the third.
    for (quint32 i = 0; i < count && !msg->overrun() && msg->remaining() > 0; ++i)
        FRegisteredClients << msg->readAsciiString();
    if (OnClientListUpdate)
        OnClientListUpdate(this);
}

void TVmrSocketIPCClient::ReceivedForwardedMsg(TVmrMsg *msg)
{
    const QString source = msg->readAsciiString();
    const quint32 serverTransaction = msg->readUInt4();
    TVmrStream ack;
    ack.appendUInt4(serverTransaction);
    // Acknowledged before the callback runs, so a slow receiver does not delay it.
    send(IPCM_ForwardMessageNotificationAck, ack);

    // Copies only what follows the source name and transaction number. The copy carries the
    // notification's own type, so a receiver has to tell messages apart by their body.
    TVmrMsg *forwarded
        = TVmrMsg::createMsg(msg->msgType, msg->sesNbr, msg->data().mid(msg->position()));
    if (OnForwardedMsg)
        OnForwardedMsg(this, source, forwarded);
    forwarded->release();
}

void TVmrSocketIPCClient::ForwardMessageAck(TVmrMsg *msg)
{
    // Undoes the cast to unsigned with which SendClientMessage wrote its transaction number.
    const int tranNo = int(msg->readUInt4());
    const int code = int(msg->readUInt4());
    if (OnForwardedMessageAck)
        OnForwardedMessageAck(tranNo, code);
}

// Runs inside the session's own notification, so the link cannot be freed here. The counter
// protects it while OnDisconnected runs, and the queued record brings the rest of the work to
// receive() after the session has returned.
void TVmrSocketIPCClient::SessionClosed(quint32 reason, const QString &text)
{
    ++dispatching;
    if (OnDisconnected)
        OnDisconnected(reason, text);
    --dispatching;
    auto *record = new TSessionClosedRecord(reason, text);
    pendingRecords.push_back(record);
    SendVMRAsynchronousMessage(this, record);
}

void TVmrSocketIPCClient::receive(TVmrObject *obj)
{
    // Takes ownership, so the object is freed on every path. It must also leave pendingRecords, or
    // the destructor would delete it a second time.
    const std::unique_ptr<TVmrObject> owned(obj);
    pendingRecords.removeOne(obj);
    const auto *record = dynamic_cast<TSessionClosedRecord *>(obj);
    // Only reason 8 deactivates here; after other reasons the link stays until SetActive(false) is
    // called.
    if (record && record->reason == 8)
        SetActive(false);
}
