/*
 * Plays a server for tests on a thread of its own, which alone touches the client sockets. Calls
 * from a test change shared state under m_mutex, and those that need prompt action write a byte to
 * a pipe that wakes the thread out of poll. Each pass of run() first takes over the requested
 * state, then sends queued bytes, then polls, accepts and reads. readFrom() cuts the incoming
 * bytes into frames, and handle() records each one before it picks the answer. Scripts and sends
 * run without the mutex held, so the test can still read counts and queue bytes meanwhile.
 */
#include "tests/support/FakeServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int headerSize = 12;

quint32 readBE32(const char *p)
{
    // Unsigned bytes keep a value of 0x80 or more from being sign-extended; 00 00 01 02 reads as
    // 258.
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint32(u[0]) << 24 | quint32(u[1]) << 16 | quint32(u[2]) << 8 | quint32(u[3]);
}

int boundSocket(quint16 port)
{
    // Non-blocking, so that accept4 in acceptClients() fails once no connection is waiting instead
    // of stalling the thread.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        throw std::runtime_error("FakeServer: socket failed");
    // Lets setListening(false) bind the same port again while earlier connections on it are still
    // winding down.
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        throw std::runtime_error("FakeServer: bind failed");
    }
    return fd;
}

} // namespace

QByteArray FakeFrame::encoded() const
{
    // The length counts session, type and body but not itself: a 4-byte body gives 12, and 16
    // bytes on the wire.
    return FakeServer::uint4(quint32(body.size()) + 8) + FakeServer::uint4(session)
        + FakeServer::uint4(type) + body;
}

QByteArray FakeServer::uint4(quint32 value)
{
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return QByteArray(bytes, 4);
}

QByteArray FakeServer::boolean(bool value)
{
    return QByteArray(1, value ? char(0xFF) : char(0));
}

QByteArray FakeServer::unicode(const QString &text)
{
    // The count is of UTF-16 units, not bytes: "1.0" becomes 00 00 00 03 and then 6 bytes of text.
    QByteArray result = uint4(quint32(text.size()));
    for (QChar c : text) {
        result.append(char(c.unicode() >> 8));
        result.append(char(c.unicode() & 0xFF));
    }
    return result;
}

FakeServer::FakeServer()
{
    if (::pipe2(m_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("FakeServer: pipe failed");
    m_listener = boundSocket(0);
    sockaddr_in address {};
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
    m_port = ntohs(address.sin_port);
    setListening(true);
    // Started last, since run() uses the pipe, listener and port set above.
    m_thread = std::thread([this] { run(); });
}

FakeServer::~FakeServer()
{
    // run() polls these descriptors, so it must have ended before they are closed; it closes the
    // client sockets itself.
    stop();
    ::close(m_listener);
    ::close(m_wakePipe[0]);
    ::close(m_wakePipe[1]);
}

void FakeServer::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    wake();
    if (m_thread.joinable())
        m_thread.join();
}

void FakeServer::wake()
{
    const char byte = 0;
    // The write fails when the pipe is full, but then the unread bytes already wake the thread, so
    // the result does not matter.
    [[maybe_unused]] ssize_t written = ::write(m_wakePipe[1], &byte, 1);
}

void FakeServer::on(quint32 type, Script script)
{
    std::lock_guard lock(m_mutex);
    m_scripts[type] = std::move(script);
}

void FakeServer::dropOn(quint32 type)
{
    std::lock_guard lock(m_mutex);
    m_dropTypes.push_back(type);
}

void FakeServer::setSilent(bool silent)
{
    std::lock_guard lock(m_mutex);
    m_silent = silent;
}

void FakeServer::setLogOnAccepted(bool accepted)
{
    std::lock_guard lock(m_mutex);
    m_logOnAccepted = accepted;
}

// Returns once the listener is in the new state.
void FakeServer::refuseConnections(bool refuse)
{
    std::unique_lock lock(m_mutex);
    m_refuse = refuse;
    wake();
    // The wait gives up the mutex, which run() needs to change the listener. A script must not ask
    // for a change this way: it would hold up the very thread it waits for.
    m_stateChanged.wait(lock, [&] { return m_listening == !refuse; });
}

void FakeServer::dropConnections()
{
    {
        std::lock_guard lock(m_mutex);
        m_dropRequested = true;
    }
    wake();
}

void FakeServer::send(const FakeFrame &frame)
{
    sendRaw(frame.encoded());
}

void FakeServer::sendRaw(const QByteArray &bytes)
{
    {
        std::lock_guard lock(m_mutex);
        m_outgoing.push_back(bytes);
    }
    wake();
}

int FakeServer::acceptedCount() const
{
    std::lock_guard lock(m_mutex);
    return m_accepted;
}

int FakeServer::openCount() const
{
    std::lock_guard lock(m_mutex);
    return m_open;
}

QList<FakeFrame> FakeServer::received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

int FakeServer::receivedCount(quint32 type) const
{
    std::lock_guard lock(m_mutex);
    return int(std::count_if(m_received.begin(), m_received.end(),
        [type](const FakeFrame &f) { return f.type == type; }));
}

bool FakeServer::waitForReceived(quint32 type, int count, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    // Counts frames since construction, so those that came before the call count too; false when
    // the time runs out first.
    return m_receivedChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return std::count_if(m_received.begin(), m_received.end(), [type](const FakeFrame &f) {
            return f.type == type;
        }) >= count;
    });
}

