/*
 * Accepts TCP clients on the loopback address, gives each its own thread, and turns what they send
 * into records that the component handles in receive. A client thread alternates between emptying
 * its mailbox and waiting for its socket. It alone writes to that socket, so a command from the
 * component or a message from another client reaches it as a post. A forwarded message goes
 * through the target's mailbox, and its acknowledgement returns through the sender's. The
 * component's lock guards the thread and registration lists; it is not recursive, is taken before
 * a mailbox lock and never after one, and must be free while a thread is joined, because threads
 * take it on their way out.
 */
#include "messaging/ipc/VmrSocketIPCServer.h"

#include "messaging/core/Trace.h"
#include "messaging/transport/WakeEvent.h"
#include "messaging/wire/VmrStream.h"

#include <QRandomGenerator>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <deque>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Records the threads hand to the component.
enum TSocketIPCServerMessage : int {
    smDoOnError = 1,
    smRegCloseResponse = 2,
    smDoConnectionCountChanged = 3,
    smRestoreClient = 4,
    smPortSet = 6,
    smThreadEnded = 7,
};

// What the component and the other client threads post to a client thread.
enum TThreadPost : int {
    tmDeliverForward = 2278,
    tmForwardAcked = 2279,
    tmDisconnect = 2280,
    tmSendClose = 2281,
    tmSendClientList = 2282,
    tmSetWindowState = 2283,
};

// A frame claiming more than this ends the connection before anything is allocated.
constexpr quint32 maxBodySize = 64u * 1024 * 1024;
// A body grows by at most this much beyond what has arrived.
constexpr qsizetype bodyStep = 64 * 1024;

