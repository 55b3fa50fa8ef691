#include "platform/TraceSink.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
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

void TraceSink::write(const QString &channel, const QByteArray &bytes)
{
    sockaddr_un address;
    if (!makeAddress(socketPath(channel).toLocal8Bit(), &address))
        return;
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return;
    // Without a reader (ENOENT, ECONNREFUSED) or with a full reader (EAGAIN) the text is dropped:
    // tracing never blocks or fails its caller.
    while (sendto(fd, bytes.constData(), std::min(bytes.size(), maxDatagram),
               MSG_NOSIGNAL | MSG_DONTWAIT, reinterpret_cast<const sockaddr *>(&address),
               sizeof address)
            < 0
        && errno == EINTR) { }
    close(fd);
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
    if (bind(m_socket, raw, sizeof address) == 0)
        return;
    if (errno == EADDRINUSE) {
        if (isStale(address) && unlink(m_path.constData()) == 0
            && bind(m_socket, raw, sizeof address) == 0)
            return;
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
