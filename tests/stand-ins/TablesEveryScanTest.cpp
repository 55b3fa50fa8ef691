// Every table of a program processes every scan that calls it, whatever other tables the program
// holds: a table's total is the sum of what its variable held at each scan of the record's
// interval, its average their mean, its maximum and minimum their extremes at the time of the scan
// that reached them; and a running total or a running maximum the program keeps agrees with the
// table record by record. Each family is tried with a short table beside a long one: Tarbasic
// tables at half-second, 1 and 5 second scans, a Pelmic program in blocks on a logger that keeps
// tables and one in comma lines on an array-based logger.
#include "stand-ins/commserver/world/SimProgramTables.h"
#include "tests/stand-ins/RecordScans.h"
#include "tests/stand-ins/StandInClock.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace commserver;
using namespace recordscans;

namespace {

struct TCheck
{
    // The value the record stores and the variable (or input location) it processes.
    const char *field;
    const char *variable;
    TProcess process;
    // Whether it checks the time of the maximum, stored beside it as the field's name says.
    bool time = false;
};

struct TTablesCase
{
    const char *name;
    TDeviceTypeId type;
    const char *program;
    qint64 scan;
    // The table that is checked, or for an array-based logger the array's id.
    const char *table;
    quint32 arrayId;
    qint64 interval;
    std::vector<TCheck> checks;
};

void PrintTo(const TTablesCase &c, std::ostream *out)
{
    *out << c.name;
}

using P = TProcess;

const char *const TarbasicEverySecond
    = "'QL1 Series\r\n"
      "Public WindSpd\r\nPublic AirT\r\nPublic Tot\r\nPublic Hi\r\n"
      "Units WindSpd=m/s\r\nUnits AirT=Deg C\r\n"
      "DataTable(OneMin,1,-1)\r\n  DataInterval(0,1,Min,10)\r\n"
      "  Totalize(1,WindSpd,FP2,False)\r\n  Sample(1,Tot,IEEE4)\r\n"
      "  Maximum(1,AirT,FP2,False,True)\r\n  Minimum(1,AirT,FP2,False,True)\r\n"
      "  Sample(1,Hi,FP2)\r\nEndTable\r\n"
      "DataTable(Hourly,1,-1)\r\n  DataInterval(0,60,Min,10)\r\n"
      "  Average(1,AirT,FP2,False)\r\nEndTable\r\n"
      "BeginProg\r\n  Scan(1,Sec,0,0)\r\n"
      "    PulseCount(1,WindSpd,1,0.75,0.2)\r\n    VoltSE(1,AirT,1,0.1,-40)\r\n"
      "    Tot = Tot + WindSpd\r\n    If AirT > Hi Then Hi = AirT\r\n"
      "    CallTable(OneMin)\r\n    CallTable(Hourly)\r\n  NextScan\r\nEndProg\r\n";

const TTablesCase tablesCases[] = {
    {"TarbasicEverySecond", ldiQL1, TarbasicEverySecond, Second, "OneMin", 0, Minute,
        {{"WindSpd_Tot", "WindSpd", P::Total}, {"AirT_Max", "AirT", P::Maximum, true},
            {"AirT_Min", "AirT", P::Minimum}}},
    // An hourly and a daily table, as the generator writes them.
    {"TarbasicHourlyAndDaily", ldiQL1,
        "'QL1 Series\r\n"
        "Public WindSpd\r\nPublic AirT\r\nUnits WindSpd=m/s\r\nUnits AirT=Deg C\r\n"
        "DataTable(Table1,1,-1)\r\n\tDataInterval(0,60,Min,-1)\r\n"
        "\tTotalize(1,WindSpd,FP2,0)\r\n\tAverage(1,AirT,FP2,0)\r\n"
        "\tMaximum(1,WindSpd,FP2,0,1)\r\n\tMinimum(1,AirT,FP2,0,0)\r\nEndTable\r\n"
        "DataTable(Table2,1,-1)\r\n\tDataInterval(0,1440,Min,-1)\r\n"
        "\tMaximum(1,AirT,FP2,0,0)\r\nEndTable\r\n"
        "BeginProg\r\n\tScan(5,Sec,1,0)\r\n"
        "\t\tPulseCount(1,WindSpd,1,0.75,0.2)\r\n\t\tVoltSE(1,AirT,1,0.1,-40)\r\n"
        "\t\tCallTable(Table1)\r\n\t\tCallTable(Table2)\r\n\tNextScan\r\nEndProg\r\n",
        5 * Second, "Table1", 0, Hour,
        {{"WindSpd_Tot", "WindSpd", P::Total}, {"AirT_Avg", "AirT", P::Average},
            {"WindSpd_Max", "WindSpd", P::Maximum, true}, {"AirT_Min", "AirT", P::Minimum}}},
    // Scans shorter than a second, each of them processed.
    {"TarbasicTwiceASecond", ldiQL1,
        "'QL1 Series\r\n"
        "Public WindSpd\r\nPublic AirT\r\nUnits WindSpd=m/s\r\nUnits AirT=Deg C\r\n"
        "DataTable(OneMin,1,-1)\r\n\tDataInterval(0,1,Min,-1)\r\n"
        "\tTotalize(1,WindSpd,FP2,0)\r\n\tMaximum(1,AirT,FP2,0,1)\r\nEndTable\r\n"
        "DataTable(Table2,1,-1)\r\n\tDataInterval(0,1440,Min,-1)\r\n"
        "\tMaximum(1,AirT,FP2,0,0)\r\nEndTable\r\n"
        "BeginProg\r\n\tScan(500,mSec,1,0)\r\n"
        "\t\tPulseCount(1,WindSpd,1,0.75,0.2)\r\n\t\tVoltSE(1,AirT,1,0.1,-40)\r\n"
        "\t\tCallTable(OneMin)\r\n\t\tCallTable(Table2)\r\n\tNextScan\r\nEndProg\r\n",
        Second / 2, "OneMin", 0, Minute,
        {{"WindSpd_Tot", "WindSpd", P::Total}, {"AirT_Max", "AirT", P::Maximum, true}}},
    // A minute table and a daily one on a logger that keeps tables.
    {"PelmicBlocks", ldiQL7XT,
        ";$\r\n;:WindSpd:AirT\r\n;$\r\nMODE 1\r\nSCAN RATE 1.0000\r\n"
        "1:P3\r\n1:1\r\n2:1\r\n3:1\r\n4:1\r\n5:0.75\r\n6:0.2\r\n"
        "2:P1\r\n1:1\r\n2:5\r\n3:1\r\n4:2\r\n5:0.1\r\n6:-40\r\n"
        "3:P92\r\n1:0\r\n2:1\r\n3:10\r\n4:P80\r\n1:1\r\n2:101\r\n"
        "5:P72\r\n1:1\r\n2:1\r\n6:P73\r\n1:1\r\n2:1\r\n3:2\r\n7:P74\r\n1:1\r\n2:0\r\n3:2\r\n"
        "8:P92\r\n1:0\r\n2:1440\r\n3:10\r\n9:P80\r\n1:1\r\n2:102\r\n"
        "10:P71\r\n1:1\r\n2:2\r\nMODE 2\r\n",
        Second, "Table1", 0, Minute,
        {{"WindSpd_TOT", "WindSpd", P::Total}, {"AirT_MAX", "AirT", P::Maximum},
            {"AirT_MIN", "AirT", P::Minimum}}},
    // An hourly and a daily array on an array-based logger.
    {"PelmicLines", ldiQL5,
        ";$\r\n;:WindSpd:AirT\r\n;$\r\n*1,5.0000\r\n"
        "3,1,1,1,1,0.75,0.2\r\n1,1,5,1,2,0.1,-40\r\n"
        "84,0,3600,0\r\n72,1,1\r\n71,1,2\r\n73,1,0,1\r\n74,1,0,2\r\n"
        "84,0,86400,0\r\n73,1,0,2\r\n*2,0.0000\r\n",
        5 * Second, "final_storage_1", 101, Hour,
        {{"WindSpd_TOT", "WindSpd", P::Total}, {"AirT_AVG", "AirT", P::Average},
            {"WindSpd_MAX", "WindSpd", P::Maximum}, {"AirT_MIN", "AirT", P::Minimum}}},
};

// A logger running the case's program, with its public values or its input locations to read.
struct TRunning
{
    explicit TRunning(const TTablesCase &c)
        : program(SimProgramTables::read(c.program))
        , logger(QStringLiteral("Tables"), c.type, 7, startTime(), program)
        , shown(program ? shownValues(logger, *program) : QString())
    {
    }