// Sleeps until the socket is ready, so a peer that stops half way through a frame cannot hold
// the thread past its stop request: the request wakes it.
bool transfer(int fd, char *buffer, size_t length, bool receiving, TWakeEvent &wakeUp,
    const std::atomic<bool> &stop)
{
    // True means that all length bytes were moved. False covers a stop request, a failed wait, a
    // socket error and a peer that closed, and the caller cannot tell how much got through, so the
    // connection has to end.
    size_t done = 0;
    while (done < length) {
        if (stop)
            return false;
        const TWakeEvent::TResult ready = wakeUp.wait(fd, receiving ? POLLIN : POLLOUT);
        if (ready.failed)
            return false;
        // A wake without a ready socket may only mean that a post arrived. The transfer then goes
        // on, and the post waits until the current frame is finished.
        if (!ready.ready)
            continue;
        // MSG_NOSIGNAL makes a send to a closed peer fail with an error; without it SIGPIPE would
        // by default end the whole process.
        const ssize_t n = receiving ? ::recv(fd, buffer + done, length - done, 0)
                                    : ::send(fd, buffer + done, length - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero from recv means that the peer closed its side, so it ends the transfer just as an
        // error does.
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

QString errorText(quint32 code, quint32 systemError)
{
    if (code == 1)
        return QStringLiteral("Unable to accept connection with client.");
    return QStringLiteral("Winsock Error: ") + QString::number(systemError);
}

} // namespace

// A record is its own stream: the posting thread appends the fields, and receive rewinds it and
// reads them in the same order. Both sides must be changed together. The thread pointer is set
// only for smThreadEnded.
class TThreadMessage : public TVmrObject, public TVmrStream
{
public:
    TThreadMessage(int kind, TVmrIPCServerThread *sender = nullptr)
        : MsgType(kind)
        , thread(sender)
    {
    }
    const int MsgType;
    TVmrIPCServerThread *const thread;
};

// Filled in completely by Forward before it is posted and not changed afterwards, so the sender's
// and the receiver's threads can share it without a lock.
struct TVmrTransaction
{
    quint32 TransactionNumber = 0;
    quint32 OriginalTransactionNumber = 0;
    // The id of the sending thread rather than a pointer, because that thread may be deleted
    // before the acknowledgement arrives.
    quint32 OwnerId = 0;
    QByteArray MsgData;
};

class TListeningThread
{
public:
    explicit TListeningThread(TVmrSocketIPCServer *owner)
        : Owner(owner)
        , thread([this] { Execute(); })
    {
    }
    // Must not run while the component's lock is held: the accept loop takes that lock in
    // addThread and postRecord, and the join would wait for it forever.
    ~TListeningThread()
    {
        // The flag is set before the wake, so that the woken thread finds it.
        stop = true;
        wakeUp.wake();
        thread.join();
    }

private:
    void Execute();
    void reportError(quint32 code);

    TVmrSocketIPCServer *const Owner;
    std::atomic<bool> stop {false};
    TWakeEvent wakeUp;
    // Declared last because the constructor starts the thread at once, and Execute already uses
    // the members above.
    std::thread thread;
};

class TVmrIPCServerThread
{
public:
    TVmrIPCServerThread(TVmrSocketIPCServer *owner, int socket, quint32 id)
        : Owner(owner)
        , ClientSocket(socket)
        , id(id)
    {
    }
    ~TVmrIPCServerThread()
    {
        Terminate();
        join();
    }

    // Separate from the constructor so that addThread can put the object into ThreadList before
    // its thread runs.
    void start()
    {
        thread = std::thread([this] { Execute(); });
    }
    // Ends the connection without a word to the client, since a set stop flag also makes send give
    // up. The tmDisconnect post is the way that tells the client first.
    void Terminate()
    {
        stop = true;
        wakeUp.wake();
    }
    void join()
    {
        if (thread.joinable())
            thread.join();
    }
    bool finished() const { return done; }

    void post(int message, quint32 wParam = 0, std::shared_ptr<TVmrTransaction> transaction = {})
    {
        {
            std::lock_guard guard(mailboxLock);
            mailbox.push_back({message, wParam, std::move(transaction)});
        }
        // Woken only after the push: a thread woken earlier could find the mailbox empty and go
        // back to sleep with the post unseen.
        wakeUp.wake();
    }

    TVmrSocketIPCServer *const Owner;
    const int ClientSocket;
    const quint32 id;
    // Written and read under the component's lock.
    QString ClientName;
    // Set by the client's own thread and read by EnumerateClients on the component's side.
    std::atomic<bool> inClientEnumeration {false};
    // The client told, since the server last looked, that it is still at a close asked of it.
    std::atomic<bool> closeSeen {false};

private:
    struct Post
    {
        int message;
        // Used by tmSetWindowState alone; the two forwarding posts carry a transaction instead.
        quint32 wParam;
        std::shared_ptr<TVmrTransaction> transaction;
    };

    void Execute();
    bool readMessage();
    // False when the message ends the connection.
    bool handle(quint32 type, TVmrStream &body);
    void processMailbox();
    void send(quint32 type, const TVmrStream &body = {}, bool onSessionZero = false);
    void sendClientList();
    void Register(TVmrStream &body);
    void Forward(TVmrStream &body);
    void ForwardAcknowledged(quint32 serverTransaction);
    QString name() const;
    void postRecord(TThreadMessage *record) { Owner->postRecord(record); }

    std::thread thread;
    std::atomic<bool> stop {false};
    std::atomic<bool> done {false};
    // Ends a wait for the socket when the mailbox gets a post or the thread is told to stop.
    TWakeEvent wakeUp;
    // The last session number other than zero that the client sent; replies repeat it unless they
    // are meant for session 0.
    quint32 SessionNumber = 0;
    QString ClientExecutableName;
    // Messages delivered to this client that it has not acknowledged yet. Only this thread touches
    // the list, so it needs no lock.
    std::vector<std::shared_ptr<TVmrTransaction>> TransactionList;
    std::mutex mailboxLock;
    std::deque<Post> mailbox;
};

void TListeningThread::reportError(quint32 code)
{
    auto *record = new TThreadMessage(smDoOnError);
    record->appendUInt4(code);
    record->appendUInt4(quint32(errno));
    Owner->postRecord(record);
}

void TListeningThread::Execute()
{
    pthread_setname_np(pthread_self(), "VmrIPCListen");
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return;
    // Lets the port be bound again while old connections on it still linger in TIME_WAIT, as after
    // a quick restart of the server.
    const int reuse = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(Owner->Port()));
    socklen_t length = sizeof address;
    // The address is read back because port 0 leaves the choice to the system; getsockname then
    // gives the port really bound.
    if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        // Reported before the close, which could itself change errno.
        reportError(2);
        ::close(listener);
        return;
    }
    if (::listen(listener, 200) != 0) {
        reportError(2);
        ::close(listener);
        return;
    }
    // Published only once listening: a client that reads the port at once must not be refused.
    auto *portSet = new TThreadMessage(smPortSet);
    portSet->appendUInt4(ntohs(address.sin_port));
    Owner->postRecord(portSet);
    while (!stop) {
        const TWakeEvent::TResult ready = wakeUp.wait(listener, POLLIN);
        if (ready.failed) {
            reportError(2);
            break;
        }
        if (!ready.ready)
            continue;
        // SOCK_CLOEXEC keeps the connection from leaking into programs that this process starts.
        // An interrupted call or a client that gave up before it was accepted is passed over
        // without a report.
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0)
            Owner->addThread(client);
        else if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED)
            reportError(1);
    }
    ::close(listener);
}

