#pragma once
// A session of one connection: what it talks to and what its client may do there.
#include "stand-ins/commserver/protocol/StationSession.h"

#include <QString>

namespace commserver {

// What a session talks to: the server itself, or one object of the network that a server
// session opened. Each kind has its own family of messages.
enum class SessionKind { Server, Device, DataBroker, Router };

struct TSession
{
    SessionKind kind = SessionKind::Server;
    // The name of the device, station or router, as the network map spells it.
    QString object;
    bool loggedOn = false;
    bool administrator = false;
    bool followsNetworkMap = false;
    bool followsSettings = false;
    QString user;
    QString application;
    TStationSession station;
};

} // namespace commserver
