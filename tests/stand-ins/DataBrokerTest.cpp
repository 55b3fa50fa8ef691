// A station's data broker: table definitions, and data advises whose records arrive block by
// block as the stand-in's clock moves on, starting where the client asked.
#include "messaging/wire/VmrStream.h"
#include "platform/ServerTime.h"
#include "stand-ins/commserver/CommServer.h"
#include "stand-ins/commserver/ServerState.h"
#include "stand-ins/commserver/protocol/ServerProtocol.h"
#include "tests/stand-ins/LoggersOnServerTime.h"
#include "tests/stand-ins/ProtocolFixture.h"
#include "tests/stand-ins/ServerTestClient.h"
#include "tests/stand-ins/StandInClock.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QList>

using namespace commserver;

namespace {

// An advise start as the data collector builds it, with a field selection of names and
// subscripts.
struct AdviseStart
{
    // Tests that keep this default pass 7 to continueAdvise() and recordNumbers(), so a change
    // here has to be made there too.
    quint32 transaction = 7;
    QString table = QStringLiteral("Data5s");
    // Left empty, the advise delivers the whole table. A field with no subscripts stands for all
    // of its elements.
    QList<QPair<QString, QList<quint32>>> fields;
    // The largest number of records in one block. BlocksFollowTheClock counts on 25: its second
    // block runs from record 2 to 26.
    quint32 maxRecords = 25;
    quint32 order = 1;
    quint32 option = 1;
    quint32 recordNumber = 0;
    // Read according to the option: an absolute time with option 2, a length of time back from now
    // with option 5.
    qint64 timeStamp = 0;
};

// Fixture with a logged-on connection and a broker session open to QL95_Field. Time stands still
// until a test calls advance(), so the records that exist at each step are known exactly.
class DataBrokerTest : public ProtocolFixture
{
protected:
    void SetUp() override
    {
        openAndLogOn();
        // The records' times below are counted from the start.
        startClockShownByEveryLogger(state, startTime());
        TVmrStream open;
        open.appendUInt4(0);
        open.appendUnicodeString(QStringLiteral("QL95_Field"));
        open.appendUInt4(Broker);
        send(1, 151, open.data());
        // Drops the replies to the open, so that the first only() of a test counts just the frames
        // that test caused.
        received();
    }

    // Takes all the frames waiting and expects exactly one, of this type and on the broker
    // session. It therefore also proves that nothing else was sent.
    Frame only(quint32 type)
    {
        const QList<Frame> frames = received();
        EXPECT_EQ(frames.size(), 1);
        // EXPECT lets the test run on, so this keeps frames[0] from being read out of an empty
        // list. The caller gets a default frame, whose checks then fail.
        if (frames.size() != 1)
            return {};
        EXPECT_EQ(frames[0].session, Broker);
        EXPECT_EQ(frames[0].type, type);
        return frames[0];
    }

    // Sends the start but reads no reply: when records already exist, the first block arrives
    // together with the acknowledgement, and the test decides how to take them.
    void startAdvise(const AdviseStart &start)
    {
        TVmrStream body;
        body.appendUInt4(start.transaction);
        body.appendUnicodeString(start.table);
        // The field count comes first, then for each field its name and its own subscript count,
        // which is 0 when the whole field is wanted.
        body.appendUInt31(qint32(start.fields.size()));
        for (const auto &[name, subscripts] : start.fields) {
            body.appendUnicodeString(name);
            body.appendUInt4(quint32(subscripts.size()));
            for (quint32 subscript : subscripts)
                body.appendUInt4(subscript);
        }
        body.appendUInt4(start.maxRecords);
        body.appendUInt4(start.order);
        body.appendBool(true);
        body.appendUInt4(start.option);
        body.appendUInt4(0);
        body.appendUInt4(start.recordNumber);
        body.appendInt8(start.timeStamp);
        body.appendBool(false);
        send(Broker, 405, body.data());
    }

    // With stop false this asks for the next block; with stop true it ends the advise, which the
    // server answers with a last 407.
    void continueAdvise(quint32 transaction, bool stop)
    {
        TVmrStream body;
        body.appendUInt4(transaction);
        body.appendBool(stop);
        send(Broker, 408, body.data());
    }