void TVmrIPCServerThread::Execute()
{
    // Whoever joins this thread must see its std::thread object complete: it is stored under
    // the lock that is taken here first.
    {
        std::lock_guard guard(Owner->lock);
    }
    pthread_setname_np(pthread_self(), "VmrIPCClient");
    while (!stop) {
        // Posts made before this wait are handled, and any made later end it.
        processMailbox();
        if (stop)
            break;
        const TWakeEvent::TResult ready = wakeUp.wait(ClientSocket, POLLIN);
        if (ready.failed) {
            auto *record = new TThreadMessage(smDoOnError);
            record->appendUInt4(2);
            record->appendUInt4(quint32(errno));
            postRecord(record);
            break;
        }
        if (ready.ready && !readMessage())
            break;
    }
    // Unregistered before the socket closes, so the name leaves the client list and becomes free
    // for a new client. ClientName itself stays, as ThreadTerminated still reports it.
    Owner->unregisterClient(this);
    ::shutdown(ClientSocket, SHUT_WR);
    ::close(ClientSocket);
    // Set only after the socket is closed, so waitForClientThreads does not count a thread as
    // finished while its client may still be waiting for the end. The record comes last because
    // handling it joins and deletes this object.
    done = true;
    postRecord(new TThreadMessage(smThreadEnded, this));
}

bool TVmrIPCServerThread::readMessage()
{
    char header[12];
    if (!transfer(ClientSocket, header, sizeof header, true, wakeUp, stop))
        return false;
    // The length counts the session, the type and the body but not itself. A frame without a body
    // therefore claims 8 and takes 12 bytes on the wire.
    TVmrStream fields(QByteArray(header, sizeof header));
    const quint32 length = fields.readUInt4();
    const quint32 session = fields.readUInt4();
    const quint32 type = fields.readUInt4();
    // The lower bound is tested first: with a length of 5, the unsigned subtraction would wrap to
    // a huge number. The largest length accepted is 67108872, which is 64 MiB and 8.
    if (length < 8 || length - 8 > maxBodySize)
        return false;
    // The claimed size is only a claim: the body grows with what arrives.
    const qsizetype bodySize = qsizetype(length - 8);
    QByteArray body;
    // A body of 150000 bytes is read in steps of 65536, 65536 and 18928, and each step must arrive
    // in full before the next is allocated.
    while (body.size() < bodySize) {
        const qsizetype filled = body.size();
        body.resize(filled + qMin(bodySize - filled, bodyStep));
        if (!transfer(ClientSocket, body.data() + filled, size_t(body.size() - filled), true,
                wakeUp, stop))
            return false;
    }
    if (session != 0)
        SessionNumber = session;
    TVmrStream message(body);
    return handle(type, message);
}

QString TVmrIPCServerThread::name() const
{
    std::lock_guard guard(Owner->lock);
    return ClientName;
}