// Refusing keeps the port bound but not listening: a connect is then refused by the kernel.
void FakeServer::setListening(bool listening)
{
    if (listening == m_listening)
        return;
    if (listening) {
        if (::listen(m_listener, 16) != 0)
            throw std::runtime_error("FakeServer: listen failed");
    } else {
        ::close(m_listener);
        // The kernel picks a port only the first time; binding m_port again keeps the number
        // clients were given.
        m_listener = boundSocket(m_port);
    }
    m_listening = listening;
}

bool FakeServer::sendAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // Accepted sockets block, and a send may still take only part of the bytes, so the loop
        // goes on from there. MSG_NOSIGNAL makes a closed peer an error here rather than a SIGPIPE
        // that would end the test process.
        const ssize_t n
            = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Takes every connection the kernel has completed.
void FakeServer::acceptClients()
{
    for (;;) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        m_clients.push_back({fd, {}});
        std::lock_guard lock(m_mutex);
        ++m_accepted;
        ++m_open;
    }
}

void FakeServer::closeAll()
{
    for (const Client &client : m_clients)
        ::close(client.fd);
    std::lock_guard lock(m_mutex);
    m_open -= int(m_clients.size());
    m_clients.clear();
}

// False when the connection is to be closed.
bool FakeServer::readFrom(Client &client)
{
    char buffer[65536];
    const ssize_t n = ::recv(client.fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR)
        return true;
    if (n <= 0)
        return false;
    client.pending.append(buffer, n);
    while (client.pending.size() >= headerSize) {
        const quint32 length = readBE32(client.pending.constData());
        // Session and type take 8 bytes, so a smaller length cannot be a frame and ends the
        // connection.
        if (length < 8)
            return false;
        const qsizetype frameSize = qsizetype(length) + 4;
        if (client.pending.size() < frameSize)
            break;
        FakeFrame frame {readBE32(client.pending.constData() + 4),
            readBE32(client.pending.constData() + 8),
            client.pending.mid(headerSize, frameSize - headerSize)};
        client.pending.remove(0, frameSize);
        if (!handle(client, frame))
            return false;
    }
    return true;
}

bool FakeServer::handle(Client &client, const FakeFrame &frame)
{
    std::vector<FakeFrame> answers;
    {
        std::unique_lock lock(m_mutex);
        m_received.append(frame);
        m_receivedChanged.notify_all();
        // The frame is already recorded, so a test can wait for it even though it closes the
        // connection. This check comes before silence and scripts and wins over both.
        if (std::find(m_dropTypes.begin(), m_dropTypes.end(), frame.type) != m_dropTypes.end())
            return false;
        if (m_silent)
            return true;
        const auto script = m_scripts.find(frame.type);
        if (script != m_scripts.end()) {
            // Copied, and the mutex released, because a script may call on() or send(), which lock
            // the same non-recursive mutex.
            const Script run = script->second;
            lock.unlock();
            answers = run(frame);
        } else if (frame.type == 1) {
            answers.push_back({0, 1, {}});
        } else if (frame.type == 5) {
            answers.push_back({frame.session, 6, unicode("Fake Server") + unicode("1.0")});
        } else if (frame.type == 124) {
            answers.push_back({frame.session, 125,
                frame.body.left(4) + boolean(m_logOnAccepted) + boolean(false)});
        }
    }
    QByteArray bytes;
    for (const FakeFrame &answer : answers)
        bytes += answer.encoded();
    return sendAll(client.fd, bytes);
}

void FakeServer::run()
{
    for (;;) {
        std::vector<QByteArray> outgoing;
        bool drop;
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                break;
            setListening(!m_refuse);
            m_stateChanged.notify_all();
            drop = m_dropRequested;
            m_dropRequested = false;
            outgoing.swap(m_outgoing);
        }
        // A client whose connect completed counts as connected, accepted yet or not.
        if ((drop || !outgoing.empty()) && m_listening)
            acceptClients();
        if (drop)
            closeAll();
        for (const QByteArray &bytes : outgoing) {
            for (const Client &client : m_clients)
                sendAll(client.fd, bytes);
        }

        // Slot 0 is the pipe; the listener takes slot 1 only while listening, so firstClient is 1
        // or 2.
        std::vector<pollfd> fds {{m_wakePipe[0], POLLIN, 0}};
        if (m_listening)
            fds.push_back({m_listener, POLLIN, 0});
        const size_t firstClient = fds.size();
        for (const Client &client : m_clients)
            fds.push_back({client.fd, POLLIN, 0});
        // A wake-up written after the state was read above is still in the pipe, so poll returns
        // at once and the request is not missed.
        if (::poll(fds.data(), fds.size(), 100) < 0)
            continue;
        if (fds[0].revents) {
            char drain[64];
            while (::read(m_wakePipe[0], drain, sizeof drain) > 0) { }
        }
        if (m_listening && fds[1].revents)
            acceptClients();
        // A client accepted just now was not polled; indices of the others are unchanged.
        for (size_t i = fds.size() - firstClient; i-- > 0;) {
            if (!fds[firstClient + i].revents || readFrom(m_clients[i]))
                continue;
            ::close(m_clients[i].fd);
            // Going from the last index down, an erase shifts only clients already handled: with
            // three, removing 1 moves 2 into its place and the loop goes on to 0.
            m_clients.erase(m_clients.begin() + qsizetype(i));
            std::lock_guard lock(m_mutex);
            --m_open;
        }
    }
    closeAll();
}
