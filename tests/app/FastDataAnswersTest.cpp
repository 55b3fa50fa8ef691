// The fast data component fed answers from a scripted server: renames and removals in the map,
// table lists that add, change and delete tables, and hostile bodies whose counts and types claim
// more than they carry.
#include "tests/client/FakeServerFixture.h"

#include "app/monitor/FastData.h"
#include "messaging/wire/VmrMsg.h"

namespace {

const QString Station = QStringLiteral("L1");

// The using-declaration makes the inherited map handler public, so feedMap can hand a map message
// straight to the component without a server sending it.
class MapFedFastData : public TFastData
{
public:
    using TFastData::NetworkMapNotification;
};

// A table list entry.
struct Change
{
    QString table;
    // In the cases below 1 brings a definition, 2 a deletion, 3 a fresh definition without a
    // deletion, and 9 nothing.
    quint32 code;
};

QByteArray tableList(const QList<Change> &changes)
{
    // The count goes first and here matches the entries that follow; the hostile cases write a
    // count of their own instead. The outcome is not part of this body, as answerTableLists puts
    // it in front.
    TVmrStream body;
    body.appendUInt4(quint32(changes.size()));
    for (const Change &change : changes) {
        body.appendUnicodeString(change.table);
        body.appendUInt4(change.code);
    }
    return body.data();
}

// The start of an extended definition of a table of one field, up to the field's name and its
// empty alias; its type and the rest follow.
TVmrStream definitionOf(const QString &field, quint32 size)
{
    TVmrStream body;
    // This value takes 8 bytes and the two sizes 4 each, so the field count starts at byte 16. The
    // case with a field count beyond the body relies on that with its 16 zero bytes.
    body.appendInt8(1000);
    body.appendUInt4(size);
    body.appendUInt4(size);
    body.appendUInt4(1);
    body.appendUnicodeString(field);
    body.appendUnicodeString(QString());
    return body;
}

// An extended definition of one scalar float field "Temp".
QByteArray definition()
{
    TVmrStream body = definitionOf(QStringLiteral("Temp"), 10);
    body.appendUInt4(9);
    body.appendUInt4(0);
    body.appendUnicodeString(QStringLiteral("C"));
    body.appendUnicodeString(QStringLiteral("Smp"));
    // A scalar has a dimension count of 0, so no dimension sizes follow and the next value is
    // already the piece count. The Flag field further down has one dimension, of 8, at this place.
    body.appendUInt4(0);
    body.appendUInt4(1);
    body.appendUInt4(1);
    body.appendUInt4(0);
    body.appendUInt4(0);
    return body.data();
}

class FastDataAnswersTest : public FakeServerFixture
{
protected:
    void SetUp() override
    {
        serveMap({{ldiComPort, 1, "COM1", 0}, {ldiQL95, 2, Station, 1}});
        // Events become lines of one log, so a test can check names, codes and order together by
        // comparing it with a list.
        data.OnError = [this](QObject *, int code, const QString &text) {
            log.append(QStringLiteral("error %1 %2").arg(code).arg(text));
        };
        data.OnNetworkMap = [this](QObject *) { log.append("map"); };
        data.OnTableDefined = [this](QObject *, const QString &, const QString &table, int code) {
            log.append(QStringLiteral("defined %1 %2").arg(table).arg(code));
        };
        data.OnTableDeleted = [this](QObject *, const QString &, const QString &table, int code) {
            log.append(QStringLiteral("deleted %1 %2").arg(table).arg(code));
        };
        data.OnStationDefined
            = [this](QObject *, const QString &station) { log.append("station " + station); };
        // The default for tests that do not care about the definition; the others register their
        // own answer to the same request later.
        answerDefinitions(definition());
    }

    void connect()
    {
        connectComponent(data);
        // Stations come from the map, so nothing can be loaded before it is there. Its log line is
        // then cleared, because the expected lists hold only what a load brings. A failed
        // assertion here leaves this helper, not the calling test.
        ASSERT_TRUE(waitFor([&] { return log.contains("map"); }));
        log.clear();
    }

    // The table list request of the next load is answered with these bodies, in turn.
    void answerTableLists(const QList<QByteArray> &bodies, quint32 outcome = 1)
    {
        // One 401 frame goes out per body, so two bodies make two lists in answer to one request,
        // and an empty list leaves the request unanswered. The bodies are captured by value
        // because the handler runs after this method has returned.
        server.on(400, [bodies, outcome](const FakeFrame &request) {
            std::vector<FakeFrame> frames;
            for (const QByteArray &body : bodies)
                frames.push_back(answer(request, 401, FakeServer::uint4(outcome) + body));
            return frames;
        });
    }

