/*
 * Runs the server around one accept thread. start() opens the state, creates the wake event and
 * the listener and starts the thread; enable() lets it take clients; stop() ends it and then the
 * connections. A write to the wake event ends the thread's poll early, whether it comes from these
 * calls or from a connection. m_mutex orders the calls from outside, but the accept thread never
 * takes it: it works with its own copy of the configuration, the atomic flags and a connection
 * list that belongs to it while it runs.
 */
#include "stand-ins/commserver/CommServer.h"

#include "stand-ins/commserver/LoopbackPeer.h"
#include "stand-ins/commserver/ServerConnection.h"

#include "messaging/core/Trace.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <malloc.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace commserver {

TCommServer::TCommServer() = default;

QString TCommServer::noticeLines(const QList<TServerState::TStartNotice> &notices)
{
    // Fields apart by tabs, which no device name holds.
    QStringList lines;
    for (const TServerState::TStartNotice &notice : notices) {
        QStringList fields;
        switch (notice.kind) {
        case TServerState::TStartNotice::Damaged:
            fields = QStringList {notice.file.file, notice.file.name, notice.file.folder}
                + notice.stations;
            // The empty field marks where the stations end and the pairs of names appended below
            // begin.
            if (!notice.renamed.isEmpty())
                fields.append(QString());
            break;
        case TServerState::TStartNotice::NameTaken:
            fields = QStringList {QStringLiteral("#NameTaken"), notice.file.file, notice.file.name,
                notice.file.folder};
            break;
        case TServerState::TStartNotice::NamedApart:
            fields = QStringList {QStringLiteral("#NamedApart")};
            break;
        case TServerState::TStartNotice::DefaultsForgotten:
        case TServerState::TStartNotice::StandingIn:
            fields = QStringList {notice.kind == TServerState::TStartNotice::StandingIn
                    ? QStringLiteral("#StandingIn")
                    : QStringLiteral("#DefaultsForgotten")};
            for (const quint32 id : notice.ids)
                fields << QString::number(id);
            break;
        }
        for (const TSimRenamed &renamed : notice.renamed)
            fields << renamed.from << renamed.to;
        lines.append(fields.join(QLatin1Char('\t')));
    }
    return lines.join(QLatin1Char('\n'));
}

QString TCommServer::takeNotices()
{
    QList<TServerState::TStartNotice> notices = m_state.takeNotices();
    std::lock_guard lock(m_mutex);
    // Only the first call after a start adds the start's notices, ahead of the newer ones; start()
    // sets the flag again.
    if (m_startNoticesUntaken) {
        notices = m_state.notices() + notices;
        m_startNoticesUntaken = false;
    }
    return noticeLines(notices);
}

TCommServer::~TCommServer()
{
    // Does nothing when already stopped. Otherwise the accept thread has to be joined here, since
    // destroying a joinable std::thread ends the program.
    stop();
}

TCommServerConfig TCommServer::config() const
{
    std::lock_guard lock(m_mutex);
    return m_config;
}

void TCommServer::setConfig(const TCommServerConfig &config)
{
    std::lock_guard lock(m_mutex);
    m_config = config;
}

