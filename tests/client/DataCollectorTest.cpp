// The data collector against the stand-in server: stations from the map, every table and its
// definition, and data advises whose records arrive as the stand-in's clock moves on, decoded to
// the simulated logger's own values.
#include "StandInFixture.h"

#include "client/collector/DataCollector.h"
#include "platform/ServerTime.h"
#include "stand-ins/commserver/world/SimDataTypes.h"
#include "tests/client/StandInStations.h"

#include <cmath>

namespace {

// Empty parts are dropped, so a separator at the end of the text adds no entry, and a text without
// names gives an empty list.
QStringList linesOf(const QString &text)
{
    return text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// Each callback writes one short line into the log, and the tests wait for those lines by their
// exact text. A format changed in SetUp has to be changed in the expected strings as well. The
// collector's getters are then read directly, because a log line carries names, counts and codes
// but no record values.
class DataCollectorTest : public StandInFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the lines after it use the server and dereference
        // the connection.
        StandInFixture::SetUp();
        // The records' times below are counted from the start.
        startClockShownByEveryLogger(server.state(), startTime());
        collector.OnError = [this](QObject *, int code, const QString &text) {
            log.append(QStringLiteral("error %1 %2").arg(code).arg(text));
        };
        collector.OnStationDefined = [this](QObject *, const QString &station, int code) {
            log.append(QStringLiteral("defined %1 %2").arg(station).arg(code));
        };
        collector.OnTableDefinitions
            = [this](QObject *, const QString &station, const QString &table, int code) {
                  log.append(QStringLiteral("definition %1 %2 %3").arg(station, table).arg(code));
              };
        // The count is the number of records in the block just delivered. The station is left out
        // of the line, since the tests advise on the tables of one station only.
        collector.OnData = [this](QObject *, const QString &, const QString &table, int count) {
            log.append(QStringLiteral("data %1 %2").arg(table).arg(count));
        };
        collector.OnDataAdviseStopped
            = [this](QObject *, const QString &, const QString &table, int code) {
                  log.append(QStringLiteral("stopped %1 %2").arg(table).arg(code));
              };
        collector.OnDataAdviseFailed
            = [this](QObject *, const QString &, const QString &table, int code) {
                  log.append(QStringLiteral("failed %1 %2").arg(table).arg(code));
              };
        // The callbacks are in place before the collector is attached and the connection opened,
        // so no early report can go by unlogged.
        collector.SetServerConnection(&*connection);
        connection->Connect();
        // Every station of the network: a definition that comes after the clear below would
        // stand in the log of the test.
        for (const char *station :
            {"QL95_Field", "QL7XTD_Pump", "QL5_Weir", "QL60_Ridge", "QL40_Meadow", "QL1_Orchard"})
            ASSERT_TRUE(waitForLog(QStringLiteral("defined %1 1").arg(station)));
        // Several tests compare the whole log, so the lines of the start-up must not remain in it.
        log.clear();
    }
    void TearDown() override
    {
        // The collector is a member and lives on until after TearDown, so it is detached before
        // the base class takes its own things down.
        collector.SetServerConnection(nullptr);
        StandInFixture::TearDown();
    }

    // The stand-in's own record of the table.
    commserver::TSimRecord worldRecord(const QString &table, quint32 number)
    {
        // The logger is held in a local pointer while its table is used. The name must be one of
        // the logger's tables, because the result of the lookup is dereferenced directly.
        const std::shared_ptr<const commserver::TSimLogger> logger = server.state().logger(Field);
        return logger->record(*logger->table(table), number);
    }

    // The record is an index into the block delivered last and not a record number. After a second
    // block with records 1 and 2, index 1 is record 2.
    QVariant value(const QString &table, const QString &field, int record)
    {
        return collector.GetDataValue(Field, table, field, record);
    }

    // Second turns the argument into the clock's own unit, which is also the unit of the table
    // intervals and time stamps compared here.
    void advance(qint64 seconds) { server.state().advanceClock(seconds * Second); }

    TDataCollector collector;
};

} // namespace

