#include "messaging/transport/SockConnection.h"

#include "messaging/core/Trace.h"
#include "messaging/core/VmrException.h"
#include "messaging/core/VmrOneShot.h"
#include "messaging/transport/VmrFrameReader.h"
#include "messaging/transport/VmrMsgRouter.h"
#include "messaging/transport/WakeEvent.h"
#include "messaging/wire/VmrMsg.h"
#include "platform/CodePage.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QtEndian>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <deque>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr qsizetype receiveChunk = 65536;
// Messages per gathered write: a header and a body each.
constexpr int messagesPerWrite = IOV_MAX / 2;

std::atomic<int> liveThreads {0};
void (*abandonedHook)() = nullptr;

qint64 steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const QEvent::Type socketEventType = QEvent::Type(QEvent::registerEventType());
const QEvent::Type writtenEventType = QEvent::Type(QEvent::registerEventType());

qsizetype wholeSize(const TVmrMsg &msg)
{
    return TVmrFrameReader::headerSize + msg.size();
}

// What the socket thread tells the user-interface thread.
enum class SocketNews { MessagesWaiting, WatchdogExpired, Closed, Connected };

class TSocketEvent : public QEvent
{
public:
    TSocketEvent(SocketNews news, quint32 code)
        : QEvent(socketEventType)
        , news(news)
        , code(code)
    {
    }
    const SocketNews news;
    const quint32 code;
};

// How much of a message that asked for it has been written; holds a reference to the message.
class TWrittenEvent : public QEvent
{
public:
    TWrittenEvent(TVmrMsg *msg, qint64 written)
        : QEvent(writtenEventType)
        , msg(msg)
        , written(written)
    {
        msg->incRefCnt();
    }
    ~TWrittenEvent() override { msg->release(); }
    TVmrMsg *const msg;
    const qint64 written;
};

// Texts for the host-lookup errors, under the Windows Sockets numbers the trace has always shown.
QString lookupErrorText(int gaiError)
{
    switch (gaiError) {
    case EAI_NONAME:
        return QStringLiteral("WSAHOST_NOT_FOUND: Authoritative Answer Host not found.");
    case EAI_AGAIN:
        return QStringLiteral("WSATRY_AGAIN: Non-Authoritative Host not found, or server failure.");
    case EAI_FAIL:
        return QStringLiteral("WSANO_RECOVERY: Nonrecoverable error occurred.");
    case EAI_NODATA:
    case EAI_ADDRFAMILY:
        return QStringLiteral("WSANO_DATA: Valid name, no data record of requested type.");
    case EAI_SYSTEM:
        return errno == EINTR ? QStringLiteral("WSAEINTR: The (blocking) call was canceled through "
                                               "WSACancelBlockingCall.")
                              : QStringLiteral("WSAENETDOWN: The network subsystem has failed.");
    default:
        return {};
    }
}

} // namespace

// What the connection and its socket thread share. The thread may outlive the connection (an
// abandoned thread), so it reaches the connection only through here, and only while attached.
struct TSocketLink
{
    std::mutex lock;
    QObject *receiver = nullptr;
    std::deque<TVmrMsg *> MsgQueue;
    bool drainPosted = false;
    std::atomic<int> queued {0};
    std::atomic<bool> paused {false};
    // The socket thread sleeps because the queue was full; whoever takes from it wakes the thread.
    std::atomic<bool> readerWaiting {false};

    void post(SocketNews news, quint32 code = 0)
    {
        std::lock_guard guard(lock);
        if (receiver)
            QCoreApplication::postEvent(receiver, new TSocketEvent(news, code));
    }

    // Only for a message with reportWritten: the test costs the others nothing.
    void postWritten(TVmrMsg *msg, qint64 written)
    {
        if (!msg->reportWritten)
            return;
        std::lock_guard guard(lock);
        if (receiver)
            QCoreApplication::postEvent(receiver, new TWrittenEvent(msg, written));
    }

