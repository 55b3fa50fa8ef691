// Answers the stand-in server never sends: bodies cut short or running on, and answers to
// transactions the component does not hold, from a scripted fake server.
#include "FakeServerFixture.h"

#include "client/station/StationTools.h"

#include <QFile>

namespace {

// Each test scripts the fake server's reply to one or more request numbers and then reads the log
// that the handlers fill. The map has one port, COM1, with the logger L1 below it. A body that is
// too short and one that is too long give the same error 5, which names the message.
class MalformedAnswersTest : public FakeServerFixture
{
protected:
    void SetUp() override
    {
        serveMap({{ldiComPort, 1, "COM1", 0}, {ldiQL95, 2, "L1", 1}});
        tools.OnError = [this](QObject *, int code, const QString &text) {
            log.append(QStringLiteral("error %1 %2").arg(code).arg(text));
        };
        tools.OnMapChanged = [this](QObject *, int) { log.append("map"); };
        tools.OnClockChecked
            = [this](QObject *, const QString &station, qint64, qint64, qint64, int code) {
                  log.append(QStringLiteral("checked %1 %2").arg(station).arg(code));
              };
        tools.OnFileSent = [this](QObject *, const QString &station, int code) {
            log.append(QStringLiteral("sent %1 %2").arg(station).arg(code));
        };
        tools.OnFileReceived = [this](QObject *, const QString &station, int code) {
            log.append(QStringLiteral("received %1 %2").arg(station).arg(code));
        };
        tools.OnProgSettingsChanged
            = [this](QObject *, const QString &station) { log.append("program " + station); };
    }

    // Returns once the map has arrived, with the log cut after its "map" line: a log of "a",
    // "map", "b" becomes just "b". Replies to requests that the map sets off must be scripted
    // before this call.
    void connect(bool monitor = false)
    {
        tools.SetMonitorSettings(monitor);
        connectComponent(tools);
        ASSERT_TRUE(waitFor([&] { return log.contains("map"); }, 10000));
        // An answer to what the map set off may already have arrived with it: it stays.
        log.remove(0, log.indexOf("map") + 1);
    }

    TStationTools tools;
};

TEST_F(MalformedAnswersTest, AMapThatRunsOnIsReportedAndStillApplied)
{
    // Replaces the map from SetUp with a single logger at the root and one byte left over. The
    // component is connected directly here, since connect() would strip the "map" line that this
    // test looks for.
    serveMap({{ldiQL95, 2, "L1", 0}}, QByteArray(1, 'x'));
    tools.SetMonitorSettings(false);
    connectComponent(tools);
    EXPECT_TRUE(logHas(
        {"map", "error 5 Internal Error! Not at end of message in \"NetworkMapNotification\""}));
    EXPECT_EQ(tools.Stations(), "L1\r\n");
}

TEST_F(MalformedAnswersTest, AClockAnswerShortOfItsTimesIsCaught)
{
    server.on(255, [](const FakeFrame &request) {
        // The body stops after the code and one time, while OnClockChecked hands on three. The
        // code 1 is still reported, followed by the error.
        TVmrStream times;
        times.appendInt8(1000);
        return std::vector<FakeFrame> {answer(request, 256, FakeServer::uint4(1) + times.data())};
    });
    connect();
    ASSERT_TRUE(tools.CheckClock("L1"));
    EXPECT_TRUE(logHas(
        {"checked L1 1", "error 5 Internal Error! Not at end of message in \"ClockCheckAck\""}));
}

TEST_F(MalformedAnswersTest, AnswersToTransactionsNotHeldAreIgnored)
{
    server.on(255, [](const FakeFrame &request) {
        // The transaction number is the first field of the request. Each frame answers that number
        // plus 100, so a check sent as 5 would get answers for 105, which the component never
        // opened. The three frames cover a clock check, a program retrieval and a program send.
        TVmrStream fields(request.body);
        const quint32 other = fields.readUInt4() + 100;
        return std::vector<FakeFrame> {
            {request.session, 256, FakeServer::uint4(other) + FakeServer::uint4(3)},
            {request.session, 236, FakeServer::uint4(other) + FakeServer::uint4(0)},
            {request.session, 234, FakeServer::uint4(other) + QByteArray(12, '\0')}};
    });
    connect();
    ASSERT_TRUE(tools.CheckClock("L1"));
    // That nothing happens cannot be waited for, so events run for a fixed time. The clock check
    // stays unanswered, and therefore no "checked" line may appear either.
    runEventsFor(200);
    EXPECT_TRUE(log.isEmpty()) << log.join(", ").toStdString();
}

TEST_F(MalformedAnswersTest, ASendStatusThatRunsOnIsReportedAfterTheResult)
{
    // The status is complete after its three numbers, and "xy" runs on behind them. The send still
    // counts as finished with code 0; the surplus is reported separately.
    server.on(232, [](const FakeFrame &request) {
        return std::vector<FakeFrame> {answer(request, 234,
            FakeServer::uint4(0) + FakeServer::uint4(4) + FakeServer::uint4(4) + "xy")};
    });
    connect();
    QFile program(work.file("p.dld"));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write("PROG");
    // The file is closed before the send so that its bytes are on disk when the component opens
    // it.
    program.close();
    ASSERT_TRUE(tools.SendProgramToStation("L1", program.fileName()));
    EXPECT_TRUE(logHas({"sent L1 0",
        "error 5 Internal Error! Not at end of message in \"ProgFileSendStatusNotification\""}));
}

TEST_F(MalformedAnswersTest, AFragmentShortOfItsCountCancelsTheRetrieval)
{
    // The fragment announces 100 bytes and carries three.
    server.on(235, [](const FakeFrame &request) {
        return std::vector<FakeFrame> {
            answer(request, 236, FakeServer::uint4(0) + FakeServer::uint4(100) + "abc")};
    });
    connect();
    const QString target = work.file("program.dld");
    // The target already holds a file, which shows that a retrieval broken off halfway leaves the
    // old contents alone.
    QFile existing(target);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("old");
    existing.close();
    ASSERT_TRUE(tools.GetProgramFromStation("L1", target, false));
    EXPECT_TRUE(
        logHas({"error 5 Internal Error! Not at end of message in \"ProgFileReceiveAck\""}));
    // The cancel is sent after the error is raised, so it has to arrive before the last received
    // frame is looked at. Its body ends in a flag, and true there means cancel.
    ASSERT_TRUE(waitFor([&] { return server.receivedCount(237) == 1; }));
    EXPECT_EQ(server.received().last().body.right(1), FakeServer::boolean(true));
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), "old");
    // The retrieval is over: another may start.
    EXPECT_TRUE(tools.GetProgramFromStation("L1", target, false));
}