    // The clock must move before the refresh, because the refresh is where the protocol sends what
    // has become due at the new time.
    void advance(qint64 nanoseconds)
    {
        state.advanceClock(nanoseconds);
        protocol.refresh();
    }
};

// The record numbers of a block, and each record's header checked against its values.
QList<quint32> recordNumbers(const Frame &block, quint32 transaction, qint64 interval,
    qint64 firstRecordTime, int valueBytes)
{
    TVmrStream fields(block.body);
    EXPECT_EQ(fields.readUInt4(), transaction);
    EXPECT_EQ(fields.readUInt4(), 1u);
    const quint32 count = fields.readUInt4();
    QList<quint32> numbers;
    // The overrun test ends the loop at the end of the body, so a wrong count cannot keep it
    // reading.
    for (quint32 i = 0; i < count && !fields.overrun(); ++i) {
        const quint32 number = fields.readUInt4();
        EXPECT_EQ(fields.readUInt4(), 0u);
        // firstRecordTime belongs to record 0. With 5 s records the first is at 5 s, and record 2
        // is due at 5 + 2 * 5 = 15 s.
        EXPECT_EQ(fields.readInt8(), firstRecordTime + qint64(number) * interval);
        EXPECT_EQ(fields.readUInt4(), quint32(valueBytes));
        // The values are stepped over here; AdviseDescribesItsFieldsAndDecodesToTheWorldsValues
        // decodes them.
        fields.readRaw(valueBytes);
        numbers.append(number);
    }
    EXPECT_TRUE(fields.allRead());
    return numbers;
}

// Both ends are included: range(2, 4) is 2, 3, 4, and range(19, 19) holds one record.
QList<quint32> range(quint32 first, quint32 last)
{
    QList<quint32> numbers;
    for (quint32 n = first; n <= last; ++n)
        numbers.append(n);
    return numbers;
}

} // namespace

TEST_F(DataBrokerTest, ListsTheTablesAndDefinesEach)
{
    TVmrStream enumerate;
    enumerate.appendUInt4(3);
    enumerate.appendBool(true);
    send(Broker, 400, enumerate.data());
    TVmrStream list(only(401).body);
    EXPECT_EQ(list.readUInt4(), 3u);
    EXPECT_EQ(list.readUInt4(), 1u);
    // An ASSERT, since the loop below reads exactly five entries and would make no sense of a list
    // of another length.
    ASSERT_EQ(list.readUInt4(), 5u);
    QStringList names;
    for (int i = 0; i < 5; ++i) {
        names.append(list.readUnicodeString());
        EXPECT_EQ(list.readUInt4(), 1u);
    }
    EXPECT_TRUE(list.allRead());
    EXPECT_EQ(names, QStringList({"Public", "Status", "Data5s", "Data15s", "Data25s"}));

    TVmrStream get;
    get.appendUInt4(4);
    // Written in lower case on purpose: the table is listed as "Status", so this also shows that
    // the lookup ignores case.
    get.appendUnicodeString(QStringLiteral("status"));
    send(Broker, 430, get.data());
    TVmrStream definition(only(431).body);
    EXPECT_EQ(definition.readUInt4(), 4u);
    EXPECT_EQ(definition.readUInt4(), 1u);
    EXPECT_EQ(definition.readInt8(), Second);
    EXPECT_EQ(definition.readUInt31(), 1);
    EXPECT_EQ(definition.readUInt31(), 1);
    ASSERT_EQ(definition.readInt4(), 21);
    QMap<QString, QList<qint32>> pieces;
    // Each field has a variable length, so even the parts that are not checked must be read in
    // order to stay aligned with the next field.
    for (int field = 0; field < 21; ++field) {
        const QString name = definition.readUnicodeString();
        definition.readUnicodeString();
        definition.readInt4();
        definition.readInt4();
        definition.readUnicodeString();
        definition.readUnicodeString();
        // Collects the dimensions first and then the size of each piece, so one list compare
        // covers both.
        QList<qint32> shape;
        const qint32 dimensions = definition.readInt4();
        for (qint32 d = 0; d < dimensions; ++d)
            shape.append(definition.readInt4());
        const qint32 pieceCount = definition.readInt4();
        for (qint32 p = 0; p < pieceCount; ++p) {
            shape.append(definition.readInt4());
            const qint32 subscripts = definition.readInt4();
            // Every piece in this table begins at the first element, so each of its starting
            // subscripts is 1.
            for (qint32 s = 0; s < subscripts; ++s)
                EXPECT_EQ(definition.readInt4(), 1);
        }
        EXPECT_EQ(definition.readInt4(), 0);
        pieces[name] = shape;
    }
    EXPECT_TRUE(definition.allRead());
    // Dimensions, then the piece's size: a character array's pieces count its characters.
    EXPECT_EQ(pieces["DataTableName"], QList<qint32>({3, 24, 72}));
    // The piece covers the whole array: 3 * 2 = 6 elements, just as 3 * 24 = 72 characters above.
    EXPECT_EQ(pieces["DataFillDays"], QList<qint32>({3, 2, 6}));
    // A single value has neither dimensions nor pieces, so its shape stays empty.
    EXPECT_EQ(pieces["MemoryFree"], QList<qint32>());

    // A fresh stream, as appending to the old one would put this request behind the bytes of the
    // last.
    get = TVmrStream();
    get.appendUInt4(5);
    get.appendUnicodeString(QStringLiteral("Nowhere"));
    send(Broker, 430, get.data());
    TVmrStream unknown(only(431).body);
    EXPECT_EQ(unknown.readUInt4(), 5u);
    // Outcome 2 is an unknown table, and the reply ends there with no definition after it.
    EXPECT_EQ(unknown.readUInt4(), 2u);
    EXPECT_TRUE(unknown.allRead());
}