    // False when nobody takes messages any more; the caller then still owns the message.
    bool push(TVmrMsg *msg)
    {
        std::lock_guard guard(lock);
        if (!receiver)
            return false;
        MsgQueue.push_back(msg);
        queued.store(int(MsgQueue.size()));
        // One wake-up at a time: a drain takes everything queued until then.
        if (!drainPosted) {
            drainPosted = true;
            QCoreApplication::postEvent(receiver, new TSocketEvent(SocketNews::MessagesWaiting, 0));
        }
        return true;
    }

    TVmrMsg *pop()
    {
        std::lock_guard guard(lock);
        if (MsgQueue.empty())
            return nullptr;
        TVmrMsg *msg = MsgQueue.front();
        MsgQueue.pop_front();
        queued.store(int(MsgQueue.size()));
        return msg;
    }

    void releaseQueued()
    {
        while (TVmrMsg *msg = pop())
            msg->release();
    }

    void detach()
    {
        {
            std::lock_guard guard(lock);
            receiver = nullptr;
        }
        releaseQueued();
    }
};

class TClientSocketThread
{
public:
    TClientSocketThread(const QString &host, int port, bool useWatchdog, TSockTimings timings,
        std::shared_ptr<TSocketLink> link)
        : ipAddr(CodePage::fromUnicode(host).toStdString())
        , ipPort(port)
        , useWatchdog(useWatchdog)
        , timings(timings)
        , link(std::move(link))
    {
    }

    ~TClientSocketThread()
    {
        for (TVmrMsg *msg : TxMsgList)
            msg->release();
        for (size_t i = sentCount; i < outgoing.size(); ++i)
            outgoing[i]->release();
    }

    void start()
    {
        ++liveThreads;
        thread = std::thread([this] { Execute(); });
    }

    void Terminate()
    {
        stop.store(true);
        wake();
    }

    void join() { thread.join(); }

    // The thread frees itself when it ends; when it has ended already, it is freed here. It is
    // detached before it may free itself: a std::thread still joinable when freed ends the
    // process.
    void abandon()
    {
        Terminate();
        std::unique_lock guard(endLock);
        if (finished) {
            guard.unlock();
            thread.join();
            delete this;
            return;
        }
        thread.detach();
        freeOnTerminate = true;
        guard.unlock();
        // From here on the thread may be gone.
        if (abandonedHook)
            abandonedHook();
    }

    // With nothing queued or in flight the message may go out at once from the caller's thread;
    // otherwise, or for what the socket does not take, it is queued. Only a queue that was empty
    // wakes the thread: it takes everything queued when it runs. The caller's reference stays.
    void send(TVmrMsg *msg, bool mayWriteDirectly)
    {
        bool wasEmpty;
        {
            std::lock_guard guard(OutMsgQueueCriticalSection);
            wasEmpty = TxMsgList.empty();
            if (wasEmpty && mayWriteDirectly && !transmitting && directSocket >= 0) {
                const qsizetype sent = writeDirectly(*msg);
                // Told before the socket thread may write more of it, so the counts only grow.
                if (sent > 0)
                    link->postWritten(msg, sent);
                if (sent == wholeSize(*msg))
                    return;
                queuedSent = qMax<qsizetype>(sent, 0);
            }
            msg->incRefCnt();
            TxMsgList.push_back(msg);
        }
        if (wasEmpty)
            wake();
    }

    bool isOpened() const { return ClientSocket.load() >= 0 && !stop.load(); }
    void wake() { wakeUp.wake(); }

private:
    void Execute();
    bool CreateSocket();
    // Sleeps until the socket is ready for the events, a wake-up or the next one-shot is due.
    // ready gets the socket's events; false when waiting failed.
    bool waitFor(short events, short &ready);
    // False when the connection is lost or a frame is unacceptable.
    bool receive();
    bool deliverFrames();
    bool hasOutput();
    bool TransmitQueuedMessages();
    bool flushOutput();
    // One attempt without waiting; the bytes sent, -1 for none. Under the queue's lock.
    qsizetype writeDirectly(const TVmrMsg &msg);
    void noteTransmission();
    void onHeartBeatTrigger();
    void onHeartBeatWatchdog();
    void restartWatchdog();
    void finish();