    void answerDefinitions(const QByteArray &body, quint32 outcome = 1)
    {
        // The answer does not look at which table was asked for, so A and B get the same
        // definition.
        server.on(430, [body, outcome](const FakeFrame &request) {
            return std::vector<FakeFrame> {answer(request, 431, FakeServer::uint4(outcome) + body)};
        });
    }

    void feedMap(const QList<MapRecord> &devices, quint32 reason)
    {
        // The handler runs within this call, so a test can look at the stations right afterwards
        // without waiting. The message is released after the handler has returned.
        TVmrMsg *msg = TVmrMsg::createMsg(105, 0, networkMapBody(devices, 7, reason).data());
        data.NetworkMapNotification(msg);
        msg->release();
    }

    MapFedFastData data;
};

} // namespace

TEST_F(FastDataAnswersTest, ChangedTablesAreReadAgainAndDeletedOnesReported)
{
    struct Case
    {
        const char *what;
        QList<QByteArray> lists;
        QStringList expected;
    };
    // The cases run in this order on one component and build on each other: the B deleted by the
    // second is the one the first defined.
    const QList<Case> cases {
        {"new tables", {tableList({{"A", 1}, {"B", 1}})},
            {"defined A 0", "defined B 0", "station L1"}},
        // A changed table is asked for again, without a deletion; unknown codes are passed over.
        {"a change and a deletion", {tableList({{"A", 3}, {"B", 2}, {"C", 9}})},
            {"deleted B 0", "defined A 0", "station L1"}},
        {"no tables", {tableList({})}, {"station L1"}},
        // Answers to requests a later list replaced are reported, and the station is defined
        // once every request was answered.
        {"a list before the answers", {tableList({{"A", 1}}), tableList({{"A", 3}})},
            {"error 2 Unable to find the table object in the \"ExpandedTableDefinitionGetAck\"",
                "defined A 0", "station L1"}},
    };
    connect();
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        log.clear();
        answerTableLists(test.lists);
        ASSERT_TRUE(data.LoadTableDefs(Station));
        EXPECT_TRUE(logHas(test.expected));
    }
    EXPECT_EQ(data.GetTables(Station), QStringList({"A"}));
    // The definition holds just Temp; the component itself puts RecNum and TimeStamp in front of a
    // table's fields.
    EXPECT_EQ(data.GetFields(Station, "A"), QStringList({"RecNum", "TimeStamp", "Temp"}));
}

TEST_F(FastDataAnswersTest, ARenameKeepsTheStationsTablesAndAMissingLoggerIsFreed)
{
    answerTableLists({tableList({{"A", 1}})});
    connect();
    ASSERT_TRUE(data.LoadTableDefs(Station));
    ASSERT_TRUE(logHas({"defined A 0", "station L1"}));

    // Device 2 keeps its number and changes its name, so its tables must move along without
    // another load. The lookup by "renamed" also shows that case does not matter in station names.
    feedMap({{ldiComPort, 1, "COM1", 0}, {ldiQL95, 2, "Renamed", 1}}, 110);
    EXPECT_EQ(data.GetStations(), QStringList({"Renamed"}));
    EXPECT_EQ(data.GetTables("renamed"), QStringList({"A"}));

    // Device 2 is missing from this map and device 3 is new, so the old station must go and the
    // new one take its place, although both have the same type.
    feedMap({{ldiComPort, 1, "COM1", 0}, {ldiQL95, 3, "Other", 1}}, 1);
    EXPECT_EQ(data.GetStations(), QStringList({"Other"}));
    EXPECT_EQ(data.GetStation(3u)->StnType, ldiQL95);
}

// The map a client gets when it logs on carries the reason of the network's last change: after a
// rename, every logger of it is still a station.
TEST_F(FastDataAnswersTest, AMapOfARenameListsEveryLoggerToANewClient)
{
    // Nothing was connected or loaded before, so there is no known station that the rename could
    // apply to. Both loggers have to be added, while the COM port is not a station.
    feedMap({{ldiComPort, 1, "COM1", 0}, {ldiQL95, 2, "Renamed", 1}, {ldiQL5, 3, "Weir", 1}}, 110);
    EXPECT_EQ(data.GetStations(), QStringList({"Renamed", "Weir"}));
    EXPECT_EQ(data.GetStationType("Weir"), ldiQL5);
}

