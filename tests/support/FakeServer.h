#pragma once
// A scriptable stand-in for the communication server in tests: it listens on 127.0.0.1 at an
// ephemeral port, reads the 12-byte-header frames of the protocol and answers by a script.
//
// Built in: a heartbeat (type 1) is answered with a heartbeat, Query Server (5) with its answer
// (6, "Fake Server" / "1.0"), Logon (124) with its acknowledgement (125), accepted unless
// setLogOnAccepted(false). on(type, script) replaces or adds an answer. The server can fall silent,
// drop its connections, close the connection on a given type, and refuse connections (the port
// stays bound, so a connect is refused rather than reaching another program).
//
// Scripts run on the server's own thread. Everything else may be called from the test's thread.
#include <QByteArray>
#include <QList>
#include <QString>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

struct FakeFrame
{
    quint32 session = 0;
    quint32 type = 0;
    QByteArray body;

    QByteArray encoded() const;
};

class FakeServer
{
public:
    using Script = std::function<std::vector<FakeFrame>(const FakeFrame &request)>;

    FakeServer();
    ~FakeServer();
    FakeServer(const FakeServer &) = delete;
    FakeServer &operator=(const FakeServer &) = delete;

    quint16 port() const { return m_port; }
    // Ends the server thread: no script runs after this returns. The destructor stops too; a
    // fixture stops earlier when its scripts use members that die before the server.
    void stop();

    void on(quint32 type, Script script);
    // Close the connection, without answering, when a frame of this type arrives.
    void dropOn(quint32 type);
    // Read on but answer nothing, heartbeats included.
    void setSilent(bool silent);
    void setLogOnAccepted(bool accepted);
    void refuseConnections(bool refuse);
    void dropConnections();
    // To every open connection, in the order given.
    void send(const FakeFrame &frame);
    void sendRaw(const QByteArray &bytes);

    int acceptedCount() const;
    int openCount() const;
    QList<FakeFrame> received() const;
    int receivedCount(quint32 type) const;
    // Waits on the calling thread without pumping events; for tests whose client runs elsewhere.
    bool waitForReceived(quint32 type, int count, int timeoutMs) const;

    // Big-endian field encoders for scripted bodies.
    static QByteArray uint4(quint32 value);
    static QByteArray boolean(bool value);
    static QByteArray unicode(const QString &text);

private:
    struct Client
    {
        int fd;
        QByteArray pending;
    };

    void run();
    void wake();
    void setListening(bool listening);
    void acceptClients();
    bool readFrom(Client &client);
    bool handle(Client &client, const FakeFrame &frame);
    void closeAll();
    static bool sendAll(int fd, const QByteArray &bytes);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_receivedChanged;
    std::condition_variable m_stateChanged;
    std::map<quint32, Script> m_scripts;
    std::vector<quint32> m_dropTypes;
    std::vector<QByteArray> m_outgoing;
    QList<FakeFrame> m_received;
    bool m_silent = false;
    bool m_logOnAccepted = true;
    bool m_refuse = false;
    bool m_dropRequested = false;
    bool m_stop = false;
    int m_accepted = 0;
    int m_open = 0;

    // Changed by the server thread only, after construction; m_listening under the mutex.
    int m_listener = -1;
    bool m_listening = false;
    std::vector<Client> m_clients;

    int m_wakePipe[2] = {-1, -1};
    quint16 m_port = 0;
    std::thread m_thread;
};