    const std::string ipAddr;
    const int ipPort;
    const bool useWatchdog;
    const TSockTimings timings;
    const std::shared_ptr<TSocketLink> link;
    TWakeEvent wakeUp;
    std::atomic<int> ClientSocket {-1};
    std::atomic<bool> stop {false};
    std::thread thread;

    std::mutex OutMsgQueueCriticalSection;
    std::vector<TVmrMsg *> TxMsgList;
    // Under the lock: bytes of the first queued message already out, whether the thread holds
    // messages it has not finished sending, and the socket while others may write to it.
    qsizetype queuedSent = 0;
    bool transmitting = false;
    int directSocket = -1;
    // Steady milliseconds of the last transmission, from whichever thread made it.
    std::atomic<qint64> lastTransmission {0};

    std::mutex endLock;
    bool finished = false;
    bool freeOnTerminate = false;

    // Touched by the socket thread only.
    TThreadContextOneShot VmrOneShot;
    TVmrFrameReader frames;
    // Messages taken from TxMsgList, in order: those before sentCount are gone, the one at
    // sentCount has sentBytes of its header and body out.
    std::vector<TVmrMsg *> outgoing;
    std::vector<std::array<uchar, TVmrFrameReader::headerSize>> headers;
    size_t sentCount = 0;
    qsizetype sentBytes = 0;
    std::vector<iovec> parts;
};

bool TClientSocketThread::waitFor(short events, short &ready)
{
    const TWakeEvent::TResult result
        = wakeUp.wait(ClientSocket.load(), events, VmrOneShot.msecUntilNext());
    ready = result.ready;
    return !result.failed;
}

bool TClientSocketThread::CreateSocket()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ClientSocket.store(fd);

    // IPv4 only: "localhost" resolves to ::1 first, and the servers listen on 127.0.0.1.
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const int lookup = ::getaddrinfo(ipAddr.c_str(), nullptr, &hints, &found);
    if (lookup != 0) {
        trace(lookupErrorText(lookup));
        return false;
    }
    sockaddr_in address = *reinterpret_cast<const sockaddr_in *>(found->ai_addr);
    ::freeaddrinfo(found);
    address.sin_port = htons(quint16(ipPort));

    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        if (errno != EINPROGRESS && errno != EINTR)
            return false;
        // A stop request wakes the wait, so a slow connect does not hold it up.
        short ready = 0;
        while (!stop.load() && ready == 0) {
            if (!waitFor(POLLOUT, ready))
                return false;
        }
        if (stop.load())
            return false;
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return false;
    }
    // Frames go out whole; waiting for acknowledgements only adds latency to each round trip.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return true;
}

void TClientSocketThread::Execute()
{
    // Named, so that its wake-ups can be told apart from those of other threads.
    pthread_setname_np(pthread_self(), "VmrSocket");
    if (!CreateSocket()) {
        const int fd = ClientSocket.exchange(-1);
        if (fd >= 0)
            ::close(fd);
        link->post(SocketNews::Closed, stop.load() ? rcNormalShutdown : rcConnectFailed);
        finish();
        return;
    }
    link->post(SocketNews::Connected);
    const TVmrMethod heartbeat = TVmrMethod::of<&TClientSocketThread::onHeartBeatTrigger>(this);
    const TVmrMethod watchdog = TVmrMethod::of<&TClientSocketThread::onHeartBeatWatchdog>(this);
    if (useWatchdog) {
        VmrOneShot.start(heartbeat, timings.heartbeatMs);
        VmrOneShot.start(watchdog, timings.watchdogMs);
    }

    const int fd = ClientSocket.load();
    {
        std::lock_guard guard(OutMsgQueueCriticalSection);
        directSocket = fd;
    }
    bool lost = false;
    while (!stop.load() && !lost) {
        // Back-pressure: frames stay in the socket (and TCP holds the peer) while the
        // user-interface thread is behind, or while the connection is paused.
        if (!deliverFrames()) {
            lost = true;
            break;
        }
        bool reading = false;
        if (!link->paused.load()) {
            if (link->queued.load() >= TSockConnection::backPressureLimit) {
                // Announced before the queue is looked at again, so a drain in between is seen.
                link->readerWaiting.store(true);
                if (link->queued.load() < TSockConnection::backPressureLimit) {
                    link->readerWaiting.store(false);
                    continue;
                }
            } else if (frames.holdsFrame()) {
                continue; // room was made meanwhile: deliver first
            } else {
                reading = true;
            }
        }
        const short events = short((reading ? POLLIN : 0) | (hasOutput() ? POLLOUT : 0));
        short ready = 0;
        if (!waitFor(events, ready)) {
            lost = true;
            break;
        }
        if (stop.load())
            break;
        if (reading && (ready & (POLLIN | POLLHUP | POLLERR)) && !receive()) {
            lost = true;
            break;
        }
        VmrOneShot.CheckTimer();
        if (!TransmitQueuedMessages()) {
            lost = true;
            break;
        }
    }

    if (useWatchdog) {
        VmrOneShot.cancel(heartbeat);
        VmrOneShot.cancel(watchdog);
    }
    {
        // No caller writes to the socket once it is closed (and its number may be reused).
        std::lock_guard guard(OutMsgQueueCriticalSection);
        directSocket = -1;
    }
    ClientSocket.store(-1);
    if (!lost)
        ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    link->post(SocketNews::Closed, lost ? rcConnectionLost : rcNormalShutdown);
    finish();
}