TEST_F(DataBrokerTest, ChangedTablesAreListedAgainAsAdded)
{
    // Nothing goes to a session that never had the list.
    state.tablesChanged(QStringLiteral("QL95_Field"));
    protocol.refresh();
    EXPECT_TRUE(received().isEmpty());

    TVmrStream enumerate;
    enumerate.appendUInt4(3);
    enumerate.appendBool(true);
    send(Broker, 400, enumerate.data());
    EXPECT_EQ(only(401).type, 401u);
    state.tablesChanged(QStringLiteral("ql60_ridge"));
    protocol.refresh();
    // Neither another station's change nor the one made before the list was asked for is announced
    // to this session.
    EXPECT_TRUE(received().isEmpty());

    // The session was opened as "QL95_Field"; the change still reaches it, so station names match
    // without regard to case.
    state.tablesChanged(QStringLiteral("ql95_field"));
    protocol.refresh();
    TVmrStream list(only(401).body);
    // The new list carries transaction 3 of the original request, which is how the client can tell
    // what it belongs to.
    EXPECT_EQ(list.readUInt4(), 3u);
    EXPECT_EQ(list.readUInt4(), 1u);
    ASSERT_EQ(list.readUInt4(), 5u);
    for (int i = 0; i < 5; ++i) {
        list.readUnicodeString();
        EXPECT_EQ(list.readUInt4(), 1u);
    }
    EXPECT_TRUE(list.allRead());
    // A change is announced once: a second refresh with nothing new sends nothing.
    protocol.refresh();
    EXPECT_TRUE(received().isEmpty());
}

TEST_F(DataBrokerTest, AdvisesEndWithTheirSession)
{
    startAdvise(AdviseStart {});
    EXPECT_EQ(only(406).type, 406u);
    send(Broker, 2, {});
    EXPECT_EQ(only(3).type, 3u);
    // Long enough for twelve Data5s records, which a surviving advise would have delivered.
    advance(60 * Second);
    EXPECT_TRUE(received().isEmpty());
    // No wake-up is left either, so the ended advise does not keep the server busy.
    EXPECT_FALSE(protocol.nextDue());
}

// A table that lost the fields an advise reads delivers nothing to it, and the server does not
// wake for it either: it waits for the client to stop it, idle.
TEST_F(DataBrokerTest, AnAdviseWhoseFieldsWentIsNotDue)
{
    // Replaces the station's whole "Locs" table, so a location missing from the list is gone from
    // it.
    const auto locations = [&](QList<TSimInputLocation> listed) {
        state.changeLogger<bool>(QStringLiteral("QL95_Field"), [&](TSimLogger &logger) {
            return logger.setInputLocationTables({{QStringLiteral("Locs"), listed}});
        });
    };
    locations({{1, QStringLiteral("A")}, {2, QStringLiteral("B")}});
    AdviseStart start;
    start.table = QStringLiteral("Locs");
    start.fields = {{"B", {}}};
    startAdvise(start);
    received();
    advance(2 * Second);
    ASSERT_FALSE(received().isEmpty());
    // Without this the advise would be waiting for the client and not for the clock, and the check
    // of nextDue() below would prove nothing.
    continueAdvise(7, false);
    received();
    ASSERT_TRUE(protocol.nextDue());

    // Takes away B, the one field the advise reads, while the table itself remains.
    locations({{1, QStringLiteral("A")}});
    advance(2 * Second);
    EXPECT_TRUE(received().isEmpty());
    EXPECT_FALSE(protocol.nextDue());
}

