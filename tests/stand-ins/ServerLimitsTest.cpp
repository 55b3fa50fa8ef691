// What a client, or a file in the working folder, can make the stand-in server hold: frames are
// bounded by what their command needs, connections by number, stored files by size, and what a
// connection held is given back when it ends.
#include "stand-ins/commserver/CommServer.h"
#include "stand-ins/commserver/ServerState.h"
#include "stand-ins/commserver/protocol/RouteTable.h"
#include "tests/stand-ins/ServerTestClient.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/resource.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <vector>

using namespace commserver;

namespace {

constexpr quint32 CommandLimit = quint32(BodyLimit::Command);
const QByteArray FakeTransaction = QByteArray::fromHex("0000002a");

// The length field counts the session and type fields but not itself, so a body of 4 bytes gives
// 12. The body size is only announced here: the caller decides how many bytes really follow.
QByteArray header(quint32 bodySize, quint32 session, quint32 type)
{
    TVmrStream frame;
    frame.appendUInt4(bodySize + 8);
    frame.appendUInt4(session);
    frame.appendUInt4(type);
    return frame.data();
}

// The second field of statm counts resident pages, hence the multiplication by the page size. The
// result is 0 when the file cannot be opened.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

// Linux reports ru_maxrss in KiB. It is a high-water mark that never falls, so a test can only
// compare how far it rose.
qint64 peakResidentBytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

class ServerLimits : public ::testing::Test
{
protected:
    void TearDown() override { server.stop(); }

    bool start(const std::function<void(TCommServerConfig &)> &adjust = {})
    {
        TCommServerConfig config;
        config.workingDirectory = dir.path();
        config.port = 0;
        config.seedDefaultNetwork = true;
        // The adjustment runs after the defaults are set, so a test can override each of them.
        if (adjust)
            adjust(config);
        server.setConfig(config);
        return server.start() && server.enable();
    }

    // Members are destroyed in reverse order, so the folder outlives the server that works in it.
    TempDir dir;
    TCommServer server;
};

} // namespace

TEST_F(ServerLimits, AFrameBeyondWhatItsCommandNeedsEndsTheConnection)
{
    ASSERT_TRUE(start()) << qPrintable(server.startError());
    ServerTestClient fits(server.port());
    // This body is exactly at the limit. The server reads it whole and answers with a rejection,
    // which leaves the connection usable for the query at the end.
    fits.sendRaw(header(CommandLimit, 1, 5) + QByteArray(CommandLimit, 'x'));
    const std::optional<TestFrame> rejected = fits.receiveMessage();
    ASSERT_TRUE(rejected);
    EXPECT_EQ(rejected->type, 4u);

    ServerTestClient beyond(server.port());
    // Only 1024 bytes of the announced body are sent, so the close has to come from the announced
    // length and not from the arrival of too many bytes.
    beyond.sendRaw(header(CommandLimit + 1, 1, 5) + QByteArray(1024, 'x'));
    EXPECT_TRUE(beyond.closedByServer());
    EXPECT_TRUE(fits.answersQuery());
}

// A client that sends a program or file larger than the server takes hears why, at once, and
// keeps its connection: the frame's bytes are read past, none of them held.
TEST_F(ServerLimits, AWholeFileBeyondTheLimitIsRejectedAndTheConnectionGoesOn)
{
    ASSERT_TRUE(start());
    ServerTestClient client(server.port());
    client.logOn(1);
    const quint32 bodySize = WholeFile::MaxMessageBody + 1;
    for (const quint32 type : {232u, 292u}) {
        SCOPED_TRACE(type);
        // The transaction number is part of the announced body, so the filler is 4 bytes shorter
        // than bodySize.
        client.sendRaw(header(bodySize, 1, type) + FakeTransaction
            + QByteArray(qsizetype(bodySize) - FakeTransaction.size(), 'x'));
        const std::optional<TestFrame> rejected = client.receiveMessage();
        ASSERT_TRUE(rejected);
        EXPECT_EQ(rejected->type, 4u);
        TVmrStream fields = rejected->fields();
        EXPECT_EQ(fields.readUInt4(), 2u); // malformed
        // The rejection repeats the refused frame's length, session and type, then the first bytes
        // of its body, from which a client can tell which request failed.
        EXPECT_EQ(fields.readUInt4(), bodySize + 8);
        EXPECT_EQ(fields.readUInt4(), 1u);
        EXPECT_EQ(fields.readUInt4(), type);
        EXPECT_EQ(fields.readRaw(FakeTransaction.size()), FakeTransaction);
        // An answer here shows that the body was skipped to its exact end. One byte too few or too
        // many would make the server read the query's header from the wrong place.
        EXPECT_TRUE(client.answersQuery());
    }
}