bool TCommServer::start()
{
    std::lock_guard lock(m_mutex);
    if (m_started) {
        m_startError = QStringLiteral("The server is already running");
        return false;
    }
    // Every connection reads on a thread of its own, so the frames it buffers live in that
    // thread's arena. The allocator would raise its own mmap threshold to the size of the first
    // large buffer freed and from then on keep such buffers in arenas it never trims: keeping
    // the threshold where it starts lets a frame's pages go back to the system with the frame.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    m_state.setAppDirectory(m_config.appDirectory);
    m_startError = m_state.open(
        m_config.workingDirectory, m_config.seedDefaultNetwork, m_config.firstStartLogging);
    // From here on each failure undoes the steps before it, so that a later start() begins afresh.
    if (!m_startError.isEmpty()) {
        m_state.close();
        return false;
    }
    // Must not block: acceptLoop reads the event until a read fails, and a blocking one would hang
    // it there.
    m_wakeEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeEvent < 0) {
        m_startError = QStringLiteral("Cannot create an event: %1").arg(strerror(errno));
        m_state.close();
        return false;
    }
    if (m_config.supportIp && !listen()) {
        close(m_wakeEvent);
        m_wakeEvent = -1;
        m_state.close();
        return false;
    }
    // A start that went well reports in its place what the user is to be told about it.
    m_startError = noticeLines(m_state.notices());
    m_startNoticesUntaken = true;
    // Reset before the thread starts: an earlier run leaves m_stopping true, which would end the
    // new thread at once.
    m_enabled = false;
    m_stopping = false;
    m_started = true;
    // The thread gets a copy of the configuration, so setConfig() can change m_config while it
    // runs.
    m_acceptThread = std::thread([this, config = m_config] { acceptLoop(config); });
    return true;
}

bool TCommServer::listen()
{
    const QByteArray host = m_config.bindAddress.toUtf8();
    const QString where = QStringLiteral("%1:%2").arg(m_config.bindAddress).arg(m_config.port);
    if (m_config.port > 65535) {
        m_startError = QStringLiteral("Cannot listen on %1: the port is out of range").arg(where);
        return false;
    }
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo *addresses = nullptr;
    // Without a host, AI_PASSIVE makes this the wildcard address, so the server listens on every
    // IPv4 interface.
    const int lookup = getaddrinfo(host.isEmpty() ? nullptr : host.constData(),
        QByteArray::number(m_config.port).constData(), &hints, &addresses);
    if (lookup != 0) {
        m_startError = QStringLiteral("Cannot listen on %1: %2").arg(where, gai_strerror(lookup));
        return false;
    }
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Allows a restart to bind the port while connections of the previous run still linger in
    // TIME_WAIT.
    const int on = 1;
    const bool listening = m_listener >= 0
        && setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0
        && bind(m_listener, addresses->ai_addr, addresses->ai_addrlen) == 0
        && ::listen(m_listener, SOMAXCONN) == 0;
    // Kept at once, because the calls that follow may change errno.
    const int error = errno;
    freeaddrinfo(addresses);
    if (!listening) {
        m_startError = QStringLiteral("Cannot listen on %1: %2").arg(where, strerror(error));
        if (m_listener >= 0)
            close(m_listener);
        m_listener = -1;
        return false;
    }
    sockaddr_in bound {};
    socklen_t length = sizeof bound;
    // With port 0 the system picks the port, so the real number has to be asked for.
    getsockname(m_listener, reinterpret_cast<sockaddr *>(&bound), &length);
    m_port = ntohs(bound.sin_port);
    return true;
}

bool TCommServer::enable()
{
    std::lock_guard lock(m_mutex);
    if (!m_started)
        return false;
    m_enabled = true;
    // The flag is set before the wake, so the thread sees it on its next turn instead of when its
    // poll times out, up to five minutes later.
    wake();
    return true;
}

bool TCommServer::stop()
{
    std::lock_guard lock(m_mutex);
    if (!m_started)
        return false;
    m_stopping = true;
    wake();
    // m_mutex is held during this join, so nothing on the accept thread may ever lock it.
    // Afterwards m_connections belongs to this call.
    m_acceptThread.join();
    // Ask every connection first so that their farewells go out in parallel.
    for (const auto &connection : m_connections)
        connection->requestStop();
    // The connections go before the wake event is closed and the state shut, as they were given a
    // callback that writes to the one and a use of the other.
    m_connections.clear();
    m_connectionCount = 0;
    if (m_listener >= 0)
        close(m_listener);
    m_listener = -1;
    close(m_wakeEvent);
    m_wakeEvent = -1;
    m_state.close();
    m_port = 0;
    m_started = false;
    return true;
}