void TClientSocketThread::finish()
{
    bool freeSelf;
    {
        std::lock_guard guard(endLock);
        finished = true;
        freeSelf = freeOnTerminate;
    }
    // Past this point an owner that still holds the thread may free it at any moment.
    if (freeSelf)
        delete this;
    --liveThreads;
}

bool TClientSocketThread::hasOutput()
{
    if (sentCount < outgoing.size())
        return true;
    std::lock_guard guard(OutMsgQueueCriticalSection);
    return !TxMsgList.empty();
}

// One read of what the socket has; the frames are handed on at the next pass.
bool TClientSocketThread::receive()
{
    const TVmrFrameReader::TRoom room = frames.reserve(receiveChunk);
    ssize_t n;
    do
        n = ::recv(ClientSocket.load(), room.data, size_t(room.size), 0);
    while (n < 0 && errno == EINTR);
    frames.commit(n);
    if (n == 0)
        return false;
    return n > 0 || errno == EAGAIN || errno == EWOULDBLOCK;
}

bool TClientSocketThread::deliverFrames()
{
    bool received = false;
    while (!link->paused.load() && link->queued.load() < TSockConnection::backPressureLimit
        && !stop.load()) {
        TVmrMsg *msg = nullptr;
        const TVmrFrameReader::TFrameStatus status = frames.next(msg);
        // A bad length means the stream cannot be trusted any more: the connection ends as lost.
        if (status == TVmrFrameReader::fsBad)
            return false;
        if (status == TVmrFrameReader::fsIncomplete)
            break;
        if (!link->push(msg))
            msg->release();
        received = true;
    }
    // Every received message resets the watchdog; those handed on together, at once.
    if (received && useWatchdog)
        restartWatchdog();
    return true;
}

bool TClientSocketThread::TransmitQueuedMessages()
{
    const size_t before = outgoing.size();
    {
        std::lock_guard guard(OutMsgQueueCriticalSection);
        if (outgoing.empty()) {
            sentBytes = queuedSent;
            queuedSent = 0;
        }
        outgoing.insert(outgoing.end(), TxMsgList.begin(), TxMsgList.end());
        TxMsgList.clear();
        transmitting = !outgoing.empty();
    }
    if (outgoing.empty())
        return true;
    headers.resize(outgoing.size());
    for (size_t i = before; i < outgoing.size(); ++i) {
        const TVmrMsg *msg = outgoing[i];
        qToBigEndian<quint32>(quint32(msg->size()) + 8, headers[i].data());
        qToBigEndian<quint32>(msg->sesNbr, headers[i].data() + 4);
        qToBigEndian<quint32>(msg->msgType, headers[i].data() + 8);
    }
    if (!flushOutput())
        return false;
    if (outgoing.empty()) {
        std::lock_guard guard(OutMsgQueueCriticalSection);
        transmitting = false;
    }
    return true;
}

