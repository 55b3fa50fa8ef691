// The fast data component against the stand-in server: stations from the map, a station's table
// definitions on request, advised records decoded by field type, a table poll and variables
// written into the simulated logger.
#include "tests/client/StandInFixture.h"

#include "app/monitor/FastData.h"
#include "client/netmap/VmrNetworkMap.h"
#include "messaging/wire/VmrMsg.h"
#include "tests/client/StandInStations.h"

namespace {

const QString Public = QStringLiteral("Public");

// Passes over what an advised record carries before its fields (its numbers and its time).
void skipRecordHeader(TVmrMsg &msg)
{
    // The reads move the message on by 4 + 4 + 8 + 4 = 20 bytes. Another width or a skipped read
    // would shift the fields that follow, and ReadData would decode the wrong bytes.
    msg.readUInt4();
    msg.readUInt4();
    msg.readInt8();
    msg.readUInt4();
}

class FastDataTest : public StandInFixture
{
protected:
    void SetUp() override
    {
        // The base comes first, since the connection and the server used below are set up there.
        // The clock is set before connecting, and the tests then move it on with advanceClock.
        StandInFixture::SetUp();
        startClockAtFixedNoon();
        // Errors go into the same log as the other events, so an exact comparison of the log also
        // fails on an error nobody expected.
        data.OnError = [this](QObject *, int code, const QString &text) {
            log.append(QStringLiteral("error %1 %2").arg(code).arg(text));
        };
        data.OnNetworkMap = [this](QObject *) { log.append("map"); };
        data.OnTableDefined = [this](QObject *, const QString &, const QString &table, int) {
            log.append("defined " + table);
        };
        data.OnStationDefined
            = [this](QObject *, const QString &station) { log.append("station " + station); };
        data.OnVariableSet = [this](QObject *, const QString &table, int code) {
            log.append(QStringLiteral("set %1 %2").arg(table).arg(code));
        };
        data.OnTablePolled = [this](QObject *, const QString &table, int code) {
            log.append(QStringLiteral("polled %1 %2").arg(table).arg(code));
        };
        // The component is attached before the connection is made, so it is there when the map
        // arrives. The wait makes sure the stations are known when a test begins.
        data.SetServerConnection(&*connection);
        connection->Connect();
        ASSERT_TRUE(waitForLog("map"));
    }
    void TearDown() override
    {
        // Takes the component off the connection while that still exists; the base ends its part
        // afterwards.
        data.SetServerConnection(nullptr);
        StandInFixture::TearDown();
    }

    void loadStation()
    {
        // Clearing first means that the station line waited for belongs to this load, and that the
        // log afterwards holds nothing older.
        log.clear();
        ASSERT_TRUE(data.LoadTableDefs(Field));
        ASSERT_TRUE(waitForLog("station " + Field));
    }

    QVariant worldValue(const QString &table, qsizetype field, qint32 element)
    {
        // Reads the value from the simulated logger itself, past messages and component, to have
        // something independent to compare with. Field and element count from 0 and leave out
        // RecNum and TimeStamp: in Public, BattV is field 0, Counter field 4, and Flag(2) is field
        // 5, element 1. The table must exist and have a record at the current time.
        const std::shared_ptr<const commserver::TSimLogger> logger = server.state().logger(Field);
        const commserver::TSimTable &entry = *logger->table(table);
        const quint32 newest = *logger->newestRecord(entry, server.state().clock().now());
        return logger->record(entry, newest).values[field][element];
    }

    TFastData data;
};

} // namespace

