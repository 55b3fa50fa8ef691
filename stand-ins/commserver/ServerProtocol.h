#pragma once
// One connection's side of the server protocol, without the socket: it takes the bytes that
// arrive, cuts them into frames, keeps the connection's sessions and appends every answer and
// notification, framed, to an output buffer that its connection writes out.
#include "stand-ins/commserver/SimNetwork.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <map>
#include <optional>

namespace commserver {

class TServerState;

class TServerProtocol
{
public:
    // Frames longer than this are taken as hostile and end the connection.
    static constexpr quint32 MaxBodySize = 16 * 1024 * 1024;
    // More sessions than this on one connection are refused as beyond the server's resources.
    static constexpr qsizetype MaxSessions = 4096;
    static constexpr quint32 AdministratorAccessLevel = 5000;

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

    // False when the bytes break the framing (a length below 8 or above the limit); the
    // connection must then end. Everything framed before the fault has been answered.
    bool receive(const char *bytes, qsizetype size);
    void sendHeartbeat();
    // Sends the network map and the settings again to the sessions that asked for them when the
    // shared state changed since they last got them.
    void refresh();
    void closeAllSessions(ClosedReason reason);

private:
    // What a session talks to: the server itself, or one object of the network that a server
    // session opened.
    enum class Kind { Server, Device, DataBroker, Router };
    struct Session
    {
        Kind kind = Kind::Server;
        // The name of the device, station or router, as the network map spells it.
        QString object;
        bool loggedOn = false;
        bool administrator = false;
        bool followsNetworkMap = false;
        bool followsSettings = false;
        QString user;
        QString application;
    };
    struct Request;
    using Handler = void (TServerProtocol::*)(Request &, Session &);

    void dispatch(quint32 sessionNumber, quint32 type, const QByteArray &body);
    void send(quint32 sessionNumber, quint32 type, const QByteArray &body = {});
    void reject(quint32 sessionNumber, quint32 type, const QByteArray &body, RejectReason reason);
    void sessionClosed(quint32 sessionNumber, ClosedReason reason);
    // Opens a session, or tells the client that it cannot; false in that case.
    bool openSession(quint32 sessionNumber, const Session &session);

    // How an open request ended: the session opened; the client was told on the new session that
    // it did not (no such object, no resources); or the request itself was rejected.
    enum class Opening { Opened, Refused, Rejected };
    Opening openObjectSession(const Request &request, const Session &owner, Kind kind,
        const QString &name, quint32 number);
    // The open requests that the requesting session gets an acknowledgement of: the new session's
    // number when it opened, else 0.
    quint32 openAcknowledgedSession(Request &request, Session &session, Kind kind, quint32 ackType);
    // Whether the device is an object of the kind.
    static bool serves(Kind kind, const std::optional<TSimDevice> &device);
    void announceLevel(quint32 sessionNumber, quint32 type);

    // False, after rejecting the request as malformed, when its body was not read exactly.
    bool wellFormed(const Request &request);

    void querySvr(Request &request, Session &session);
    void logOn(Request &request, Session &session);
    void cloneSession(Request &request, Session &session);
    void getSettings(Request &request, Session &session);
    void setSettings(Request &request, Session &session);
    void enumerateNetworkMap(Request &request, Session &session);
    void addDevice(Request &request, Session &session);
    void renameDevice(Request &request, Session &session);
    void deleteBranch(Request &request, Session &session);
    void moveBranch(Request &request, Session &session);
    void batchMode(Request &request, Session &session);
    void describeDeviceRelations(Request &request, Session &session);
    void openDeviceSession(Request &request, Session &session);
    void openActiveDataBrokerSession(Request &request, Session &session);
    void openNamedRouterSession(Request &request, Session &session);
    void clockCheck(Request &request, Session &session);

    // An acknowledgement of a transaction and its outcome.
    void acknowledge(const Request &request, quint32 ackType, quint32 transaction, quint32 outcome);
    void finishEdit(
        const Request &request, quint32 ackType, quint32 transaction, TSimNetwork::Outcome outcome);

    TServerState &m_state;
    const bool m_enforceSecurity;
    QByteArray &m_output;
    QByteArray m_input;
    std::map<quint32, Session> m_sessions;
    quint64 m_networkGenerationSent = 0;
    quint64 m_settingsGenerationSent = 0;
};

} // namespace commserver
