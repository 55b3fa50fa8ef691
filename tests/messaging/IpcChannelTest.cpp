// The inter-application server in this process, its clients in two others.
#include "messaging/ipc/VmrSocketIPCServer.h"

#include "IpcPeerProcess.h"
#include "IpcWire.h"

#include <gtest/gtest.h>

TEST(IpcChannel, TwoClientProcessesRegisterTalkAndClose)
{
    // The process number keeps test runs going on at the same time from sharing one block. The
    // name is set before the server is created and passed to each peer as an argument.
    const QString mapName
        = QStringLiteral("OrvaneChannelTest_%1").arg(QCoreApplication::applicationPid());
    TVmrIPCMap::setBlockName(mapName);
    // Declared outside the block because the server's callbacks append to it until the server is
    // destroyed, and it is compared after that.
    QStringList events;
    {
        TVmrSocketIPCServer server;
        server.SetProductName(QStringLiteral("ORVANE"));
        // Port 0 leaves the choice of a free port to the system, so no peer is started until
        // OnPortSet has been called.
        server.SetPort(0);
        bool portSet = false;
        server.OnPortSet = [&](TVmrSocketIPCServer *) { portSet = true; };
        server.OnConnectionCountChanged = [&](bool connected, const QString &name) {
            events << (connected ? QStringLiteral("+") : QStringLiteral("-")) + name;
        };
        server.OnCloseApproved
            = [&](TVmrSocketIPCServer *) { events << QStringLiteral("approved"); };
        server.OnCloseAborted = [&](TVmrSocketIPCServer *) { events << QStringLiteral("aborted"); };
        server.SetActive(true);
        ASSERT_TRUE(waitUntil([&] { return portSet; }));

        // Declared after the server, so on an early return the peers are killed before the server
        // is destroyed.
        IpcPeerProcess generator, viewer;
        ASSERT_TRUE(
            generator.start({QStringLiteral("client"), mapName, QStringLiteral("Generator")}));
        // Waiting here before the second peer starts fixes the order of the names in the client
        // list and in events.
        ASSERT_TRUE(generator.waitForLine("registered"));
        ASSERT_TRUE(viewer.start({QStringLiteral("client"), mapName, QStringLiteral("Viewer")}));
        ASSERT_TRUE(viewer.waitForLine("registered"));
        ASSERT_TRUE(generator.waitForLine("clients Generator,Viewer"));
        ASSERT_TRUE(viewer.waitForLine("clients Generator,Viewer"));

        // The target is written in small letters although it registered as Viewer; the message
        // must still reach it.
        generator.send("forward viewer hello");
        EXPECT_TRUE(viewer.waitForLine("forwarded Generator hello"));
        EXPECT_TRUE(generator.waitForLine("ack 1 1"));

        server.HideClients();
        server.ShowClients();
        for (IpcPeerProcess *peer : {&generator, &viewer}) {
            EXPECT_TRUE(peer->waitForLine("hide"));
            EXPECT_TRUE(peer->waitForLine("show"));
        }
        viewer.send("restore Generator");
        EXPECT_TRUE(generator.waitForLine("restore"));

        // One refuses: the request is aborted.
        ASSERT_TRUE(viewer.command("refuse"));
        server.CloseClients();
        EXPECT_TRUE(generator.waitForLine("close"));
        // The refusing peer reports "closequery" where the agreeing one reports "close".
        EXPECT_TRUE(viewer.waitForLine("closequery"));
        ASSERT_TRUE(waitUntil([&] { return events.contains(QStringLiteral("aborted")); }));
        EXPECT_FALSE(server.CloseApproved());
        // The server handles each client's requests in order: once this restore came through,
        // the other's answer to the aborted request is behind us.
        generator.send("restore Viewer");
        ASSERT_TRUE(viewer.waitForLine("restore"));

        // Then it agrees, and the other dies before answering: that counts as agreeing.
        ASSERT_TRUE(viewer.command("agree"));
        ASSERT_TRUE(generator.command("hold"));
        server.CloseClients();
        EXPECT_TRUE(viewer.waitForLine("close"));
        EXPECT_TRUE(generator.waitForLine("close"));
        // The condition is never true, so this only lets 100 ms pass and its result is ignored. An
        // approval given too early would have time to show up before the next check.
        waitUntil([] { return false; }, 100);
        EXPECT_FALSE(server.CloseApproved()) << "the silent client is still awaited";
        // SIGKILL gives the peer no chance to answer or sign off, so the server can only notice
        // that the connection is lost.
        generator.killHard();
        ASSERT_TRUE(waitUntil([&] { return server.CloseApproved(); }));
        EXPECT_TRUE(viewer.waitForLine("clients Viewer"));

        // Stopping the server does not end the viewer: it reports the disconnection and then has
        // to quit by itself with exit code 0.
        server.SetActive(false);
        EXPECT_TRUE(viewer.waitForLine("disconnected 4"));
        viewer.send("quit");
        EXPECT_TRUE(viewer.process.waitForFinished(10000));
        EXPECT_EQ(viewer.process.exitCode(), 0);
        ASSERT_TRUE(waitUntil([&] { return server.ThreadCount() == 0; }));
    }
    // The block name is a static setting, so without this later tests in the same process would go
    // on using this test's name.
    TVmrIPCMap::setBlockName(QStringLiteral("Global\\Tessaro_3.2"));
    // A client that ends during a close request is counted as agreeing before it is gone.
    EXPECT_EQ(events,
        (QStringList {QStringLiteral("+Generator"), QStringLiteral("+Viewer"),
            QStringLiteral("aborted"), QStringLiteral("approved"), QStringLiteral("-Generator"),
            QStringLiteral("-Viewer")}));
}