TEST_F(FastDataAnswersTest, HostileBodiesAreReportedAndNeverReadBeyond)
{
    const QString notAtEnd = "error 3 Internal Error! Not at end of message in \"%1\"";
    const QString enumeration = notAtEnd.arg("TableDefinitionsEnumerateNotification");
    const QString definitionAck = notAtEnd.arg("ExpandedTableDefinitionGetAck");
    // Builds a definition that is sound up to the field's alias and lets the case append the rest,
    // so the reading gets as far as the value under test.
    auto fields = [](const std::function<void(TVmrStream &)> &field) {
        TVmrStream body = definitionOf(QStringLiteral("Temp"), 10);
        field(body);
        return body.data();
    };
    struct Case
    {
        const char *what;
        QByteArray tables;
        QByteArray definition;
        QStringList expected;
    };
    // A damaged table list yields just the error: no table is defined and the station is not
    // reported. A damaged definition yields the error first, but the request still counts as
    // answered, so the table and then the station are reported as well.
    const QList<Case> cases {
        {"a table count beyond the body", FakeServer::uint4(0x7FFFFFF0), definition(),
            {enumeration}},
        {"a table name longer than the body", FakeServer::uint4(1) + FakeServer::uint4(4000),
            definition(), {enumeration}},
        {"a field count beyond the body", tableList({{"A", 1}}),
            QByteArray(16, '\0') + FakeServer::uint4(0xFFFFFFFF),
            {definitionAck, "defined A 0", "station L1"}},
        {"a dimension count beyond the body", tableList({{"A", 1}}), fields([](TVmrStream &body) {
             body.appendUInt4(9);
             body.appendUInt4(0);
             body.appendUnicodeString(QString());
             body.appendUnicodeString(QString());
             // 0x40000000 sizes of 4 bytes come to 2^32 bytes, which is 0 in 32-bit arithmetic, so
             // a length check that multiplies in 32 bits would let this count through.
             body.appendUInt4(0x40000000);
         }),
            {definitionAck, "defined A 0", "station L1"}},
        {"a piece count beyond the body", tableList({{"A", 1}}), fields([](TVmrStream &body) {
             body.appendUInt4(11);
             body.appendUInt4(0);
             body.appendUnicodeString(QString());
             body.appendUnicodeString(QString());
             body.appendUInt4(1);
             body.appendUInt4(0x7FFFFFFF);
             body.appendUInt4(0x20000000);
         }),
            {definitionAck, "defined A 0", "station L1"}},
        {"an unknown data type and no more", tableList({{"A", 1}}),
            fields([](TVmrStream &body) { body.appendUInt4(999); }),
            {definitionAck, "defined A 0", "station L1"}},
    };
    // With no bodies a table list request gets no answer, until the loop registers one for its
    // case.
    answerTableLists({});
    connect();
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        log.clear();
        answerTableLists({test.tables});
        answerDefinitions(test.definition);
        ASSERT_TRUE(data.LoadTableDefs(Station));
        EXPECT_TRUE(logHas(test.expected));
        // The further 50 ms give surplus events time to arrive; the exact comparison after it then
        // fails on a second error or a repeated definition.
        runEventsFor(50);
        EXPECT_EQ(log, test.expected);
        // Whatever was read whole stays usable.
        for (const QString &table : data.GetTables(Station))
            data.GetExpandedFields(Station, table);
    }
}

TEST_F(FastDataAnswersTest, ABooleanElementIsWrittenAsItsSubscriptsAndOneByte)
{
    answerTableLists({tableList({{"A", 1}})});
    TVmrStream flag = definitionOf(QStringLiteral("Flag"), 1);
    flag.appendUInt4(10);
    flag.appendUInt4(0);
    flag.appendUnicodeString(QString());
    flag.appendUnicodeString(QString());
    // One dimension of size 8, followed by a piece count of 1 and that piece.
    flag.appendUInt4(1);
    flag.appendUInt4(8);
    flag.appendUInt4(1);
    flag.appendUInt4(8);
    flag.appendUInt4(1);
    flag.appendUInt4(1);
    flag.appendUInt4(0);
    answerDefinitions(flag.data());
    connect();
    ASSERT_TRUE(data.LoadTableDefs(Station));
    ASSERT_TRUE(logHas({"defined A 0", "station L1"}));
    // Table and field are given in lower case on purpose: the message must carry the names as they
    // were defined, "A" and "Flag".
    ASSERT_TRUE(data.SetVariable(Station, "a", "flag(3)", true));
    ASSERT_TRUE(waitFor([&] { return server.receivedCount(276) == 1; }));
    FakeFrame sent;
    for (const FakeFrame &frame : server.received())
        if (frame.type == 276)
            sent = frame;
    TVmrStream body(sent.body);
    // This value is not compared, but it has to be read to get to the names behind it.
    body.readUInt4();
    EXPECT_EQ(body.readUnicodeString(), "A");
    EXPECT_EQ(body.readUnicodeString(), "Flag");
    EXPECT_EQ(body.readUInt4(), 10u);
    // Reading all that remains makes surplus bytes fail too. Nine are expected: the subscript
    // count 1, the subscript 3 and a single byte of 255 for true.
    EXPECT_EQ(body.readRaw(body.remaining()),
        FakeServer::uint4(1) + FakeServer::uint4(3) + QByteArray(1, char(255)));
}