// Sends what the socket takes now, each header and body gathered in place; the rest waits for
// the next pass.
bool TClientSocketThread::flushOutput()
{
    while (sentCount < outgoing.size()) {
        parts.clear();
        const size_t last = std::min(outgoing.size(), sentCount + messagesPerWrite);
        for (size_t i = sentCount; i < last; ++i) {
            parts.push_back({headers[i].data(), headers[i].size()});
            const QByteArray &body = outgoing[i]->data();
            if (!body.isEmpty())
                parts.push_back({const_cast<char *>(body.constData()), size_t(body.size())});
        }
        // What of the first message went out before.
        qsizetype skip = sentBytes;
        auto part = parts.begin();
        while (skip >= qsizetype(part->iov_len)) {
            skip -= qsizetype(part->iov_len);
            ++part;
        }
        part->iov_base = static_cast<char *>(part->iov_base) + skip;
        part->iov_len -= size_t(skip);

        msghdr message {};
        message.msg_iov = &*part;
        message.msg_iovlen = size_t(parts.end() - part);
        ssize_t n;
        do
            n = ::sendmsg(ClientSocket.load(), &message, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n <= 0)
            return false;
        noteTransmission();
        // Releases what went out whole.
        qsizetype done = sentBytes + n;
        while (sentCount < last) {
            TVmrMsg *msg = outgoing[sentCount];
            const qsizetype whole = wholeSize(*msg);
            if (done > 0)
                link->postWritten(msg, qMin(done, whole));
            if (done < whole)
                break;
            done -= whole;
            msg->release();
            ++sentCount;
        }
        sentBytes = done;
    }
    if (sentCount == outgoing.size()) {
        outgoing.clear();
        sentCount = 0;
        sentBytes = 0;
    }
    return true;
}

qsizetype TClientSocketThread::writeDirectly(const TVmrMsg &msg)
{
    std::array<uchar, TVmrFrameReader::headerSize> header;
    qToBigEndian<quint32>(quint32(msg.size()) + 8, header.data());
    qToBigEndian<quint32>(msg.sesNbr, header.data() + 4);
    qToBigEndian<quint32>(msg.msgType, header.data() + 8);
    iovec parts[2] = {{header.data(), header.size()},
        {const_cast<char *>(msg.data().constData()), size_t(msg.size())}};
    msghdr message {};
    message.msg_iov = parts;
    message.msg_iovlen = msg.size() > 0 ? 2 : 1;
    ssize_t n;
    do
        n = ::sendmsg(directSocket, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    if (n > 0)
        noteTransmission();
    return n;
}

void TClientSocketThread::noteTransmission()
{
    lastTransmission.store(steadyMilliseconds(), std::memory_order_relaxed);
}

void TClientSocketThread::onHeartBeatTrigger()
{
    // The heartbeat counts from the last transmission.
    const qint64 quiet = steadyMilliseconds() - lastTransmission.load(std::memory_order_relaxed);
    if (quiet < qint64(timings.heartbeatMs)) {
        VmrOneShot.start(TVmrMethod::of<&TClientSocketThread::onHeartBeatTrigger>(this),
            quint32(timings.heartbeatMs - quiet));
        return;
    }
    VmrOneShot.start(
        TVmrMethod::of<&TClientSocketThread::onHeartBeatTrigger>(this), timings.heartbeatMs);
    TVmrMsg *msg = TVmrMsg::createMsg(1, 0);
    TraceMsgOut(*msg);
    std::lock_guard guard(OutMsgQueueCriticalSection);
    TxMsgList.push_back(msg);
}

void TClientSocketThread::onHeartBeatWatchdog()
{
    link->post(SocketNews::WatchdogExpired);
}

void TClientSocketThread::restartWatchdog()
{
    const TVmrMethod watchdog = TVmrMethod::of<&TClientSocketThread::onHeartBeatWatchdog>(this);
    VmrOneShot.cancel(watchdog);
    VmrOneShot.start(watchdog, timings.watchdogMs);
}

TSockConnection::TSockConnection(
    const QString &host, int port, bool useWatchdog, TSockTimings timings)
    : FipAddr(host)
    , FipPort(port)
    , FUseWatchdog(useWatchdog)
    , timings(timings)
    , link(std::make_shared<TSocketLink>())
{
    link->receiver = this;
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
            [this] { mayWriteDirectly = true; });
}

