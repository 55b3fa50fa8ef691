#include "platform/TraceSink.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The largest datagram a Unix socket takes with the default buffer sizes (less its overhead);
// longer texts are cut rather than lost.
constexpr qsizetype maxDatagram = 200000;

bool makeAddress(const QByteArray &path, sockaddr_un *address)
{
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (path.isEmpty() || path.size() >= qsizetype(sizeof address->sun_path))
        return false;
    std::memcpy(address->sun_path, path.constData(), path.size());
    return true;
}

QString systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(
        QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// How long a channel's answer to whether a reader is bound is trusted.
constexpr qint64 lookIntervalNs = 1000000000;

// Counts the readers of this process binding and letting go, so channels look again at once.
std::atomic<unsigned> readerChanges {0};

// The coarse clock is read without a system call and is fine enough for a look a second.
qint64 coarseNowNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// A socket nobody receives on was left by a reader that died.
bool isStale(const sockaddr_un &address)
{
    const int probe = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    const bool refused
        = ::connect(probe, reinterpret_cast<const sockaddr *>(&address), sizeof address) < 0
        && errno == ECONNREFUSED;
    close(probe);
    return refused;
}

} // namespace

QString TraceSink::folder()
{
    if (const char *dir = std::getenv("ORVANE_TRACE_DIR"); dir && *dir)
        return QString::fromLocal8Bit(dir);
    if (const char *runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return QString::fromLocal8Bit(runtime) + QStringLiteral("/vmr-debug");
    return QStringLiteral("/tmp/vmr-debug-%1").arg(getuid());
}

QString TraceSink::socketPath(const QString &channel)
{
    QString name = channel.toLower();
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return folder() + QLatin1Char('/') + name;
}

bool TraceSink::write(const QString &channel, const QByteArray &bytes)
{
    sockaddr_un address;
    if (!makeAddress(socketPath(channel).toLocal8Bit(), &address))
        return false;
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // Without a reader (ENOENT, ECONNREFUSED) or with a full reader (EAGAIN) the text is dropped:
    // tracing never blocks or fails its caller.
    ssize_t sent;
    while ((sent = sendto(fd, bytes.constData(), std::min(bytes.size(), maxDatagram),
                MSG_NOSIGNAL | MSG_DONTWAIT, reinterpret_cast<const sockaddr *>(&address),
                sizeof address))
            < 0
        && errno == EINTR) { }
    const bool noReader = sent < 0 && (errno == ENOENT || errno == ECONNREFUSED);
    close(fd);
    return !noReader;
}

TTraceChannel::TTraceChannel(const QString &name)
    : m_name(name)
{
}

bool TTraceChannel::isListening()
{
    const qint64 now = coarseNowNs();
    if (now >= m_nextLook.load(std::memory_order_relaxed)
        || m_readerChangesSeen.load(std::memory_order_relaxed)
            != readerChanges.load(std::memory_order_acquire))
        look(now);
    return m_listening.load(std::memory_order_relaxed);
}

void TTraceChannel::write(const QByteArray &bytes)
{
    if (isListening() && !TraceSink::write(m_name, bytes))
        m_listening.store(false, std::memory_order_relaxed);
}

// Threads that look at the same time store the same answer.
void TTraceChannel::look(qint64 now)
{
    m_readerChangesSeen.store(
        readerChanges.load(std::memory_order_acquire), std::memory_order_relaxed);
    m_nextLook.store(now + lookIntervalNs, std::memory_order_relaxed);
    const QByteArray path = TraceSink::socketPath(m_name).toLocal8Bit();
    m_listening.store(access(path.constData(), F_OK) == 0, std::memory_order_relaxed);
}

TTraceReader::TTraceReader(const QString &channel)
    : m_path(TraceSink::socketPath(channel).toLocal8Bit())
{
    sockaddr_un address;
    if (!makeAddress(m_path, &address)) {
        m_error
            = QStringLiteral("Trace channel path too long: %1").arg(QString::fromLocal8Bit(m_path));
        return;
    }
    mkdir(TraceSink::folder().toLocal8Bit().constData(), 0700);
    m_socket = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0) {
        m_error = systemError("socket");
        return;
    }
    const auto *raw = reinterpret_cast<const sockaddr *>(&address);
    if (bind(m_socket, raw, sizeof address) == 0) {
        readerChanges.fetch_add(1, std::memory_order_release);
        return;
    }
    if (errno == EADDRINUSE) {
        if (isStale(address) && unlink(m_path.constData()) == 0
            && bind(m_socket, raw, sizeof address) == 0) {
            readerChanges.fetch_add(1, std::memory_order_release);
            return;
        }
        errno = EADDRINUSE;
    }
    m_error = systemError("bind");
    close(m_socket);
    m_socket = -1;
}

TTraceReader::~TTraceReader()
{
    if (m_socket < 0)
        return;
    close(m_socket);
    unlink(m_path.constData());
    readerChanges.fetch_add(1, std::memory_order_release);
}

std::optional<QByteArray> TTraceReader::receive(int timeoutMs)
{
    if (m_socket < 0)
        return std::nullopt;
    pollfd ready {m_socket, POLLIN, 0};
    int polled;
    while ((polled = poll(&ready, 1, timeoutMs)) < 0 && errno == EINTR) { }
    if (polled <= 0)
        return std::nullopt;
    QByteArray bytes(maxDatagram + 1, Qt::Uninitialized);
    ssize_t length;
    while ((length = recv(m_socket, bytes.data(), bytes.size(), 0)) < 0 && errno == EINTR) { }
    if (length < 0)
        return std::nullopt;
    bytes.truncate(length);
    return bytes;
}
