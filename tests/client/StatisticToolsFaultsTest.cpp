// The statistics tools against answers the stand-in never sends, from a scripted fake server:
// broker lists that are not the answer to the component's own search, records for no table of
// its own, and the value codes of a record.
#include "FakeServerFixture.h"

#include "client/statistics/StatisticTools.h"

#include <atomic>

namespace {

// The cast keeps the bit pattern, so -1 goes out as four bytes of FF.
QByteArray int4(qint32 value)
{
    return FakeServer::uint4(quint32(value));
}

// A broker list: per broker two numbers, its kind and its name.
QByteArray brokers(const QList<QPair<qint32, QString>> &list)
{
    // The count leads the list and alone tells where it ends: {{1, "L1"}, {4, "Stats"}} becomes 2,
    // then 0, 0, 1, L1, then 0, 0, 4, Stats.
    QByteArray body = int4(qint32(list.size()));
    for (const auto &[kind, name] : list)
        body += int4(0) + int4(0) + int4(kind) + FakeServer::unicode(name);
    return body;
}

// A notification body after its transaction: success and one record (number, file mark, time
// stamp, the values' size as given, the values).
QByteArray oneRecord(const QByteArray &values, quint32 size)
{
    TVmrStream block;
    block.appendUInt4(1);
    block.appendUInt4(1);
    block.appendUInt4(0);
    block.appendUInt4(0);
    block.appendInt8(0);
    // The size is written as the caller states it, not measured from the values, so a test can
    // announce 4 bytes and deliver 2.
    block.appendUInt4(size);
    block.appendRaw(values);
    return block.data();
}

// Scripts a whole session by message number: the broker search 146 gets its list in 147, 151 tells
// which session the component uses for the broker, and 400 gets the table in 401. Tests add their
// own handler for 405, answered by 406 with the fields and 407 with a record; a 408 from the
// component asks for more. The callbacks write into the log, which tests compare as text.
class StatisticToolsFaultsTest : public FakeServerFixture
{
protected:
    void SetUp() override
    {
        serveMap({{ldiComPort, 1, "COM1", 0}, {ldiQL95, 2, "L1", 1}});
        // The broker of kind 4 is the one that matters here: with only the kind 1 entry, as in a
        // later test, nothing can be followed.
        serveBrokers(brokers({{1, "L1"}, {4, "Stats"}}));
        // The fields have to be read in order: a number and a name are skipped to reach the
        // session number. Nothing is sent back.
        server.on(151, [this](const FakeFrame &request) {
            TVmrStream fields(request.body);
            fields.readUInt4();
            fields.readUnicodeString();
            brokerSession = fields.readUInt4();
            return std::vector<FakeFrame>();
        });
        server.on(400, [](const FakeFrame &request) {
            return std::vector<FakeFrame> {answer(request, 401,
                FakeServer::uint4(1) + int4(1) + FakeServer::unicode("L1_std") + int4(1))};
        });
        statistics.OnMap = [this](QObject *, int) { log.append("map"); };
        statistics.OnDeviceReady = [this](QObject *, const QString &station, bool historical) {
            log.append(QStringLiteral("ready %1 %2").arg(station).arg(historical));
        };
        // A bool prints as 0 or 1, so a record with more set to false is logged as "statistic L1
        // 0".
        statistics.OnStatistic = [this](QObject *, const QString &station, bool more) {
            log.append(QStringLiteral("statistic %1 %2").arg(station).arg(more));
        };
        statistics.OnError = [this](QObject *, int code, const QString &text) {
            log.append(QStringLiteral("error %1 %2").arg(code).arg(text));
        };
    }

    // Answers the broker search with this list, remembering the search's session and
    // transaction.
    void serveBrokers(const QByteArray &list)
    {
        // The list is captured by value because the handler runs long after this call has
        // returned. A test may call again before connecting to put another list in place of the
        // one from SetUp.
        server.on(146, [this, list](const FakeFrame &request) {
            serverSession = request.session;
            searchTransaction = transactionOf(request);
            return std::vector<FakeFrame> {answer(request, 147, FakeServer::uint4(1) + list)};
        });
    }

