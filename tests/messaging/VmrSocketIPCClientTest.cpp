/*
 * Runs the socket IPC client against an in-process fake server and checks both directions of the
 * traffic. Frames that the client sends are collected by the server and compared byte for byte,
 * while events that the client raises are written as text into log. Since the answers arrive
 * asynchronously, tests wait with waitUntil before they look at either. Canned answers have to be
 * installed on the server before activate, because registration starts as soon as the client
 * becomes active.
 */
#include "messaging/ipc/VmrSocketIPCClient.h"

#include "IpcWire.h"
#include "messaging/wire/VmrMsg.h"
#include "tests/support/FakeServer.h"

#include <gtest/gtest.h>

namespace {

// Builds a string field as a byte count followed by the bytes, so the count is right only for text
// already encoded as it should travel.
QByteArray ascii(const QByteArray &text)
{
    return FakeServer::uint4(quint32(text.size())) + text;
}

class VmrSocketIPCClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test programs that run at the same time from sharing one map. The
        // name is set before the client is created, so the client cannot pick up another program's
        // settings.
        TVmrIPCMap::setBlockName(
            QStringLiteral("OrvaneClientTest_%1").arg(QCoreApplication::applicationPid()));
        client = std::make_unique<TVmrSocketIPCClient>();
        client->SetIpPort(server.port());
        client->SetClientName(QStringLiteral("Viewer"));
        // The handlers capture this and write to log, so they may run only while the fixture is
        // alive.
        client->OnReceivedWorkingDirectory
            = [this](TVmrSocketIPCClient *) { log << QStringLiteral("registered"); };
        client->OnError = [this](quint32 code, const QString &text) {
            log << QStringLiteral("error %1 %2").arg(code).arg(text);
        };
        client->OnDisconnected = [this](quint32 code, const QString &text) {
            log << QStringLiteral("disconnected %1 %2").arg(code).arg(text);
        };
    }

    void TearDown() override
    {
        // Members are destroyed in reverse order, which would take log away before the client.
        // Resetting the client here ends it while log and server still exist.
        client.reset();
        TVmrIPCMap::setBlockName(QStringLiteral("Global\\Tessaro_3.2"));
    }

    void activate()
    {
        client->SetActive(true);
        // A failed ASSERT leaves only this helper, not the test that called it; the test then goes
        // on and fails at its own checks.
        ASSERT_TRUE(
            waitUntil([this] { return server.receivedCount(IPCM_RegisterClientCmd) == 1; }));
    }

    // Bodies of the frames of one type that the client sent.
    QList<QByteArray> sent(quint32 type) const
    {
        QList<QByteArray> bodies;
        // Keeps the order of arrival, so value(0) is the first matching frame and last() the
        // newest.
        for (const FakeFrame &frame : server.received())
            if (frame.type == type)
                bodies << frame.body;
        return bodies;
    }

    FakeServer server;
    std::unique_ptr<TVmrSocketIPCClient> client;
    QStringList log;
};

} // namespace

TEST_F(VmrSocketIPCClientTest, WithoutAMapItUsesTheDefaults)
{
    // A second client is built because SetUp has already changed the port and the name of the
    // fixture's client.
    TVmrSocketIPCClient fresh;
    EXPECT_EQ(fresh.IpPort(), 8005);
    EXPECT_EQ(fresh.HostIp(), QStringLiteral("Localhost"));
    EXPECT_EQ(fresh.HostPort(), 6789u);
    EXPECT_FALSE(fresh.IPCServerActive());
    EXPECT_EQ(fresh.ClientName(), QStringLiteral("Client"));
    EXPECT_TRUE(fresh.AutoCloseResponse());
}

TEST_F(VmrSocketIPCClientTest, RegistersAndAsksForTheClientListAfterTheAnswer)
{
    // The answer stops after the success flag and the directory. The fields behind them are
    // absent, and the checks below expect the host and port to keep their defaults.
    server.on(IPCM_RegisterClientCmd, [](const FakeFrame &request) {
        return std::vector<FakeFrame> {
            {request.session, IPCM_RegisterClientAck, FakeServer::boolean(true) + ascii("/work")}};
    });
    activate();
    EXPECT_EQ(sent(IPCM_RegisterClientCmd).value(0),
        ascii("Viewer") + ascii(QCoreApplication::applicationFilePath().toLatin1()));
    ASSERT_TRUE(waitUntil([this] { return log.contains(QStringLiteral("registered")); }));
    EXPECT_TRUE(client->Registered());
    EXPECT_EQ(client->ServerWorkingDirectory(), QStringLiteral("/work"));
    EXPECT_EQ(client->HostIp(), QStringLiteral("Localhost")) << "a short answer leaves the rest";
    EXPECT_EQ(client->HostPort(), 6789u);
    // The list is requested only after the registered event: at this point the count must still be
    // 0, and the next wait sees it become 1.
    EXPECT_EQ(server.receivedCount(IPCM_EnumerateClientsStartCmd), 0);
    ASSERT_TRUE(
        waitUntil([this] { return server.receivedCount(IPCM_EnumerateClientsStartCmd) == 1; }));
}

