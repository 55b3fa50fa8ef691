/*
 * Drives a socket connection through a router and a recording proxy against a fake server on real
 * sockets, and checks order, sizes, failure codes, heartbeats, back-pressure and shutdown. A test
 * calls open(), usually waits for the connected state and then acts. Messages from the server pile
 * up in the connection's queue until the test thread runs events, so checks on the proxy need a
 * wait before them. At the end the fixture tears everything down and requires that no socket
 * thread is left. The last test replaces the fake server with a peer that floods a slow receiver,
 * and compares bytes sent with messages handled.
 */
#include "messaging/transport/SockConnection.h"
#include "ProcessFigures.h"
#include "RecordingHandlers.h"
#include "messaging/transport/VmrFrameReader.h"
#include "messaging/transport/VmrMsgRouter.h"
#include "platform/TraceSink.h"
#include "tests/support/FakeServer.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QFile>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int waitMs = 5000;

// One proxy on a router over a real socket connection to the fake server.
class SockConnectionTest : public ::testing::Test
{
protected:
    ~SockConnectionTest() override
    {
        proxy.closeSession();
        // Has to happen in this body: members die in reverse order, so closed would go before the
        // router, whose handler appends to it. A test may have reset the router already; a second
        // reset does nothing.
        router.reset();
        // Read without waiting, so destroying the router must not return before the socket thread
        // has ended.
        EXPECT_EQ(TSockConnection::liveThreadCount(), 0);
    }

    // May be called again within a test: the same proxy is opened on a new router, and a router
    // still held is destroyed once the new one has been built. The port is the fake server's
    // whatever the host.
    void open(const QString &host = QStringLiteral("127.0.0.1"), bool watchdog = false,
        TSockTimings timings = {})
    {
        // The fixture never deletes this. It hands the connection to the router and keeps the
        // pointer only for queuedCount and SetPaused, so it must not be used after the router is
        // reset.
        connection = new TSockConnection(host, server.port(), watchdog, timings);
        router = std::make_unique<TVmrMsgRouter>(connection);
        // Set before the session is opened, so that an early connect failure is recorded too. Code
        // and reason become one string, such as "8 Connect Failed".
        router->ConnectionClosed = [this](quint32 code, const QString &reason) {
            closed << QStringLiteral("%1 %2").arg(code).arg(reason);
        };
        proxy.openSession(router.get());
    }
    testing::AssertionResult waitConnected()
    {
        return waitFor([this] { return router->Connected(); }, waitMs);
    }
    testing::AssertionResult waitClosed()
    {
        return waitFor([this] { return !closed.isEmpty(); }, waitMs);
    }
    testing::AssertionResult waitHandled(int count)
    {
        return waitFor([&] { return proxy.handled.size() >= count; }, waitMs);
    }
    // Frames from the server on the proxy's session, each with its index as body.
    void sendNumbered(int count)
    {
        // All frames go out in one write, so their borders need not match the client's reads and
        // the client has to split them itself.
        QByteArray bytes;
        for (int i = 0; i < count; ++i)
            bytes += FakeFrame {1, 200, FakeServer::uint4(quint32(i))}.encoded();
        server.sendRaw(bytes);
    }
    void expectNumbered(int count)
    {
        // A fatal assertion leaves only this function: it keeps the loop from indexing past the
        // end, but the calling test goes on.
        ASSERT_EQ(proxy.handled.size(), count);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(proxy.handled[i].body, FakeServer::uint4(quint32(i)));
    }

    FakeServer server;
    RecordingProxy proxy;
    TSockConnection *connection = nullptr;
    std::unique_ptr<TVmrMsgRouter> router;
    QStringList closed;
};

} // namespace

TEST_F(SockConnectionTest, QueryServerRoundTrip)
{
    open();
    ASSERT_TRUE(waitConnected());
    proxy.querySvrCmd();
    ASSERT_TRUE(waitFor([&] { return !proxy.events.isEmpty(); }, waitMs));
    EXPECT_EQ(proxy.events, QStringList({"server Fake Server 1.0"}));
    // The proxy's session has number 1, which is why frames the tests send carry session 1 to
    // reach it.
    EXPECT_EQ(server.received().first().session, 1u);
}

// "localhost" resolves to ::1 first on this platform; the lookup must ask for IPv4.
TEST_F(SockConnectionTest, LocalhostReachesTheIpv4Listener)
{
    // The capital letter makes the name differ from the usual spelling, so the special treatment
    // must not depend on case.
    open(QStringLiteral("Localhost"));
    EXPECT_TRUE(waitConnected());
}