TEST_F(ServerLimits, ClientsBeyondTheLimitAreClosedAtOnceAndTheOthersServed)
{
    ASSERT_TRUE(start([](TCommServerConfig &c) { c.maxConnections = 3; }));
    std::vector<std::unique_ptr<ServerTestClient>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<ServerTestClient>(server.port()));
        // A connect can succeed before the server has accepted the connection. Waiting for an
        // answer makes sure each client is counted before the next one arrives.
        ASSERT_TRUE(clients.back()->answersQuery());
    }
    ServerTestClient refused(server.port());
    EXPECT_TRUE(refused.closedByServer());
    EXPECT_FALSE(refused.answersQuery());

    // Destroying the client closes its socket, but the server notices that in its own time.
    // Without the wait, the later client could still be refused as one too many.
    clients.pop_back();
    ASSERT_TRUE(waitFor([&] { return server.connectionCount() == 2; }));
    ServerTestClient later(server.port());
    EXPECT_TRUE(later.answersQuery());
    EXPECT_TRUE(clients.front()->answersQuery());
}

TEST_F(ServerLimits, MemoryHeldForUnfinishedFramesIsGivenBackWhenTheirConnectionsEnd)
{
#ifdef ORVANE_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer keeps freed memory in quarantine";
#endif
    ASSERT_TRUE(start());
    constexpr int Clients = 24;
    const qint64 before = residentBytes();
    {
        // With its last byte missing the frame stays incomplete, so the server has to keep what
        // has arrived while it waits for the rest.
        const QByteArray almostAFrame
            = header(CommandLimit, 1, 5) + QByteArray(CommandLimit - 1, 'x');
        std::vector<std::unique_ptr<ServerTestClient>> clients;
        for (int i = 0; i < Clients; ++i) {
            clients.push_back(std::make_unique<ServerTestClient>(server.port()));
            clients.back()->sendRaw(almostAFrame);
        }
        // Each connection now holds one frame but the last byte.
        ASSERT_TRUE(waitFor([&] { return residentBytes() > before + Clients * CommandLimit / 2; }))
            << residentBytes() - before;
    }
    // The clients went out of scope with the block above, which closed their sockets. Memory is
    // measured only once the server has dropped all the connections.
    ASSERT_TRUE(waitFor([&] { return server.connectionCount() == 0; }));
    EXPECT_TRUE(waitFor([&] { return residentBytes() < before + 4 * CommandLimit; }))
        << (residentBytes() - before) / 1024 << " KiB more than before";
}

TEST_F(ServerLimits, AStoredFileLargerThanAnyNetworkIsDamagedAndNeverReadWhole)
{
    QFile file(dir.file(QLatin1String(TServerState::NetworkMapFile)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("version 1\n");
    // Sparse: big on paper, nothing on disk.
    ASSERT_TRUE(file.resize(300 * 1024 * 1024));
    file.close();
    // The peak is compared, not the current size, because a file read whole and released again
    // before start returns would no longer show in the latter.
    const qint64 peakBefore = peakResidentBytes();
    EXPECT_TRUE(start());
    EXPECT_TRUE(server.startError().contains(QStringLiteral("damaged")))
        << qPrintable(server.startError());
    EXPECT_LT(peakResidentBytes() - peakBefore, 32 * 1024 * 1024);
}