TEST_F(VmrSocketIPCClientTest, AFullRegistrationAnswerFillsEverything)
{
    server.on(IPCM_RegisterClientCmd, [](const FakeFrame &request) {
        // The field order is the wire format: flag, working directory, host, port, user, password,
        // mode, application directory. A field moved here would shift everything read after it.
        const QByteArray body = FakeServer::boolean(true) + ascii("/work") + ascii("10.0.0.2")
            + FakeServer::uint4(7000) + FakeServer::unicode(QStringLiteral("user"))
            + FakeServer::unicode(QStringLiteral("secret")) + FakeServer::uint4(0x100)
            + ascii("/app");
        return std::vector<FakeFrame> {{request.session, IPCM_RegisterClientAck, body}};
    });
    activate();
    ASSERT_TRUE(waitUntil([this] { return log.contains(QStringLiteral("registered")); }));
    EXPECT_EQ(client->HostIp(), QStringLiteral("10.0.0.2"));
    EXPECT_EQ(client->HostPort(), 7000u);
    EXPECT_EQ(client->UserName(), QStringLiteral("user"));
    EXPECT_EQ(client->Password(), QStringLiteral("secret"));
    // The mode was sent as 0x100, whose low byte is 0; reading the whole number would give 256
    // instead.
    EXPECT_EQ(client->OperationMode(), omLocalOnly) << "only the low byte counts";
    EXPECT_EQ(client->ApplicationDirectory(), QStringLiteral("/app"));
}

TEST_F(VmrSocketIPCClientTest, TurnsServerMessagesIntoEventsAndAnswers)
{
    // This handler sets success and the one for show leaves it alone, so the two acknowledgements
    // must carry true and false. That proves the handler's result reaches the server and that the
    // default is false.
    client->OnHide = [this](TVmrSocketIPCClient *, bool &success) {
        log << QStringLiteral("hide");
        success = true;
    };
    client->OnShow = [this](TVmrSocketIPCClient *, bool &) { log << QStringLiteral("show"); };
    client->OnClose = [this](TVmrSocketIPCClient *sender) {
        log << QStringLiteral("close %1").arg(sender->Closing());
    };
    client->OnClientListUpdate = [this](TVmrSocketIPCClient *sender) {
        log << QStringLiteral("clients ") + sender->RegisteredClients().join(QLatin1Char(','));
    };
    // Position 0 and a first value of 5 show that the source name and the transaction number are
    // already taken off, so the handler sees just the sender's payload.
    client->OnForwardedMsg = [this](TVmrSocketIPCClient *, const QString &source, TVmrMsg *msg) {
        log << QStringLiteral("forwarded %1 %2 %3")
                   .arg(source)
                   .arg(msg->position())
                   .arg(msg->readUInt4());
    };
    client->OnForwardedMessageAck = [this](int tranNo, int code) {
        log << QStringLiteral("ack %1 %2").arg(tranNo).arg(code);
    };
    activate();
    struct Case
    {
        quint32 type;
        QByteArray body;
        QString event;
        // Zero means that no answer is expected, and the loop then checks the event alone.
        quint32 answerType;
        QByteArray answer;
    };
    // The forwarded case carries 1240 as its transaction number, and the same 1240 must come back
    // in the acknowledgement. The hide case adds 0x100 to the state to show that the higher bits
    // are ignored.
    const Case cases[] = {
        {IPCM_SetWindowStateCmd, FakeServer::uint4(0x100 | icHide), QStringLiteral("hide"),
            IPCM_SetWindowStateAck, FakeServer::boolean(true)},
        {IPCM_SetWindowStateCmd, FakeServer::uint4(icShow), QStringLiteral("show"),
            IPCM_SetWindowStateAck, FakeServer::boolean(false)},
        {IPCM_CloseCmd, {}, QStringLiteral("close 1"), IPCM_CloseResp, FakeServer::uint4(crOk)},
        {IPCM_ForwardedMessageNotification,
            ascii("Generator") + FakeServer::uint4(1240) + FakeServer::uint4(5),
            QStringLiteral("forwarded Generator 0 5"), IPCM_ForwardMessageNotificationAck,
            FakeServer::uint4(1240)},
        {IPCM_EnumerateClientsNotification, FakeServer::uint4(2) + ascii("A") + ascii("Viewer"),
            QStringLiteral("clients A,Viewer"), 0, {}},
        {IPCM_ForwardMessageAck, FakeServer::uint4(3) + FakeServer::uint4(1),
            QStringLiteral("ack 3 1"), 0, {}},
        {ipcMessageRejectedNotification, FakeServer::uint4(1),
            QStringLiteral("error 1 unsupported message type"), 0, {}},
        {4711, {}, QStringLiteral("error 0 Message not handled"), 0, {}},
    };
    for (const Case &c : cases) {
        log.clear();
        // Two cases share one answer type, so the wait compares with the count before the send.
        // Waiting for a count of 1 would let the second case pass on the first one's answer.
        const int answersBefore = c.answerType ? server.receivedCount(c.answerType) : 0;
        server.send({1, c.type, c.body});
        ASSERT_TRUE(waitUntil([&] { return log.contains(c.event); }))
            << c.type << " " << log.join('|').toStdString();
        if (c.answerType) {
            ASSERT_TRUE(waitUntil([&] {
                return server.receivedCount(c.answerType) > answersBefore;
            })) << c.type;
            // The bodies are compared as hex so that a mismatch prints readable bytes.
            EXPECT_EQ(sent(c.answerType).last().toHex(' '), c.answer.toHex(' ')) << c.type;
        }
    }
    // Closing was 1 inside OnClose, as the text "close 1" shows, and has to be false again once
    // the request is answered.
    EXPECT_FALSE(client->Closing());
    // One copy of the list serves both searches, because the iterators are compared and subtracted
    // and must belong to the same container.
    const QList<FakeFrame> frames = server.received();
    const auto closeSeen = std::find_if(frames.begin(), frames.end(),
        [](const FakeFrame &f) { return f.type == IPCM_CloseCmdReceived; });
    const auto closeAnswer = std::find_if(
        frames.begin(), frames.end(), [](const FakeFrame &f) { return f.type == IPCM_CloseResp; });
    EXPECT_LT(closeSeen - frames.begin(), closeAnswer - frames.begin()) << "1521 goes out first";
}

