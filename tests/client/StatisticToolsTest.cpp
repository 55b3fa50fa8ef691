// The statistics tools against the stand-in server: every station's status followed live, the
// line state through a failed link, the table-definition state through a program send, and
// values found by column title or field name whatever the language.
#include "StandInFixture.h"
#include "StandInStations.h"

#include "client/station/StationTools.h"
#include "client/statistics/StatisticTools.h"
#include "controls/StringLoader.h"

#include <QFile>

namespace {

class StatisticToolsTest : public StandInFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, since the connection used below comes from it.
        StandInFixture::SetUp();
        statistics.OnDeviceReady = [this](QObject *, const QString &station, bool historical) {
            log.append(QStringLiteral("ready %1 %2").arg(station).arg(historical));
        };
        statistics.OnStatistic = [this](QObject *, const QString &station, bool more) {
            log.append(QStringLiteral("statistic %1 %2").arg(station).arg(more));
            // Takes the state at every record, so a value that lasts only until the next one is
            // kept, where polling could miss it.
            defsStates[station].append(
                statistics.GetStatusValue(station, "Table Defs State", false).toLongLong());
        };
        statistics.OnStoppedMonitoring = [this](QObject *, const QString &table, int code) {
            log.append(QStringLiteral("stopped %1 %2").arg(table).arg(code));
        };
        statistics.OnError = [this](QObject *, int code, const QString &text) {
            log.append(QStringLiteral("error %1 %2").arg(code).arg(text));
        };
        // The callbacks are in place before the connection is handed over and opened, so no early
        // event is lost.
        statistics.SetServerConnection(&*connection);
        connection->Connect();
        ASSERT_TRUE(waitForLog("ready QL95_Field 0"));
    }
    void TearDown() override
    {
        // Both components let go of the connection before the base fixture takes its turn, also
        // when the tools were never connected.
        statistics.SetServerConnection(nullptr);
        tools.SetServerConnection(nullptr);
        StandInFixture::TearDown();
    }

    QVariant value(const QString &column, const QString &station = Field)
    {
        return statistics.GetStatusValue(station, column, false);
    }
    // Waits until the station's column holds the value.
    testing::AssertionResult becomes(const QString &column, qint64 expected)
    {
        // The value is read again for the message, so a failure shows what the column held at the
        // end. Expect a non-zero number: the -1e-8 given for a column not found also turns into 0
        // as an integer.
        return waitFor([&] { return value(column).toLongLong() == expected; })
            << " " << column.toStdString() << " is " << value(column).toString().toStdString();
    }

    // The station tools through which tests make the server talk to a station.
    void connectTools()
    {
        tools.OnClockChecked
            = [this](QObject *, const QString &, qint64, qint64, qint64, int code) {
                  log.append(QStringLiteral("checked %1").arg(code));
              };
        tools.OnFileSent = [this](QObject *, const QString &station, int code) {
            log.append(QStringLiteral("sent %1 %2").arg(station).arg(code));
        };
        tools.SetServerConnection(&*connection);
        tools.Connect();
        // Requests name a station, so the list has to be there first. A failed ASSERT leaves only
        // this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(waitFor([&] { return !tools.Stations().isEmpty(); }));
    }

    TStatisticTools statistics;
    TStationTools tools;
    // One entry per record for each station, in order of arrival.
    QMap<QString, QList<qint64>> defsStates;
};

TEST_F(StatisticToolsTest, FindsValuesByTitleOrFieldName)
{
    // Before anything is followed the answer is -1. Once a station has been, whatever can't be
    // found gives -1e-8 instead, as the checks at the end show.
    EXPECT_EQ(value("Line State"), QVariant(-1));
    ASSERT_TRUE(statistics.MonitorStatistics(Field, true));
    // A station already being followed is refused a second time.
    EXPECT_FALSE(statistics.MonitorStatistics(Field, true));
    ASSERT_TRUE(waitForLog("statistic QL95_Field 0"));

    // The title, the exact field name, and the title in another case.
    for (const QString column : {"Table Defs State", "TableDefsState", "table defs state"})
        EXPECT_EQ(value(column).toLongLong(), 2) << column.toStdString();
    EXPECT_EQ(value("Line State").toLongLong(), 1);
    EXPECT_EQ(value("Comm Enabled"), QVariant(true));
    // A memory code uses all 16 bits: it is no negative number.
    EXPECT_EQ(value("MemCode").toLongLong(), 0xA5C3);
    // 3.6 has no exact binary form, hence the tolerance.
    EXPECT_NEAR(value("Lith Batt Volt").toDouble(), 3.6, 1e-6);
    // Field names are matched exactly, titles without regard to case.
    EXPECT_EQ(value("tabledefsstate"), QVariant(-1e-8));
    EXPECT_EQ(value("No Such Column"), QVariant(-1e-8));
    // The column exists, but this station isn't being followed.
    EXPECT_EQ(value("Line State", "QL5_Weir"), QVariant(-1e-8));
    EXPECT_FALSE(log.join(' ').contains("error")) << log.join(", ").toStdString();
}