TEST_F(SockConnectionTest, BodiesOfAnySizeArriveWhole)
{
    open();
    ASSERT_TRUE(waitConnected());
    QByteArray big(3 * 1024 * 1024 + 5, '\0');
    // As 7 is odd, the pattern repeats only every 256 bytes, so a lost, doubled or shifted piece
    // shows up in the comparison unless its length is a multiple of 256.
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    TVmrMsg *out = TVmrMsg::createMsg(300);
    out->appendRaw(big.left(5000));
    proxy.sendMsg(out);
    ASSERT_TRUE(server.waitForReceived(300, 1, waitMs));
    EXPECT_EQ(server.received().last().body, big.left(5000));

    // The shortest frame, a header without body, comes directly before one of 3 MB that needs many
    // reads; neither may disturb the other.
    server.send({1, 301, {}});
    server.send({1, 302, big});
    ASSERT_TRUE(waitHandled(2));
    EXPECT_EQ(proxy.handled[0].type, 301u);
    EXPECT_TRUE(proxy.handled[0].body.isEmpty());
    EXPECT_EQ(proxy.handled[1].body, big);
}

// A message may go out at once from the caller or through the socket thread, whole or in part:
// whatever way each goes, they arrive in the order sent.
TEST_F(SockConnectionTest, MessagesArriveInTheOrderSent)
{
    open();
    ASSERT_TRUE(waitConnected());
    constexpr int count = 200;
    for (int i = 0; i < count; ++i) {
        TVmrMsg *msg = TVmrMsg::createMsg(300);
        // The number comes first in the body, so the check below finds it in the first four bytes
        // even in messages 0, 50, 100 and 150, where 8 MB of filler follow.
        msg->appendUInt4(quint32(i));
        // Now and then one larger than the socket takes at once.
        if (i % 50 == 0)
            msg->appendRaw(QByteArray(8 * 1024 * 1024, char(i)));
        proxy.sendMsg(msg);
        // Events run only after every seventh message, so some messages are sent back to back and
        // others after the event loop has had a turn.
        if (i % 7 == 0)
            runEventsFor(1);
    }
    ASSERT_TRUE(server.waitForReceived(300, count, 4 * waitMs));
    const QList<FakeFrame> received = server.received();
    int next = 0;
    for (const FakeFrame &frame : received) {
        if (frame.type != 300)
            continue;
        // Stops at the first message out of place. Message 50, for example, must start with the
        // number 50 and have 8388612 bytes.
        ASSERT_EQ(frame.body.left(4), FakeServer::uint4(quint32(next)));
        EXPECT_EQ(frame.body.size(), next % 50 == 0 ? 4 + 8 * 1024 * 1024 : 4);
        ++next;
    }
    EXPECT_EQ(next, count);
}

// A message that asks for it is followed as it leaves, whether the caller or the socket thread
// writes it: its count grows to its whole size, in steps as the socket takes it in parts. Other
// messages tell nothing.
TEST_F(SockConnectionTest, AMessageThatAsksIsCountedAsItLeaves)
{
    open();
    ASSERT_TRUE(waitConnected());
    TVmrMsg *large = TVmrMsg::createMsg(301);
    large->appendRaw(QByteArray(16 * 1024 * 1024, 'x'));
    large->reportWritten = true;
    // The expected total covers the header as well as the body. It is worked out before sendMsg,
    // after which the test no longer touches the message.
    const qint64 whole = TVmrFrameReader::headerSize + large->size();
    proxy.sendMsg(large);
    TVmrMsg *small = TVmrMsg::createMsg(300);
    small->appendUInt4(1);
    proxy.sendMsg(small);

    ASSERT_TRUE(waitFor(
        [&] { return !proxy.written.isEmpty() && std::get<1>(proxy.written.last()) == whole; },
        waitMs));
    // Once the small message has arrived, it too has been written, so a report about it could show
    // up in the type check below.
    ASSERT_TRUE(server.waitForReceived(300, 1, waitMs));
    // Relies on 16 MB being more than the socket takes in one go; a single report would mean that
    // the steps are missing.
    EXPECT_GT(proxy.written.size(), 1);
    qint64 before = 0;
    for (const auto &[type, count, size] : proxy.written) {
        EXPECT_EQ(type, 301u);
        EXPECT_EQ(size, whole);
        // Starting from 0, this rejects an empty first step as well as a repeated or falling
        // count.
        EXPECT_GT(count, before);
        before = count;
    }
}

