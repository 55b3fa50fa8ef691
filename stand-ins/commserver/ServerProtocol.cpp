/*
 * Cuts a client's byte stream into messages, answers them by session and appends every reply to an
 * output buffer that the owner writes out. The client picks the session numbers; dispatch binds
 * them and finds the handler by message type and session kind. Handlers read all their fields,
 * have them checked and only then act on the server state shared with other connections. Changes
 * to that state reach the client through refresh, which compares generation counters with those
 * last sent and notifies the sessions that asked to follow.
 */
#include "stand-ins/commserver/ServerProtocol.h"

#include "messaging/wire/VmrStream.h"
#include "messaging/wire/VmrTypes.h"
#include "stand-ins/commserver/DeviceRelations.h"
#include "stand-ins/commserver/ServerIdentity.h"
#include "stand-ins/commserver/ServerState.h"

#include <QDateTime>
#include <QList>
#include <QPair>

namespace commserver {

namespace {

// Message types the server knows.
enum : quint32 {
    Heartbeat = 1,
    SessionCloseCmd = 2,
    SessionClosedNot = 3,
    MessageRejectedNot = 4,
    QueryServerCmd = 5,
    QueryServerAck = 6,
    GetSettingsCmd = 101,
    SettingsNot = 102,
    SetSettingsCmd = 103,
    EnumerateNetworkMapCmd = 104,
    NetworkMapNot = 105,
    AddDeviceCmd = 106,
    AddDeviceAck = 107,
    RenameDeviceCmd = 110,
    RenameDeviceAck = 111,
    DeleteBranchCmd = 112,
    DeleteBranchAck = 113,
    OpenDeviceSessionCmd = 114,
    MoveBranchCmd = 119,
    MoveBranchAck = 120,
    SetSettingsAck = 123,
    LogOnCmd = 124,
    LogOnAck = 125,
    CloneSessionCmd = 127,
    OpenActiveDataBrokerSessionCmd = 151,
    OpenActiveDataBrokerSessionAck = 152,
    BatchModeStartCmd = 169,
    BatchModeStartAck = 170,
    BatchModeStopCmd = 171,
    BatchModeStopAck = 172,
    AnnounceAccessLevel = 189,
    OpenNamedRouterSessionCmd = 197,
    OpenNamedRouterSessionAck = 198,
    DeviceClockCheckCmd = 255,
    DeviceClockCheckAck = 256,
    DeviceAnnounceAccessLevel = 392,
    DataBrokerAnnounceAccessLevel = 438,
    RouterAnnounceAccessLevel = 520,
    RouterAnnounceAddress = 521,
    DescribeDeviceRelationsExCmd = 913,
    DescribeDeviceRelationsExAck = 914,
};

// The outcome of acknowledgements that report plain success, and that of an open request whose
// object is not there.
constexpr quint32 Success = 1;
constexpr quint32 OpenFailed = 2;

// The packet-network address of every router's base station.
constexpr quint16 RouterBaseAddress = 1;

// Three 4-byte numbers: length, session number and type. The length counts the last two and the
// body but not itself, which is where the 8 in the frame arithmetic comes from.
constexpr qsizetype HeaderSize = 12;

} // namespace

// The raw body is kept beside the stream that reads it, so that a rejection can return the message
// whole even after its fields have been consumed.
struct TServerProtocol::Request
{
    quint32 sessionNumber;
    quint32 type;
    QByteArray body;
    TVmrStream fields;
};

// Starting from the current generations keeps refresh quiet about changes made before the client
// connected. A session gets its first copy by asking for it.
TServerProtocol::TServerProtocol(TServerState &state, bool enforceSecurity, QByteArray &output)
    : m_state(state)
    , m_enforceSecurity(enforceSecurity)
    , m_output(output)
    , m_networkGenerationSent(state.networkGeneration())
    , m_settingsGenerationSent(state.settingsGeneration())
{
}

// Takes bytes in whatever pieces the socket delivers and handles each complete frame; an
// unfinished one waits in m_input for the next call. A length of 20, for example, means a body of
// 12 bytes and a frame of 24. False means that the stream can no longer be followed and the
// connection must end.
bool TServerProtocol::receive(const char *bytes, qsizetype size)
{
    m_input.append(bytes, size);
    qsizetype consumed = 0;
    while (m_input.size() - consumed >= HeaderSize) {
        TVmrStream header(m_input.mid(consumed, HeaderSize));
        const quint32 length = header.readUInt4();
        const quint32 sessionNumber = header.readUInt4();
        const quint32 type = header.readUInt4();
        // The lower bound is tested first because the subtraction is unsigned: a length of 4 would
        // wrap round to a huge body size.
        if (length < 8 || length - 8 > MaxBodySize) {
            m_input.clear();
            return false;
        }
        const qsizetype bodySize = qsizetype(length) - 8;
        if (m_input.size() - consumed - HeaderSize < bodySize)
            break;
        dispatch(sessionNumber, type, m_input.mid(consumed + HeaderSize, bodySize));
        consumed += HeaderSize + bodySize;
    }
    // The handled frames are removed together after the loop, so the remaining bytes are moved
    // once and not once per message.
    m_input.remove(0, consumed);
    return true;
}

void TServerProtocol::sendHeartbeat()
{
    send(0, Heartbeat);
}

// Runs in each round of the connection's loop and directly after this connection's own edits, and
// sends nothing while both generations stand still.
void TServerProtocol::refresh()
{
    const quint64 networkGeneration = m_state.networkGeneration();
    if (networkGeneration != m_networkGenerationSent) {
        // The generation is read before the map is fetched. A change that another thread makes in
        // between therefore shows as a newer generation next time and is sent again, not missed.
        m_networkGenerationSent = networkGeneration;
        for (auto session = m_sessions.begin(); session != m_sessions.end();) {
            // Sessions on a device that has gone, or that no longer suits their kind, are closed
            // before the new map is sent. Server sessions have no device and stay.
            const bool gone = session->second.kind != Kind::Server
                && !serves(session->second.kind, m_state.device(session->second.object));
            if (gone)
                sessionClosed(session->first, ServerShutDown);
            session = gone ? m_sessions.erase(session) : std::next(session);
        }
        const QByteArray map = m_state.networkMapNotification();
        for (const auto &[number, session] : m_sessions)
            if (session.followsNetworkMap)
                send(number, NetworkMapNot, map);
    }
    const quint64 settingsGeneration = m_state.settingsGeneration();
    if (settingsGeneration != m_settingsGenerationSent) {
        m_settingsGenerationSent = settingsGeneration;
        const QByteArray settings = m_state.settingsStream();
        for (const auto &[number, session] : m_sessions)
            if (session.followsSettings)
                send(number, SettingsNot, settings);
    }
}

void TServerProtocol::closeAllSessions(ClosedReason reason)
{
    for (const auto &[number, session] : m_sessions)
        sessionClosed(number, reason);
    m_sessions.clear();
}

void TServerProtocol::sessionClosed(quint32 sessionNumber, ClosedReason reason)
{
    TVmrStream body;
    body.appendUInt4(reason);
    send(sessionNumber, SessionClosedNot, body.data());
}

// The caller must have checked that the number is free, because emplace would leave an existing
// session untouched and this would still report success. At the limit the new number is answered
// with a closing notice and the open sessions are not affected.
bool TServerProtocol::openSession(quint32 sessionNumber, const Session &session)
{
    if (qsizetype(m_sessions.size()) >= MaxSessions) {
        sessionClosed(sessionNumber, InsufficientResources);
        return false;
    }
    m_sessions.emplace(sessionNumber, session);
    return true;
}

void TServerProtocol::dispatch(quint32 sessionNumber, quint32 type, const QByteArray &body)
{
    if (type == Heartbeat)
        return;
    Request request {sessionNumber, type, body, TVmrStream(body)};
    auto session = m_sessions.find(sessionNumber);
    // A number the server has not seen becomes a server session by asking who the server is or
    // by logging on; session 0 carries only heartbeats and is never bound.
    if (session == m_sessions.end() && sessionNumber != 0
        && (type == QueryServerCmd || type == LogOnCmd)) {
        if (!openSession(sessionNumber, Session()))
            return;
        session = m_sessions.find(sessionNumber);
    }
    // A query can get here only on session 0, since any other number was bound above. It is
    // answered with a throwaway session, so that number 0 stays unbound; everything else without a
    // session is rejected.
    if (session == m_sessions.end()) {
        if (type == QueryServerCmd) {
            Session unbound;
            querySvr(request, unbound);
        } else {
            reject(sessionNumber, type, body, OrphanedSession);
        }
        return;
    }

    // Type and kind together select a route, so a message that is valid on a server session is
    // rejected as unsupported on a device session.
    struct Route
    {
        quint32 type;
        Kind kind;
        Handler handler;
        bool needsLogOn;
    };
    // Logging on and cloning are open to sessions without a log-on. A clone copies the state of
    // its original, so it gains no rights by that. A new message needs a row here, with needsLogOn
    // set unless it must work before the log-on.
    static const Route routes[] = {
        {LogOnCmd, Kind::Server, &TServerProtocol::logOn, false},
        {CloneSessionCmd, Kind::Server, &TServerProtocol::cloneSession, false},
        {GetSettingsCmd, Kind::Server, &TServerProtocol::getSettings, true},
        {SetSettingsCmd, Kind::Server, &TServerProtocol::setSettings, true},
        {EnumerateNetworkMapCmd, Kind::Server, &TServerProtocol::enumerateNetworkMap, true},
        {AddDeviceCmd, Kind::Server, &TServerProtocol::addDevice, true},
        {RenameDeviceCmd, Kind::Server, &TServerProtocol::renameDevice, true},
        {DeleteBranchCmd, Kind::Server, &TServerProtocol::deleteBranch, true},
        {MoveBranchCmd, Kind::Server, &TServerProtocol::moveBranch, true},
        {BatchModeStartCmd, Kind::Server, &TServerProtocol::batchMode, true},
        {BatchModeStopCmd, Kind::Server, &TServerProtocol::batchMode, true},
        {DescribeDeviceRelationsExCmd, Kind::Server, &TServerProtocol::describeDeviceRelations,
            true},
        {OpenDeviceSessionCmd, Kind::Server, &TServerProtocol::openDeviceSession, true},
        {OpenActiveDataBrokerSessionCmd, Kind::Server,
            &TServerProtocol::openActiveDataBrokerSession, true},
        {OpenNamedRouterSessionCmd, Kind::Server, &TServerProtocol::openNamedRouterSession, true},
        {DeviceClockCheckCmd, Kind::Device, &TServerProtocol::clockCheck, true},
    };
    // Handled ahead of the table because sessions of every kind may ask this, logged on or not.
    if (type == QueryServerCmd) {
        querySvr(request, session->second);
        return;
    }
    if (type == SessionCloseCmd) {
        if (!wellFormed(request))
            return;
        // The session is erased first and the notice needs only its number, so the client may use
        // that number again once it has the notice.
        m_sessions.erase(session);
        sessionClosed(sessionNumber, NormalDeregister);
        return;
    }
    for (const Route &route : routes) {
        if (route.type != type || route.kind != session->second.kind)
            continue;
        if (route.needsLogOn && !session->second.loggedOn)
            reject(sessionNumber, type, body, SecurityViolation);
        else
            (this->*route.handler)(request, session->second);
        return;
    }
    reject(sessionNumber, type, body, UnsupportedType);
}

// Only appends to the output buffer, so replies leave in the order of these calls. An empty body
// gives a length of 8 and a frame of 12 bytes.
void TServerProtocol::send(quint32 sessionNumber, quint32 type, const QByteArray &body)
{
    TVmrStream frame;
    frame.appendUInt4(quint32(body.size()) + 8);
    frame.appendUInt4(sessionNumber);
    frame.appendUInt4(type);
    frame.appendRaw(body);
    m_output.append(frame.data());
}

// The notification carries the reason and then the refused message in its own framing, length
// included, so that the client can tell which of its messages failed.
void TServerProtocol::reject(
    quint32 sessionNumber, quint32 type, const QByteArray &body, RejectReason reason)
{
    TVmrStream notification;
    notification.appendUInt4(reason);
    notification.appendUInt4(quint32(body.size()) + 8);
    notification.appendUInt4(sessionNumber);
    notification.appendUInt4(type);
    notification.appendRaw(body);
    send(sessionNumber, MessageRejectedNot, notification.data());
}

// To be called after the last field has been read and before anything is changed, as it judges by
// whether the body was read exactly. It sends the rejection itself, so a caller just returns on
// false.
bool TServerProtocol::wellFormed(const Request &request)
{
    if (request.fields.allRead())
        return true;
    reject(request.sessionNumber, request.type, request.body, Malformed);
    return false;
}

void TServerProtocol::querySvr(Request &request, Session &)
{
    if (!wellFormed(request))
        return;
    TVmrStream answer;
    answer.appendUnicodeString(QString::fromLatin1(ServerIdentity::Name));
    answer.appendUnicodeString(QString::fromLatin1(ServerIdentity::Version));
    send(request.sessionNumber, QueryServerAck, answer.data());
}

void TServerProtocol::logOn(Request &request, Session &session)
{
    const quint32 transaction = request.fields.readUInt4();
    const QString user = request.fields.readUnicodeString();
    // The value is not used, but the field has to be read to reach the next one and to pass the
    // check below.
    request.fields.readUnicodeString();
    const QString application = request.fields.readUnicodeString();
    if (!wellFormed(request))
        return;
    // No accounts exist here: with security enforced nobody gets in, without it everybody does,
    // with full rights.
    session.loggedOn = !m_enforceSecurity;
    session.administrator = session.loggedOn;
    session.user = user;
    session.application = application;

    // A refused log-on is acknowledged too, with both flags false, and the session stays open
    // without rights. Only a successful one is followed by the access level.
    TVmrStream answer;
    answer.appendUInt4(transaction);
    answer.appendBool(session.loggedOn);
    answer.appendBool(session.administrator);
    send(request.sessionNumber, LogOnAck, answer.data());
    if (session.loggedOn) {
        TVmrStream level;
        level.appendUInt4(AdministratorAccessLevel);
        send(request.sessionNumber, AnnounceAccessLevel, level.data());
    }
}

void TServerProtocol::cloneSession(Request &request, Session &session)
{
    const quint32 cloneNumber = request.fields.readUInt4();
    if (!wellFormed(request))
        return;
    // A clone may not take over a session that is already open, nor the heartbeat session.
    if (cloneNumber == 0 || m_sessions.count(cloneNumber)) {
        reject(request.sessionNumber, request.type, request.body, Malformed);
        return;
    }
    // The clone takes over the log-on, user and application but not the subscriptions, so it gets
    // no map or settings until it asks for them itself. Success has no acknowledgement of its own.
    Session clone = session;
    clone.followsNetworkMap = false;
    clone.followsSettings = false;
    openSession(cloneNumber, clone);
}

void TServerProtocol::getSettings(Request &request, Session &session)
{
    if (!wellFormed(request))
        return;
    // The answer and later updates are the same message type, so the client handles both alike.
    session.followsSettings = true;
    send(request.sessionNumber, SettingsNot, m_state.settingsStream());
}

void TServerProtocol::setSettings(Request &request, Session &)
{
    TVmrStream &fields = request.fields;
    const quint32 transaction = fields.readUInt4();
    const qint32 count = fields.readUInt31();
    QList<QPair<quint32, QByteArray>> settings;
    // Each setting takes at least its id and size, which bounds a hostile count.
    if (count < 0 || count > fields.remaining() / 8) {
        reject(request.sessionNumber, request.type, request.body, Malformed);
        return;
    }
    for (qint32 i = 0; i < count; ++i) {
        const quint32 id = fields.readUInt4();
        const quint32 size = fields.readUInt4();
        // The size is compared with what is left before it is used for reading. A size of 0 is
        // accepted and gives an empty value.
        if (fields.overrun() || size > quint32(fields.remaining())) {
            reject(request.sessionNumber, request.type, request.body, Malformed);
            return;
        }
        settings.append({id, fields.readRaw(qsizetype(size))});
    }
    if (!wellFormed(request))
        return;

    // Reached only when the whole message has been parsed, so a malformed one changes no setting
    // at all.
    const QList<QPair<quint32, quint32>> outcomes = m_state.applySettings(settings);
    TVmrStream answer;
    answer.appendUInt4(transaction);
    answer.appendUInt4(quint32(outcomes.size()));
    for (const auto &[id, outcome] : outcomes) {
        answer.appendUInt4(id);
        answer.appendUInt4(outcome);
    }
    send(request.sessionNumber, SetSettingsAck, answer.data());
    // The change reached every other session through the state; this connection's own sessions
    // get it now, after the acknowledgement.
    refresh();
}

void TServerProtocol::enumerateNetworkMap(Request &request, Session &session)
{
    if (!wellFormed(request))
        return;
    session.followsNetworkMap = true;
    send(request.sessionNumber, NetworkMapNot, m_state.networkMapNotification());
}

void TServerProtocol::acknowledge(
    const Request &request, quint32 ackType, quint32 transaction, quint32 outcome)
{
    TVmrStream answer;
    answer.appendUInt4(transaction);
    answer.appendUInt4(outcome);
    send(request.sessionNumber, ackType, answer.data());
}

// The callers run the edit while building the arguments, so the refresh below already sees its
// result. An edit that leaves the generation alone sends no map, just its outcome. The refresh may
// close sessions on devices, but not the server session that asked.
void TServerProtocol::finishEdit(
    const Request &request, quint32 ackType, quint32 transaction, TSimNetwork::Outcome outcome)
{
    // The new map goes out before the acknowledgement, so that a client that applies several
    // edits in a row sends the next one with the new version.
    refresh();
    acknowledge(request, ackType, transaction, outcome);
}

void TServerProtocol::addDevice(Request &request, Session &)
{
    TVmrStream &fields = request.fields;
    const quint32 transaction = fields.readUInt4();
    // The map version that the client's edit is based on; it goes to the state along with the
    // edit, which is passed as a function.
    const quint32 version = fields.readUInt4();
    const QString anchor = fields.readUnicodeString();
    const quint32 anchorCode = fields.readUInt4();
    const quint32 type = fields.readUInt4();
    const QString name = fields.readUnicodeString();
    if (!wellFormed(request))
        return;
    finishEdit(
        request, AddDeviceAck, transaction, m_state.editNetwork(version, [&](TSimNetwork &network) {
            return network.addDevice(transaction, anchor, anchorCode, type, name);
        }));
}

// Sessions remember their device by name, so one opened under the old name is closed by the
// following refresh if that name no longer finds a device.
void TServerProtocol::renameDevice(Request &request, Session &)
{
    TVmrStream &fields = request.fields;
    const quint32 transaction = fields.readUInt4();
    const quint32 version = fields.readUInt4();
    const QString name = fields.readUnicodeString();
    const QString newName = fields.readUnicodeString();
    if (!wellFormed(request))
        return;
    finishEdit(request, RenameDeviceAck, transaction,
        m_state.editNetwork(version, [&](TSimNetwork &network) {
            return network.renameDevice(transaction, name, newName);
        }));
}

void TServerProtocol::deleteBranch(Request &request, Session &)
{
    TVmrStream &fields = request.fields;
    const quint32 transaction = fields.readUInt4();
    const quint32 version = fields.readUInt4();
    const QString name = fields.readUnicodeString();
    if (!wellFormed(request))
        return;
    // Sessions on devices that this removes are closed by the refresh in finishEdit, so the client
    // learns of that before it gets the acknowledgement.
    finishEdit(request, DeleteBranchAck, transaction,
        m_state.editNetwork(version,
            [&](TSimNetwork &network) { return network.deleteBranch(transaction, name); }));
}

void TServerProtocol::moveBranch(Request &request, Session &)
{
    TVmrStream &fields = request.fields;
    const quint32 transaction = fields.readUInt4();
    const quint32 version = fields.readUInt4();
    const QString root = fields.readUnicodeString();
    const QString anchor = fields.readUnicodeString();
    const quint32 anchorCode = fields.readUInt4();
    if (!wellFormed(request))
        return;
    finishEdit(request, MoveBranchAck, transaction,
        m_state.editNetwork(version, [&](TSimNetwork &network) {
            return network.moveBranch(transaction, root, anchor, anchorCode);
        }));
}

// Edits are carried out one by one as they come, so a batch needs nothing but its answers.
void TServerProtocol::batchMode(Request &request, Session &)
{
    const quint32 transaction = request.fields.readUInt4();
    if (!wellFormed(request))
        return;
    acknowledge(request, request.type == BatchModeStartCmd ? BatchModeStartAck : BatchModeStopAck,
        transaction, Success);
}

void TServerProtocol::describeDeviceRelations(Request &request, Session &)
{
    const quint32 transaction = request.fields.readUInt4();
    if (!wellFormed(request))
        return;
    TVmrStream answer;
    answer.appendUInt4(transaction);
    answer.appendRaw(DeviceRelations::encodeDescription());
    send(request.sessionNumber, DescribeDeviceRelationsExAck, answer.data());
}

// Decides both whether a session may be opened on a device and, in refresh, whether an open one
// may stay, so the two cannot disagree. A server session has no object and is never served here.
bool TServerProtocol::serves(Kind kind, const std::optional<TSimDevice> &device)
{
    if (!device)
        return false;
    switch (kind) {
    case Kind::Device:
        return true;
    // Every station keeps its data in a broker of its own.
    case Kind::DataBroker:
        return TTessaroDevice::IsALogger(device->type);
    case Kind::Router:
        return device->type == ldiZorvikPort || device->type == ldiZorvikPortHD;
    case Kind::Server:
        break;
    }
    return false;
}

// The three results tell the caller what the client already knows. Rejected means that the request
// itself was sent back and no acknowledgement may follow; Refused means that the new number got a
// closing notice, for want of a suitable device or of room.
TServerProtocol::Opening TServerProtocol::openObjectSession(
    const Request &request, const Session &owner, Kind kind, const QString &name, quint32 number)
{
    if (number == 0 || m_sessions.count(number)) {
        reject(request.sessionNumber, request.type, request.body, Malformed);
        return Opening::Rejected;
    }
    const std::optional<TSimDevice> device = m_state.device(name);
    if (!serves(kind, device)) {
        sessionClosed(number, NoSuchObject);
        return Opening::Refused;
    }
    Session opened;
    opened.kind = kind;
    // Takes the name as the state holds it, not as the client wrote it, for the later lookups.
    opened.object = device->name;
    // The new session inherits the rights of the one that asked, so it needs no log-on of its own.
    opened.loggedOn = owner.loggedOn;
    opened.administrator = owner.administrator;
    opened.user = owner.user;
    opened.application = owner.application;
    return openSession(number, opened) ? Opening::Opened : Opening::Refused;
}

// The level is fixed because the routes that lead here need a log-on, and logOn grants full rights
// with every successful one. The message type differs with the kind of session.
void TServerProtocol::announceLevel(quint32 sessionNumber, quint32 type)
{
    TVmrStream level;
    level.appendUInt4(AdministratorAccessLevel);
    send(sessionNumber, type, level.data());
}

// This request has no acknowledgement: the client sees success by the access level arriving on the
// new number, and refusal by the closing notice there.
void TServerProtocol::openDeviceSession(Request &request, Session &session)
{
    const QString name = request.fields.readUnicodeString();
    const quint32 number = request.fields.readUInt4();
    if (!wellFormed(request))
        return;
    if (openObjectSession(request, session, Kind::Device, name, number) == Opening::Opened)
        announceLevel(number, DeviceAnnounceAccessLevel);
}

// Returns the new session's number, or 0 when none was opened; 0 is free for this because
// openObjectSession rejects it as a number. On a refusal the closing notice on the new number goes
// out before the acknowledgement on the asking session.
quint32 TServerProtocol::openAcknowledgedSession(
    Request &request, Session &session, Kind kind, quint32 ackType)
{
    const quint32 transaction = request.fields.readUInt4();
    const QString name = request.fields.readUnicodeString();
    const quint32 number = request.fields.readUInt4();
    if (!wellFormed(request))
        return 0;
    const Opening opening = openObjectSession(request, session, kind, name, number);
    if (opening == Opening::Rejected)
        return 0;
    acknowledge(request, ackType, transaction, opening == Opening::Opened ? Success : OpenFailed);
    return opening == Opening::Opened ? number : 0;
}

void TServerProtocol::openActiveDataBrokerSession(Request &request, Session &session)
{
    const quint32 number = openAcknowledgedSession(
        request, session, Kind::DataBroker, OpenActiveDataBrokerSessionAck);
    if (number)
        announceLevel(number, DataBrokerAnnounceAccessLevel);
}

void TServerProtocol::openNamedRouterSession(Request &request, Session &session)
{
    // The client gets the acknowledgement on the asking session first, then the access level and
    // the address on the new one.
    const quint32 number
        = openAcknowledgedSession(request, session, Kind::Router, OpenNamedRouterSessionAck);
    if (!number)
        return;
    announceLevel(number, RouterAnnounceAccessLevel);
    TVmrStream address;
    address.appendUint2(RouterBaseAddress);
    send(number, RouterAnnounceAddress, address.data());
}

// The simulated loggers keep the server's time, so a check finds no difference.
void TServerProtocol::clockCheck(Request &request, Session &session)
{
    const quint32 transaction = request.fields.readUInt4();
    if (!wellFormed(request))
        return;
    const std::optional<TSimDevice> device = m_state.device(session.object);
    // Device sessions open on any device, ports included, so the type is checked here. The device
    // may also have been removed by another connection since the last refresh.
    if (!device || !TTessaroDevice::IsALogger(device->type)) {
        reject(request.sessionNumber, request.type, request.body, UnsupportedType);
        return;
    }
    TVmrStream answer;
    answer.appendUInt4(transaction);
    answer.appendUInt4(Success);
    answer.appendInt8(DateTimeToVmrTime(QDateTime::currentDateTime()));
    answer.appendInt8(0);
    send(request.sessionNumber, DeviceClockCheckAck, answer.data());
}

} // namespace commserver