TEST_F(DataCollectorTest, ListsLoggersInMapOrderWithTheirTablesAndFields)
{
    EXPECT_EQ(linesOf(collector.GetStations()),
        QStringList(
            {"QL95_Field", "QL7XTD_Pump", "QL5_Weir", "QL60_Ridge", "QL40_Meadow", "QL1_Orchard"}));
    // Station names are found whatever their case: the map has QL5_Weir.
    EXPECT_EQ(collector.GetStationType(QStringLiteral("ql5_weir")), ldiQL5);
    // IPPort_1 is a device of the map but no station, so the collector answers with the null type,
    // as for something it does not hold.
    EXPECT_EQ(collector.GetStationType(QStringLiteral("IPPort_1")), ldiNull);
    EXPECT_EQ(linesOf(collector.GetTables(Field)),
        QStringList({"Public", "Status", "Data5s", "Data15s", "Data25s"}));
    EXPECT_EQ(collector.GetTableInterval(Field, QStringLiteral("DATA15S")), 15 * Second);
    EXPECT_EQ(collector.GetTableOriginalSize(Field, QStringLiteral("Data15s")), 1000u);
    // An unknown table is told apart by -1, which cannot be a real interval.
    EXPECT_EQ(collector.GetTableInterval(Field, QStringLiteral("Nowhere")), -1);
    // The record's own three columns, FileMark, RecNum and TimeStamp, stand ahead of the logger's
    // values.
    EXPECT_EQ(linesOf(collector.GetFields(Field, QStringLiteral("public"))),
        QStringList({"FileMark", "RecNum", "TimeStamp", "BattV", "PTemp_C", "AirTC", "RH",
            "Counter", "Flag", "SiteNote", "ProgStart"}));
    const QStringList expanded
        = linesOf(collector.GetExpandedFields(Field, QStringLiteral("Status")));
    // Character arrays expand to their strings, numbers to every element, last subscript fastest.
    EXPECT_TRUE(expanded.contains("StationName"));
    EXPECT_EQ(expanded.mid(expanded.indexOf("DataTableName(1)"), 3),
        QStringList({"DataTableName(1)", "DataTableName(2)", "DataTableName(3)"}));
    EXPECT_EQ(expanded.mid(expanded.indexOf("DataFillDays(1,1)"), 2),
        QStringList({"DataFillDays(1,1)", "DataFillDays(1,2)"}));
    const std::shared_ptr<TField> battery
        = collector.GetField(Field, QStringLiteral("Public"), QStringLiteral("battv"));
    // The test stops here if the field was not found, since the next lines dereference it.
    ASSERT_TRUE(battery);
    EXPECT_EQ(battery->Units, "Volts");
    EXPECT_EQ(battery->FDataType, quint32(commserver::SimDataTypes::Float4));
}

