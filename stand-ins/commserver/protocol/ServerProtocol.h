#pragma once
// One connection's side of the server protocol, without the socket: it takes the bytes that
// arrive, cuts them into frames, keeps the connection's sessions, hands each message to the
// handler its route names (RouteTable.h) and appends every answer and notification, framed, to
// an output buffer that its connection writes out.
#include "stand-ins/commserver/protocol/Session.h"
#include "stand-ins/commserver/world/SimNetwork.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <map>
#include <optional>

namespace commserver {

class TRequest;
class TServerState;

class TServerProtocol
{
public:
    // More sessions than this on one connection are refused as beyond the server's resources.
    static constexpr qsizetype MaxSessions = 4096;

    // Session-closed reasons and message-rejected reasons as the session layer numbers them.
    enum ClosedReason : quint32 {
        NoSuchObject = 1,
        InsufficientResources = 2,
        ServerShutDown = 3,
        NormalDeregister = 4,
    };
    enum RejectReason : quint32 {
        UnsupportedType = 1,
        Malformed = 2,
        OrphanedSession = 3,
        SecurityViolation = 4
    };

    TServerProtocol(TServerState &state, bool enforceSecurity, QByteArray &output);
    // What the connection's sessions started ends with them, and so does its network lock.
    ~TServerProtocol();
    TServerProtocol(const TServerProtocol &) = delete;
    TServerProtocol &operator=(const TServerProtocol &) = delete;

    // Tells this connection apart from every other one of the server's run.
    quint64 id() const { return m_id; }

    // False when the bytes break the framing (a length below 8, or a command's body beyond what
    // its type may carry, see BodyLimit); the connection must then end. Everything framed before
    // the fault has been answered. A message that may carry a whole file but is larger than the
    // server takes is rejected as malformed and read past, so its client learns of it and keeps
    // its connection. What is buffered grows only with what arrived.
    bool receive(const char *bytes, qsizetype size);
    void sendHeartbeat();
    // Sends the network map and the settings again to the sessions that asked for them when the
    // shared state changed since they last got them, the records that waiting data advises
    // can have now, and the steps of running polls that are due.
    void refresh();
    // The server time at which a waiting data advise gets its next record or a running poll
    // takes its next step; none when nothing waits for the clock.
    std::optional<qint64> nextDue() const;
    void closeAllSessions(ClosedReason reason);
    // Ends every session without telling the client, which is gone.
    void forgetAllSessions();

    // What handlers use.
    TServerState &state() const { return m_state; }
    bool enforcesSecurity() const { return m_enforceSecurity; }
    void send(quint32 sessionNumber, quint32 type, const QByteArray &body = {});
    void reject(quint32 sessionNumber, quint32 type, const QByteArray &body, RejectReason reason);
    void sessionClosed(quint32 sessionNumber, ClosedReason reason);
    bool hasSession(quint32 sessionNumber) const { return m_sessions.count(sessionNumber) != 0; }
    // Opens a session, or tells the client that it cannot; false in that case.
    bool openSession(quint32 sessionNumber, const TSession &session);

    // How an open request ended: the session opened; the client was told on the new session that
    // it did not (no such object, no resources); or the request itself was rejected.
    enum class Opening { Opened, Refused, Rejected };
    // Opens a session of the kind on the named object for the requesting session's client.
    Opening openObjectSession(
        const TRequest &request, SessionKind kind, const QString &name, quint32 number);

private:
    void dispatch(quint32 sessionNumber, quint32 type, const QByteArray &body);
    // A rejection that names the frame as it came, with the start of its body.
    void rejectFrame(quint32 sessionNumber, quint32 type, quint32 length, const QByteArray &start,
        RejectReason reason);
    // Whether the session's device is still there; a new name of it becomes the session's.
    bool followDevice(TSession &session) const;
    // Whether the device is there and offers sessions of the kind.
    static bool serves(SessionKind kind, const std::optional<TSimDevice> &device);
    // Ends what the session started in the shared world.
    void ended(quint32 sessionNumber, const TSession &session);

    TServerState &m_state;
    const quint64 m_id;
    const bool m_enforceSecurity;
    QByteArray &m_output;
    QByteArray m_input;
    // Bytes still to come of a frame that was rejected for its size.
    qint64 m_skip = 0;
    std::map<quint32, TSession> m_sessions;
    quint64 m_networkGenerationSent = 0;
    quint64 m_settingsGenerationSent = 0;
    quint64 m_stationsGenerationSent = 0;
    quint64 m_areasGenerationSent = 0;
    quint64 m_tablesGenerationSent = 0;
};

} // namespace commserver