TEST_F(DataBrokerTest, AdviseDescribesItsFieldsAndDecodesToTheWorldsValues)
{
    // Records must exist before the start, so that the first block comes along with the
    // acknowledgement.
    advance(60 * Second);
    AdviseStart start;
    start.fields = {{"AirTC_TMx", {}}, {"Counter", {}}, {"BattV", {}}};
    start.maxRecords = 2;
    startAdvise(start);
    const QList<Frame> frames = received();
    ASSERT_EQ(frames.size(), 2);
    ASSERT_EQ(frames[0].type, 406u);
    TVmrStream ack(frames[0].body);
    EXPECT_EQ(ack.readUInt4(), 7u);
    EXPECT_EQ(ack.readUInt4(), 1u);
    ASSERT_EQ(ack.readInt4(), 3);
    const QStringList names = {"AirTC_TMx", "Counter", "BattV"};
    const qint32 types[] = {14, 6, 9};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ack.readUnicodeString(), names[i]);
        EXPECT_EQ(ack.readInt4(), types[i]);
        ack.readInt4();
        ack.readUnicodeString();
        ack.readUnicodeString();
        EXPECT_EQ(ack.readInt4(), 0);
    }
    EXPECT_TRUE(ack.allRead());

    // The values are the world's own for the record, in the field types' encodings.
    const TSimLogger world(QStringLiteral("QL95_Field"), ldiQL95,
        TServerState::loggerSeed(state.device(QStringLiteral("QL95_Field"))->id), startTime());
    const TSimTable &table = *world.table(QStringLiteral("Data5s"));
    ASSERT_EQ(frames[1].type, 407u);
    TVmrStream block(frames[1].body);
    block.readUInt4();
    EXPECT_EQ(block.readUInt4(), 1u);
    ASSERT_EQ(block.readUInt4(), 2u);
    for (quint32 number = 0; number < 2; ++number) {
        const TSimRecord expected = world.record(table, number);
        EXPECT_EQ(block.readUInt4(), number);
        block.readUInt4();
        EXPECT_EQ(block.readInt8(), expected.timeStamp);
        // 8 + 4 + 4 bytes, for the three fields read below.
        EXPECT_EQ(block.readUInt4(), 16u);
        // Values come in the order the client selected them, not in table order: columns 5, 3 and
        // 0.
        EXPECT_EQ(block.readInt8(), expected.values[5][0].toLongLong());
        EXPECT_EQ(block.readInt4(), expected.values[3][0].toLongLong());
        // The value travels in single precision, so the expected double is narrowed first to
        // compare equal.
        EXPECT_EQ(block.readIeee4(), float(expected.values[0][0].toDouble()));
    }
    EXPECT_TRUE(block.allRead());
}

TEST_F(DataBrokerTest, BlocksFollowTheClockAndEachWaitsForTheClientsContinue)
{
    startAdvise(AdviseStart {});
    // Nothing is recorded yet: only the acknowledgement.
    EXPECT_EQ(only(406).type, 406u);
    const qint64 first = startTime() + 5 * Second;
    // All fields of the table: six values of 4 bytes and two of 8, 40 bytes a record.
    const int valueBytes = 4 * 6 + 2 * 8;
    advance(12 * Second);
    // At 12 s the records of 5 s and 10 s exist.
    EXPECT_EQ(recordNumbers(only(407), 7, 5 * Second, first, valueBytes), range(0, 1));
    // The next block waits for the continue, however many records accrue meanwhile.
    advance(150 * Second);
    EXPECT_TRUE(received().isEmpty());
    continueAdvise(7, false);
    // At 162 s records up to 31 exist, but a block stops at 25, so this one ends at 26 and the
    // rest needs another continue.
    EXPECT_EQ(recordNumbers(only(407), 7, 5 * Second, first, valueBytes), range(2, 26));
    continueAdvise(7, false);
    EXPECT_EQ(recordNumbers(only(407), 7, 5 * Second, first, valueBytes), range(27, 31));
    continueAdvise(7, false);
    // With nothing new to send there is no empty block; the continue is remembered, and the next
    // record goes out by itself.
    EXPECT_TRUE(received().isEmpty());
    advance(5 * Second);
    EXPECT_EQ(recordNumbers(only(407), 7, 5 * Second, first, valueBytes), range(32, 32));

    // A stop ends it with one final notification; nothing follows.
    continueAdvise(7, true);
    TVmrStream stopped(only(407).body);
    EXPECT_EQ(stopped.readUInt4(), 7u);
    EXPECT_EQ(stopped.readUInt4(), 2u);
    EXPECT_TRUE(stopped.allRead());
    advance(60 * Second);
    // A continue for a stopped advise gets no answer.
    continueAdvise(7, false);
    EXPECT_TRUE(received().isEmpty());
}