TEST_F(VmrSocketIPCClientTest, IgnoresUnknownWindowStatesAndAsksBeforeClosing)
{
    client->OnRestore = [this](TVmrSocketIPCClient *, bool &) { log << QStringLiteral("restore"); };
    client->OnCloseQuery = [this](TVmrSocketIPCClient *, TIPCCloseResponse &answer) {
        log << QStringLiteral("query");
        answer = crCancel;
    };
    client->OnClose = [this](TVmrSocketIPCClient *) { log << QStringLiteral("close"); };
    activate();
    // The state goes out before the close request. When the close answer arrives, the state has
    // been dealt with, so a count of 0 acknowledgements is a real result and not just an early
    // look.
    server.send({1, IPCM_SetWindowStateCmd, FakeServer::uint4(3)});
    server.send({1, IPCM_CloseCmd, {}});
    ASSERT_TRUE(waitUntil([this] { return server.receivedCount(IPCM_CloseResp) == 1; }));
    EXPECT_EQ(log, (QStringList {QStringLiteral("restore"), QStringLiteral("query")}));
    // The query handler's crCancel is what travels back, and the missing "close" in log shows that
    // OnClose is not raised after a refusal.
    EXPECT_EQ(sent(IPCM_CloseResp).value(0), FakeServer::uint4(crCancel));
    EXPECT_EQ(server.receivedCount(IPCM_SetWindowStateAck), 0);
}

TEST_F(VmrSocketIPCClientTest, ForwardsCarryIncreasingTransactionNumbers)
{
    activate();
    for (int i = 0; i < 2; ++i) {
        // The message starts with type 0 and SendClientMessage sets the forwarding type on it. The
        // caller keeps its own reference: it reads msgType after the send and then releases.
        TVmrMsg *msg = TVmrMsg::createMsg(0);
        msg->appendUInt4(5);
        client->SendClientMessage(QStringLiteral("PX700"), msg);
        EXPECT_EQ(msg->msgType, quint32(IPCM_ForwardMessage));
        msg->release();
    }
    client->RestoreClient(QStringLiteral("Generator"));
    // The restore command is sent last on the same connection, so its arrival means that both
    // forwards are already in the server's list.
    ASSERT_TRUE(waitUntil([this] { return server.receivedCount(IPCM_RestoreClientCmd) == 1; }));
    // The body is target name, transaction number, payload. The numbers run 1, 2 while name and
    // payload stay the same.
    EXPECT_EQ(sent(IPCM_ForwardMessage),
        (QList<QByteArray> {ascii("PX700") + FakeServer::uint4(1) + FakeServer::uint4(5),
            ascii("PX700") + FakeServer::uint4(2) + FakeServer::uint4(5)}));
    EXPECT_EQ(sent(IPCM_RestoreClientCmd).value(0), ascii("Generator"));
}

TEST_F(VmrSocketIPCClientTest, AFailedConnectionDeactivatesTheClient)
{
    server.refuseConnections(true);
    // The helper activate is not used here, since it would wait for a registration that a refused
    // connection can never deliver.
    client->SetActive(true);
    ASSERT_TRUE(waitUntil([this] { return !client->Active(); }));
    EXPECT_TRUE(log.contains(QStringLiteral("disconnected 8 Connect Failed")))
        << log.join('|').toStdString();
    // With the client inactive, these calls must return without a connection to write to.
    client->RestoreClient(QStringLiteral("nobody"));
    client->SendCloseResponse(crOk);
    EXPECT_EQ(client->SockConnection(), nullptr);
}
