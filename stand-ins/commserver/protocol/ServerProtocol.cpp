/*
 * Cuts the bytes of one client connection into messages, runs them on numbered sessions and
 * appends the replies as frames to the connection's output. Bytes enter through receive, which
 * passes each complete frame to dispatch; the session's kind and the message type then choose the
 * handler. Handlers work on state shared with other connections, and refresh compares that state's
 * generation counters with the ones last sent to tell this connection's sessions what changed.
 * Whatever takes a session out of the map also passes it to ended, so that the message families
 * learn of it.
 */
#include "stand-ins/commserver/protocol/ServerProtocol.h"

#include "messaging/wire/VmrStream.h"
#include "stand-ins/commserver/ServerState.h"
#include "stand-ins/commserver/protocol/Request.h"
#include "stand-ins/commserver/protocol/RouteTable.h"
#include "stand-ins/commserver/protocol/WorldEncoding.h"

#include <atomic>

namespace commserver {

namespace {

// The session layer's own messages; every other type belongs to a family.
enum : quint32 {
    Heartbeat = 1,
    SessionCloseCmd = 2,
    SessionClosedNot = 3,
    MessageRejectedNot = 4,
    // The last four repeat numbers from the server family's enum and must stay equal to them:
    // dispatch binds new sessions on two of them, and refresh sends the other two unasked.
    QueryServerCmd = 5,
    SettingsNot = 102,
    NetworkMapNot = 105,
    LogOnCmd = 124,
};

// Three 4-byte numbers: length, session number and type. The length counts the last two but not
// itself, so it is the body size plus 8.
constexpr qsizetype HeaderSize = 12;
// What the input keeps at most between frames.
constexpr qsizetype ReadRoom = 64 * 1024;
// What a rejection of an oversized frame echoes of its body: enough for the transaction that
// the client matches it by.
constexpr qsizetype EchoedBytes = 64;

// Atomic, so connections made on different threads still get distinct ids. The constructor
// increments before it reads, so the first id is 1.
std::atomic<quint64> lastConnectionId = 0;

} // namespace

// The present generations count as already sent, so a new connection gets no notices of changes
// made before it existed.
TServerProtocol::TServerProtocol(TServerState &state, bool enforceSecurity, QByteArray &output)
    : m_state(state)
    , m_id(++lastConnectionId)
    , m_enforceSecurity(enforceSecurity)
    , m_output(output)
    , m_networkGenerationSent(state.networkGeneration())
    , m_settingsGenerationSent(state.settingsGeneration())
    , m_stationsGenerationSent(state.stationsGeneration())
    , m_areasGenerationSent(state.areasGeneration())
    , m_tablesGenerationSent(state.tablesGeneration())
{
}

// Sends no closing notices, unlike closeAllSessions. The network lock and the batch are held under
// this connection's id and must be given up here, or other clients would stay shut out by a
// connection that is gone.
TServerProtocol::~TServerProtocol()
{
    forgetAllSessions();
    m_state.unlockNetwork(m_id);
    m_state.stopBatch(m_id);
}

void TServerProtocol::ended(quint32 sessionNumber, const TSession &session)
{
    PollFamily::sessionEnded(*this, session);
    CollectAreaFamily::sessionEnded(*this, sessionNumber, session);
    DeviceFamily::sessionEnded(*this, session);
}

// The sessions passed to ended are references into the map, so clearing has to wait until the loop
// is done.
void TServerProtocol::forgetAllSessions()
{
    for (const auto &[number, session] : m_sessions)
        ended(number, session);
    m_sessions.clear();
}

// Frames may arrive in pieces or several at once; an incomplete one stays in m_input for the next
// call. False means the stream can no longer be followed, and the input is dropped.
bool TServerProtocol::receive(const char *bytes, qsizetype size)
{
    // Drops what is still to come of an oversized body before it is buffered. With m_skip at 100
    // and 60 bytes arriving, all 60 are passed over and 40 remain to skip.
    const qsizetype passed = qsizetype(qMin<qint64>(m_skip, size));
    m_skip -= passed;
    m_input.append(bytes + passed, size - passed);
    qsizetype consumed = 0;
    while (m_input.size() - consumed >= HeaderSize) {
        TVmrStream header(m_input.mid(consumed, HeaderSize));
        const quint32 length = header.readUInt4();
        const quint32 sessionNumber = header.readUInt4();
        const quint32 type = header.readUInt4();
        const quint32 limit = TRouteTable::all().bodyLimit(type);
        // A length under 8 cannot cover session number and type, and subtracting 8 from it would
        // wrap around. A body over its type's limit also ends the stream, except for whole-file
        // types, whose frames are rejected one at a time below.
        if (length < 8 || (length - 8 > limit && limit != quint32(BodyLimit::WholeFile))) {
            m_input.clear();
            return false;
        }
        const qsizetype bodySize = qsizetype(length) - 8;
        const qsizetype atHand = m_input.size() - consumed - HeaderSize;
        if (length - 8 > limit) {
            const qsizetype echoed = qMin(bodySize, EchoedBytes);
            // Nothing is consumed yet, so the header is read again when more bytes have come.
            if (atHand < echoed)
                break;
            rejectFrame(
                sessionNumber, type, length, m_input.mid(consumed + HeaderSize, echoed), Malformed);
            // If 300 bytes of a 1000-byte body are here, consumed grows by 312 and m_skip becomes
            // 700. A nonzero m_skip means the input is used up, so the loop ends too.
            const qsizetype taken = qMin(bodySize, atHand);
            m_skip = bodySize - taken;
            consumed += HeaderSize + taken;
            continue;
        }
        if (atHand < bodySize)
            break;
        dispatch(sessionNumber, type, m_input.mid(consumed + HeaderSize, bodySize));
        consumed += HeaderSize + bodySize;
    }
    // Handled frames are removed together, which avoids shifting the buffer once per frame.
    m_input.remove(0, consumed);
    // A large frame's room is given back once it is handled, not kept for the connection's life.
    if (m_input.capacity() > ReadRoom && m_input.size() < m_input.capacity() / 4)
        m_input.squeeze();
    return true;
}

void TServerProtocol::sendHeartbeat()
{
    send(0, Heartbeat);
}

// Each generation is stored before its notices go out, so several changes between two calls yield
// one notice with the latest state. The server handlers that call this keep their own session,
// because followDevice never gives up a server session.
void TServerProtocol::refresh()
{
    const quint64 networkGeneration = m_state.networkGeneration();
    if (networkGeneration != m_networkGenerationSent) {
        m_networkGenerationSent = networkGeneration;
        for (auto session = m_sessions.begin(); session != m_sessions.end();) {
            const bool gone = !followDevice(session->second);
            if (gone) {
                // The notice and ended both need the map entry, so they come before the erase.
                sessionClosed(session->first, ServerShutDown);
                ended(session->first, session->second);
            }
            // Erasing invalidates the iterator, so the loop goes on from the one that erase
            // returns.
            session = gone ? m_sessions.erase(session) : std::next(session);
        }
        // Encoded once for all followers, after the sessions on vanished devices are gone.
        const QByteArray map = WorldEncoding::networkMap(m_state.network());
        for (const auto &[number, session] : m_sessions)
            if (session.followsNetworkMap)
                send(number, NetworkMapNot, map);
    }
    const quint64 settingsGeneration = m_state.settingsGeneration();
    if (settingsGeneration != m_settingsGenerationSent) {
        m_settingsGenerationSent = settingsGeneration;
        const QByteArray settings = WorldEncoding::settingsStream(m_state.settings());
        for (const auto &[number, session] : m_sessions)
            if (session.followsSettings)
                send(number, SettingsNot, settings);
    }
    const quint64 stationsGeneration = m_state.stationsGeneration();
    if (stationsGeneration != m_stationsGenerationSent) {
        m_stationsGenerationSent = stationsGeneration;
        for (auto &[number, session] : m_sessions)
            DeviceFamily::sendSettings(*this, number, session);
    }
    const quint64 areasGeneration = m_state.areasGeneration();
    if (areasGeneration != m_areasGenerationSent) {
        m_areasGenerationSent = areasGeneration;
        for (auto &[number, session] : m_sessions) {
            CollectAreaFamily::sendChanges(*this, number, session);
            // Clones of table areas come and go as tables of the data brokers.
            DataBrokerFamily::announceTableChanges(*this, number, session);
        }
    }
    const quint64 tablesGeneration = m_state.tablesGeneration();
    if (tablesGeneration != m_tablesGenerationSent) {
        m_tablesGenerationSent = tablesGeneration;
        for (auto &[number, session] : m_sessions) {
            // A table-based logger has an area per table: a program that defines other tables
            // changes the areas its followers know.
            CollectAreaFamily::sendChanges(*this, number, session);
            DataBrokerFamily::announceTableChanges(*this, number, session);
        }
    }
    // No generation guards these steps; they run on every call.
    for (auto &[number, session] : m_sessions) {
        StatisticsBrokerFamily::sendChanges(*this, number, session);
        DataBrokerFamily::deliverRecords(*this, number, session);
        PollFamily::advancePolls(*this, number, session);
    }
    ConfigurationFamily::tellEndedLock(*this);
    for (auto &[number, session] : m_sessions) {
        ModemFamily::sendChanges(*this, number, session);
        PacketNetworkFamily::sendChanges(*this, number, session);
    }
    // After every router session has had the nodes a search heard.
    for (auto &[number, session] : m_sessions)
        PacketNetworkFamily::endListenedSearch(*this, number, session);
}

// The earliest moment at which a session has timed work, or nothing if none has. If one session is
// due at 500 and another at 300, the result is 300.
std::optional<qint64> TServerProtocol::nextDue() const
{
    std::optional<qint64> due;
    for (const auto &[number, session] : m_sessions)
        for (const std::optional<qint64> next : {DataBrokerFamily::nextRecordDue(m_state, session),
                 PollFamily::nextStepDue(session), PacketNetworkFamily::searchEnds(session)})
            if (next && (!due || *next < *due))
                due = next;
    return due;
}

void TServerProtocol::closeAllSessions(ClosedReason reason)
{
    for (const auto &[number, session] : m_sessions)
        sessionClosed(number, reason);
    forgetAllSessions();
}

// Only sends the notice and leaves the map alone, so it also serves for numbers whose opening was
// refused.
void TServerProtocol::sessionClosed(quint32 sessionNumber, ClosedReason reason)
{
    TVmrStream body;
    body.appendUInt4(reason);
    send(sessionNumber, SessionClosedNot, body.data());
}

// The number must not be in use: emplace would keep the existing entry and the result would still
// be true. At the limit the client gets a closing notice on the number it asked for.
bool TServerProtocol::openSession(quint32 sessionNumber, const TSession &session)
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
    // These get neither an answer nor a rejection, whatever their session.
    if (type == Heartbeat || state().unanswered(type))
        return;
    auto session = m_sessions.find(sessionNumber);
    // Another connection may have renamed the device since this one last looked.
    if (session != m_sessions.end())
        followDevice(session->second);
    // A number the server has not seen becomes a server session by asking who the server is or
    // by logging on; session 0 carries only heartbeats and is never bound.
    if (session == m_sessions.end() && sessionNumber != 0
        && (type == QueryServerCmd || type == LogOnCmd)) {
        // A refusal has already been sent as a closing notice, so no rejection follows.
        if (!openSession(sessionNumber, TSession()))
            return;
        session = m_sessions.find(sessionNumber);
    }
    // Any session, bound or not, may ask who the server is.
    if (type == QueryServerCmd) {
        TSession unbound;
        TRequest request(*this, session == m_sessions.end() ? unbound : session->second,
            sessionNumber, type, body);
        // Looked up as a server route even on a session of another kind, which may have no such
        // route. The result needs no null check as long as addRoutes registers this type.
        TRouteTable::all().find(SessionKind::Server, type)->handler(request);
        return;
    }
    if (session == m_sessions.end()) {
        reject(sessionNumber, type, body, OrphanedSession);
        return;
    }
    TRequest request(*this, session->second, sessionNumber, type, body);
    if (type == SessionCloseCmd) {
        if (!request.wellFormed())
            return;
        // Copied because erasing destroys the entry, while ended still needs its contents.
        const TSession closed = session->second;
        m_sessions.erase(session);
        sessionClosed(sessionNumber, NormalDeregister);
        ended(sessionNumber, closed);
        return;
    }
    const TRoute *route = TRouteTable::all().find(session->second.kind, type);
    if (!route)
        reject(sessionNumber, type, body, UnsupportedType);
    else if (route->access == Access::LoggedOn && !session->second.loggedOn)
        reject(sessionNumber, type, body, SecurityViolation);
    else
        route->handler(request);
}

