#pragma once
// The stand-in server library hosted in this process, as the main application hosts it, in its
// own working folder and on a free port, with a server connection to it that the test connects.
#include "messaging/server/KelmServer.h"
#include "messaging/server/ServerConnection.h"
#include "messaging/transport/SockConnection.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>
#include <optional>

class StandInServer
{
public:
    StandInServer()
        : port(freePort())
    {
        host.setDLLFilename(qgetenv("ORVANE_BIN_DIR") + "/vidirud3d.dll");
        host.setWorkingDirectory(work.path());
        host.setApplicationDirectory(work.path());
        host.setSupportIPOnStartup(true);
        host.setIPBindAddress(QStringLiteral("127.0.0.1"));
        host.setIpPort(port);
        started = host.StartServerPaused() && host.EnableServer();
        connection.emplace();
        connection->setHost(QStringLiteral("127.0.0.1"));
        connection->setPort(int(port));
        connection->setUsername(QStringLiteral("ORVANE"));
        connection->setApplicationName(QStringLiteral("ORVANE"));
    }
    // The connection ends before the server stops, and every socket thread is gone after.
    ~StandInServer()
    {
        connection.reset();
        EXPECT_TRUE(host.StopServer());
        TServerDLL::instance()->closeKelmlibDll();
        EXPECT_TRUE(waitFor([] { return TSockConnection::liveThreadCount() == 0; }, 5000));
    }

    TempDir work;
    const quint32 port;
    TKelmServer host;
    bool started = false;
    std::optional<TServerConnection> connection;
};