bool TVmrIPCServerThread::handle(quint32 type, TVmrStream &body)
{
    switch (type) {
    // Answered on session 0 whatever session the client uses, and SessionNumber stays as it is.
    case ipcHeartbeat:
        send(ipcHeartbeat, {}, true);
        break;
    // Only the registration goes; the connection stays open and the thread remains in ThreadList,
    // so it still gets what is posted to all.
    case ipcSessionCloseCmd:
        Owner->unregisterClient(this);
        break;
    case ipcQueryServerCmd: {
        TVmrStream answer;
        answer.appendUnicodeString(Owner->ServerName());
        answer.appendUnicodeString(Owner->ServerVersion());
        send(ipcQueryServerAck, answer);
        break;
    }
    case ipcEndConnection:
        return false;
    case IPCM_RegisterClientCmd:
        Register(body);
        break;
    case IPCM_CloseResp: {
        auto *record = new TThreadMessage(smRegCloseResponse);
        record->appendAsciiString(name());
        // Only the low byte counts as the answer: 0x102 is taken as 2, which is crCancel.
        record->appendUInt4(body.readUInt4() & 0xFF);
        postRecord(record);
        break;
    }
    case IPCM_EnumerateClientsStartCmd:
        // Set before the list is sent, so a registration change that comes in between already
        // leads to a fresh list instead of being missed.
        inClientEnumeration = true;
        sendClientList();
        break;
    case IPCM_EnumerateClientsStopCmd:
        inClientEnumeration = false;
        send(IPCM_EnumerateClientsStopAck);
        break;
    case IPCM_ForwardMessage:
        Forward(body);
        break;
    case IPCM_ForwardMessageNotificationAck:
        ForwardAcknowledged(body.readUInt4());
        break;
    case IPCM_RestoreClientCmd: {
        auto *record = new TThreadMessage(smRestoreClient);
        record->appendAsciiString(body.readAsciiString());
        postRecord(record);
        // Tells the client only that the request was handed on; the window command itself is
        // posted later, when the component receives the record.
        send(IPCM_RestoreClientAck);
        break;
    }
    case IPCM_CloseCmdReceived:
        closeSeen = true;
        break;
    // An unknown type costs the client a rejection but not its connection.
    default: {
        TVmrStream rejection;
        rejection.appendUInt31(1);
        send(ipcMessageRejectedNotification, rejection);
    }
    }
    return true;
}

void TVmrIPCServerThread::processMailbox()
{
    for (;;) {
        Post next;
        {
            // Held just long enough to take one post. Others call post while holding the
            // component's lock, so keeping this one through a slow send would stall the whole
            // component.
            std::lock_guard guard(mailboxLock);
            if (mailbox.empty())
                return;
            next = std::move(mailbox.front());
            mailbox.pop_front();
        }
        switch (next.message) {
        case tmDeliverForward: {
            // Remembered before it is sent, and looked up again in ForwardAcknowledged when the
            // client answers.
            TransactionList.push_back(next.transaction);
            TVmrStream notification(next.transaction->MsgData);
            send(IPCM_ForwardedMessageNotification, notification);
            break;
        }
        case tmForwardAcked: {
            TVmrStream ack;
            // The sender knows the message only by its own number, so that one goes back and not
            // the number the server gave it.
            ack.appendUInt4(next.transaction->OriginalTransactionNumber);
            ack.appendUInt4(1);
            send(IPCM_ForwardMessageAck, ack);
            break;
        }
        case tmDisconnect: {
            TVmrStream reason;
            reason.appendInt4(4);
            // Sent before stop is set, because transfer gives up as soon as it sees the flag.
            // Posts still in the mailbox are dropped.
            send(ipcSessionClosedNotification, reason);
            stop = true;
            return;
        }
        case tmSendClose:
            send(IPCM_CloseCmd);
            break;
        case tmSendClientList:
            sendClientList();
            break;
        case tmSetWindowState: {
            TVmrStream state;
            state.appendUInt4(next.wParam);
            send(IPCM_SetWindowStateCmd, state);
            break;
        }
        }
    }
}

void TVmrIPCServerThread::send(quint32 type, const TVmrStream &body, bool onSessionZero)
{
    TVmrStream frame;
    // The 8 covers the session and the type: a body of 5 bytes gives a length of 13 and a frame of
    // 17 bytes.
    frame.appendUInt4(quint32(body.size() + 8));
    frame.appendUInt4(onSessionZero ? 0 : SessionNumber);
    frame.appendUInt4(type);
    frame.appendRaw(body.data());
    QByteArray bytes = frame.data();
    // A peer that stopped reading ends its own connection; the read side then notices.
    if (!transfer(ClientSocket, bytes.data(), size_t(bytes.size()), false, wakeUp, stop))
        stop = true;
}

void TVmrIPCServerThread::sendClientList()
{
    // A copy made under the component's lock, which is free again before the send that may block.
    const QStringList names = Owner->RegisteredClients();
    TVmrStream list;
    list.appendUInt4(quint32(names.size()));
    for (const QString &registered : names)
        list.appendAsciiString(registered);
    send(IPCM_EnumerateClientsNotification, list);
}

