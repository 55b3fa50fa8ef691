#pragma once
// One accepted client: a thread that reads the socket, feeds the protocol, writes what the
// protocol answers and keeps the connection alive with heartbeats while it is idle. Other
// threads only wake it (state changed, stop); they never touch its sessions or its socket.
#include "stand-ins/commserver/protocol/ServerProtocol.h"

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace commserver {

class TServerState;

class TServerConnection
{
public:
    // Takes over the socket and starts the thread; ended is called on that thread once it is
    // done, so that the owner can join it.
    TServerConnection(int socket, TServerState &state, bool enforceSecurity,
        std::chrono::milliseconds heartbeatInterval, std::function<void()> ended);
    // Stops the thread (telling every session that the server shut down) and joins it.
    ~TServerConnection();

    TServerConnection(const TServerConnection &) = delete;
    TServerConnection &operator=(const TServerConnection &) = delete;

    // Asks the thread to end; it tells every session that the server shut down.
    void requestStop();
    bool finished() const { return m_finished; }

private:
    void run();
    void wake();
    // Writes what the socket takes now; false when the socket failed.
    bool writeSome();
    // Gives a closing connection a moment to deliver its last notifications.
    void flush(std::chrono::milliseconds limit);

    // Output beyond this stops reading from a client that does not read its answers.
    static constexpr qsizetype OutputLimit = 8 * 1024 * 1024;

    int m_socket;
    int m_wakeEvent;
    TServerState &m_state;
    const std::chrono::milliseconds m_heartbeatInterval;
    QByteArray m_output;
    TServerProtocol m_protocol;
    int m_subscription;
    std::atomic<bool> m_stopping = false;
    std::atomic<bool> m_finished = false;
    const std::function<void()> m_ended;
    std::thread m_thread;
};

} // namespace commserver