TEST_F(DataCollectorTest, AdviseDeliversNewRecordsDecodedToTheLoggersValues)
{
    // From record 0, which the clock has not reached yet.
    const QString table = QStringLiteral("Data5s");
    ASSERT_TRUE(collector.StartDataAdvise(Field, table));
    // The short wait gives a block or an error that should not come the time to show itself in the
    // log.
    runEventsFor(100);
    EXPECT_TRUE(log.isEmpty()) << log.join(", ").toStdString();
    // The table stores every five seconds, so this step completes record 0, stamped five seconds
    // after the start.
    advance(5);
    ASSERT_TRUE(waitForLog("data Data5s 1"));

    const commserver::TSimRecord first = worldRecord(table, 0);
    EXPECT_EQ(value(table, "RecNum", 0), QVariant::fromValue(0u));
    EXPECT_EQ(value(table, "TimeStamp", 0), QVariant::fromValue(startTime() + 5 * Second));
    EXPECT_EQ(value(table, "BattV", 0), QVariant::fromValue(float(first.values[0][0].toDouble())));
    EXPECT_EQ(
        value(table, "Counter", 0), QVariant::fromValue(qint32(first.values[3][0].toLongLong())));
    EXPECT_EQ(value(table, "AirTC_TMx", 0), QVariant::fromValue(first.values[5][0].toLongLong()));
    // The block holds a single record, so index 1 lies past its end and gives an invalid variant
    // instead of an old or made-up value.
    EXPECT_FALSE(value(table, "BattV", 1).isValid());
    EXPECT_EQ(collector.GetStrDataValue(Field, table, "Counter", 0), "5");

    // The next block waits for the continue and carries what accrued meanwhile.
    advance(10);
    // Ten seconds make records 1 and 2 due. The wait would let a block sent without the continue
    // reach the log, which must still hold only the first entry.
    runEventsFor(100);
    EXPECT_EQ(log, QStringList({"data Data5s 1"}));
    ASSERT_TRUE(collector.ContinueDataAdvise(Field, table));
    ASSERT_TRUE(waitForLog("data Data5s 2"));
    // The new block replaced the old one and holds records 1 and 2, so its index 1 is record 2.
    EXPECT_EQ(value(table, "RecNum", 1), QVariant::fromValue(2u));
    EXPECT_EQ(value(table, "AirTC_Avg", 1),
        QVariant::fromValue(float(worldRecord(table, 2).values[1][0].toDouble())));

    // The advise is stopped right after a continue, while the next block is still owed. Both calls
    // are accepted, and the stop is still reported once, with code 2.
    ASSERT_TRUE(collector.ContinueDataAdvise(Field, table));
    ASSERT_TRUE(collector.StopDataAdvise(Field, table));
    ASSERT_TRUE(waitForLog("stopped Data5s 2"));
    // Thirty seconds would complete six more records, so an advise that was still running would
    // have something to send.
    advance(30);
    runEventsFor(200);
    EXPECT_EQ(log.count("stopped Data5s 2"), 1) << log.join(", ").toStdString();
    // Once the advise has stopped there is nothing to continue, and the call says so by returning
    // false.
    EXPECT_FALSE(collector.ContinueDataAdvise(Field, table));
}

TEST_F(DataCollectorTest, SelectedElementsAndCharacterStringsOfTheStatusTable)
{
    // The start option is read when an advise starts, so it is set before the call.
    collector.SetStartOpt(TStartOpt::AtNewest);
    advance(1);
    // The selection is one column on each line, with subscripts where an element of an array is
    // meant. A separator after the last name does no harm.
    ASSERT_TRUE(collector.StartDataAdvise(Field, QStringLiteral("Status"),
        QStringLiteral("StationName\r\nDataTableName(2)\r\nDataFillDays(1,2)\r\nStartTime\r\n")));
    ASSERT_TRUE(waitForLog("data Status 1"));
    EXPECT_EQ(collector.GetStrDataValue(Field, "Status", "StationName", 0), Field);
    EXPECT_EQ(collector.GetDataValue(Field, "Status", "DataTableName(2)", 0), "Data15s");
    // This element was left out of the selection. Reading it gives an empty string and not the
    // table's name.
    EXPECT_EQ(collector.GetDataValue(Field, "Status", "DataTableName(1)", 0), QString());
    const std::shared_ptr<const commserver::TSimLogger> logger = server.state().logger(Field);
    const commserver::TSimTable &status = *logger->table("Status");
    // The position of the field in the table is also its position in the record's values. Elements
    // count from zero there, so DataFillDays(1,2) is element 1.
    const auto fillDays = std::find_if(status.fields.begin(), status.fields.end(),
        [](const commserver::TSimField &field) { return field.name == "DataFillDays"; });
    ASSERT_NE(fillDays, status.fields.end());
    EXPECT_EQ(collector.GetDataValue(Field, "Status", "DataFillDays(1,2)", 0),
        QVariant::fromValue(
            logger->record(status, 0).values[fillDays - status.fields.begin()][1].toDouble()));
    // The clock has moved on by one second, yet the start time stays what it was.
    EXPECT_EQ(
        collector.GetDataValue(Field, "Status", "StartTime", 0), QVariant::fromValue(startTime()));
    EXPECT_FALSE(collector.GetStrDataValue(Field, "Status", "StartTime", 0).isEmpty());
    // A subscript that is not a number is reported by an exception, not by a false result as with
    // other refusals.
    EXPECT_THROW(
        collector.StartDataAdvise(Field, "Status", "DataFillDays(x)"), EDataCollectorConvert);
}