TEST_F(StatisticToolsTest, LineStateFollowsAFailedLinkAndItsReturn)
{
    ASSERT_NO_FATAL_FAILURE(connectTools());
    ASSERT_TRUE(statistics.MonitorStatistics(Field, true));
    ASSERT_TRUE(becomes("Line State", 1));

    failStation(Field, commserver::TSimFailure::Unreachable);
    // Breaking the link alone changes no count; the server has to try the station, and the clock
    // check makes it do so.
    ASSERT_TRUE(tools.CheckClock(Field));
    // This 3 is the result code of the clock check, not the line state below.
    ASSERT_TRUE(waitForLog("checked 3"));
    // 3 is the failed line.
    ASSERT_TRUE(becomes("Line State", 3));
    EXPECT_EQ(value("Total Failures").toLongLong(), 1);
    EXPECT_EQ(value("Total Attempts").toLongLong(), 1);

    failStation(Field, commserver::TSimFailure::None);
    ASSERT_TRUE(tools.CheckClock(Field));
    // The line goes to 2, not back to the 1 it had before the first contact.
    ASSERT_TRUE(becomes("Line State", 2));
    EXPECT_EQ(value("Total Failures").toLongLong(), 1);
    EXPECT_EQ(value("Total Attempts").toLongLong(), 2);
    // Failures are not reset by a success: 1 failure in 2 attempts is 50 percent.
    EXPECT_NEAR(value("Avg Err %").toDouble(), 50.0, 1e-6);
}

TEST_F(StatisticToolsTest, TableDefinitionStateFollowsAProgramSend)
{
    ASSERT_NO_FATAL_FAILURE(connectTools());
    ASSERT_TRUE(statistics.MonitorStatistics(Field, true));
    ASSERT_TRUE(statistics.MonitorStatistics("QL5_Weir", true));
    // Both first records have to be in before the program goes out, so that the list of states
    // starts from a known point.
    ASSERT_TRUE(waitForLog("statistic QL5_Weir 0"));
    ASSERT_TRUE(waitForLog("statistic QL95_Field 0"));

    QFile program(work.file("Field.dld"));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write("BEGIN\r\n  SCAN 10\r\nEND\r\n");
    // Closing writes out the buffered text, so the whole program is on disk when it is sent.
    program.close();
    ASSERT_TRUE(tools.SendProgramToStation(Field, program.fileName()));
    ASSERT_TRUE(waitForLog("sent QL95_Field 0"));
    // The definitions were out of date while the program went in, and current once read.
    ASSERT_TRUE(waitFor([&] { return defsStates[Field].size() >= 4; }));
    // The states by record: 2 at first, 2 again in a record that left it unchanged, 1 while the
    // program went in, 2 once the definitions were read. The match is exact, so an extra record
    // would fail it.
    EXPECT_EQ(defsStates[Field], QList<qint64>({2, 2, 1, 2}));
    EXPECT_EQ(value("Line State").toLongLong(), 2);

    // An array-based logger keeps no table definitions.
    EXPECT_EQ(value("Table Defs State", "QL5_Weir").toLongLong(), 4);
}

