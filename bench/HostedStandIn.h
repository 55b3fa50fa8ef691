#pragma once
// The stand-in server in the benchmark's own process, with the program's server connection
// pointed at it, and a wait that runs the event loop.
#include "messaging/server/ServerConnection.h"
#include "stand-ins/commserver/CommServer.h"
#include "tests/support/WaitFor.h"

#include <cstdio>
#include <functional>

// Starts the server on a free port with the seeded network, kept in the folder; false, after
// saying why, when it does not start.
// appDirectory is where the server finds the files shipped beside the program (the labels
// program of the default network's array-based logger).
inline bool startStandIn(
    commserver::TCommServer &server, const QString &folder, const QString &appDirectory = {})
{
    commserver::TCommServerConfig config;
    config.workingDirectory = folder;
    config.appDirectory = appDirectory;
    config.port = 0;
    config.seedDefaultNetwork = true;
    server.setConfig(config);
    if (server.start() && server.enable())
        return true;
    std::fprintf(stderr, "stand-in server did not start: %s\n", qPrintable(server.startError()));
    return false;
}

inline void pointAtStandIn(TServerConnection &connection, const commserver::TCommServer &server)
{
    connection.setHost(QStringLiteral("127.0.0.1"));
    connection.setPort(int(server.port()));
    connection.setUsername(QStringLiteral("ORVANE"));
    connection.setApplicationName(QStringLiteral("ORVANE"));
}

inline bool runUntil(const std::function<bool()> &done, int timeoutMs = 60000)
{
    return runEventsUntil(done, timeoutMs);
}