void TVmrIPCServerThread::Register(TVmrStream &body)
{
    const QString requested = body.readAsciiString();
    ClientExecutableName
        = body.remaining() > 0 ? body.readAsciiString() : requested + QStringLiteral(".exe");
    // The name may come back changed if it was taken. The record carries the name really
    // registered, since that is the one later calls look up.
    const QString registered = Owner->registerClient(requested, this);

    auto *record = new TThreadMessage(smDoConnectionCountChanged);
    record->appendBool(true);
    record->appendAsciiString(registered);
    postRecord(record);

    TVmrStream answer;
    answer.appendBool(true);
    answer.appendAsciiString(Owner->ServerWorkingDirectory());
    answer.appendAsciiString(Owner->HostIP());
    answer.appendUInt31(qint32(Owner->HostPort()));
    answer.appendUnicodeString(Owner->UserName());
    answer.appendUnicodeString(Owner->Password());
    answer.appendUInt31(qint32(Owner->OperationMode()));
    send(IPCM_RegisterClientAck, answer);
}

// Passes a message on under a number of the server's own, since two senders may use the same one.
// If a client sends its number 7 and the server draws 1235, the target sees 1235 and acknowledges
// 1235, and the sender gets 7 back.
void TVmrIPCServerThread::Forward(TVmrStream &body)
{
    const QString destination = body.readAsciiString();
    auto transaction = std::make_shared<TVmrTransaction>();
    transaction->OriginalTransactionNumber = body.readUInt4();
    transaction->TransactionNumber = Owner->GetTransactionNumber();
    transaction->OwnerId = id;

    TVmrStream notification;
    notification.appendAsciiString(name());
    notification.appendUInt4(transaction->TransactionNumber);
    // What follows the destination and the number goes on byte for byte, without being
    // interpreted.
    notification.appendRaw(body.data().mid(body.position()));
    transaction->MsgData = notification.data();

    // Held over both the lookup and the post, because ThreadTerminated needs it to take a thread
    // out of the list before deleting it. With no matching thread the transaction is dropped and
    // the sender hears nothing.
    std::lock_guard guard(Owner->lock);
    if (TVmrIPCServerThread *target = Owner->threadNamed(destination))
        target->post(tmDeliverForward, 0, transaction);
}

void TVmrIPCServerThread::ForwardAcknowledged(quint32 serverTransaction)
{
    // Searched from the newest entry. A number that is not in the list, such as one acknowledged
    // twice, has no effect.
    for (auto it = TransactionList.rbegin(); it != TransactionList.rend(); ++it) {
        if ((*it)->TransactionNumber != serverTransaction)
            continue;
        // Copied first, as the erase destroys the list's own pointer. For a reverse iterator, the
        // base of the next one is the forward iterator to the same element, which erase needs.
        const std::shared_ptr<TVmrTransaction> transaction = *it;
        TransactionList.erase(std::next(it).base());
        std::lock_guard guard(Owner->lock);
        // No longer found if the sender has disconnected in the meantime; the acknowledgement then
        // ends here.
        if (TVmrIPCServerThread *sender = Owner->threadWithId(transaction->OwnerId))
            sender->post(tmForwardAcked, 0, transaction);
        return;
    }
}

TVmrSocketIPCServer::TVmrSocketIPCServer(QObject *parent)
    : QObject(parent)
{
    trace(QStringLiteral("FIPCMap.MapOwner =") + FIPCMap.GetMapOwner());
    // Defaults go into the map only while nobody owns it, so the values of an existing owner are
    // left alone.
    if (FIPCMap.GetMapOwner().isEmpty()) {
        FIPCMap.SetPort(6789);
        FIPCMap.SetWorkingDirectory(QStringLiteral("? unknown"));
        FIPCMap.SetHost(QStringLiteral("LocalHost"));
        FIPCMap.SetIPCActive(true);
    }
}

