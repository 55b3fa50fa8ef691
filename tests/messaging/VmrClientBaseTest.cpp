/*
 * Drives a client component against a server connection and a fake server, checking transaction
 * numbers, when a component's own session opens, and who hears a notification. Callbacks go into
 * one shared log in the order they happen, while the fake server keeps the frames it receives.
 * Frames arrive asynchronously, so a test waits for a log entry or a received frame before it
 * checks the outcome.
 */
#include "ConnectionFixture.h"

#include "messaging/proxies/VmrTessaroProxy.h"
#include "messaging/transport/VmrMsgRouter.h"

namespace {

using ClientBaseTest = ConnectionFixture;

TEST_F(ClientBaseTest, TransactionNumbersStartAtTwoAndWrapBeforeTheTop)
{
    RecordingClient component(log);
    EXPECT_EQ(component.GetTransNum(), 2u);
    EXPECT_EQ(component.GetTransNum(), 3u);
    // The next number, 4294967293, is the largest handed out. The wrap then restarts at 1,
    // although a fresh component starts at 2.
    component.transNumber = 4294967292u;
    EXPECT_EQ(component.GetTransNum(), 4294967293u);
    EXPECT_EQ(component.GetTransNum(), 1u);
}

TEST_F(ClientBaseTest, ComponentAddedWhileLoggedOnConnectsAtOnce)
{
    logOn();
    RecordingClient late(log);
    late.SetServerConnection(connection.get());
    EXPECT_EQ(log, QStringList {"client LogOnAck 0 1 0"});
    ASSERT_NE(late.Server(), nullptr);
    EXPECT_TRUE(waitForServer(127, 2));
}

TEST_F(ClientBaseTest, ConnectTwiceLeavesOneSession)
{
    addClient(false);
    connection->Connect();
    ASSERT_TRUE(waitForLog("connected"));
    EXPECT_EQ(client->Server(), nullptr);

    client->Connect();
    const quint32 first = client->Server()->SessionNumber();
    client->Connect();
    const quint32 second = client->Server()->SessionNumber();

    EXPECT_NE(first, second);
    // A first session left registered beside the second would make this three.
    EXPECT_EQ(TServerController::instance()->router()->SessionCount(), 2);
    ASSERT_TRUE(waitForServer(127, 2));
    ASSERT_TRUE(waitForServer(2));
    const QList<FakeFrame> frames = server.received();
    const auto closed = std::find_if(
        frames.begin(), frames.end(), [](const FakeFrame &f) { return f.type == 2; });
    EXPECT_EQ(closed->session, first);
}

TEST_F(ClientBaseTest, ConnectWithoutALoggedOnConnectionReportsTheSessionNotOpen)
{
    addClient(false);
    client->Connect();
    EXPECT_EQ(log, QStringList {"client closed 4 Session is not open"});

    // Connected, but the server has not answered the log-on yet.
    server.setSilent(true);
    connection->Connect();
    ASSERT_TRUE(waitForServer(5));
    log.clear();
    client->Connect();
    EXPECT_EQ(log, QStringList {"client closed 4 Session is not open"});
    EXPECT_EQ(client->Server(), nullptr);
    EXPECT_EQ(server.receivedCount(127), 0);
}

TEST_F(ClientBaseTest, ObserversHearTheirCodesOnceEachLastFirst)
{
    RecordingClient component(log);
    RecordingObserver first(log);
    RecordingObserver second(log);
    component.Subscribe(&first);
    component.Subscribe(&second);
    component.Subscribe(&first);

    component.NotifySubscribers(nullptr, 44, 7);
    component.NotifySubscribers(nullptr, 12, 0);
    // 300 equals 44 modulo 256, so a code narrowed to one byte would wrongly match 44.
    component.NotifySubscribers(nullptr, 44 + 256, 0);
    // Three Subscribe calls give two entries: subscribing the first observer again adds no second
    // call.
    EXPECT_EQ(log, (QStringList {"observer 44:7", "observer 44:7"}));

    log.clear();
    component.UnSubscribe(&second);
    component.NotifySubscribers(nullptr, 45, 1);
    EXPECT_EQ(log, QStringList {"observer 45:1"});
}

TEST_F(ClientBaseTest, ComponentOutlivingItsConnectionLeavesNoDanglingSubscription)
{
    addClient();
    // Must exist before the reset below, so that there is still a controller to notify afterwards.
    TServerConnection keepsControllerAlive;
    connection.reset();
    EXPECT_EQ(client->ServerConnection(), nullptr);
    client.reset();
    // The controller would otherwise tell a freed observer.
    keepsControllerAlive.NotifySubscribers(nullptr, 45, int(scConnected));
}

} // namespace