TEST_F(FastDataTest, StationsAreTheMapsLoggersAndDefinitionsComeOnRequest)
{
    EXPECT_EQ(data.GetStations(),
        QStringList(
            {"QL95_Field", "QL7XTD_Pump", "QL5_Weir", "QL60_Ridge", "QL40_Meadow", "QL1_Orchard"}));
    EXPECT_EQ(data.GetStationType(QStringLiteral("ql5_weir")), ldiQL5);
    // A name that is not a station gets ldiNull rather than an error.
    EXPECT_EQ(data.GetStationType(QStringLiteral("IPPort_1")), ldiNull);
    EXPECT_TRUE(data.GetTables(Field).isEmpty());
    EXPECT_FALSE(data.LoadTableDefs(QStringLiteral("Nowhere")));

    loadStation();
    // Every table is defined before the station is, once.
    EXPECT_EQ(log,
        QStringList({"defined Public", "defined Status", "defined Data5s", "defined Data15s",
            "defined Data25s", "station " + Field}));
    EXPECT_EQ(
        data.GetTables(Field), QStringList({"Public", "Status", "Data5s", "Data15s", "Data25s"}));
    EXPECT_EQ(data.GetFields(Field, QStringLiteral("PUBLIC")),
        QStringList({"RecNum", "TimeStamp", "BattV", "PTemp_C", "AirTC", "RH", "Counter", "Flag",
            "SiteNote", "ProgStart"}));
    // The subscript given does not narrow the result: "flag(2)" brings the names of all four
    // elements, spelled as defined.
    EXPECT_EQ(data.ExpandField(Field, Public, QStringLiteral("flag(2)")),
        QStringList({"Flag(1)", "Flag(2)", "Flag(3)", "Flag(4)"}));
    const TDataField *battery = data.GetField(Field, Public, QStringLiteral("battv"));
    ASSERT_TRUE(battery);
    EXPECT_EQ(battery->Units, "Volts");
    const QStringList status = data.GetExpandedFields(Field, QStringLiteral("Status"));
    EXPECT_TRUE(status.contains("StationName"));
    EXPECT_TRUE(status.contains("DataTableName(3)"));

    EXPECT_TRUE(data.FreeTableDefs(Field));
    EXPECT_TRUE(data.GetTables(Field).isEmpty());
}

TEST_F(FastDataTest, AdvisedRecordsAreReadByTheirFieldsTypes)
{
    loadStation();
    const QStringList fields {"BattV", "Counter", "Flag(2)"};
    QList<QVariantList> records;
    data.OnDataCollected = [&](QObject *, const QString &station, const QString &table,
                               quint32 count, TVmrMsg *msg) {
        // One message may carry several records, each with its own header. The check on what
        // remains ends the loop if the message holds fewer than the count says.
        for (quint32 r = 0; r < count && msg->remaining() > 0; ++r) {
            skipRecordHeader(*msg);
            QVariantList values;
            // ReadData takes its bytes from the message's current position, so the fields must be
            // read in the order in which they were advised.
            for (const QString &field : fields)
                values.append(data.ReadData(station, table, field, *msg));
            records.append(values);
        }
        // The advise ends with the first message, so later records cannot change what is compared
        // below.
        data.StopDataAdvise(station, table);
    };
    data.StartOpt = TFastStartOpt::AtNewest;
    ASSERT_TRUE(data.StartDataAdvise(Field, Public, fields));
    server.state().advanceClock(2 * Second);
    ASSERT_TRUE(waitFor([&] { return !records.isEmpty(); }));
    // A float field carries 4 bytes, so the logger's value is narrowed to float and widened again
    // before comparing; otherwise the lost digits would make the two differ.
    EXPECT_EQ(records.last(),
        QVariantList({double(float(worldValue(Public, 0, 0).toDouble())),
            QVariant::fromValue(qint32(worldValue(Public, 4, 0).toLongLong())),
            worldValue(Public, 5, 1)}));

    // A subscript that is not a number throws, while an unknown table just returns false, so a
    // caller has to deal with both.
    EXPECT_THROW(data.StartDataAdvise(Field, Public, {"Flag(x)"}), EFastDataConvert);
    EXPECT_FALSE(data.StartDataAdvise(Field, QStringLiteral("Nowhere"), fields));
}