TSockConnection::~TSockConnection()
{
    destroying = true;
    Router = nullptr;
    link->detach();
    finalizeConnectionCommunication();
}

bool TSockConnection::GetPaused() const
{
    return link->paused.load();
}

void TSockConnection::SetPaused(bool paused)
{
    link->paused.store(paused);
    if (paused)
        return;
    if (queuedCount() > 0)
        QCoreApplication::postEvent(this, new TSocketEvent(SocketNews::MessagesWaiting, 0));
    if (ClientThread)
        ClientThread->wake();
}

bool TSockConnection::openConnection()
{
    if (!ClientThread) {
        ClientThread = new TClientSocketThread(FipAddr, FipPort, FUseWatchdog, timings, link);
        ClientThread->start();
    }
    return false;
}

bool TSockConnection::getIsOpened() const
{
    return ClientThread && ClientThread->isOpened();
}

void TSockConnection::sendMsg(TVmrMsg *msg)
{
    if (!ClientThread)
        throw EVmrException(QStringLiteral("Message sent on a connection that was never opened"));
    TraceMsgOut(*msg);
    // The first message of an event-loop pass goes out at once; more in the same pass are left
    // to the socket thread, which sends them together.
    ClientThread->send(msg, mayWriteDirectly);
    mayWriteDirectly = false;
}

bool TSockConnection::finalizeConnectionCommunication()
{
    if (ClientThread) {
        ClientThread->Terminate();
        link->releaseQueued();
        ClientThread->join();
        delete ClientThread;
        ClientThread = nullptr;
    }
    return true;
}

void TSockConnection::AbandonConnection()
{
    if (!ClientThread)
        return;
    Router = nullptr;
    link->detach();
    ClientThread->abandon();
    ClientThread = nullptr;
}

int TSockConnection::queuedCount() const
{
    return link->queued.load();
}

int TSockConnection::liveThreadCount()
{
    return liveThreads.load();
}

void TSockConnection::setAbandonedHook(void (*hook)())
{
    abandonedHook = hook;
}

void TSockConnection::deliverQueued()
{
    {
        std::lock_guard guard(link->lock);
        link->drainPosted = false;
    }
    if (GetPaused())
        return;
    // A handler may free this connection; then the rest stays for nobody and is released.
    const std::shared_ptr<TSocketLink> keep = link;
    QPointer<TSockConnection> alive(this);
    while (TVmrMsg *msg = keep->pop()) {
        // A socket thread held back by the full queue reads again once half of it is taken.
        if (keep->queued.load() <= TSockConnection::backPressureLimit / 2
            && keep->readerWaiting.exchange(false) && ClientThread)
            ClientThread->wake();
        if (Router)
            Router->onMsgReceived(msg);
        msg->release();
        if (!alive || GetPaused())
            return;
    }
}

bool TSockConnection::event(QEvent *event)
{
    if (event->type() == writtenEventType) {
        const auto *written = static_cast<TWrittenEvent *>(event);
        if (Router && !destroying)
            Router->onMsgWritten(*written->msg, written->written, wholeSize(*written->msg));
        return true;
    }
    if (event->type() != socketEventType)
        return QObject::event(event);
    if (destroying)
        return true;
    const auto *news = static_cast<TSocketEvent *>(event);
    switch (news->news) {
    case SocketNews::MessagesWaiting:
        deliverQueued();
        break;
    case SocketNews::WatchdogExpired:
        if (Router)
            Router->OnConnectionClosed(rcHeartbeatFailed, QStringLiteral("heart beat failed"));
        break;
    case SocketNews::Closed:
        if (Router)
            Router->OnConnectionClosed(news->code, closeReasonText(news->code));
        break;
    case SocketNews::Connected:
        if (Router)
            Router->ConnectionConnected(this);
        break;
    }
    return true;
}
