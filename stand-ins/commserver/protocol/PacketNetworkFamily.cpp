// Messages about the packet network: the names of its routers on server sessions, a router's
// links on router sessions, and neighbour searches on the device sessions of its ports. A search
// hears the nodes on the port's line at once, so they reach every router session as links before
// the search ends; it ends when it has listened long enough, or earlier when stopped.
#include "messaging/wire/VmrStream.h"
#include "stand-ins/commserver/ServerState.h"
#include "stand-ins/commserver/protocol/Request.h"
#include "stand-ins/commserver/protocol/RouteTable.h"
#include "stand-ins/commserver/protocol/ServerProtocol.h"

namespace commserver::PacketNetworkFamily {

namespace {

// Names and links work as subscriptions: a start request stores its transaction in the session,
// and sendChanges later compares the routers with what the session was last sent and tells only
// the differences. A search instead stores a transaction and an end time. It is closed by
// findNeighboursStop or by endListenedSearch once the clock reaches that time, and searchEnds
// gives the time to callers. What a search finds is not sent on its own session but shows up as
// changed links.
enum : quint32 {
    RouterNamesStartCmd = 192,
    RouterNamesStartAck = 193,
    RouterNamesNot = 194,
    RouterNamesStoppedNot = 196,
    LinksStartCmd = 507,
    LinksStartAck = 508,
    LinkNot = 509,
    FindNeighboursStartCmd = 1012,
    FindNeighboursStartAck = 1013,
    FindNeighboursStopCmd = 1014,
    FindNeighboursStoppedNot = 1015,
};

// Shared by both notifications, which write it in different widths: four bytes for names, two for
// links.
enum Change : quint32 { Added = 1, Deleted = 2, Changed = 3 };
// How a search ended: it listened long enough, or it was stopped.
enum : quint32 { SearchDone = 1, SearchStopped = 4 };
constexpr quint32 StoppedByNewEnumeration = 1;

// The order and widths here are the wire layout of a node, and appendLink writes two of them
// before the response time.
void appendNode(TVmrStream &stream, const TSimPacketNode &node)
{
    stream.appendUint2(node.address);
    stream.appendUInt4(node.deviceId);
    stream.appendBool(node.router);
}

void appendLink(TVmrStream &stream, const TSimPacketLink &link)
{
    appendNode(stream, link.node1);
    appendNode(stream, link.node2);
    stream.appendUInt4(link.worstCaseResponseTime);
}

// A router that is not found gives an empty list, so for a session that follows it sendLinks
// reports every link sent before as deleted.
QList<TSimPacketLink> linksOf(const TSimPacketRouters &routers, const QString &router)
{
    for (const auto &[name, links] : routers)
        if (name.compare(router, Qt::CaseInsensitive) == 0)
            return links;
    return {};
}

// Compares the routers with namesSent and tells the difference: with A and B sent and B and C
// present, it tells A deleted, then C added. namesTransaction must be set, as each message carries
// it.
void sendNames(TServerProtocol &connection, quint32 number, TPacketNetworkSession &packet,
    const TSimPacketRouters &routers)
{
    // Keys are in lower case, so a name that changes only in case is neither deleted nor added.
    std::map<QString, QString> now;
    for (const auto &[name, links] : routers)
        now.emplace(name.toLower(), name);
    const auto tell = [&](Change change, const QString &name) {
        TVmrStream body;
        body.appendUInt4(*packet.namesTransaction);
        body.appendUInt4(change);
        body.appendUnicodeString(name);
        connection.send(number, RouterNamesNot, body.data());
    };
    for (const auto &[key, name] : packet.namesSent)
        if (!now.count(key))
            tell(Deleted, name);
    for (const auto &[key, name] : now)
        if (!packet.namesSent.count(key))
            tell(Added, name);
    // Replaced only after both loops, which need the old names to compare with.
    packet.namesSent = std::move(now);
}

// Works like sendNames but also tells a link whose key stayed while its contents differ.
// linksTransaction must be set.
void sendLinks(TServerProtocol &connection, quint32 number, TPacketNetworkSession &packet,
    const QList<TSimPacketLink> &links)
{
    std::map<QString, TSimPacketLink> now;
    // Of several links with one key the last one counts, the same rule as in linksStart, so both
    // build the same picture from the same list.
    for (const TSimPacketLink &link : links)
        now.insert_or_assign(link.key(), link);
    const auto tell = [&](Change change, const TSimPacketLink &link) {
        TVmrStream body;
        body.appendUInt4(*packet.linksTransaction);
        body.appendInt2(qint16(change));
        appendLink(body, link);
        connection.send(number, LinkNot, body.data());
    };
    for (const auto &[key, link] : packet.linksSent)
        if (!now.count(key))
            tell(Deleted, link);
    for (const auto &[key, link] : now) {
        const auto sent = packet.linksSent.find(key);
        if (sent == packet.linksSent.end())
            tell(Added, link);
        else if (!(sent->second == link))
            tell(Changed, link);
    }
    packet.linksSent = std::move(now);
}

// Requires a running search. The transaction is read before the reset that destroys it, and the
// search is cleared before the message goes out.
void endSearch(TServerProtocol &connection, quint32 number, TSession &session, quint32 outcome)
{
    TVmrStream body;
    body.appendUInt4(session.packet.search->transaction);
    body.appendUInt4(outcome);
    session.packet.search.reset();
    connection.send(number, FindNeighboursStoppedNot, body.data());
}

void routerNamesStart(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    if (!request.wellFormed())
        return;
    TPacketNetworkSession &packet = request.session.packet;
    // A new enumeration replaces the one the session ran.
    if (packet.namesTransaction) {
        TVmrStream stopped;
        stopped.appendUInt4(*packet.namesTransaction);
        stopped.appendUInt4(StoppedByNewEnumeration);
        request.answer(RouterNamesStoppedNot, stopped.data());
    }
    packet.namesTransaction = transaction;
    // Forgetting the names sent makes sendNames tell every router as added under the new
    // transaction.
    packet.namesSent.clear();
    TVmrStream answer;
    answer.appendUInt4(transaction);
    request.answer(RouterNamesStartAck, answer.data());
    // Sent after the acknowledgement, so the client knows the transaction before the first name
    // arrives.
    sendNames(request.connection, request.sessionNumber, packet, request.state().packetRouters());
}

void linksStart(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    if (!request.wellFormed())
        return;
    TPacketNetworkSession &packet = request.session.packet;
    const QList<TSimPacketLink> links
        = linksOf(request.state().packetRouters(), request.session.object);
    packet.linksTransaction = transaction;
    // The links go out in the acknowledgement itself, so they are recorded as sent and sendChanges
    // tells only what differs later.
    packet.linksSent.clear();
    for (const TSimPacketLink &link : links)
        packet.linksSent.insert_or_assign(link.key(), link);
    TVmrStream answer;
    answer.appendUInt4(transaction);
    // Counted from the map and not the list: three links of which two share a key are sent, and
    // counted, as 2.
    answer.appendUInt4(quint32(packet.linksSent.size()));
    for (const auto &[key, link] : packet.linksSent)
        appendLink(answer, link);
    request.answer(LinksStartAck, answer.data());
}

void findNeighboursStart(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    if (!request.wellFormed())
        return;
    const std::optional<TSimDevice> port = request.state().device(request.session.objectId);
    if (!port || !TSimPacketNetwork::isPort(port->type)) {
        request.reject(TServerProtocol::UnsupportedType);
        return;
    }
    TSession &session = request.session;
    // The end is fixed at the start: a search begun at 1000 with a search time of 5 ends at 1005.
    session.packet.search
        = {transaction, request.state().clock().now() + request.state().packetSearchTime()};
    TVmrStream answer;
    answer.appendUInt4(transaction);
    request.answer(FindNeighboursStartAck, answer.data());
    // Run after the acknowledgement, so the client has that before anything the search brings
    // about.
    request.state().searchPacketPort(port->id);
    // This connection's router sessions hear of the nodes before the search can end.
    request.connection.refresh();
}

void findNeighboursStop(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    if (!request.wellFormed())
        return;
    // A stop that comes after its search ended has nothing left to stop.
    const auto &search = request.session.packet.search;
    // The transaction must match, so a late stop for an earlier search does not end the one now
    // running.
    if (search && search->transaction == transaction)
        endSearch(request.connection, request.sessionNumber, request.session, SearchStopped);
}

} // namespace

void addRoutes(TRouteTable &routes)
{
    routes.add(SessionKind::Server, RouterNamesStartCmd, routerNamesStart);
    routes.add(SessionKind::Router, LinksStartCmd, linksStart);
    routes.add(SessionKind::Device, FindNeighboursStartCmd, findNeighboursStart);
    routes.add(SessionKind::Device, FindNeighboursStopCmd, findNeighboursStop);
}

// The name alone is not enough: the boolean held under setting 12 must also read true. The name is
// compared without regard to case.
bool isGlobalRouter(const TServerState &state, const QString &name)
{
    if (name.compare(TSimPacketNetwork::GlobalRouter, Qt::CaseInsensitive) != 0)
        return false;
    TVmrStream global(state.settings().values().value(12));
    return global.readBool();
}

void sendChanges(TServerProtocol &connection, quint32 number, TSession &session)
{
    TPacketNetworkSession &packet = session.packet;
    if (packet.namesTransaction || packet.linksTransaction) {
        // Fetched once and only for a session that follows something, so names and links are
        // compared with the same state.
        const TSimPacketRouters routers = connection.state().packetRouters();
        if (packet.namesTransaction)
            sendNames(connection, number, packet, routers);
        if (packet.linksTransaction)
            sendLinks(connection, number, packet, linksOf(routers, session.object));
    }
}

void endListenedSearch(TServerProtocol &connection, quint32 number, TSession &session)
{
    // The end time itself counts as reached: a search that ends at 1005 is closed by a call at
    // 1005, not at 1004. Without a search, nothing is sent.
    if (session.packet.search && session.packet.search->ends <= connection.state().clock().now())
        endSearch(connection, number, session, SearchDone);
}

// Gives the earliest clock time at which endListenedSearch would close the search, or nothing when
// none runs.
std::optional<qint64> searchEnds(const TSession &session)
{
    if (!session.packet.search)
        return std::nullopt;
    return session.packet.search->ends;
}

} // namespace commserver::PacketNetworkFamily