TEST_F(SockConnectionTest, FaultsEndTheConnectionWithTheirCodes)
{
    // After each bad length come eight more bytes, which complete the 12-byte header; the
    // connection then has all it needs to judge the length.
    const struct
    {
        const char *name;
        std::function<void(FakeServer &)> fault;
        QString expected;
    } cases[] = {
        {"drop", [](FakeServer &s) { s.dropConnections(); },
            "3 Server object was deleted or shut down."},
        {"length below 8",
            [](FakeServer &s) { s.sendRaw(FakeServer::uint4(7) + QByteArray(8, 0)); },
            "3 Server object was deleted or shut down."},
        {"length beyond 64 MB",
            [](FakeServer &s) {
                // 67108873 is 64 MB plus 9: the eight header bytes after the length, and a body
                // one byte too long. No body follows, so the connection has to end on the length
                // alone.
                s.sendRaw(FakeServer::uint4(64u * 1024 * 1024 + 9) + QByteArray(8, 0));
            },
            "3 Server object was deleted or shut down."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is shared by the three cases, so what the last one recorded must go, or
        // waitClosed would return at once.
        closed.clear();
        proxy.closedCodes.clear();
        open();
        ASSERT_TRUE(waitConnected());
        c.fault(server);
        ASSERT_TRUE(waitClosed());
        EXPECT_EQ(closed, QStringList({c.expected}));
        EXPECT_EQ(proxy.closedCodes, QList<quint32>({3}));
        router.reset();
    }
}

TEST_F(SockConnectionTest, RefusedOrUnresolvableMeansConnectFailed)
{
    server.refuseConnections(true);
    // The .invalid domain is reserved for names that never resolve. A refused port and a failed
    // lookup must look alike to the router's owner.
    for (const QString &host :
        {QStringLiteral("127.0.0.1"), QStringLiteral("no-such-host.invalid")}) {
        SCOPED_TRACE(qPrintable(host));
        closed.clear();
        open(host);
        ASSERT_TRUE(waitClosed());
        EXPECT_EQ(closed, QStringList({"8 Connect Failed"}));
        EXPECT_FALSE(router->Connected());
        router.reset();
    }
    EXPECT_EQ(server.acceptedCount(), 0);
}

TEST_F(SockConnectionTest, SilentServerTripsTheWatchdog)
{
    server.setSilent(true);
    // The timings are the heartbeat interval and the longest silence allowed, in milliseconds.
    // Some seven heartbeats fit into 300 ms at 40 ms each; only one is required, to allow for a
    // busy machine.
    open(QStringLiteral("127.0.0.1"), true, {40, 300});
    ASSERT_TRUE(waitClosed());
    EXPECT_EQ(closed, QStringList({"5 heart beat failed"}));
    EXPECT_GE(server.receivedCount(1), 1); // heartbeats went out meanwhile
}

// The fake server answers every heartbeat; what it receives resets the watchdog.
TEST_F(SockConnectionTest, AnsweredHeartbeatsKeepTheConnection)
{
    open(QStringLiteral("127.0.0.1"), true, {30, 1000});
    ASSERT_TRUE(waitConnected());
    // Two and a half times the silence limit, so the connection would have closed if the answers
    // did not reset the watchdog. About 80 heartbeats are due in this time; five are enough.
    runEventsFor(2500);
    EXPECT_TRUE(closed.isEmpty());
    EXPECT_GE(server.receivedCount(1), 5);
}

TEST_F(SockConnectionTest, TrafficPostponesTheHeartbeat)
{
    open(QStringLiteral("127.0.0.1"), true, {1500, 240000});
    ASSERT_TRUE(waitConnected());
    // Forty messages 50 ms apart take about 2 seconds, longer than the 1500 ms interval, so a
    // heartbeat timer that ignored traffic would fire within the loop. Once traffic stops, a
    // heartbeat must follow.
    for (int i = 0; i < 40; ++i) {
        proxy.sendMsg(TVmrMsg::createMsg(300));
        runEventsFor(50);
    }
    EXPECT_EQ(server.receivedCount(1), 0);
    EXPECT_TRUE(server.waitForReceived(1, 1, waitMs));
}

TEST_F(SockConnectionTest, BackPressureStopsReadingWithoutLosingAnything)
{
    open();
    ASSERT_TRUE(waitConnected());
    // The count has to stay above backPressureLimit, or the queue could not fill up to it.
    sendNumbered(500);
    // The user-interface thread is busy: the socket thread must stop at the limit, and stay there.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    // Sleeps instead of using waitFor, because running events here would empty the queue that is
    // meant to fill.
    while (connection->queuedCount() < TSockConnection::backPressureLimit
        && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Gives a thread that reads past the limit time to show it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(connection->queuedCount(), TSockConnection::backPressureLimit);
    ASSERT_TRUE(waitHandled(500));
    expectNumbered(500);
}

TEST_F(SockConnectionTest, PauseLeavesDataUnreadUntilResumed)
{
    open();
    ASSERT_TRUE(waitConnected());
    connection->SetPaused(true);
    sendNumbered(3);
    // Events do run here, so an empty list is not just a matter of late delivery; the queue count
    // of 0 shows that the socket thread has not taken the frames in either.
    runEventsFor(200);
    EXPECT_TRUE(proxy.handled.isEmpty());
    EXPECT_EQ(connection->queuedCount(), 0);
    connection->SetPaused(false);
    ASSERT_TRUE(waitHandled(3));
    expectNumbered(3);
}

namespace {

// Holds the abandoning caller until the socket thread has ended: the thread then frees itself
// at the earliest moment it may.
void awaitSocketThreadEnd()
{
    // Gives up after about 5 seconds instead of hanging; the test then fails on its own thread
    // count.
    for (int waited = 0; TSockConnection::liveThreadCount() > 0 && waited < waitMs; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

TEST_F(SockConnectionTest, ReleaseJoinsAndCancelAbandonsTheThread)
{
    open();
    ASSERT_TRUE(waitConnected());
    router->ReleaseConnection();
    // Checked straight after the call: releasing has to wait for the socket thread, and the proxy
    // hears of it with code 9.
    EXPECT_EQ(TSockConnection::liveThreadCount(), 0);
    EXPECT_EQ(proxy.closedCodes, QList<quint32>({9}));

    open();
    ASSERT_TRUE(waitConnected());
    // The hook is static and would stay in force for later tests, so it is cleared right after the
    // call.
    TSockConnection::setAbandonedHook(&awaitSocketThreadEnd);
    router->CancelConnection();
    TSockConnection::setAbandonedHook(nullptr);
    EXPECT_EQ(TSockConnection::liveThreadCount(), 0);
    // Neither releasing nor cancelling calls the router's ConnectionClosed; that is kept for ends
    // the caller did not ask for.
    EXPECT_TRUE(closed.isEmpty());
}

// Deregistering sends the Session Close Command while the connection is open.
TEST_F(SockConnectionTest, ClosingASessionTellsTheServer)
{
    open();
    ASSERT_TRUE(waitConnected());
    proxy.closeSession();
    ASSERT_TRUE(server.waitForReceived(2, 1, waitMs));
    EXPECT_EQ(server.received().last().session, 1u);
}

TEST_F(SockConnectionTest, TrafficAndLookupFailuresAreTraced)
{
    // Both readers exist before the connection opens, since a trace that nobody listens to is
    // dropped.
    TTraceReader traffic(QStringLiteral("msgtrace"));
    TTraceReader general(QStringLiteral("trace"));
    open();
    ASSERT_TRUE(waitConnected());
    proxy.querySvrCmd();
    ASSERT_TRUE(waitFor([&] { return !proxy.events.isEmpty(); }, waitMs));
    const auto out = traffic.receive(1000);
    const auto in = traffic.receive(1000);
    ASSERT_TRUE(out && in);
    EXPECT_TRUE(out->startsWith("<--    5    1    0 QueryServerCmd")) << out->constData();
    EXPECT_TRUE(in->startsWith("-->    6    1   ")) << in->constData();
    router.reset();

    open(QStringLiteral("no-such-host.invalid"));
    ASSERT_TRUE(waitClosed());
    const auto lookup = general.receive(1000);
    ASSERT_TRUE(lookup);
    EXPECT_TRUE(lookup->startsWith("WSA")) << lookup->constData();
}

TEST_F(SockConnectionTest, IdleConnectionSleepsUntilItsNextDeadline)
{
    // Both deadlines lie far beyond the second measured, so a thread that wakes more than twice in
    // it is polling.
    open(QStringLiteral("127.0.0.1"), true, {60000, 240000});
    ASSERT_TRUE(waitConnected());
    const qint64 before = threadWakeups("VmrSocket");
    ASSERT_GE(before, 0) << "no socket thread found";
    runEventsFor(1000);
    EXPECT_LE(threadWakeups("VmrSocket") - before, 2);
}

namespace {

// Writes frames with 16-byte bodies as fast as the connection takes them and counts the bytes the
// kernel took from it.
class FloodingPeer
{
public:
    static constexpr int frameSize = 12 + 16;

    FloodingPeer()
    {
        // The port is left at zero, so the kernel picks a free one and getsockname reads it back.
        // The thread starts last, when the listener is ready.
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(listener, 1);
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
        port = ntohs(address.sin_port);
        thread = std::thread([this] { run(); });
    }
    ~FloodingPeer()
    {
        // The flag alone would not wake a thread blocked in accept4 or send; shutting the sockets
        // down does. They are closed only after the join, so run() never uses a descriptor number
        // that has been given back.
        stopping = true;
        ::shutdown(listener, SHUT_RDWR);
        if (const int s = peer.load(); s >= 0)
            ::shutdown(s, SHUT_RDWR);
        thread.join();
        ::close(listener);
        if (peer.load() >= 0)
            ::close(peer.load());
    }

    quint16 port = 0;
    qint64 sent() const { return sentBytes.load(); }

private:
    void run()
    {
        const int s = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (s < 0)
            return;
        peer = s;
        // A small send buffer of its own, so that what is held back is mostly on the client's side.
        const int size = 64 * 1024;
        ::setsockopt(s, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        QByteArray chunk;
        for (int i = 0; i < 4096; ++i)
            chunk += FakeFrame {1, 200, QByteArray(16, 'f')}.encoded();
        // A send may take part of what is offered, so the position moves by what was taken and
        // wraps at the end of the chunk. With 4096 frames of 28 bytes the chunk has 114688 bytes:
        // from 114000, taking the last 688 leads back to 0, and the stream stays a row of whole
        // frames.
        qsizetype at = 0;
        while (!stopping) {
            const ssize_t n
                = ::send(s, chunk.constData() + at, size_t(chunk.size() - at), MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sentBytes += n;
            at = (at + n) % chunk.size();
        }
    }

    int listener = -1;
    std::atomic<int> peer {-1};
    std::atomic<bool> stopping {false};
    std::atomic<qint64> sentBytes {0};
    std::thread thread;
};

class CountingProxy : public TVmrProxy
{
public:
    bool HandleVmrMsg(TVmrMsg *msg) override
    {
        // Counts only what the base class leaves unhandled, which is where the flood's frames end
        // up.
        if (!TVmrProxy::HandleVmrMsg(msg))
            ++handled;
        return true;
    }
    void MessageRejectedNotification(quint32, const QString &, TVmrMsg *) override { }
    void SessionClosedNotification(quint32, const QString &) override { }
    void QuerySvrResp(const QString &, const QString &) override { }
    qint64 handled = 0;
};

qint64 maxReceiveBuffer()
{
    QFile limits(QStringLiteral("/proc/sys/net/ipv4/tcp_rmem"));
    if (!limits.open(QIODevice::ReadOnly))
        return 32 * 1024 * 1024;
    // The file holds minimum, default and maximum, parted by tabs that simplified() turns into
    // single spaces; the third is wanted.
    return limits.readAll().simplified().split(' ').value(2).toLongLong();
}

} // namespace

// A peer sends far more than the socket buffers and a read hold at a user-interface thread that
// takes messages slowly: the kernel holds the peer back, and the process buffers nothing more.
TEST(SockConnectionFlood, SlowUserInterfaceHoldsThePeerBackWithFlatMemory)
{
    FloodingPeer peer;
    CountingProxy proxy;
    TVmrMsgRouter router(new TSockConnection(QStringLiteral("127.0.0.1"), peer.port, false));
    proxy.openSession(&router);
    ASSERT_TRUE(waitFor([&] { return router.Connected(); }, waitMs));
    const qint64 heapBefore = heapInUse();

    for (int round = 0; round < 600; ++round) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Nothing is taken now: the peer must come to a stop.
    qint64 last = -1;
    // Two equal readings 200 ms apart count as a stop. The loop gives up after 25 steps, about 5
    // seconds.
    for (int step = 0; step < 25 && peer.sent() != last; ++step) {
        last = peer.sent();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_EQ(peer.sent(), last) << "the peer was never held back";
    // More messages handled than the queue holds proves that reading started again after being
    // held back.
    ASSERT_GT(proxy.handled, TSockConnection::backPressureLimit);

    // In flight: the kernel's buffers on both sides, one read and the queue at most.
    const qint64 inFlight = peer.sent() - proxy.handled * FloodingPeer::frameSize;
    EXPECT_LE(inFlight,
        maxReceiveBuffer() + 4 * 64 * 1024 + 2 * 65536
            + TSockConnection::backPressureLimit * FloodingPeer::frameSize);
    EXPECT_LE(heapInUse() - heapBefore, 4 * 1024 * 1024);
    proxy.closeSession();
}
