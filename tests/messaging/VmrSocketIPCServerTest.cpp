/*
 * Runs the real IPC server on a port of its own and talks to it through raw wire clients, so that
 * the tests see exactly what goes over the socket. A test registers its clients, sends frames and
 * reads the answers, while the server's callbacks add short texts to events. Callbacks and thread
 * counts change asynchronously, so they are waited for; frames are read from the wire in order.
 * Each test gets a fresh server, which is why transaction numbers can be given as fixed values.
 */
#include "messaging/ipc/VmrSocketIPCServer.h"

#include "IpcWire.h"
#include "ProcessFigures.h"
#include "tests/support/WaitFor.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>

namespace {

class VmrSocketIPCServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test framework builds a new fixture object for every test, so the counter has to be
        // static to give each one a different map name.
        static int counter = 0;
        TVmrIPCMap::setBlockName(QStringLiteral("OrvaneServerTest_%1_%2")
                                     .arg(QCoreApplication::applicationPid())
                                     .arg(++counter));
        server = std::make_unique<TVmrSocketIPCServer>();
        server->SetProductName(QStringLiteral("ORVANE"));
        // Port 0 lets the system pick a free port; the number in use is known only after
        // OnPortSet.
        server->SetPort(0);
        server->SetServerWorkingDirectory(QStringLiteral("/srv/work"));
        server->SetHostIP(QStringLiteral("127.0.0.1"));
        server->SetHostPort(6789);
        server->OnPortSet = [this](TVmrSocketIPCServer *) { ++portSets; };
        server->OnConnectionCountChanged = [this](bool connected, const QString &name) {
            events << (connected ? QStringLiteral("+") : QStringLiteral("-")) + name;
        };
        server->OnCloseApproved
            = [this](TVmrSocketIPCServer *) { events << QStringLiteral("approved"); };
        server->OnCloseAborted
            = [this](TVmrSocketIPCServer *) { events << QStringLiteral("aborted"); };
        // Activation comes after the settings and handlers, so that the port event is not missed.
        // If the wait fails, the fatal assertion in SetUp keeps the test body from running.
        server->SetActive(true);
        ASSERT_TRUE(waitUntil([this] { return portSets == 1; }));
    }

    void TearDown() override
    {
        // Stops the server while events and portSets still exist, since its handlers write to
        // them.
        server->SetActive(false);
        server.reset();
        TVmrIPCMap::setBlockName(QStringLiteral("Global\\Tessaro_3.2"));
    }

    // Connects and registers; returns the registration answer.
    IpcFrame registerAs(IpcWire &wire, const QString &name)
    {
        // The checks here are EXPECT because ASSERT cannot be used in a function that returns a
        // value. After a failure the caller gets a frame without a valid answer.
        EXPECT_TRUE(wire.connectTo(quint16(server->Port())));
        TVmrStream body;
        body.appendAsciiString(name);
        wire.send(IPCM_RegisterClientCmd, body);
        IpcFrame answer;
        EXPECT_TRUE(wire.readType(IPCM_RegisterClientAck, answer));
        return answer;
    }

    std::unique_ptr<TVmrSocketIPCServer> server;
    int portSets = 0;
    QStringList events;
};

} // namespace