TVmrSocketIPCServer::~TVmrSocketIPCServer()
{
    // First of all, so that no new client thread can appear while the others are being ended.
    ListeningThread.reset();
    // Clients told of a deactivation get that word before their connection ends, within reason.
    if (!FActive)
        waitForClientThreads(std::chrono::milliseconds(1000));
    QList<TVmrIPCServerThread *> threads;
    {
        // The list is emptied under the lock, but the joins come after its release: an ending
        // thread needs the lock to unregister and to post its last record.
        std::lock_guard guard(lock);
        threads = ThreadList;
        ThreadList.clear();
    }
    // All are told to stop before the first is joined, so they wind down side by side. The deletes
    // below then join them one by one.
    for (TVmrIPCServerThread *thread : threads)
        thread->Terminate();
    qDeleteAll(threads);
    // Flushed only after every thread is joined, when no new record can be posted. Whatever
    // pendingRecords still holds was not received, so it is freed here.
    FlushVmrAsynchronousMessagesFor(this);
    for (TThreadMessage *record : pendingRecords)
        delete record;
    FIPCMap.SetIPCActive(false);
    FIPCMap.SetMapOwner(QString());
}

void TVmrSocketIPCServer::SetServerWorkingDirectory(const QString &value)
{
    writeLocked(FServerWorkingDirectory, value);
    if (isMapOwner())
        FIPCMap.SetWorkingDirectory(value);
}

void TVmrSocketIPCServer::SetApplicationDirectory(const QString &value)
{
    writeLocked(FApplicationDirectory, value);
    if (isMapOwner())
        FIPCMap.SetApplicationDirectory(value);
}

void TVmrSocketIPCServer::SetHostIP(const QString &value)
{
    writeLocked(FHostIP, value);
    if (isMapOwner())
        FIPCMap.SetHost(value);
}

void TVmrSocketIPCServer::SetHostPort(quint32 value)
{
    // The host's port goes into the map through SetPort; the port this server listens on goes
    // there through SetTBPort.
    writeLocked(FHostPort, value);
    if (isMapOwner())
        FIPCMap.SetPort(value);
}

void TVmrSocketIPCServer::SetPort(int value)
{
    writeLocked(FPort, value);
    if (isMapOwner())
        FIPCMap.SetTBPort(quint32(value));
}

void TVmrSocketIPCServer::SetMapOwner(const QString &name)
{
    FIPCMap.SetMapOwner(name);
}

bool TVmrSocketIPCServer::isMapOwner() const
{
    // A map without an owner counts as ours. Otherwise the owner must equal ProductName exactly,
    // including case, so the product name has to be set before values are expected to reach the
    // map.
    const QString owner = FIPCMap.GetMapOwner();
    return owner.isEmpty() || owner == FProductName;
}

void TVmrSocketIPCServer::SetActive(bool value)
{
    if (value == FActive)
        return;
    // The listening thread binds whatever FPort holds, and smPortSet stores the bound port there.
    // If the system chose 40123 for port 0, the next activation asks for 40123 again unless
    // SetPort is called in between.
    if (value) {
        FActive = true;
        if (!ListeningThread)
            ListeningThread = std::make_unique<TListeningThread>(this);
        return;
    }
    // Stopped before the clients are disconnected, since one accepted after that post would be
    // missed by it.
    ListeningThread.reset();
    // Each client thread tells its client and ends by itself; its end is handled on this thread
    // like any other. Waiting here would hold up the window that deactivates the server.
    DisconnectClients();
    FActive = false;
}

void TVmrSocketIPCServer::waitForClientThreads(std::chrono::milliseconds limit) const
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        bool running = false;
        {
            // Taken anew for each look and free during the sleep, because ending threads need it
            // in unregisterClient.
            std::lock_guard guard(lock);
            for (const TVmrIPCServerThread *thread : ThreadList)
                running = running || !thread->finished();
        }
        if (!running || std::chrono::steady_clock::now() >= deadline)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

QStringList TVmrSocketIPCServer::RegisteredClients() const
{
    std::lock_guard guard(lock);
    QStringList names;
    for (const Registration &registration : FRegisteredClients)
        names << registration.name;
    return names;
}

int TVmrSocketIPCServer::ThreadCount() const
{
    std::lock_guard guard(lock);
    return int(ThreadList.size());
}