// A station's text in a record reads as it was written, whatever its letters.
TEST_F(FastDataTest, ATextInARecordReadsAsWritten)
{
    loadStation();
    // The first two texts have letters outside Latin-1, the third stays within it, so a conversion
    // through one 8-bit character set would spoil at least one of them.
    const QString texts[] = {u"\u0141\u0105ka Caf\u00E9"_qs,
        u"\u03A3\u03C4\u03B1\u03B8\u03BC\u03CC\u03C2"_qs, u"Caf\u00E9 M\u00FCller"_qs};
    const QStringList fields {"SiteNote"};
    QString read;
    data.OnDataCollected = [&](QObject *, const QString &station, const QString &table,
                               quint32 count, TVmrMsg *msg) {
        for (quint32 r = 0; r < count && msg->remaining() > 0; ++r) {
            skipRecordHeader(*msg);
            read = data.ReadData(station, table, fields.first(), *msg).toString();
        }
        // The advise has to go on for three texts, so it is continued here instead of stopped.
        data.ContinueDataAdvise(station, table);
    };
    data.StartOpt = TFastStartOpt::AtNewest;
    ASSERT_TRUE(data.StartDataAdvise(Field, Public, fields));
    for (const QString &text : texts) {
        log.clear();
        ASSERT_TRUE(data.SetVariable(Field, Public, fields.first(), text));
        ASSERT_TRUE(waitForLog("set Public 1"));
        // The written text reaches the advise with a later record, so the clock must move on. As
        // the texts differ, what the previous round left in read cannot satisfy the wait.
        server.state().advanceClock(Second);
        EXPECT_TRUE(waitFor([&] { return read == text; })) << read.toStdString();
    }
}

TEST_F(FastDataTest, VariablesAreWrittenByTheFieldsTypeAndOutOfRangeValuesRefused)
{
    loadStation();
    log.clear();
    ASSERT_TRUE(data.SetVariable(Field, Public, QStringLiteral("Flag(3)"), true));
    ASSERT_TRUE(waitForLog("set Public 1"));
    server.state().advanceClock(Second);
    EXPECT_EQ(worldValue(Public, 5, 2), QVariant(true));

    // A value the program measures shows until its next scan measures it again.
    log.clear();
    ASSERT_TRUE(data.SetVariable(Field, Public, QStringLiteral("BattV"), 13.25));
    ASSERT_TRUE(waitForLog("set Public 1"));
    // The clock has not moved since the write, so no scan has replaced the value. 13.25 is exact
    // in binary, so it can be compared without a tolerance.
    EXPECT_EQ(worldValue(Public, 0, 0).toDouble(), 13.25);

    // 70000 would wrap in a 2-byte field.
    EXPECT_THROW(
        data.SetVariable(Field, QStringLiteral("Status"), QStringLiteral("ZorvikAddress"), 70000),
        EFastDataConvert);
    // An unknown field returns false, where a value that does not fit its field throws.
    EXPECT_FALSE(data.SetVariable(Field, Public, QStringLiteral("Nothing"), 1));
}

TEST_F(FastDataTest, ATablePollIsAnsweredForThatTable)
{
    loadStation();
    log.clear();
    ASSERT_TRUE(data.PollTable(Field, QStringLiteral("Data5s"), false));
    // The poll moves on with the stand-in's clock.
    EXPECT_TRUE(waitFor([&] {
        // The condition itself moves the clock by a tenth of a second whenever waitFor tries it,
        // so simulated time runs for as long as the poll needs.
        server.state().advanceClock(Second / 10);
        return log.contains("polled Data5s 1");
    }));
    EXPECT_FALSE(data.PollTable(QStringLiteral("Nowhere"), QStringLiteral("Data5s"), false));
}

TEST_F(FastDataTest, ARenamedLoggerKeepsItsTablesUnderItsNewName)
{
    loadStation();
    TVmrNetworkMap map;
    map.SetServerConnection(&*connection);
    // The rename needs both the device list and the relation map, and they arrive separately.
    ASSERT_TRUE(waitFor([&] { return map.DeviceList() && map.DeviceRelationMap(); }));
    ASSERT_TRUE(map.RenameDevice(Field, QStringLiteral("North Field")));
    map.Apply();
    // The rename is made through another component, so this one learns of it from the server and
    // has to be waited for. The tables must then be there without a new load.
    EXPECT_TRUE(waitFor([&] { return data.GetStations().contains("North Field"); }));
    EXPECT_EQ(data.GetTables(QStringLiteral("North Field")),
        QStringList({"Public", "Status", "Data5s", "Data15s", "Data25s"}));
    EXPECT_FALSE(data.GetStations().contains(Field));
    // The local map leaves the connection before it is destroyed.
    map.SetServerConnection(nullptr);
}
