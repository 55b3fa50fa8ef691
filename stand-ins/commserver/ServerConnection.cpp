/*
 * Drives one client socket from a single thread built around poll. Each round lets the protocol
 * add pending notifications to the output buffer, then waits for the socket, a wake event or a
 * timeout, writes what the socket takes and feeds received bytes back to the protocol. Other
 * threads reach the loop only through the stop flag and the event descriptor.
 */
#include "stand-ins/commserver/ServerConnection.h"

#include "stand-ins/commserver/ServerState.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace commserver {

using Clock = std::chrono::steady_clock;

// The members are built in declaration order and the thread comes last, so run finds the output
// buffer, protocol and subscription ready.
TServerConnection::TServerConnection(int socket, TServerState &state, bool enforceSecurity,
    std::chrono::milliseconds heartbeatInterval, std::function<void()> ended)
    : m_socket(socket)
    , m_wakeEvent(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    , m_state(state)
    , m_heartbeatInterval(heartbeatInterval)
    , m_protocol(state, enforceSecurity, m_output)
    , m_subscription(state.subscribe([this] { wake(); }))
    , m_ended(std::move(ended))
    , m_thread([this] { run(); })
{
}

TServerConnection::~TServerConnection()
{
    requestStop();
    // The thread uses the socket until it ends, so the join comes before the close. The
    // subscription's callback writes to the event descriptor, so it is ended before that is
    // closed.
    m_thread.join();
    m_state.unsubscribe(m_subscription);
    close(m_socket);
    if (m_wakeEvent >= 0)
        close(m_wakeEvent);
}

void TServerConnection::requestStop()
{
    m_stopping = true;
    wake();
}

void TServerConnection::wake()
{
    const quint64 one = 1;
    // EAGAIN means that the event's counter is full, so a wake is already pending and nothing is
    // lost.
    if (m_wakeEvent >= 0 && write(m_wakeEvent, &one, sizeof one) < 0 && errno != EAGAIN)
        qWarning("commserver: cannot wake a connection: %s", strerror(errno));
}

void TServerConnection::run()
{
    Clock::time_point lastSent = Clock::now();
    char buffer[16384];
    bool open = m_wakeEvent >= 0;
    while (open && !m_stopping) {
        m_protocol.refresh();
        const Clock::time_point now = Clock::now();
        if (m_output.isEmpty() && now - lastSent >= m_heartbeatInterval)
            m_protocol.sendHeartbeat();

        pollfd fds[2] = {{m_socket, 0, 0}, {m_wakeEvent, POLLIN, 0}};
        if (m_output.size() < OutputLimit)
            fds[0].events |= POLLIN;
        if (!m_output.isEmpty())
            fds[0].events |= POLLOUT;
        const auto untilHeartbeat = std::chrono::duration_cast<std::chrono::milliseconds>(
            lastSent + m_heartbeatInterval - now);
        // Pending output needs no heartbeat, so the wait is then open-ended and POLLOUT ends it.
        int timeout = m_output.isEmpty() ? int(qMax<qint64>(untilHeartbeat.count(), 0)) : -1;
        // A manual clock wakes the connection itself when it is advanced.
        const std::optional<qint64> due = m_protocol.nextDue();
        if (due && !m_state.clock().isManual()) {
            // The division turns the remaining time into milliseconds and the added 1 rounds up,
            // so the loop does not wake too early and spin: 2500000 becomes 3.
            const qint64 untilDue = (*due - m_state.clock().now()) / 1000000 + 1;
            const qint64 limit = timeout < 0 ? qint64(INT_MAX) : qint64(timeout);
            timeout = int(std::clamp<qint64>(untilDue, 0, limit));
        }
        if (poll(fds, 2, timeout) < 0) {
            open = errno == EINTR;
            continue;
        }
        if (fds[1].revents & POLLIN) {
            quint64 count;
            while (read(m_wakeEvent, &count, sizeof count) > 0) { }
        }
        if (fds[0].revents & POLLOUT) {
            open = writeSome();
            lastSent = Clock::now();
        }
        // A hang-up or error is also looked into with recv, whose result decides whether the
        // connection ends.
        if (open && fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t received = recv(m_socket, buffer, sizeof buffer, MSG_DONTWAIT);
            if (received > 0)
                open = m_protocol.receive(buffer, received);
            else if (received == 0 || (errno != EINTR && errno != EAGAIN))
                open = false;
        }
    }
    // Only a requested stop announces a shutdown; a connection that failed or was closed by the
    // client takes the other branch.
    if (m_stopping)
        m_protocol.closeAllSessions(TServerProtocol::ServerShutDown);
    else
        m_protocol.forgetAllSessions();
    flush(std::chrono::milliseconds(500));
    shutdown(m_socket, SHUT_RDWR);
    m_finished = true;
    m_ended();
}

bool TServerConnection::writeSome()
{
    const ssize_t sent = send(
        m_socket, m_output.constData(), size_t(m_output.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0)
        return errno == EINTR || errno == EAGAIN;
    m_output.remove(0, sent);
    // Room that a burst of notifications took is given back once it has gone out.
    if (m_output.isEmpty() && m_output.capacity() > 64 * 1024)
        m_output.clear();
    return true;
}

void TServerConnection::flush(std::chrono::milliseconds limit)
{
    const Clock::time_point deadline = Clock::now() + limit;
    while (!m_output.isEmpty() && Clock::now() < deadline) {
        pollfd fd {m_socket, POLLOUT, 0};
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (poll(&fd, 1, int(qMax<qint64>(left.count(), 1))) <= 0 || !(fd.revents & POLLOUT)
            || !writeSome())
            return;
    }
}

} // namespace commserver