    void connectAndFindTheBroker()
    {
        connectComponent(statistics);
        ASSERT_TRUE(logHas({"map", "ready L1 0"}));
        // The "map" of the connection has to go, or the wait in sendThenMap would be satisfied
        // before its frames arrive.
        log.clear();
    }

    // What arrives after the frames has waited for them: a map is the last thing to come.
    void sendThenMap(const QList<FakeFrame> &frames)
    {
        for (const FakeFrame &frame : frames)
            server.send(frame);
        server.send({serverSession, 105, networkMapBody({{ldiQL95, 2, "L1", 0}}).data()});
        ASSERT_TRUE(waitFor([&] { return log.contains("map"); }));
    }

    TStatisticTools statistics;
    // These three are written inside the server's handlers and read by the test body; atomics keep
    // that sound if the two run on different threads. They hold 0 until the matching request has
    // come in.
    std::atomic<quint32> serverSession = 0;
    std::atomic<quint32> searchTransaction = 0;
    std::atomic<quint32> brokerSession = 0;
};

TEST_F(StatisticToolsFaultsTest, OnlyTheAnswerToItsOwnSearchReplacesTheBroker)
{
    connectAndFindTheBroker();
    const QByteArray other = brokers({{4, "Other"}});
    // Three answers that must change nothing: one for a transaction one too high, one for the
    // right transaction but with result 2 instead of 1 and no list, and one for transaction 0.
    sendThenMap({
        {serverSession, 147,
            FakeServer::uint4(searchTransaction + 1) + FakeServer::uint4(1) + other},
        {serverSession, 147, FakeServer::uint4(searchTransaction) + FakeServer::uint4(2)},
        {serverSession, 147, FakeServer::uint4(0) + FakeServer::uint4(1) + other},
    });
    // Taking up "Other" would show as a second 151; the one counted belongs to "Stats".
    EXPECT_EQ(server.receivedCount(151), 1);
    EXPECT_TRUE(statistics.MonitorStatistics("L1", true));
    EXPECT_FALSE(log.join(' ').contains("error")) << log.join(", ").toStdString();
}

TEST_F(StatisticToolsFaultsTest, WithoutAStatisticsBrokerNothingIsFollowed)
{
    // The count of 1 ends the list after "L1", so the extra byte is left over and raises the
    // error, while the list itself holds no broker of kind 4.
    serveBrokers(brokers({{1, "L1"}}) + QByteArray(1, 'x'));
    connectComponent(statistics);
    EXPECT_TRUE(logHas({"map",
        "error 6 Internal Error! Not at end of message in \"DataBrokersEnumerateNotification\""}));
    EXPECT_FALSE(statistics.MonitorStatistics("L1", true));
    EXPECT_FALSE(statistics.StopMonitoring("L1", false));
    EXPECT_EQ(statistics.GetStatusValue("L1", "Line State", false), QVariant(-1));
    EXPECT_EQ(server.receivedCount(151), 0);
}

TEST_F(StatisticToolsFaultsTest, ARecordForNoTableOfItsOwnIsReportedAndNotContinued)
{
    connectAndFindTheBroker();
    // 999 stands where the transaction goes and matches no request for a table. Success and one
    // record follow, then 20 zero bytes that fill an empty record's head: 4 for the number, 4 for
    // the file mark, 8 for the time stamp, 4 for the size.
    TVmrStream record;
    record.appendUInt4(999);
    record.appendUInt4(1);
    record.appendUInt4(1);
    record.appendRaw(QByteArray(20, '\0'));
    server.send({brokerSession, 407, record.data()});
    EXPECT_TRUE(logHas({"error 2 Unable to find the table in the data advise notification."}));
    // Gives a wrongly sent 408 time to arrive; counting at once would find 0 in either case.
    runEventsFor(100);
    EXPECT_EQ(server.receivedCount(408), 0);
}

// Each value of a record by its field's code; the 16-bit codes read unsigned.
TEST_F(StatisticToolsFaultsTest, RecordValuesFollowTheirFieldCodes)
{
    struct Column
    {
        const char *name;
        qint32 code;
        QByteArray bytes;
        QVariant expected;
    };
    // The bytes are big-endian: 9c40 is 40000, where a signed reading would give -25536. The same
    // ffff is 65535 under code 21 but -1 under code 5. Code 16 takes no bytes and yields an
    // invalid QVariant, so the next column starts where it would have.
    const QList<Column> columns = {
        {"Watchdog Err", 2, QByteArray::fromHex("9c40"), QVariant::fromValue<quint16>(40000)},
        {"Low 5v", 21, QByteArray::fromHex("ffff"), QVariant::fromValue<quint16>(65535)},
        {"Holes", 5, QByteArray::fromHex("ffff"), QVariant::fromValue<qint16>(-1)},
        {"Coll Enabled", 10, QByteArray::fromHex("ff"), QVariant(true)},
        {"Coll State", 11, QByteArray("A"), QVariant(QString("A"))},
        {"Logger Ver", 16, QByteArray(), QVariant()},
        {"Last Clk Diff", 14, QByteArray::fromHex("ffffffffffffff9c"), QVariant(qint64(-100))},
    };
    server.on(405, [columns](const FakeFrame &request) {
        QByteArray fields = FakeServer::uint4(quint32(columns.size()));
        QByteArray values;
        // Descriptions and values grow in the same loop because the record carries no marks
        // between values: each is found by the widths of those before it, and one wrong width
        // shifts all that follow.
        for (const Column &column : columns) {
            // The field name is the title without its spaces, "Low5v" for "Low 5v"; the title
            // itself is the last string.
            fields += FakeServer::unicode(QString(column.name).remove(' ')) + int4(column.code)
                + int4(0) + FakeServer::unicode("") + FakeServer::unicode("")
                + FakeServer::unicode(column.name) + int4(0);
            values += column.bytes;
        }
        // The fields go ahead of the record, which can't be read without them.
        return std::vector<FakeFrame> {answer(request, 406, FakeServer::uint4(1) + fields),
            answer(request, 407, oneRecord(values, quint32(values.size())))};
    });
    connectAndFindTheBroker();
    ASSERT_TRUE(statistics.MonitorStatistics("L1", true));
    ASSERT_TRUE(logHas({"statistic L1 0"}));
    for (const Column &column : columns)
        EXPECT_EQ(statistics.GetStatusValue("L1", column.name, false), column.expected)
            << column.name;
    EXPECT_TRUE(waitFor([&] { return server.receivedCount(408) == 1; }));
}

TEST_F(StatisticToolsFaultsTest, ARecordCutShortIsReportedAndGoesOn)
{
    server.on(405, [](const FakeFrame &request) {
        const QByteArray field = FakeServer::unicode("LineState") + int4(3) + int4(0)
            + FakeServer::unicode("") + FakeServer::unicode("") + FakeServer::unicode("Line State")
            + int4(0);
        // The field's four bytes cut short to two.
        return std::vector<FakeFrame> {
            answer(request, 406, FakeServer::uint4(1) + FakeServer::uint4(1) + field),
            answer(request, 407, oneRecord(QByteArray::fromHex("0003"), 4))};
    });
    connectAndFindTheBroker();
    ASSERT_TRUE(statistics.MonitorStatistics("L1", true));
    // The record announces 4 bytes and brings 2, so reading it fails with the message's name in
    // the text.
    EXPECT_TRUE(
        logHas({"error 6 Internal Error! Not at end of message in \"DataAdviseNotification\""}));
    // Unlike a record for an unknown table, a damaged one is still followed by a 408, so the
    // table's later records can come.
    EXPECT_TRUE(waitFor([&] { return server.receivedCount(408) == 1; }));
}

} // namespace
