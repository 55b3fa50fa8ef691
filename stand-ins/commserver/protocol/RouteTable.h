#pragma once
// Which handler serves which message on which kind of session. Every family of messages (one
// file per kind of object the server offers) adds its routes here; a message without a route
// is rejected as unsupported.
#include "stand-ins/commserver/protocol/Session.h"

#include <QtGlobal>

#include <map>
#include <utility>

namespace commserver {

class TRequest;

using THandler = void (*)(TRequest &);

// Whether a route serves a session that has not logged on.
enum class Access { LoggedOn, Anyone };

struct TRoute
{
    THandler handler = nullptr;
    Access access = Access::LoggedOn;
};

class TRouteTable
{
public:
    // Every family's routes, built once.
    static const TRouteTable &all();

    // A second route for the same kind and type is a programming fault.
    void add(SessionKind kind, quint32 type, THandler handler, Access access = Access::LoggedOn);
    // None when the kind of session has no route for the type.
    const TRoute *find(SessionKind kind, quint32 type) const;

private:
    std::map<std::pair<SessionKind, quint32>, TRoute> m_routes;
};

// The families, each in a file of its own: server sessions, device sessions.
namespace ServerFamily {
void addRoutes(TRouteTable &routes);
}
namespace DeviceFamily {
void addRoutes(TRouteTable &routes);
}

} // namespace commserver