bool TCommServer::isStarted() const
{
    std::lock_guard lock(m_mutex);
    return m_started;
}

QString TCommServer::startError() const
{
    std::lock_guard lock(m_mutex);
    return m_startError;
}

quint32 TCommServer::port() const
{
    std::lock_guard lock(m_mutex);
    return m_port;
}

int TCommServer::connectionCount() const
{
    // Atomic and read without the lock, so it answers even while stop() is waiting with m_mutex
    // held.
    return m_connectionCount;
}

void TCommServer::wake()
{
    const quint64 one = 1;
    // EAGAIN means the event's counter is full; the event is then readable anyway, and no wake is
    // lost.
    if (write(m_wakeEvent, &one, sizeof one) < 0 && errno != EAGAIN)
        qWarning("commserver: cannot wake the listener: %s", strerror(errno));
}

void TCommServer::acceptLoop(const TCommServerConfig &config)
{
    // A crash loses no more of the stations' runs than they ran since the last time they were kept.
    using Clock = std::chrono::steady_clock;
    Clock::time_point keepRuns = Clock::now() + KeepRunsEvery;
    while (!m_stopping) {
        // While paused the listener is polled for no events, so waiting clients do not make poll
        // return again and again. A listener of -1, when IP is not supported, is ignored by poll.
        pollfd fds[2] = {{m_wakeEvent, POLLIN, 0}, {m_listener, 0, 0}};
        if (m_enabled && m_listener >= 0)
            fds[1].events = POLLIN;
        const auto untilKeep
            = std::chrono::duration_cast<std::chrono::milliseconds>(keepRuns - Clock::now());
        // The time left is cut to whole milliseconds, so one is added to keep the loop from
        // spinning just before the deadline: 0.4 ms left waits 1 ms, not 0. An interrupted poll
        // leaves revents at zero and passes as a turn with nothing ready.
        if (poll(fds, 2, int(qMax<qint64>(0, untilKeep.count()) + 1)) < 0 && errno != EINTR) {
            qWarning("commserver: the listener failed: %s", strerror(errno));
            return;
        }
        if (Clock::now() >= keepRuns) {
            m_state.keepRuns();
            keepRuns = Clock::now() + KeepRunsEvery;
        }
        if (fds[0].revents & POLLIN) {
            quint64 count;
            // One read returns the sum of all wakes and clears it, so three wakes cost one turn;
            // the next read fails and ends the loop.
            while (read(m_wakeEvent, &count, sizeof count) > 0) { }
        }
        // Comes before accept so that connections that have ended no longer count towards the
        // limit.
        reap();
        if (fds[1].revents & POLLIN)
            accept(config);
    }
}

void TCommServer::accept(const TCommServerConfig &config)
{
    const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return;
    if (LoopbackPeer::isAnotherUser(client)) {
        trace(QStringLiteral("commserver: refused a client of another user of this computer"));
        close(client);
        return;
    }
    if (int(m_connections.size()) >= config.maxConnections) {
        trace(QStringLiteral("commserver: refused a client, %1 connections are open already")
                  .arg(m_connections.size()));
        close(client);
        return;
    }
    const int on = 1;
    // Sends small writes at once instead of holding them back to be joined with later ones.
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // The callback lets the connection wake this thread, whose next turn removes it if it has
    // finished.
    m_connections.push_back(std::make_unique<TServerConnection>(
        client, m_state, config.enforceSecurity, config.heartbeatInterval, [this] { wake(); }));
    m_connectionCount = int(m_connections.size());
}

void TCommServer::reap()
{
    // Erasing destroys the connection. The list needs no lock here on the accept thread; other
    // threads read only the count.
    std::erase_if(m_connections, [](const auto &connection) { return connection->finished(); });
    m_connectionCount = int(m_connections.size());
}

} // namespace commserver
