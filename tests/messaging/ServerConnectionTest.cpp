/*
 * Runs connection components against a fake server and checks what they report and what the server
 * receives. Component events, client calls and observer notices all land as lines in one log, so
 * comparing the whole log also fixes their order. In the observer lines, 45 carries the connection
 * status: 0 before a connection, 1 while connecting, 2 when connected and 3 after a loss. Tests
 * wait for the last line they expect before they compare, since events arrive through the event
 * loop.
 */
#include "ConnectionFixture.h"

#include "messaging/proxies/VmrTessaroProxy.h"
#include "messaging/wire/VmrStream.h"
#include "tests/support/WaitFor.h"

namespace {

using ServerConnectionTest = ConnectionFixture;

TEST_F(ServerConnectionTest, OnlyTheFirstComponentChangesTheSharedSettings)
{
    TServerConnection second;
    // The setters of a component that is not in control change nothing and raise no error; its
    // getters show the shared values.
    second.setPort(1);
    second.setHost(QStringLiteral("elsewhere"));
    EXPECT_TRUE(connection->controlling());
    EXPECT_FALSE(second.controlling());
    EXPECT_EQ(second.Host(), "127.0.0.1");
    EXPECT_EQ(second.Port(), int(server.port()));
    EXPECT_EQ(second.GetConnectionStatus(), scNotYetConnected);
}

TEST_F(ServerConnectionTest, DefaultsOfANewController)
{
    // Frees the last component and with it the controller. Otherwise the new component would be a
    // second one and show the fixture's settings.
    connection.reset();
    TServerConnection first;
    EXPECT_TRUE(first.controlling());
    EXPECT_EQ(first.Host(), "Localhost");
    EXPECT_EQ(first.Port(), 6789);
    EXPECT_FALSE(first.AutoReconnect());
    EXPECT_EQ(first.AutoReconnectInterval(), 30000u);
    EXPECT_FALSE(first.AutoLogin());
    EXPECT_EQ(first.AutoLoginInterval(), 15000u);
    EXPECT_FALSE(first.GetAdminServer());
}

TEST_F(ServerConnectionTest, ConnectQueriesLogsOnAndClientsCloneTheirSessions)
{
    addClient();
    connection->Subscribe(&observer);
    connection->Connect();

    ASSERT_TRUE(waitForLog("connected"));
    EXPECT_EQ(log,
        (QStringList {"observer 45:0", "attempting", "observer 44:0", "observer 45:1",
            "observer 45:2", "client LogOnAck 0 1 0", "connected"}));
    EXPECT_EQ(connection->GetConnectionStatus(), scConnected);
    EXPECT_TRUE(connection->GetConnected());
    EXPECT_EQ(connection->GetServerName(), "Fake Server");

    // The log can say "connected" before the server has read the clone command, so the server side
    // needs its own wait.
    ASSERT_TRUE(waitForServer(127));
    const QList<FakeFrame> frames = server.received();
    EXPECT_EQ(receivedTypes(), (QList<quint32> {5, 124, 127}));
    TVmrStream logOn(frames.at(1).body);
    EXPECT_EQ(frames.at(1).session, 1u);
    EXPECT_EQ(logOn.readUInt4(), 0u);
    EXPECT_EQ(logOn.readUnicodeString(), "ORVANE");
    EXPECT_EQ(logOn.readUnicodeString(), "");
    EXPECT_EQ(logOn.readUnicodeString(), "ORVANE");
    EXPECT_TRUE(logOn.allRead());
    EXPECT_EQ(frames.at(2).session, 1u);
    // The clone command travels on the main session, 1, and its body is the number of the client's
    // own session.
    EXPECT_EQ(frames.at(2).body, FakeServer::uint4(client->Server()->SessionNumber()));

    // A late subscriber learns the status at once.
    log.clear();
    RecordingObserver late(log);
    connection->Subscribe(&late);
    // Subscribing the same observer twice adds no second status line.
    connection->Subscribe(&late);
    EXPECT_EQ(log, QStringList {"observer 45:2"});
    // The observer is a local that dies before the fixture's connection, so it must not stay
    // subscribed.
    connection->UnSubscribe(&late);
}

struct FaultCase
{
    const char *name;
    std::function<void(FakeServer &)> fault;
    std::function<void(FakeServer &)> heal;
    const char *closed;
};

TEST_F(ServerConnectionTest, LostConnectionIsReportedAndReconnectedAfterTheInterval)
{
    const QList<FaultCase> cases = {
        {"server silent: the watchdog ends it", [](FakeServer &s) { s.setSilent(true); },
            [](FakeServer &s) { s.setSilent(false); }, "closed 5 heart beat failed"},
        {"server drops", [](FakeServer &s) { s.dropConnections(); }, [](FakeServer &) {},
            "closed 3 Server object was deleted or shut down."},
    };
    connection->setAutoReconnect(true);
    logOn();
    for (const FaultCase &c : cases) {
        SCOPED_TRACE(c.name);
        const int accepted = server.acceptedCount();
        // Every connection's clone command reached the server before the next fault.
        ASSERT_TRUE(waitForServer(127, accepted));
        log.clear();
        c.fault(server);
        ASSERT_TRUE(waitForLog(c.closed));
        // The server has to answer again before the reconnect attempt, which only comes after the
        // interval.
        c.heal(server);
        ASSERT_TRUE(waitForLog("connected"));
        EXPECT_EQ(server.acceptedCount(), accepted + 1);
        // The client's session ends with the connection; the next log-on clones a new one.
        const QString code = QString::fromLatin1(c.closed).section(' ', 1);
        // The code and reason are cut from the expected line: "closed 5 heart beat failed" gives
        // "client closed 5 heart beat failed". The client hears of the loss before the observers,
        // and the component's own event comes last.
        EXPECT_EQ(log,
            (QStringList {"client closed " + code, "observer 45:3", c.closed, "attempting",
                "observer 44:0", "observer 45:1", "observer 45:2", "client LogOnAck 0 1 0",
                "connected"}));
    }
    // The first connection and two reconnects make three clone commands.
    EXPECT_TRUE(waitForServer(127, 3));
}

TEST_F(ServerConnectionTest, RefusedFirstConnectIsNotRetriedByTheReconnectRule)
{
    server.refuseConnections(true);
    connection->setAutoReconnect(true);
    connection->Subscribe(&observer);
    connection->Connect();

    ASSERT_TRUE(waitForLog("failed 8 Connect Failed"));
    runEventsFor(400);
    // The status falls back to 0, not to the 3 of a lost connection. A retry would show as a
    // second "attempting".
    EXPECT_EQ(log,
        (QStringList {"observer 45:0", "attempting", "observer 44:0", "observer 45:1",
            "observer 46:8", "observer 45:0", "failed 8 Connect Failed", "observer 46:8"}));
    EXPECT_EQ(connection->GetConnectionStatus(), scNotYetConnected);
}

TEST_F(ServerConnectionTest, AutoLoginRetriesARefusedConnectUntilItSucceeds)
{
    server.refuseConnections(true);
    connection->setAutoLogin(true);
    connection->Connect();
    ASSERT_TRUE(waitForLog("failed 8 Connect Failed", 2));
    server.refuseConnections(false);
    ASSERT_TRUE(waitForLog("connected"));
    // Two refused attempts and the one that succeeds make three; a further refusal may slip in
    // before the server accepts again.
    EXPECT_GE(log.count("attempting"), 3);
}

TEST_F(ServerConnectionTest, RefusedLogOnDropsTheConnectionAndLeavesTheStatus)
{
    server.setLogOnAccepted(false);
    connection->Subscribe(&observer);
    connection->Connect();

    ASSERT_TRUE(waitForLog("closed 9 Manually disconnected"));
    // The status never reaches 2, and the failure is reported before the connection is closed.
    EXPECT_EQ(log,
        (QStringList {"observer 45:0", "attempting", "observer 44:0", "observer 45:1",
            "observer 45:0", "failed 10 Logon Failed", "observer 46:10",
            "closed 9 Manually disconnected"}));
    EXPECT_EQ(connection->GetConnectionStatus(), scNotYetConnected);
    runEventsFor(300);
    EXPECT_EQ(server.acceptedCount(), 1);
}

TEST_F(ServerConnectionTest, ConnectAgainReconnectsOnlyWhenTheSettingsChanged)
{
    logOn();
    connection->Connect();
    runEventsFor(100);
    // Connecting again with unchanged settings keeps the existing connection.
    EXPECT_EQ(server.acceptedCount(), 1);
    EXPECT_TRUE(connection->GetConnected());

    FakeServer other;
    TServerConnection second;
    second.setPort(other.port()); // only the controlling component changes the settings
    EXPECT_EQ(second.Port(), int(server.port()));
    connection->setPort(other.port());
    EXPECT_EQ(second.Port(), int(other.port()));
    // Either component acts on the shared connection, so this closes the one to the first server
    // and dials the new port.
    second.Connect();
    ASSERT_TRUE(waitForLog("connected"));
    EXPECT_EQ(other.acceptedCount(), 1);
    EXPECT_TRUE(log.contains("closed 9 Manually disconnected"));
}

TEST_F(ServerConnectionTest, RejectedAndUnknownMessagesOnTheMainSessionAreErrors)
{
    logOn();
    server.send({1, 4,
        FakeServer::uint4(1) + FakeServer::uint4(8) + FakeServer::uint4(1)
            + FakeServer::uint4(106)});
    server.send({1, 209, {}});
    // Messages arrive in order, so once the second error is logged the first must be there too.
    ASSERT_TRUE(waitForLog("error 10 Unhandled message, check server version."));
    // There is no "closed" line: both messages are reported without ending the connection.
    EXPECT_EQ(log,
        (QStringList {"error 1 unsupported message type.",
            "error 10 Unhandled message, check server version."}));
}

struct FreeingCase
{
    const char *name;
    std::function<void(FakeServer &)> fault;
};

// A form may close, freeing its connection component and with it the controller, from inside the
// component's own failure event.
TEST_F(ServerConnectionTest, HandlerMayFreeTheLastComponent)
{
    // The faults strike at successive stages: at the connect, at the answer to the log-on, and by
    // a drop when the log-on message (124) arrives.
    const QList<FreeingCase> cases = {
        {"connect refused", [](FakeServer &s) { s.refuseConnections(true); }},
        {"log-on refused", [](FakeServer &s) { s.setLogOnAccepted(false); }},
        {"connection dropped", [](FakeServer &s) { s.dropOn(124); }},
    };
    for (const FreeingCase &c : cases) {
        SCOPED_TRACE(c.name);
        FakeServer local;
        c.fault(local);
        connection.reset(); // so that the new one controls a new controller
        connection = makeConnection();
        configure();
        connection->setPort(local.port());
        // Both automatic rules are on, so that a timer outliving the controller would have a
        // reason to fire.
        connection->setAutoReconnect(true);
        connection->setAutoLogin(true);
        connection->OnConnectionFailed
            = [this](QObject *, quint32, const QString &) { connection.reset(); };
        // Some faults may end in a failure and others in a close, so the same handler serves both
        // events.
        connection->OnConnectionClosed = connection->OnConnectionFailed;
        connection->Connect();
        ASSERT_TRUE(waitFor([this] { return !connection; }, 5000));
        EXPECT_EQ(TServerController::instance(), nullptr);
        runEventsFor(300); // no reconnect timer of the freed controller fires
    }
}

TEST_F(ServerConnectionTest, CancelAbandonsTheAttempt)
{
    // A silent server leaves the attempt hanging after its first query (5), which gives the test a
    // moment to cancel.
    server.setSilent(true);
    connection->Subscribe(&observer);
    connection->Connect();
    ASSERT_TRUE(waitForServer(5));
    connection->CancelConnection();
    EXPECT_TRUE(log.contains("observer 49:0"));
    // Leaves time for a late "connected" to show up.
    runEventsFor(300);
    EXPECT_FALSE(log.contains("connected"));
}

} // namespace