    TFoundRecord recordAt(const TTablesCase &c, qint64 stamp) const
    {
        return recordscans::recordAt(
            logger, *logger.table(QLatin1String(c.table)), stamp, c.arrayId);
    }

    std::optional<TSimProgramData> program;
    TSimLogger logger;
    QString shown;
};

class TablesEveryScan : public testing::TestWithParam<TTablesCase>
{
};

TEST_P(TablesEveryScan, EachRecordProcessesEveryScanOfItsInterval)
{
    const TTablesCase &c = GetParam();
    const TRunning running(c);
    ASSERT_TRUE(running.program);
    // Records some hours into the run, by day and by night.
    for (const qint64 stamp : {startTime() + 2 * Hour, startTime() + 13 * Hour}) {
        const TFoundRecord found = running.recordAt(c, stamp);
        for (const TCheck &check : c.checks) {
            SCOPED_TRACE(check.field);
            const std::vector<double> scans = scansOf(running.logger, running.shown,
                QLatin1String(check.variable), stamp, c.interval, c.scan);
            expectProcessed(check.process, found[QLatin1String(check.field)].toDouble(), scans);
            if (!check.time)
                continue;
            // The time of the scan that reached the maximum.
            const qint64 reached
                = found[QLatin1String(check.field).chopped(3) + QStringLiteral("TMx")].toLongLong();
            EXPECT_GT(reached, stamp - c.interval);
            EXPECT_LE(reached, stamp);
            EXPECT_EQ((reached - stamp) % c.scan, 0);
            EXPECT_NEAR(
                running.logger.read(running.shown, QLatin1String(check.variable), {}, 1, reached)
                    .values.value(0)
                    .toDouble(),
                *std::max_element(scans.begin(), scans.end()), 0.001);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachFamily, TablesEveryScan, testing::ValuesIn(tablesCases),
    [](const testing::TestParamInfo<TTablesCase> &info) { return info.param.name; });

// The program's own running total rises each minute by the minute's total, and its running
// maximum, kept by hand, is the highest of the one before and the minute's maximum.
TEST(TablesEveryScan, ARunningTotalAndARunningMaximumAgreeWithTheTable)
{
    const TTablesCase &c = tablesCases[0];
    const TRunning running(c);
    ASSERT_TRUE(running.program);
    const qint64 from = startTime() + 3 * Hour;
    TFoundRecord before = running.recordAt(c, from);
    for (qint64 stamp = from + Minute; stamp <= from + 30 * Minute; stamp += Minute) {
        const TFoundRecord record = running.recordAt(c, stamp);
        EXPECT_NEAR(record["Tot"].toDouble() - before["Tot"].toDouble(),
            record["WindSpd_Tot"].toDouble(), 0.05)
            << (stamp - from) / Minute;
        EXPECT_NEAR(record["Hi"].toDouble(),
            std::max(before["Hi"].toDouble(), record["AirT_Max"].toDouble()), 1e-6)
            << (stamp - from) / Minute;
        before = record;
    }
}

} // namespace