TEST_F(VmrSocketIPCServerTest, PublishesTheBoundPortInTheMap)
{
    EXPECT_GT(server->Port(), 0);
    // A map object of the test's own reads what the server published, as another program would.
    TVmrIPCMap map(false);
    // The map must hold the port that was bound, not the 0 that was asked for.
    EXPECT_EQ(map.GetTBPort(), quint32(server->Port()));
    EXPECT_EQ(map.GetHost(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(map.GetPort(), 6789u);
    EXPECT_EQ(map.GetWorkingDirectory(), QStringLiteral("/srv/work"));
    EXPECT_TRUE(map.GetIPCActive());
}

TEST_F(VmrSocketIPCServerTest, RegistrationAnswerAndNameClashes)
{
    IpcWire first, second, third;
    const IpcFrame answer = registerAs(first, QStringLiteral("Client"));
    // The fields are listed in wire order. User and password were never set, so both travel as a
    // zero count and still take up their place.
    TVmrStream expected;
    expected.appendBool(true);
    expected.appendAsciiString(QStringLiteral("/srv/work"));
    expected.appendAsciiString(QStringLiteral("127.0.0.1"));
    expected.appendUInt31(6789);
    expected.appendUnicodeString(QString());
    expected.appendUnicodeString(QString());
    expected.appendUInt31(1);
    EXPECT_EQ(answer.body.toHex(' '), expected.data().toHex(' '));
    EXPECT_EQ(answer.session, 7u) << "answers go on the client's session";

    // The three names differ only in case and therefore clash. A later client keeps its own
    // spelling and gets an underscore and digits behind it.
    registerAs(second, QStringLiteral("client"));
    registerAs(third, QStringLiteral("CLIENT"));
    // The names are registered as soon as the answers arrive, but the events come through
    // callbacks and need waiting for.
    ASSERT_TRUE(waitUntil([this] { return events.size() == 3; }));
    const QStringList names = server->RegisteredClients();
    ASSERT_EQ(names.size(), 3);
    EXPECT_EQ(names[0], QStringLiteral("Client"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^client_[0-8]$")).match(names[1]).hasMatch())
        << names[1].toStdString();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^CLIENT_[0-8]{1,2}$")).match(names[2]).hasMatch())
        << names[2].toStdString();
    // No client has exactly this name, since the third one was given a suffix; the match is with
    // "Client", ignoring case.
    EXPECT_TRUE(server->ClientIsRegistered(QStringLiteral("CLIENT")));
    EXPECT_EQ(events[0], QStringLiteral("+Client"));
}

TEST_F(VmrSocketIPCServerTest, AnswersTheSessionLayerAndRejectsWhatItDoesNotHandle)
{
    IpcWire wire;
    registerAs(wire, QStringLiteral("Tool"));
    struct Case
    {
        quint32 type;
        quint32 answerType;
        // Kept per case because the heartbeat is answered on session 0 and the other requests on
        // the client's session 7.
        quint32 answerSession;
        QByteArray answerBody;
    };
    TVmrStream query;
    query.appendUnicodeString(QStringLiteral("Vmr IPC Server"));
    query.appendUnicodeString(QStringLiteral("0.0.0.1"));
    // The expected bodies give their length explicitly, because a QByteArray made from the bare
    // literal would end at the first zero byte. An acknowledgement that the server does not handle
    // is rejected just like the unknown type 4711.
    const Case cases[] = {
        {ipcHeartbeat, ipcHeartbeat, 0, {}},
        {ipcQueryServerCmd, ipcQueryServerAck, 7, query.data()},
        {IPCM_SetWindowStateAck, ipcMessageRejectedNotification, 7, QByteArray("\0\0\0\1", 4)},
        {4711, ipcMessageRejectedNotification, 7, QByteArray("\0\0\0\1", 4)},
        {IPCM_RestoreClientCmd, IPCM_RestoreClientAck, 7, {}},
        {IPCM_EnumerateClientsStopCmd, IPCM_EnumerateClientsStopAck, 7, {}},
    };
    for (const Case &c : cases) {
        TVmrStream body;
        // This command needs a target name. The name matches no client, and the answer is still a
        // plain acknowledgement.
        if (c.type == IPCM_RestoreClientCmd)
            body.appendAsciiString(QStringLiteral("nobody"));
        wire.send(c.type, body);
        IpcFrame answer;
        // Takes the next frame whatever its type, so an extra or wrong answer fails here or in the
        // following case.
        ASSERT_TRUE(wire.read(answer)) << c.type;
        EXPECT_EQ(answer.type, c.answerType) << c.type;
        EXPECT_EQ(answer.session, c.answerSession) << c.type;
        EXPECT_EQ(answer.body.toHex(' '), c.answerBody.toHex(' ')) << c.type;
    }
    // No frame is read after this: the notice needs no answer, and the session close is seen
    // through the client list becoming empty.
    wire.send(IPCM_CloseCmdReceived);
    wire.send(ipcSessionCloseCmd);
    ASSERT_TRUE(waitUntil([this] { return server->RegisteredClients().isEmpty(); }));
    EXPECT_EQ(server->ThreadCount(), 1) << "the connection stays after a session close";
}

TEST_F(VmrSocketIPCServerTest, ForwardsBetweenClientsAndAcknowledgesTheSender)
{
    IpcWire sender, receiver, watcher;
    registerAs(sender, QStringLiteral("Generator"));
    registerAs(receiver, QStringLiteral("PX700"));
    registerAs(watcher, QStringLiteral("Watcher"));
    // Sent after the three registrations, so the first list already holds 3 names, in the order
    // they registered.
    watcher.send(IPCM_EnumerateClientsStartCmd);
    IpcFrame list;
    ASSERT_TRUE(watcher.readType(IPCM_EnumerateClientsNotification, list));
    TVmrStream names(list.body);
    EXPECT_EQ(names.readUInt4(), 3u);
    EXPECT_EQ(names.readAsciiString(), QStringLiteral("Generator"));

    TVmrStream forward;
    // The target is written in lower case on purpose; it must still reach the client registered as
    // "PX700".
    forward.appendAsciiString(QStringLiteral("px700"));
    forward.appendUInt4(41);
    forward.appendUInt4(5);
    forward.appendAsciiString(QStringLiteral("start"));
    sender.send(IPCM_ForwardMessage, forward);

    IpcFrame delivered;
    ASSERT_TRUE(receiver.readType(IPCM_ForwardedMessageNotification, delivered));
    // The server swaps the target for the sender's name and the sender's number 41 for its own
    // 1235. The payload behind them passes through unchanged.
    TVmrStream expected;
    expected.appendAsciiString(QStringLiteral("Generator"));
    expected.appendUInt4(1235);
    expected.appendUInt4(5);
    expected.appendAsciiString(QStringLiteral("start"));
    EXPECT_EQ(delivered.body.toHex(' '), expected.data().toHex(' '));

    TVmrStream unknown;
    // No forward has this number, so the acknowledgement must lead to nothing; otherwise the
    // sender would read it before the right one.
    unknown.appendUInt4(999);
    receiver.send(IPCM_ForwardMessageNotificationAck, unknown);
    TVmrStream ack;
    ack.appendUInt4(1235);
    receiver.send(IPCM_ForwardMessageNotificationAck, ack);
    IpcFrame confirmed;
    ASSERT_TRUE(sender.readType(IPCM_ForwardMessageAck, confirmed));
    // 0x29 is 41: the server has turned 1235 back into the number the sender chose. The second
    // field is 1.
    EXPECT_EQ(confirmed.body, QByteArray("\0\0\0\x29\0\0\0\1", 8));

    // A forward to nobody is dropped: the next one still gets its own acknowledgement.
    TVmrStream lost;
    lost.appendAsciiString(QStringLiteral("Nobody"));
    lost.appendUInt4(42);
    sender.send(IPCM_ForwardMessage, lost);
    TVmrStream again;
    again.appendAsciiString(QStringLiteral("PX700"));
    again.appendUInt4(43);
    sender.send(IPCM_ForwardMessage, again);
    ASSERT_TRUE(receiver.readType(IPCM_ForwardedMessageNotification, delivered));
    TVmrStream second(delivered.body);
    // Steps over the source name to reach the transaction number.
    second.readAsciiString();
    const quint32 serverTran = second.readUInt4();
    // The forward to nobody used up 1236 although it was never delivered, so this one is 1237.
    EXPECT_EQ(serverTran, 1237u);
    TVmrStream ackAgain;
    ackAgain.appendUInt4(serverTran);
    receiver.send(IPCM_ForwardMessageNotificationAck, ackAgain);
    ASSERT_TRUE(sender.readType(IPCM_ForwardMessageAck, confirmed));
    // An acknowledgement for the lost forward would have been read first and would show 42.
    EXPECT_EQ(TVmrStream(confirmed.body).readUInt4(), 43u);
}

TEST_F(VmrSocketIPCServerTest, CloseRequestWithoutClientsApprovesOnce)
{
    // With nobody to ask, approval comes during the first call, so no wait is needed. The second
    // call must not report it again.
    server->CloseClients();
    server->CloseClients();
    EXPECT_EQ(events, QStringList {QStringLiteral("approved")});
    EXPECT_TRUE(server->CloseApproved());
}

TEST_F(VmrSocketIPCServerTest, CancelAbortsAndADroppedClientCountsAsAgreeing)
{
    IpcWire a, b;
    registerAs(a, QStringLiteral("A"));
    registerAs(b, QStringLiteral("B"));
    ASSERT_TRUE(waitUntil([this] { return events.size() == 2; }));
    // Drops the two registration events so that the later comparisons hold just the events of
    // closing.
    events.clear();

    server->CloseClients();
    IpcFrame command;
    ASSERT_TRUE(a.readType(IPCM_CloseCmd, command));
    ASSERT_TRUE(b.readType(IPCM_CloseCmd, command));
    TVmrStream cancel;
    cancel.appendUInt4(0x100 | crCancel); // only the low byte counts
    b.send(IPCM_CloseResp, cancel);
    ASSERT_TRUE(waitUntil([this] { return events.contains(QStringLiteral("aborted")); }));
    TVmrStream ok;
    ok.appendUInt4(crOk);
    a.send(IPCM_CloseResp, ok);
    // The heartbeat follows the late answer on the same connection. Its reply shows that the
    // server has read the crOk, and the short wait after it gives a wrongly raised event time to
    // appear.
    a.send(ipcHeartbeat);
    ASSERT_TRUE(a.readType(ipcHeartbeat, command));
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(events, QStringList {QStringLiteral("aborted")})
        << "answers after an abort count for nothing";

    server->CloseClients();
    // This round is still waiting for both clients. The lost connection settles B, but A has not
    // answered yet, so CloseApproved must stay false until A sends crOk.
    b.close();
    ASSERT_TRUE(waitUntil([this] { return events.contains(QStringLiteral("-B")); }));
    EXPECT_FALSE(server->CloseApproved());
    a.send(IPCM_CloseResp, ok);
    ASSERT_TRUE(waitUntil([this] { return events.contains(QStringLiteral("approved")); }));
    EXPECT_EQ(events,
        (QStringList {
            QStringLiteral("aborted"), QStringLiteral("-B"), QStringLiteral("approved")}));
}

TEST_F(VmrSocketIPCServerTest, WindowStatesGoToTheirClients)
{
    IpcWire a, b;
    registerAs(a, QStringLiteral("A"));
    registerAs(b, QStringLiteral("B"));
    server->HideClients();
    server->ShowClients();
    // The lower-case name finds B, and it alone should get a third state after the two that went
    // to both clients.
    server->RestoreClient(QStringLiteral("b"));
    IpcFrame state;
    for (quint32 expected : {quint32(icHide), quint32(icShow)}) {
        ASSERT_TRUE(a.readType(IPCM_SetWindowStateCmd, state));
        EXPECT_EQ(TVmrStream(state.body).readUInt4(), expected);
    }
    for (quint32 expected : {quint32(icHide), quint32(icShow), quint32(icRestore)}) {
        ASSERT_TRUE(b.readType(IPCM_SetWindowStateCmd, state));
        EXPECT_EQ(TVmrStream(state.body).readUInt4(), expected);
    }
}

TEST_F(VmrSocketIPCServerTest, DeactivatingTellsEveryClientBeforeClosing)
{
    IpcWire a, b;
    registerAs(a, QStringLiteral("A"));
    registerAs(b, QStringLiteral("B"));
    // TearDown deactivates the server once more, so a second call on an inactive server has to be
    // harmless.
    server->SetActive(false);
    for (IpcWire *wire : {&a, &b}) {
        IpcFrame closed;
        // The notification has to be readable before the connection ends; a server that closed
        // first would leave nothing to read here.
        ASSERT_TRUE(wire->readType(ipcSessionClosedNotification, closed));
        EXPECT_EQ(closed.body, QByteArray("\0\0\0\4", 4));
        EXPECT_TRUE(wire->closedByPeer());
    }
    ASSERT_TRUE(waitUntil([this] { return server->ThreadCount() == 0; }));
    EXPECT_TRUE(server->RegisteredClients().isEmpty());
}

TEST_F(VmrSocketIPCServerTest, BadFramesAndEndCommandsCloseOnlyTheirConnection)
{
    IpcWire shortLength, endCommand, healthy;
    registerAs(shortLength, QStringLiteral("Short"));
    registerAs(endCommand, QStringLiteral("Ending"));
    registerAs(healthy, QStringLiteral("Healthy"));
    // The length counts the 8 bytes of session and type, so a length of 4 cannot cover even those,
    // and the connection is dropped.
    shortLength.sendRaw(QByteArray("\0\0\0\4\0\0\0\0\0\0\0\1", 12));
    endCommand.send(ipcEndConnection);
    EXPECT_TRUE(shortLength.closedByPeer());
    EXPECT_TRUE(endCommand.closedByPeer());
    // One thread remains for the healthy client, and the heartbeat below proves that it still
    // works.
    ASSERT_TRUE(waitUntil([this] { return server->ThreadCount() == 1; }));
    EXPECT_EQ(server->RegisteredClients(), QStringList {QStringLiteral("Healthy")});
    healthy.send(ipcHeartbeat);
    IpcFrame beat;
    EXPECT_TRUE(healthy.read(beat));
}

// Hostile clients each claim the largest body and send a few bytes of it: the server holds what
// arrived, not what was claimed, and serves the others meanwhile.
TEST_F(VmrSocketIPCServerTest, ClaimedBodiesTakeMemoryOnlyAsTheyArrive)
{
    // Taken before the first connection, so the difference includes buffers and threads for all
    // five clients.
    const qint64 heapBefore = heapInUse();
    IpcWire hostile[4];
    for (IpcWire &wire : hostile) {
        ASSERT_TRUE(wire.connectTo(quint16(server->Port())));
        TVmrStream claim;
        // The length is a 64 MiB body plus 8 bytes for session and type, of which 10 body bytes
        // are sent. Four such claims would be 256 MiB if reserved in advance, far above the 16 MiB
        // allowed below.
        claim.appendUInt4(64u * 1024 * 1024 + 8);
        claim.appendUInt4(7);
        claim.appendUInt4(ipcQueryServerCmd);
        claim.appendRaw(QByteArray(10, 'h'));
        wire.sendRaw(claim.data());
    }
    // Waits until the four connections are being served, so that the measurement covers them.
    ASSERT_TRUE(waitUntil([this] { return server->ThreadCount() == 4; }));
    IpcWire healthy;
    registerAs(healthy, QStringLiteral("Healthy"));
    runEventsFor(200);
    EXPECT_LT(heapInUse() - heapBefore, 16 * 1024 * 1024);
}

TEST_F(VmrSocketIPCServerTest, IdleThreadsSleep)
{
    IpcWire wire;
    registerAs(wire, QStringLiteral("Idle"));
    // Lets the registration finish first, so that its own wakeups are not counted as idle ones.
    ASSERT_TRUE(waitUntil([this] { return events.size() == 1; }));
    const qint64 listenerBefore = threadWakeups("VmrIPCListen");
    const qint64 clientBefore = threadWakeups("VmrIPCClient");
    // A negative count means that no thread has this name; without the check, a renamed thread
    // would pass the comparison below.
    ASSERT_GE(listenerBefore, 0) << "no listening thread found";
    ASSERT_GE(clientBefore, 0) << "no client thread found";
    runEventsFor(1000);
    // A thread that polled, say every 100 ms, would wake about ten times in this second; one that
    // blocks stays within 2.
    EXPECT_LE(threadWakeups("VmrIPCListen") - listenerBefore, 2);
    EXPECT_LE(threadWakeups("VmrIPCClient") - clientBefore, 2);
}