TEST_F(MalformedAnswersTest, ASettingLongerThanTheBodyIsCaught)
{
    server.on(304, [](const FakeFrame &request) {
        // The list announces two settings, each written as id, length and bytes. The first is
        // whole, so the reader has to step over exactly two bytes to find the second, which claims
        // 400 bytes and has five.
        QByteArray settings = FakeServer::uint4(2);
        // An id the component skips, then the compile results cut short.
        settings += FakeServer::uint4(14) + FakeServer::uint4(2) + "ab";
        settings += FakeServer::uint4(13) + FakeServer::uint4(400) + "short";
        return std::vector<FakeFrame> {answer(request, 305, settings)};
    });
    // Passing true makes the component ask for the settings by itself once the map is there, so
    // the reply to 304 has to be scripted by now.
    connect(true);
    EXPECT_TRUE(logHas(
        {"error 5 Internal Error! Not at end of message in \"SettingsEnumerateNotification\""}));
    // The cut value is dropped as a whole; "short" must not turn up as a result.
    EXPECT_TRUE(tools.GetCompileResults("L1").isEmpty());
}

TEST_F(MalformedAnswersTest, ALinkTheServerRefusesToStartIsAConnectionStartFailure)
{
    server.on(356, [](const FakeFrame &request) {
        // The rejection carries the refused message back in full: length, session, type and body.
        // The length counts the session and the type but not itself, so a body of 12 bytes gives
        // 20. From this copy the component can tell that the refusal concerns L1.
        const QByteArray rejected = FakeServer::uint4(quint32(request.body.size()) + 8)
            + FakeServer::uint4(request.session) + FakeServer::uint4(356) + request.body;
        return std::vector<FakeFrame> {{request.session, 4, FakeServer::uint4(1) + rejected}};
    });
    connect();
    ASSERT_TRUE(tools.ConnectToStation("L1", true));
    ASSERT_TRUE(waitFor([&] { return !log.isEmpty(); }));
    EXPECT_TRUE(log.first().startsWith("error 3 Message rejected for L1!"))
        << log.first().toStdString();
}

TEST_F(MalformedAnswersTest, ARefusedTableSettingIsAFailure)
{
    server.on(252, [](const FakeFrame &request) {
        return std::vector<FakeFrame> {answer(request, 253, FakeServer::uint4(1))};
    });
    server.on(203, [](const FakeFrame &request) {
        return std::vector<FakeFrame> {answer(
            request, 231, FakeServer::uint4(1) + FakeServer::uint4(28) + FakeServer::uint4(3))};
    });
    // Code 13 is none of the numbers the server sends here, so it is the component's own result
    // for the refused setting.
    tools.OnTablesUpdated = [this](QObject *, const QString &station, int code) {
        log.append(QStringLiteral("tables %1 %2").arg(station).arg(code));
    };
    connect();
    ASSERT_TRUE(tools.UpdateTableDefs("L1", 1));
    EXPECT_TRUE(logHas({"tables L1 13"}));
}

} // namespace