TEST_F(StatisticToolsTest, FollowsTheServerItselfAndStopsOnRequest)
{
    const QString controller = TStatisticTools::ControllerName;
    ASSERT_TRUE(waitForLog("ready " + controller + " 0"));
    // Readiness is reported separately for each value of the historical flag; SetUp waited only
    // for the 0.
    ASSERT_TRUE(waitForLog("ready QL95_Field 1"));
    ASSERT_TRUE(statistics.MonitorStatistics(controller, true));
    ASSERT_TRUE(waitForLog("statistic " + controller + " 0"));
    EXPECT_EQ(statistics.GetStatusValue(controller, "Total Failures", false).toLongLong(), 0);

    // A name the component doesn't know is refused at once, with no event.
    EXPECT_FALSE(statistics.StopMonitoring("Nowhere", false));
    ASSERT_TRUE(statistics.StopMonitoring(controller, false));
    // The stop is confirmed later by an event with code 8, and following again is tried only after
    // it. The server's own table goes by the plain controller name, without the "_std" of a
    // logger's.
    ASSERT_TRUE(waitForLog(QStringLiteral("stopped %1 8").arg(controller)));
    EXPECT_TRUE(statistics.MonitorStatistics(controller, true));
    // A table never followed is stopped all the same.
    EXPECT_TRUE(statistics.StopMonitoring(Field, true));
}

TEST_F(StatisticToolsTest, LoggersAddedLaterHaveStatisticsAndDeletedOnesLoseThem)
{
    using commserver::TSimNetwork;
    commserver::TServerState &state = server.state();
    // The edit goes straight into the server's state, so the component hears of it only over the
    // connection. It passes the network version just read, and anything but Done ends the test.
    ASSERT_EQ(state.editNetwork(state.network().version(),
                  [](TSimNetwork &network) {
                      return network.addDevice(
                          7, "ComPort_1", TSimNetwork::LastChildOfAnchor, ldiQL95, "QL95_New");
                  }),
        TSimNetwork::Done);
    ASSERT_TRUE(waitForLog("ready QL95_New 0"));
    ASSERT_TRUE(statistics.MonitorStatistics("QL95_New", true));
    ASSERT_TRUE(waitForLog("statistic QL95_New 0"));
    EXPECT_EQ(value("TableDefsState", "QL95_New").toLongLong(), 2);

    ASSERT_EQ(state.editNetwork(state.network().version(),
                  [](TSimNetwork &network) { return network.deleteBranch(8, "QL95_New"); }),
        TSimNetwork::Done);
    // Nobody asked for this stop: deleting the logger ends its table with the same code 8 as a
    // request does. The table is named after the station with "_std" added.
    ASSERT_TRUE(waitForLog("stopped QL95_New_std 8"));
    // Polled, because the value need not vanish at the same moment as the stop is reported.
    ASSERT_TRUE(waitFor([&] { return value("Line State", "QL95_New") == QVariant(-1e-8); }));
    EXPECT_FALSE(statistics.MonitorStatistics("QL95_New", true));
    EXPECT_FALSE(log.join(' ').contains("error")) << log.join(", ").toStdString();
}

// With the titles translated, screens still find a column by the title the server gives it.
class TranslatedStatisticToolsTest : public StatisticToolsTest
{
protected:
    // The language has to be set before the base SetUp, which connects and lets the component
    // prepare its tables.
    void SetUp() override
    {
        QFile file(languages.file("Stats_de.str"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<languagefile product="StatsTest" version="1.0" languageid="1031" CharSet="0">
  <group name="StatisticTools">
    <string name="LINESTATE">
      <english>Line State</english>
      <translated>Leitungszustand</translated>
    </string>
  </group>
</languagefile>
)");
        // Closed before loading, so the loader finds the complete text.
        file.close();
        loader = TStringLoader::create();
        loader->setLanguageDir(languages.path());
        loader->addProduct("StatsTest", "1.0");
        ASSERT_TRUE(loader->loadLanguages());
        // The number is the languageid given in the file above.
        ASSERT_TRUE(loader->setLang(1031));
        StatisticToolsTest::SetUp();
    }
    void TearDown() override
    {
        // The component is detached first and the loader released last, the reverse of SetUp. The
        // loader is still null if SetUp stopped before creating it.
        StatisticToolsTest::TearDown();
        if (loader)
            loader->release();
    }

    TempDir languages;
    TStringLoader *loader = nullptr;
};

TEST_F(TranslatedStatisticToolsTest, UntranslatedTitlesStillFindTheirColumns)
{
    ASSERT_TRUE(statistics.MonitorStatistics(Field, true));
    ASSERT_TRUE(waitForLog("statistic QL95_Field 0"));
    // The translated title, the server's own title and the field name all lead to the same column,
    // whose value is 1.
    for (const QString column : {"Leitungszustand", "Line State", "LineState"})
        EXPECT_EQ(value(column).toLongLong(), 1) << column.toStdString();
}

} // namespace
