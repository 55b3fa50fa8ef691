#include "messaging/transport/SockConnection.h"

#include "messaging/core/Trace.h"
#include "messaging/core/VmrException.h"
#include "messaging/core/VmrOneShot.h"
#include "messaging/transport/VmrFrameReader.h"
#include "messaging/transport/VmrMsgRouter.h"
#include "messaging/wire/VmrMsg.h"
#include "platform/Windows1252.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QtEndian>
#include <atomic>
#include <cerrno>
#include <deque>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int pollTimeoutMs = 10;
constexpr qsizetype receiveChunk = 65536;

std::atomic<int> liveThreads {0};

const QEvent::Type socketEventType = QEvent::Type(QEvent::registerEventType());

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

    void post(SocketNews news, quint32 code = 0)
    {
        std::lock_guard guard(lock);
        if (receiver)
            QCoreApplication::postEvent(receiver, new TSocketEvent(news, code));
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
        : ipAddr(Windows1252::fromUnicode(host).toStdString())
        , ipPort(port)
        , useWatchdog(useWatchdog)
        , timings(timings)
        , link(std::move(link))
        , wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
    }

    ~TClientSocketThread()
    {
        for (TVmrMsg *msg : TxMsgList)
            msg->release();
        if (wakeFd >= 0)
            ::close(wakeFd);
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

    // The thread frees itself when it ends; when it has ended already, it is freed here.
    void abandon()
    {
        Terminate();
        bool ended;
        {
            std::lock_guard guard(endLock);
            ended = finished;
            freeOnTerminate = !ended;
        }
        if (ended) {
            thread.join();
            delete this;
        } else {
            thread.detach();
        }
    }

    void enqueue(TVmrMsg *msg)
    {
        {
            std::lock_guard guard(OutMsgQueueCriticalSection);
            TxMsgList.push_back(msg);
        }
        wake();
    }

    bool isOpened() const { return ClientSocket.load() >= 0 && !stop.load(); }
    void wake()
    {
        const quint64 one = 1;
        [[maybe_unused]] ssize_t written = ::write(wakeFd, &one, sizeof one);
    }

private:
    void Execute();
    bool CreateSocket();
    // False when the connection is lost or a frame is unacceptable.
    bool receive();
    bool deliverFrames();
    bool TransmitQueuedMessages();
    bool flushOutput();
    void onHeartBeatTrigger();
    void onHeartBeatWatchdog();
    void restartWatchdog();
    void finish();

    const std::string ipAddr;
    const int ipPort;
    const bool useWatchdog;
    const TSockTimings timings;
    const std::shared_ptr<TSocketLink> link;
    const int wakeFd;
    std::atomic<int> ClientSocket {-1};
    std::atomic<bool> stop {false};
    std::thread thread;

    std::mutex OutMsgQueueCriticalSection;
    std::deque<TVmrMsg *> TxMsgList;

    std::mutex endLock;
    bool finished = false;
    bool freeOnTerminate = false;

    // Touched by the socket thread only.
    TThreadContextOneShot VmrOneShot;
    TVmrFrameReader frames;
    QByteArray txBuffer;
    qsizetype txStart = 0;
};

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
        // Waits in short steps so that a stop request is not held up by a slow connect.
        pollfd pending {fd, POLLOUT, 0};
        int ready = 0;
        while (!stop.load() && (ready = ::poll(&pending, 1, pollTimeoutMs)) <= 0) {
            if (ready < 0 && errno != EINTR)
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
    bool lost = false;
    while (!stop.load() && !lost) {
        // Back-pressure: frames stay in the socket (and TCP holds the peer) while the
        // user-interface thread is behind, or while the connection is paused.
        const bool mayRead
            = !link->paused.load() && link->queued.load() < TSockConnection::backPressureLimit;
        if (mayRead && !deliverFrames()) {
            lost = true;
            break;
        }
        bool hasOutput;
        {
            std::lock_guard guard(OutMsgQueueCriticalSection);
            hasOutput = !TxMsgList.empty() || txStart < txBuffer.size();
        }
        const short events = short((mayRead ? POLLIN : 0) | (hasOutput ? POLLOUT : 0));
        pollfd fds[2] = {{wakeFd, POLLIN, 0}, {events ? fd : -1, events, 0}};
        if (::poll(fds, 2, pollTimeoutMs) < 0 && errno != EINTR) {
            lost = true;
            break;
        }
        if (fds[0].revents) {
            quint64 drained;
            [[maybe_unused]] ssize_t n = ::read(wakeFd, &drained, sizeof drained);
        }
        if (stop.load())
            break;
        if (mayRead && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) && !receive()) {
            lost = true;
            break;
        }
        if (!TransmitQueuedMessages()) {
            lost = true;
            break;
        }
        VmrOneShot.CheckTimer();
    }

    if (useWatchdog) {
        VmrOneShot.cancel(heartbeat);
        VmrOneShot.cancel(watchdog);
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

// Reads what the socket has, then hands on the complete frames.
bool TClientSocketThread::receive()
{
    ssize_t n;
    char *target = frames.reserve(receiveChunk);
    do {
        n = ::recv(ClientSocket.load(), target, receiveChunk, 0);
    } while (n < 0 && errno == EINTR);
    frames.commit(n);
    if (n == 0)
        return false;
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK;
    return deliverFrames();
}

bool TClientSocketThread::deliverFrames()
{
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
        if (useWatchdog)
            restartWatchdog();
    }
    return true;
}

bool TClientSocketThread::TransmitQueuedMessages()
{
    std::deque<TVmrMsg *> taken;
    {
        std::lock_guard guard(OutMsgQueueCriticalSection);
        taken.swap(TxMsgList);
    }
    if (taken.empty() && txStart == txBuffer.size())
        return true;
    const TVmrMethod heartbeat = TVmrMethod::of<&TClientSocketThread::onHeartBeatTrigger>(this);
    if (useWatchdog)
        VmrOneShot.cancel(heartbeat);
    for (TVmrMsg *msg : taken) {
        uchar header[TVmrFrameReader::headerSize];
        qToBigEndian<quint32>(quint32(msg->size()) + 8, header);
        qToBigEndian<quint32>(msg->sesNbr, header + 4);
        qToBigEndian<quint32>(msg->msgType, header + 8);
        txBuffer.append(reinterpret_cast<const char *>(header), TVmrFrameReader::headerSize);
        txBuffer.append(msg->data());
        msg->release();
    }
    if (!flushOutput())
        return false;
    // The heartbeat counts from the last transmission.
    if (useWatchdog)
        VmrOneShot.start(heartbeat, timings.heartbeatMs);
    return true;
}

// Sends what the socket takes now; the rest waits for the next pass.
bool TClientSocketThread::flushOutput()
{
    while (txStart < txBuffer.size()) {
        const ssize_t n = ::send(ClientSocket.load(), txBuffer.constData() + txStart,
            size_t(txBuffer.size() - txStart), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (n <= 0)
            return false;
        txStart += n;
    }
    txBuffer.clear();
    txStart = 0;
    return true;
}

void TClientSocketThread::onHeartBeatTrigger()
{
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
    msg->incRefCnt();
    TraceMsgOut(*msg);
    ClientThread->enqueue(msg);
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
        if (Router)
            Router->onMsgReceived(msg);
        msg->release();
        if (!alive || GetPaused())
            return;
        if (ClientThread && keep->queued.load() == TSockConnection::backPressureLimit - 1)
            ClientThread->wake();
    }
    if (ClientThread)
        ClientThread->wake();
}

bool TSockConnection::event(QEvent *event)
{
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