// Does not check that the session exists, which rejections for unknown numbers rely on. A 4-byte
// body gives a length of 12 and 16 bytes in the output.
void TServerProtocol::send(quint32 sessionNumber, quint32 type, const QByteArray &body)
{
    TVmrStream frame;
    frame.appendUInt4(quint32(body.size()) + 8);
    frame.appendUInt4(sessionNumber);
    frame.appendUInt4(type);
    frame.appendRaw(body);
    m_output.append(frame.data());
}

void TServerProtocol::reject(
    quint32 sessionNumber, quint32 type, const QByteArray &body, RejectReason reason)
{
    rejectFrame(sessionNumber, type, quint32(body.size()) + 8, body, reason);
}

// The length is passed separately because start may hold just the first bytes of an oversized
// body. The client gets the reason, the header as it came, then those bytes.
void TServerProtocol::rejectFrame(quint32 sessionNumber, quint32 type, quint32 length,
    const QByteArray &start, RejectReason reason)
{
    TVmrStream notification;
    notification.appendUInt4(reason);
    notification.appendUInt4(length);
    notification.appendUInt4(sessionNumber);
    notification.appendUInt4(type);
    notification.appendRaw(start);
    send(sessionNumber, MessageRejectedNot, notification.data());
}

// Finds the device by id, so a rename only updates the session's name for it. False means the
// device is gone or no longer suits the session's kind; refresh then closes the session.
bool TServerProtocol::followDevice(TSession &session) const
{
    // The server and its statistics broker are no devices of the network.
    if (session.kind == SessionKind::Server || session.kind == SessionKind::StatisticsBroker)
        return true;
    // The global router is no device either; it lasts while the settings keep it.
    if (session.kind == SessionKind::Router && session.objectId == 0)
        return PacketNetworkFamily::isGlobalRouter(m_state, session.object);
    const std::optional<TSimDevice> device = m_state.device(session.objectId);
    if (!serves(session.kind, device))
        return false;
    session.object = device->name;
    return true;
}