TEST_F(DataCollectorTest, StoppingOneTablesAdviseLeavesAnotherRunning)
{
    ASSERT_TRUE(collector.StartDataAdvise(Field, QStringLiteral("Data5s")));
    ASSERT_TRUE(collector.StartDataAdvise(Field, QStringLiteral("Data15s")));
    // Data5s is stopped before the clock moves, so no record of it can be due and any data line
    // for it would be wrong.
    ASSERT_TRUE(collector.StopDataAdvise(Field, QStringLiteral("Data5s")));
    ASSERT_TRUE(waitForLog("stopped Data5s 2"));
    // Fifteen seconds complete three records of Data5s and one of Data15s; only the latter may be
    // reported.
    advance(15);
    ASSERT_TRUE(waitForLog("data Data15s 1"));
    ASSERT_TRUE(collector.ContinueDataAdvise(Field, QStringLiteral("Data15s")));
    advance(15);
    // The second block writes the same line as the first, so waiting for its text succeeds at
    // once. The size of the log is what shows that the second one has arrived: one stop and two
    // blocks make three.
    ASSERT_TRUE(waitForLog("data Data15s 1") && waitFor([&] { return log.size() == 3; }));
    EXPECT_EQ(log, QStringList({"stopped Data5s 2", "data Data15s 1", "data Data15s 1"}));
}

TEST_F(DataCollectorTest, ReloadedDefinitionEndsTheAdviseAndLeavesHandedOutFieldsWhole)
{
    const QString table = QStringLiteral("Data5s");
    ASSERT_TRUE(collector.StartDataAdvise(Field, table));
    advance(5);
    ASSERT_TRUE(waitForLog("data Data5s 1"));
    // This pointer is kept across the reload, to compare it later with what the table holds then.
    const std::shared_ptr<TField> battery = collector.GetField(Field, table, "BattV");
    ASSERT_TRUE(battery);
    const QVariant before = value(table, "BattV", 0);

    // A block is on its way while the server announces the changed tables: it arrives before or
    // after the new table list, and either way the advise ends once.
    ASSERT_TRUE(collector.ContinueDataAdvise(Field, table));
    advance(5);
    server.state().tablesChanged(Field);
    ASSERT_TRUE(waitForLog("definition " + Field + " Data5s 1"));
    ASSERT_TRUE(waitForLog("stopped Data5s 2"));
    ASSERT_TRUE(waitForLog("defined " + Field + " 1"));
    // A further record falls due after the stop. An advise that had survived the reload would
    // deliver it during the wait.
    advance(5);
    runEventsFor(200);
    // One block came before the reload and one more may have been on its way. Since its arrival is
    // a matter of timing, the count is a limit and not an exact number.
    EXPECT_LE(log.filter("data ").size(), 2) << log.join(", ").toStdString();
    EXPECT_EQ(log.filter("stopped").size(), 1) << log.join(", ").toStdString();
    EXPECT_EQ(log.filter("error").size(), 0) << log.join(", ").toStdString();

    // The field handed out before is the old entry, still whole; the table has a new one.
    EXPECT_EQ(battery->FName, "BattV");
    ASSERT_TRUE(battery->slot("0"));
    // If the list had been emptied, value(0) would give a default value, whose type would differ
    // from that of the value read before.
    EXPECT_EQ(battery->slot("0")->ValueList.value(0).typeId(), before.typeId());
    // The pointers are compared, not the contents. As the old field is still held here, its
    // address cannot have been used again for the new one.
    EXPECT_NE(collector.GetField(Field, table, "BattV"), battery);

    log.clear();
    // The clock has moved three times by five seconds, which completed records 0 to 2. Starting at
    // 3, the next step delivers just record 3 at index 0.
    collector.SetStartRecordNum(3);
    ASSERT_TRUE(collector.StartDataAdvise(Field, table));
    advance(5);
    ASSERT_TRUE(waitForLog("data Data5s 1"));
    EXPECT_EQ(value(table, "RecNum", 0), QVariant::fromValue(3u));
}