// The caller must hold the lock; this method does not take it, as its callers already have it and
// a second lock would deadlock. Names match regardless of case, and -1 means not registered.
qsizetype TVmrSocketIPCServer::registeredIndex(const QString &name) const
{
    for (qsizetype i = 0; i < FRegisteredClients.size(); ++i)
        if (FRegisteredClients[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool TVmrSocketIPCServer::ClientIsRegistered(const QString &name) const
{
    std::lock_guard guard(lock);
    return registeredIndex(name) >= 0;
}

QString TVmrSocketIPCServer::registerClient(const QString &name, TVmrIPCServerThread *thread)
{
    std::lock_guard guard(lock);
    QString unique = name;
    // A taken name gets an underscore and then random digits from 0 to 8 until it is free: Editor
    // becomes Editor_3, or Editor_37 if Editor_3 is taken too. The check and the append share one
    // lock, so two clients cannot get the same name.
    if (registeredIndex(unique) >= 0) {
        unique += QLatin1Char('_');
        do
            unique += QChar(u'0' + QRandomGenerator::global()->bounded(9));
        while (registeredIndex(unique) >= 0);
    }
    FRegisteredClients.append({unique, thread});
    thread->ClientName = unique;
    return unique;
}

void TVmrSocketIPCServer::unregisterClient(TVmrIPCServerThread *thread)
{
    std::lock_guard guard(lock);
    FRegisteredClients.removeIf(
        [thread](const Registration &registration) { return registration.thread == thread; });
}

TVmrIPCServerThread *TVmrSocketIPCServer::threadNamed(const QString &name) const
{
    // The newest connection comes first, because an older thread keeps its ClientName after
    // unregistering and a newer one may have taken that name over. The caller must hold the lock.
    for (qsizetype i = ThreadList.size() - 1; i >= 0; --i)
        if (ThreadList[i]->ClientName.compare(name, Qt::CaseInsensitive) == 0)
            return ThreadList[i];
    return nullptr;
}

// The caller must hold the lock and keep it while using the result, since the thread may otherwise
// be deleted.
TVmrIPCServerThread *TVmrSocketIPCServer::threadWithId(quint32 id) const
{
    for (TVmrIPCServerThread *thread : ThreadList)
        if (thread->id == id)
            return thread;
    return nullptr;
}

void TVmrSocketIPCServer::addThread(int socket)
{
    auto *thread = new TVmrIPCServerThread(this, socket, ++nextThreadId);
    // Held over the append and the start: the new thread waits for it first, so it runs only once
    // it is listed and its std::thread is stored.
    std::lock_guard guard(lock);
    ThreadList.append(thread);
    thread->start();
}

void TVmrSocketIPCServer::postRecord(TThreadMessage *record)
{
    {
        // Entered before sending, because the record may be received and freed at once; a later
        // insert would leave a dead pointer for the destructor to delete. Callers must not hold
        // the lock.
        std::lock_guard guard(lock);
        pendingRecords.insert(record);
    }
    SendVMRAsynchronousMessage(this, record);
}

void TVmrSocketIPCServer::postToAll(int message, quint32 wParam)
{
    std::lock_guard guard(lock);
    for (TVmrIPCServerThread *thread : ThreadList)
        thread->post(message, wParam);
}

void TVmrSocketIPCServer::HideClients()
{
    postToAll(tmSetWindowState, icHide);
}

void TVmrSocketIPCServer::RestoreClients()
{
    postToAll(tmSetWindowState, icRestore);
}

void TVmrSocketIPCServer::ShowClients()
{
    postToAll(tmSetWindowState, icShow);
}

void TVmrSocketIPCServer::RestoreClient(const QString &name)
{
    std::lock_guard guard(lock);
    const qsizetype index = registeredIndex(name);
    if (index >= 0)
        FRegisteredClients[index].thread->post(tmSetWindowState, icRestore);
}

void TVmrSocketIPCServer::DisconnectClients()
{
    postToAll(tmDisconnect);
}

void TVmrSocketIPCServer::EnumerateClients()
{
    std::lock_guard guard(lock);
    for (TVmrIPCServerThread *thread : ThreadList)
        if (thread->inClientEnumeration)
            thread->post(tmSendClientList);
}

quint32 TVmrSocketIPCServer::GetTransactionNumber()
{
    // Atomic, since several client threads draw numbers at once. The first number given out is
    // 1235.
    return ++FTransactionNumber;
}

QStringList TVmrSocketIPCServer::SilentCloseClients()
{
    QStringList silent;
    std::lock_guard guard(lock);
    if (!closing)
        return silent;
    for (const QString &name : std::as_const(CloseList)) {
        const qsizetype index = registeredIndex(name);
        // Reading the flag also clears it, so each word from a client counts for one call: a
        // client that reports once is left out of the next result and appears in the one after,
        // unless it reports again. A name no longer registered counts as silent.
        if (index < 0 || !FRegisteredClients[index].thread->closeSeen.exchange(false))
            silent << name;
    }
    return silent;
}

void TVmrSocketIPCServer::CloseClients()
{
    closing = true;
    {
        std::lock_guard guard(lock);
        CloseList.clear();
        for (const Registration &registration : FRegisteredClients)
            CloseList << registration.name;
        for (TVmrIPCServerThread *thread : ThreadList) {
            // Cleared before the command is posted, so that a word left over from an earlier close
            // does not count for this one.
            thread->closeSeen = false;
            thread->post(tmSendClose);
        }
    }
    // Also runs the check for an empty list, so with no registered clients the approval comes at
    // once. Called after the lock is released, as it takes the lock itself.
    RegisterCloseResponse(QStringLiteral("Toolbar"), crOk);
}

void TVmrSocketIPCServer::RegisterCloseResponse(const QString &name, quint32 answer)
{
    if (!closing)
        return;
    if (answer == crCannotClose || answer == crCancel) {
        // From here on, late answers to this close are ignored until CloseClients is called again.
        closing = false;
        FCloseRefusedBy = name;
        {
            std::lock_guard guard(lock);
            CloseList.clear();
            for (const Registration &registration : FRegisteredClients)
                CloseList << registration.name;
        }
        if (OnCloseAborted)
            OnCloseAborted(this);
        return;
    }
    if (answer == crOk) {
        std::lock_guard guard(lock);
        // An agreement from a name that is not in the list removes nothing. With A and B asked,
        // A's answer leaves B, and B's answer or the end of its connection empties the list.
        const auto found = std::find_if(CloseList.begin(), CloseList.end(),
            [&](const QString &n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
        if (found != CloseList.end())
            CloseList.erase(found);
    }
    // FCloseApproved is never cleared, so the approval is announced at most once. The handlers run
    // without the lock, which lets them call methods that take it.
    if (CloseList.isEmpty() && !FCloseApproved) {
        FCloseApproved = true;
        if (OnCloseApproved)
            OnCloseApproved(this);
    }
}

void TVmrSocketIPCServer::ThreadTerminated(TVmrIPCServerThread *thread)
{
    // Joined before the lock is taken, since the thread may need that lock to finish. Once it is
    // out of the list under the lock, no other thread can reach it and it can be deleted.
    thread->join();
    QString name;
    {
        std::lock_guard guard(lock);
        name = thread->ClientName;
        ThreadList.removeOne(thread);
    }
    delete thread;
    // A client that is gone cannot refuse any more, so the end of its connection counts as its
    // agreement.
    if (closing)
        RegisterCloseResponse(name, crOk);
    // Also called for a connection that never registered; the name is empty then.
    if (OnConnectionCountChanged)
        OnConnectionCountChanged(false, name);
    EnumerateClients();
}

void TVmrSocketIPCServer::receive(TVmrObject *obj)
{
    auto *record = dynamic_cast<TThreadMessage *>(obj);
    if (!record)
        return;
    {
        // Taken out of the pending set before anything else, because from here the record belongs
        // to this call and is freed on every way out.
        std::lock_guard guard(lock);
        pendingRecords.erase(record);
    }
    const std::unique_ptr<TThreadMessage> owned(record);
    record->rewind();
    switch (record->MsgType) {
    case smDoOnError: {
        const quint32 code = record->readUInt4();
        const quint32 systemError = record->readUInt4();
        if (OnError)
            OnError(code, errorText(code, systemError));
        break;
    }
    case smRegCloseResponse: {
        const QString name = record->readAsciiString();
        RegisterCloseResponse(name, record->readUInt4());
        break;
    }
    case smDoConnectionCountChanged: {
        const bool connected = record->readBool();
        const QString name = record->readAsciiString();
        if (OnConnectionCountChanged)
            OnConnectionCountChanged(connected, name);
        EnumerateClients();
        break;
    }
    case smRestoreClient:
        RestoreClient(record->readAsciiString());
        break;
    case smPortSet: {
        const quint32 port = record->readUInt4();
        // Stored before OnPortSet is called, so the handler already reads the bound port from
        // Port().
        writeLocked(FPort, int(port));
        if (isMapOwner())
            FIPCMap.SetTBPort(port);
        if (OnPortSet)
            OnPortSet(this);
        break;
    }
    case smThreadEnded:
        ThreadTerminated(record->thread);
        break;
    }
}