TEST_F(DataBrokerTest, StartOptionsAndOrdersPickTheRecordsTheirNamesSay)
{
    // 100 s in: Data5s holds records 0 (at 5 s) to 19 (at 100 s).
    advance(100 * Second);
    const qint64 first = startTime() + 5 * Second;
    struct Case
    {
        quint32 order;
        quint32 option;
        quint32 recordNumber;
        qint64 timeStamp;
        // Empty when no block should follow the acknowledgement.
        QList<quint32> records;
    };
    // Record n is at 5 + 5n s. From 62 s on, the first is record 12 at 65 s. The last 26 s reach
    // back to 74 s, so record 14 at 75 s is first. The last 3 records are 17 to 19, and asking for
    // 50 gives all 20. Option 4 skips everything already recorded. All results fit in one block of
    // 25.
    const Case cases[] = {
        {1, 1, 15, 0, range(15, 19)},
        {2, 1, 0, 0, range(0, 19)},
        {3, 2, 0, startTime() + 62 * Second, range(12, 19)},
        {1, 3, 0, 0, range(19, 19)},
        {1, 4, 0, 0, {}},
        {1, 5, 0, 26 * Second, range(14, 19)},
        {1, 6, 3, 0, range(17, 19)},
        {1, 6, 50, 0, range(0, 19)},
        // Real time delivers the newest record only.
        {4, 1, 0, 0, range(19, 19)},
    };
    quint32 transaction = 100;
    for (const Case &c : cases) {
        AdviseStart start;
        // A new number for each case keeps its replies apart from those of the advises before it.
        start.transaction = ++transaction;
        start.fields = {{"Counter", {}}};
        start.order = c.order;
        start.option = c.option;
        start.recordNumber = c.recordNumber;
        start.timeStamp = c.timeStamp;
        startAdvise(start);
        QList<Frame> frames = received();
        ASSERT_FALSE(frames.isEmpty());
        EXPECT_EQ(frames.takeFirst().type, 406u);
        QList<quint32> records;
        if (!frames.isEmpty())
            records = recordNumbers(frames[0], transaction, 5 * Second, first, 4);
        EXPECT_EQ(records, c.records) << c.order << " " << c.option;
        // Ends the advise and drops its final notification, so that the next case begins with no
        // frames waiting.
        continueAdvise(transaction, true);
        received();
    }
}

