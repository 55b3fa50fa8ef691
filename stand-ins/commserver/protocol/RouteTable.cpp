/*
 * Builds one table of handlers from the families' routes and looks them up by session kind and
 * message type. Body limits are kept apart, by type alone, so a limit can be asked for without
 * knowing the session kind.
 */
#include "stand-ins/commserver/protocol/RouteTable.h"

#include "messaging/core/VmrException.h"

namespace commserver {

const TRouteTable &TRouteTable::all()
{
    // Built on the first call; later calls return the same table.
    static const TRouteTable table = [] {
        TRouteTable routes;
        ServerFamily::addRoutes(routes);
        DeviceFamily::addRoutes(routes);
        PollFamily::addRoutes(routes);
        VariableFamily::addRoutes(routes);
        PathListsFamily::addRoutes(routes);
        DataBrokerFamily::addRoutes(routes);
        StatisticsBrokerFamily::addRoutes(routes);
        CollectAreaFamily::addRoutes(routes);
        FileFamily::addRoutes(routes);
        LinkFamily::addRoutes(routes);
        TerminalFamily::addRoutes(routes);
        ConfigurationFamily::addRoutes(routes);
        ModemFamily::addRoutes(routes);
        RemoteFilesFamily::addRoutes(routes);
        PacketNetworkFamily::addRoutes(routes);
        return routes;
    }();
    return table;
}

void TRouteTable::add(
    SessionKind kind, quint32 type, THandler handler, Access access, BodyLimit limit)
{
    // The throw comes before the limit below is touched.
    if (!m_routes.emplace(std::make_pair(kind, type), TRoute {handler, access, limit}).second)
        throw EVmrException(QStringLiteral("Two routes for message type %1").arg(type));
    // A new type starts at 0, so its first route sets the limit and later ones can only raise it.
    quint32 &largest = m_bodyLimits[type];
    largest = qMax(largest, quint32(limit));
}

quint32 TRouteTable::bodyLimit(quint32 type) const
{
    const auto limit = m_bodyLimits.find(type);
    return limit == m_bodyLimits.end() ? quint32(BodyLimit::Command) : limit->second;
}

const TRoute *TRouteTable::find(SessionKind kind, quint32 type) const
{
    const auto route = m_routes.find({kind, type});
    return route == m_routes.end() ? nullptr : &route->second;
}

} // namespace commserver
