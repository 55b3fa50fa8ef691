#pragma once
// The stand-in communication server: it listens on the bind address and port, starts paused
// (connections wait in the listen queue) until enabled, serves each client on its own thread
// and keeps the shared network map and settings in its working folder.
#include "stand-ins/commserver/ServerState.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace commserver {

class TServerConnection;

struct TCommServerConfig
{
    QString workingDirectory;
    QString appDirectory;
    QString logDirectory;
    QString bindAddress = QStringLiteral("127.0.0.1");
    bool enforceSecurity = false;
    bool supportIp = true;
    // 0 takes any free port; port() tells which.
    quint32 port = 6789;
    bool seedDefaultNetwork = false;
    // How long before a first start (a working folder without stored state) the default
    // network's loggers started their programs; 0 starts them then.
    qint64 firstStartLogging = 0;
    static constexpr qint64 HostedFirstStartLogging = 7 * 86400 * TSimClock::Second;
    std::chrono::milliseconds heartbeatInterval {30000};
    // Clients beyond this are accepted and closed at once: each connection has a thread and may
    // buffer up to one frame, so their number bounds what the server can be made to hold.
    int maxConnections = 32;
};

class TCommServer
{
public:
    TCommServer();
    ~TCommServer();

    TCommServer(const TCommServer &) = delete;
    TCommServer &operator=(const TCommServer &) = delete;

    // Changes take effect at the next start.
    TCommServerConfig config() const;
    void setConfig(const TCommServerConfig &config);

    // Loads the state and listens, paused. False with startError() when it cannot, and when it
    // already runs. After a start that succeeded, startError() tells what the user should know
    // about it, if anything, in noticeLines.
    bool start();
    // Lets a started server accept its clients.
    bool enable();
    // Closes every connection, joins every thread and releases the port. False when not started.
    bool stop();

    bool isStarted() const;
    QString startError() const;
    // What the user is to be told since the start (the start's notices first, as startError()
    // tells them), or since this was last asked, in noticeLines.
    QString takeNotices();
    // Notices for the host to word in its user's language, a line each of fields apart by tabs.
    // A damaged file set aside: its name, the name it has now, their folder and the stations that
    // start afresh; for a map whose names were equal but for case, after an empty field, each
    // station given a free name: its name before, then its name now. The other notices begin with
    // their kind, marked by "#", which no stored file's name begins with: "#NameTaken" with a file
    // found where a station's data file was to go under its new name, the name it is kept under and
    // their folder; "#NamedApart" with each station of a restored map given a free name, its name
    // before and now;
    // "#DefaultsForgotten" with the ids of the devices of a default network the map put back
    // left behind; "#StandingIn" with those of a default network standing in for the map now.
    static QString noticeLines(const QList<TServerState::TStartNotice> &notices);
    // The port listened on while started (useful when the configured port is 0).
    quint32 port() const;
    // The connections being served now.
    int connectionCount() const;
    // The shared state and simulated world, for tests that make the network misbehave.
    TServerState &state() { return m_state; }

    // How often the stations' runs are stored while the server runs, besides when it stops.
    static constexpr std::chrono::minutes KeepRunsEvery {5};

private:
    bool listen();
    void acceptLoop(const TCommServerConfig &config);
    void accept(const TCommServerConfig &config);
    // Joins the connections that ended.
    void reap();
    void wake();

    mutable std::mutex m_mutex;
    TCommServerConfig m_config;
    QString m_startError;
    // The start's notices go to the first takeNotices() as well.
    bool m_startNoticesUntaken = false;
    TServerState m_state;
    bool m_started = false;
    int m_listener = -1;
    int m_wakeEvent = -1;
    quint32 m_port = 0;
    std::atomic<bool> m_enabled = false;
    std::atomic<bool> m_stopping = false;
    std::thread m_acceptThread;
    // Owned by the accept thread while it runs, by stop() after it ended.
    std::vector<std::unique_ptr<TServerConnection>> m_connections;
    std::atomic<int> m_connectionCount = 0;
};

} // namespace commserver