bool TServerProtocol::serves(SessionKind kind, const std::optional<TSimDevice> &device)
{
    if (!device)
        return false;
    switch (kind) {
    case SessionKind::Device:
        return true;
    // Every station keeps its data in a broker of its own.
    case SessionKind::DataBroker:
        return TTessaroDevice::IsALogger(device->type);
    case SessionKind::Router:
        return device->type == ldiZorvikPort || device->type == ldiZorvikPortHD;
    case SessionKind::Server:
    case SessionKind::StatisticsBroker:
        // Sessions of these kinds do not stand on a device, so no device serves them.
        break;
    }
    return false;
}

// Rejected means the request itself was turned down and needs no further answer. Refused means a
// closing notice has gone out on the new number, and the caller may still acknowledge the failure.
TServerProtocol::Opening TServerProtocol::openObjectSession(
    const TRequest &request, SessionKind kind, const QString &name, quint32 number)
{
    // Session 0 is kept for heartbeats, and a number in use must not be taken over.
    if (number == 0 || hasSession(number)) {
        request.reject(Malformed);
        return Opening::Rejected;
    }
    // The statistics broker is opened as a data broker, by its name; it is always there.
    if (kind == SessionKind::DataBroker
        && name.compare(StatisticsBrokerFamily::BrokerName, Qt::CaseInsensitive) == 0)
        kind = SessionKind::StatisticsBroker;
    const std::optional<TSimDevice> device = m_state.device(name);
    const bool global
        = kind == SessionKind::Router && PacketNetworkFamily::isGlobalRouter(m_state, name);
    if (kind != SessionKind::StatisticsBroker && !global && !serves(kind, device)) {
        sessionClosed(number, NoSuchObject);
        return Opening::Refused;
    }
    // The copy carries over the requester's logon and rights; the subscriptions are reset below
    // because they belong to the session that asked for them.
    TSession opened = request.session;
    opened.kind = kind;
    opened.object = global ? TSimPacketNetwork::GlobalRouter
        : device           ? device->name
                           : StatisticsBrokerFamily::BrokerName;
    // With the router kind, id 0 is how followDevice recognises the global router, so it stays 0
    // even if a device bears the same name.
    opened.objectId = device && !global ? device->id : 0;
    opened.followsNetworkMap = false;
    opened.followsSettings = false;
    return openSession(number, opened) ? Opening::Opened : Opening::Refused;
}

} // namespace commserver
