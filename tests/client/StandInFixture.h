#pragma once
// The stand-in communication server run in this process, in its own working folder and on a
// free port, with the one server connection of the program connected to it. Tests reach the
// simulated network through the stand-in's own classes.
#include "messaging/server/ServerConnection.h"
#include "messaging/transport/SockConnection.h"
#include "platform/ServerTime.h"
#include "stand-ins/commserver/CommServer.h"
#include "stand-ins/commserver/ServerState.h"
#include "tests/stand-ins/LoggersOnServerTime.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <optional>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

class StandInFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        commserver::TCommServerConfig config;
        config.workingDirectory = work.path();
        config.appDirectory = work.path();
        config.port = 0;
        config.seedDefaultNetwork = true;
        server.setConfig(config);
        ASSERT_TRUE(server.start()) << server.startError().toStdString();
        ASSERT_TRUE(server.enable());
        makeConnection();
    }

    // A new connection of the program, not yet connected, to the server as it runs now.
    void makeConnection()
    {
        connection.emplace();
        connection->setHost(QStringLiteral("127.0.0.1"));
        connection->setPort(int(server.port()));
        connection->setUsername(QStringLiteral("ORVANE"));
        connection->setApplicationName(QStringLiteral("ORVANE"));
    }

    void TearDown() override
    {
        connection.reset();
        server.stop();
        EXPECT_TRUE(waitFor([] { return TSockConnection::liveThreadCount() == 0; }));
    }

    testing::AssertionResult waitForLog(const QString &entry, int timeoutMs = 10000)
    {
        testing::AssertionResult result = waitFor([&] { return log.contains(entry); }, timeoutMs);
        return result << " for \"" << entry.toStdString()
                      << "\" in: " << log.join(", ").toStdString();
    }

    // The test holds the stand-in's clock from noon of one fixed day on, so records and their
    // times are the same in every run; the loggers show that time, so that they count from it.
    void startClockAtFixedNoon()
    {
        qint64 start = 0;
        vmrSetTimeComponents(&start, 2026, 6, 1, 12, 0, 0, 0);
        startClockShownByEveryLogger(server.state(), start);
    }

    // The station answers as the failure makes it, from now on.
    void failStation(const QString &name, commserver::TSimFailure failure)
    {
        server.state().station(
            name, [failure](commserver::TSimStation &station, const commserver::TSimDevice &) {
                station.failure = failure;
                return false;
            });
    }

    // The names of the devices in the server's network map, in map order.
    QStringList deviceNames()
    {
        QStringList names;
        const commserver::TSimNetwork network = server.state().network();
        for (const commserver::TSimDevice &device : network.devices())
            names.append(device.name);
        return names;
    }

    TempDir work;
    commserver::TCommServer server;
    std::optional<TServerConnection> connection;
    QStringList log;
};