TEST_F(DataBrokerTest, SelectedElementsAndBadSelections)
{
    advance(2 * Second);
    AdviseStart start;
    start.table = QStringLiteral("Status");
    // Repeated and interleaved names still put a field's elements together, once each.
    start.fields = {{"DataRecordSize", {2, 1}}, {"StationName", {}}, {"DataRecordSize", {1}},
        {"DataRecordSize", {2, 1}}};
    startAdvise(start);
    const QList<Frame> frames = received();
    ASSERT_EQ(frames.size(), 2);
    TVmrStream ack(frames[0].body);
    ack.readUInt4();
    EXPECT_EQ(ack.readUInt4(), 1u);
    ASSERT_EQ(ack.readInt4(), 3 + 32);
    QStringList keys;
    for (int i = 0; i < 35; ++i) {
        QString key = ack.readUnicodeString();
        ack.readInt4();
        ack.readInt4();
        ack.readUnicodeString();
        ack.readUnicodeString();
        const qint32 count = ack.readInt4();
        // Builds keys such as "DataRecordSize(1,2)": the first subscript follows a bracket, later
        // ones a comma.
        for (qint32 s = 0; s < count; ++s)
            key += QLatin1Char(s ? ',' : '(') + QString::number(ack.readInt4());
        keys.append(key + QLatin1Char(')'));
    }
    EXPECT_TRUE(ack.allRead());
    EXPECT_EQ(keys.mid(0, 4),
        QStringList({"DataRecordSize(2,1)", "DataRecordSize(1,1)", "DataRecordSize(1,2)",
            "StationName(1)"}));
    EXPECT_EQ(keys.last(), QStringLiteral("StationName(32)"));
    // Three 4-byte numbers and 32 characters. Record 1, of 2 s, is the only one delivered, though
    // the start named record 0.
    EXPECT_EQ(recordNumbers(frames[1], 7, Second, startTime() + Second, 3 * 4 + 32), range(1, 1));

    struct Bad
    {
        QString table;
        QString field;
        QList<quint32> subscripts;
        quint32 outcome;
    };
    // Outcome 2 is an unknown table, 3 a bad field selection: an unknown name, a subscript past
    // the end, one below the first (they count from 1), or more subscripts than the array has
    // dimensions.
    const Bad cases[] = {{"Nowhere", "Counter", {}, 2}, {"Status", "Nothing", {}, 3},
        {"Status", "DataRecordSize", {4}, 3}, {"Status", "DataRecordSize", {0}, 3},
        {"Status", "DataRecordSize", {1, 1, 1}, 3}};
    for (const Bad &bad : cases) {
        start.table = bad.table;
        start.fields = {{bad.field, bad.subscripts}};
        startAdvise(start);
        // only() also shows that no block follows a refusal.
        TVmrStream refused(only(406).body);
        refused.readUInt4();
        EXPECT_EQ(refused.readUInt4(), bad.outcome) << bad.field.toStdString();
        EXPECT_TRUE(refused.allRead());
    }
}

// With the real clock the connection wakes by itself when the next record is due.
TEST(DataBrokerServer, RecordsFollowTheRealClockOverTcp)
{
    // Declared before the server, so it is destroyed after it and the working directory outlasts
    // its user.
    TempDir dir;
    TCommServer server;
    TCommServerConfig config;
    config.workingDirectory = dir.path();
    // Port 0 lets the system choose a free port, which the client then asks the server for.
    config.port = 0;
    config.seedDefaultNetwork = true;
    server.setConfig(config);
    ASSERT_TRUE(server.start()) << qPrintable(server.startError());
    ASSERT_TRUE(server.enable());
    ServerTestClient client(server.port());
    client.logOn(1);
    TVmrStream open;
    open.appendUInt4(0);
    open.appendUnicodeString(QStringLiteral("QL95_Field"));
    open.appendUInt4(Broker);
    client.send(1, 151, open.data());
    // These two messages come ahead of the advise's replies; reading them here makes the next one
    // the 406.
    ASSERT_TRUE(client.receiveMessage());
    ASSERT_TRUE(client.receiveMessage());

    // The same layout as startAdvise(), written out because this test has its own client and not
    // the fixture.
    TVmrStream start;
    start.appendUInt4(9);
    start.appendUnicodeString(QStringLiteral("Public"));
    start.appendUInt31(1);
    start.appendUnicodeString(QStringLiteral("Counter"));
    start.appendUInt4(0);
    start.appendUInt4(1);
    start.appendUInt4(1);
    start.appendBool(true);
    // Option 4 leaves out the records that exist already, so even the first block has to wait for
    // the real clock.
    start.appendUInt4(4);
    start.appendUInt4(0);
    start.appendUInt4(0);
    start.appendInt8(0);
    start.appendBool(false);
    client.send(Broker, 405, start.data());
    const std::optional<TestFrame> ack = client.receiveMessage();
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->type, 406u);
    // The public table records every second; the next one comes without being asked again.
    for (int block = 0; block < 2; ++block) {
        const std::optional<TestFrame> records = client.receiveMessage();
        ASSERT_TRUE(records);
        EXPECT_EQ(records->type, 407u);
        TVmrStream fields = records->fields();
        EXPECT_EQ(fields.readUInt4(), 9u);
        EXPECT_EQ(fields.readUInt4(), 1u);
        EXPECT_EQ(fields.readUInt4(), 1u);
        // The next block is held back until this continue arrives, so it must be sent before the
        // loop waits again.
        TVmrStream next;
        next.appendUInt4(9);
        next.appendBool(false);
        client.send(Broker, 408, next.data());
    }
}
