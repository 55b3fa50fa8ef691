// A station runs the statements its program runs where a condition holds ("If T < 30 Then
// Heating = True", a block with its ElseIf and Else branches, a Pelmic comparison that switches a
// control port) and carries from one scan to the next what the program reads before its scan
// computes it, scan after scan from its start however long it runs: a variable converted in place
// that nothing measures goes on from what the scan before left, a running total grows by what
// each scan adds and agrees with its table's totals, in a Tarbasic program and in a Pelmic one,
// and a heater's port stays as it was between its two set points in every scan of a day.
#include "stand-ins/commserver/world/SimLogger.h"
#include "stand-ins/commserver/world/SimProgramTables.h"
#include "tests/stand-ins/RecordFields.h"
#include "tests/stand-ins/StandInClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

using namespace commserver;

namespace {

constexpr quint64 ConditionSeed = 11;

TSimLogger conditionLogger(const QByteArray &program, TDeviceTypeId type)
{
    const std::optional<TSimProgramData> read = SimProgramTables::read(program);
    EXPECT_TRUE(read);
    return TSimLogger(QStringLiteral("QL1_Orchard"), type, ConditionSeed, startTime(), read);
}

QVariant conditionRead(const TSimLogger &logger, const char *table, const char *field,
    const QList<quint32> &element, qint64 at)
{
    const TSimVariableRead read
        = logger.read(QLatin1String(table), QLatin1String(field), element, 1, at);
    EXPECT_EQ(read.outcome, TSimVariableOutcome::Done) << table << "." << field;
    return read.values.value(0);
}

// The enclosure heater as the generator writes it for each family, its set points and its scan in
// seconds left to fill in: on below the first, off above the second.
struct THeaterCase
{
    const char *family;
    TDeviceTypeId type;
    const char *program;
    // Where the station shows the enclosure's temperature and the heater's port live.
    const char *live;
    const char *portTable;
    const char *port;
};

const THeaterCase HeaterCases[] = {
    {"Tarbasic", ldiQL1,
        "'QL1 Series\r\nPublic EnclT\r\nUnits EnclT=Deg C\r\n"
        "DataTable(Table1,1,-1)\r\n\tDataInterval(0,60,Min,-1)\r\n\tMinimum(1,EnclT,FP2,0,0)\r\n"
        "EndTable\r\nBeginProg\r\n\tScan(%3,Sec,1,0)\r\n\t\tPanelTemp(EnclT,1,0)\r\n"
        "\t\tIf EnclT < %1 Then PortSet(1,1)\r\n\t\tIf EnclT > %2 Then PortSet(1,0)\r\n"
        "\t\tCallTable(Table1)\r\n\tNextScan\r\nEndProg\r\n",
        "Public", "Status", "PortStatus"},
    {"Pelmic blocks", ldiQL7XT,
        "};QL7X\r\n;$\r\n;:EnclT\r\n;$\r\nMODE 1\r\nSCAN RATE %3.0000\r\n"
        "1:P17\r\n1:1\r\n2:1\r\n3:0\r\n2:P89\r\n1:1\r\n2:4\r\n3:%1\r\n4:41\r\n"
        "3:P89\r\n1:1\r\n2:3\r\n3:%2\r\n4:51\r\n4:P92\r\n1:0\r\n2:60\r\n3:10\r\n"
        "5:P80\r\n1:1\r\n2:101\r\n6:P74\r\n1:1\r\n2:0\r\n3:1\r\nMODE 2\r\n",
        "Public", "Inlocs", "Ports"},
    {"Pelmic lines", ldiQL5,
        "};QL5TD\r\n;$\r\n;:EnclT\r\n;$\r\n*1,%3.0000\r\n17,1,1,0\r\n89,1,4,%1,41\r\n"
        "89,1,3,%2,51\r\n84,0,3600,0\r\n74,1,0,1\r\n*2,0.0000\r\n",
        "Locations", "ports_and_flags", "ports"},
};

TSimLogger heaterLogger(const THeaterCase &c, double on, double off, int scan = 60)
{
    TSimLogger logger = conditionLogger(
        QString::fromLatin1(c.program).arg(on, 0, 'f', 4).arg(off, 0, 'f', 4).arg(scan).toLatin1(),
        c.type);
    if (TTessaroDevice::IsArrayBased(c.type))
        logger.setInputLocationTables(
            {{QStringLiteral("Locations"), {{1, QStringLiteral("EnclT")}}}});
    return logger;
}

// Set points a third and two thirds of the way up what the enclosure's temperature spans through
// the day, as the logger shows it every ten minutes: between a thousandth and the next, so that
// neither is ever the temperature itself, where a Tarbasic test (>) and a Pelmic one (>=) part.
std::pair<double, double> heaterSetPoints(const THeaterCase &c, const TSimLogger &logger)
{
    double lowest = 1e9;
    double highest = -1e9;
    for (qint64 at = startTime() + Minute; at <= startTime() + 24 * Hour; at += 10 * Minute) {
        const double enclosure = conditionRead(logger, c.live, "EnclT", {}, at).toDouble();
        lowest = std::min(lowest, enclosure);
        highest = std::max(highest, enclosure);
    }
    const auto between = [](double value) { return std::floor(value * 1000) / 1000 + 0.0005; };
    return {
        between(lowest + 0.35 * (highest - lowest)), between(lowest + 0.65 * (highest - lowest))};
}

} // namespace

// Each form of condition a program writes, at an air of 10 and of 40 Deg C: a Boolean the
// program sets only where its test holds keeps the false a logger starts it with elsewhere, in
// the public table and in what the table stores, and a number computed in a branch reads what the
// branch gives, a single-line If's Else where its test fails. A variable nothing measures or
// computes reads 0.
TEST(ProgramConditions, AStatementUnderAConditionRunsWhereItsTestHolds)
{
    const struct
    {
        const char *statements;
        bool heatingAt10;
        bool heatingAt40;
        double stageAt10;
        double stageAt40;
    } cases[] = {
        {"If T < 30 Then Heating = True", true, false, 0, 0},
        {"If T >= 30 And Not (T > 50) Then Heating = True", false, true, 0, 0},
        {"if T <> 10 OR T = 40 then Heating = True", false, true, 0, 0},
        {"If T < 5 Then\r\nHeating = False\r\nElseIf T <= 10 Then\r\nHeating = True\r\n"
         "Else\r\nHeating = False\r\nEndIf",
            true, false, 0, 0},
        {"If T > 20 Then\r\nHeating = False\r\nElse\r\nHeating = True\r\nEnd If", true, false, 0,
            0},
        {"If T > 0 Then\r\n  If T < 20 Then Heating = True\r\n  Stage = 3\r\nEndIf", true, false, 3,
            3},
        {"Stage = 1\r\nIf T > 20 Then\r\nStage = T / 2\r\nHeating = Stage > 10\r\nEndIf", false,
            true, 1, 20},
        // Not takes the whole comparison.
        {"If Not T > 30 Then Stage = 1", false, false, 1, 0},
        {"If T < 20 Then Heating = True Else Stage = 2", true, false, 0, 2},
        {"If T > 100 Then Else Stage = 4", false, false, 4, 4},
        {"If T < 20 Then If T < 5 Then Stage = 1 Else Stage = 2", false, false, 2, 0},
        {"Stage = Max(T, 25) - Min(T, 20) + IIF(T > 20, 100, 0)", false, false, 15, 120},
    };
    for (const auto &c : cases) {
        for (const double air : {10.0, 40.0}) {
            SCOPED_TRACE(testing::Message() << c.statements << " at " << air);
            const QByteArray program = "'QL1 Series\r\nPublic T\r\nPublic Heating As Boolean\r\n"
                                       "Public Stage\r\nPublic Idle\r\nUnits T=Deg C\r\n"
                                       "Units Idle=Deg F\r\n"
                                       "DataTable(Table1,1,-1)\r\n\tDataInterval(0,1,Min,-1)\r\n"
                                       "\tSample(1,Heating,FP2)\r\nEndTable\r\n"
                                       "BeginProg\r\n\tScan(5,Sec,1,0)\r\n\t\tPanelTemp(T,0,"
                + QByteArray::number(air) + ")\r\n" + c.statements
                + "\r\n\t\tCallTable(Table1)\r\n\tNextScan\r\nEndProg\r\n";
            const TSimLogger logger = conditionLogger(program, ldiQL1);
            const bool heating = air < 20 ? c.heatingAt10 : c.heatingAt40;
            const double stage = air < 20 ? c.stageAt10 : c.stageAt40;
            const TSimTable *table = logger.table(QStringLiteral("Table1"));
            ASSERT_TRUE(table);
            for (const qint64 at : {startTime() + Minute, startTime() + 3 * Hour}) {
                EXPECT_EQ(conditionRead(logger, "Public", "Heating", {}, at).toBool(), heating);
                EXPECT_DOUBLE_EQ(
                    conditionRead(logger, "Public", "Stage", {}, at).toDouble(), stage);
                EXPECT_EQ(conditionRead(logger, "Public", "Idle", {}, at).toDouble(), 0);
            }
            // A Boolean stored as a number is -1 for true.
            EXPECT_EQ(recordField(*table, logger.record(*table, 5), "Heating").value(0).toDouble(),
                heating ? -1 : 0);
        }
    }
}

// "T = T * 1.8 + 32" with nothing measuring T goes on each scan from what the scan before left:
// 0 before the first, then 32, 89.6, 193.28; a value read before the statement that computes it
// is the one the scan before computed.
TEST(ProgramConditions, AValueNothingMeasuresGoesOnFromTheScanBefore)
{
    const TSimLogger logger = conditionLogger("'QL1 Series\r\nPublic T\r\nPublic Early\r\n"
                                              "Public Later\r\nUnits T=Deg F\r\n"
                                              "DataTable(Table1,1,-1)\r\n"
                                              "\tDataInterval(0,1,Sec,-1)\r\n"
                                              "\tSample(1,T,IEEE4)\r\nEndTable\r\n"
                                              "BeginProg\r\n\tScan(1,Sec,1,0)\r\n"
                                              "\t\tEarly = Later\r\n"
                                              "\t\tT = T * 1.8 + 32\r\n"
                                              "\t\tLater = Later + 1\r\n"
                                              "\t\tCallTable(Table1)\r\n\tNextScan\r\nEndProg\r\n",
        ldiQL1);
    const double expected[] = {0, 32, 89.6, 193.28, 379.904};
    for (qint64 scans = 0; scans < qint64(std::size(expected)); ++scans) {
        SCOPED_TRACE(scans);
        const qint64 at = startTime() + scans * Second;
        EXPECT_NEAR(conditionRead(logger, "Public", "T", {}, at).toDouble(), expected[scans], 1e-9);
        EXPECT_EQ(conditionRead(logger, "Public", "Later", {}, at).toDouble(), double(scans));
        EXPECT_EQ(
            conditionRead(logger, "Public", "Early", {}, at).toDouble(), qMax(0.0, scans - 1.0));
    }
    // The table stores what the scan computed.
    const TSimTable *table = logger.table(QStringLiteral("Table1"));
    ASSERT_TRUE(table);
    for (const quint32 number : {0u, 1u, 2u})
        EXPECT_NEAR(recordField(*table, logger.record(*table, number), "T").value(0).toDouble(),
            expected[number + 1], 1e-9)
            << number;
}

// The enclosure heater switches its port on below its lower set point and off above its upper
// one, and leaves it as it was between them, in each family the generator writes it for: through
// a day the port the station shows is what that rule makes of the temperature it shows, on and
// off in turn. With both set points above the enclosure's temperature the port stays on.
TEST(ProgramConditions, TheEnclosureHeatersPortSwitchesBothWays)
{
    for (const THeaterCase &c : HeaterCases) {
        SCOPED_TRACE(c.family);
        const qint64 day = 24 * Hour;
        const TSimLogger warm = heaterLogger(c, 60, 70);
        for (qint64 at = startTime() + Minute; at <= startTime() + day; at += 10 * Minute) {
            EXPECT_TRUE(conditionRead(warm, c.portTable, c.port, {1}, at).toBool());
            EXPECT_FALSE(conditionRead(warm, c.portTable, c.port, {2}, at).toBool());
        }
        const auto [on, off] = heaterSetPoints(c, warm);
        const TSimLogger logger = heaterLogger(c, on, off);
        bool heating = false;
        int switches = 0;
        for (qint64 scan = 1; scan <= day / Minute; ++scan) {
            const qint64 at = startTime() + scan * Minute;
            const double enclosure = conditionRead(logger, c.live, "EnclT", {}, at).toDouble();
            const bool was = heating;
            heating = enclosure < on || (heating && enclosure <= off);
            switches += heating != was;
            if (scan % 10 == 0 || heating != was) {
                ASSERT_EQ(conditionRead(logger, c.portTable, c.port, {1}, at).toBool(), heating)
                    << "at " << enclosure << " Deg C after " << scan << " minutes";
            }
        }
        EXPECT_GE(switches, 2);
    }
}

// At a scan a second, in every scan of a whole day, the port the station shows is what the rule
// makes of the enclosure's temperature it shows, followed here scan by scan from the start: the
// station carries the port's state across all of the day's scans, not the last few.
TEST(ProgramConditions, TheEnclosureHeatersPortIsRightInEveryScanOfADay)
{
    for (const THeaterCase &c : HeaterCases) {
        SCOPED_TRACE(c.family);
        const auto [on, off] = heaterSetPoints(c, heaterLogger(c, 60, 70, 1));
        const TSimLogger logger = heaterLogger(c, on, off, 1);
        bool heating = false;
        int switches = 0;
        for (qint64 scan = 1; scan <= 24 * Hour / Second; ++scan) {
            const qint64 at = startTime() + scan * Second;
            const double enclosure = conditionRead(logger, c.live, "EnclT", {}, at).toDouble();
            const bool was = heating;
            heating = enclosure < on || (heating && enclosure <= off);
            switches += heating != was;
            ASSERT_EQ(conditionRead(logger, c.portTable, c.port, {1}, at).toBool(), heating)
                << "at " << enclosure << " Deg C after " << scan << " seconds";
        }
        EXPECT_GE(switches, 2);
    }
}

// "FlowSum = FlowSum + Flow" at a scan a second: in every scan of 3000 the total is what it was
// the scan before plus the flow the scan measured, so it never goes back, and each minute's
// record holds the sum of the minute totals the table stored up to it. An hourly table beside
// the minute one has the station sample its records every third second: the totals agree all the
// same.
TEST(ProgramConditions, ARunningTotalGrowsByEachScansFlowAndIsTheSumOfItsTablesTotals)
{
    const TSimLogger logger = conditionLogger("'QL1 Series\r\nPublic Flow\r\nPublic FlowSum\r\n"
                                              "Units Flow=l\r\nDataTable(Table1,1,-1)\r\n"
                                              "\tDataInterval(0,1,Min,-1)\r\n"
                                              "\tTotalize(1,Flow,FP2,0)\r\n"
                                              "\tSample(1,FlowSum,IEEE4)\r\nEndTable\r\n"
                                              "DataTable(Table2,1,-1)\r\n"
                                              "\tDataInterval(0,60,Min,-1)\r\n"
                                              "\tTotalize(1,Flow,FP2,0)\r\nEndTable\r\n"
                                              "BeginProg\r\n\tScan(1,Sec,1,0)\r\n"
                                              "\t\tPulseCount(1,Flow,0,0.500000,0)\r\n"
                                              "\t\tFlowSum = FlowSum + Flow\r\n"
                                              "\t\tCallTable(Table1)\r\n"
                                              "\t\tCallTable(Table2)\r\n\tNextScan\r\nEndProg\r\n",
        ldiQL1);
    constexpr qint64 Scans = 3000;
    double total = 0;
    for (qint64 scan = 1; scan <= Scans; ++scan) {
        const qint64 at = startTime() + scan * Second;
        const double flow = conditionRead(logger, "Public", "Flow", {}, at).toDouble();
        ASSERT_GT(flow, 0) << scan;
        total += flow;
        ASSERT_EQ(conditionRead(logger, "Public", "FlowSum", {}, at).toDouble(), total) << scan;
    }
    const TSimTable *table = logger.table(QStringLiteral("Table1"));
    ASSERT_TRUE(table);
    double totals = 0;
    for (quint32 number = 0; number < Scans / 60; ++number) {
        const TSimRecord record = logger.record(*table, number);
        totals += recordField(*table, record, "Flow_Tot").value(0).toDouble();
        ASSERT_EQ(recordField(*table, record, "FlowSum").value(0).toDouble(), totals) << number;
    }
}

// The same total as the generator writes it for the array-based models, the flow in location 1 or
// 2 and the total in 5 or 4 ("P33 1,5,5", "33,2,4,4"): the total reads before the scan adds to it
// what the scan before left there, so it grows by the flow each scan from 0; a location nothing
// writes reads 0.
TEST(ProgramConditions, AnArrayProgramsRunningTotalGrowsByTheFlowEachScan)
{
    const struct
    {
        const char *family;
        TDeviceTypeId type;
        const char *program;
        const char *table;
    } cases[] = {
        {"Pelmic blocks", ldiQL7XT,
            "};QL7X\r\n;$\r\n;:Flow:Rain:Unused:Loc4:FlowSum\r\n;$\r\nMODE 1\r\n"
            "SCAN RATE 1.0000\r\n1:P3\r\n1:1\r\n2:1\r\n3:0\r\n4:1\r\n5:0.500000\r\n"
            "6:0\r\n2:P3\r\n1:1\r\n2:2\r\n3:0\r\n4:2\r\n5:0.2\r\n6:0\r\n"
            "3:P33\r\n1:1\r\n2:5\r\n3:5\r\n4:P33\r\n1:3\r\n2:1\r\n3:4\r\n"
            "5:P92\r\n1:0\r\n2:60\r\n3:10\r\n6:P80\r\n1:1\r\n2:101\r\n"
            "7:P72\r\n1:1\r\n2:1\r\n8:P70\r\n1:1\r\n2:5\r\nMODE 2\r\n",
            "Public"},
        {"Pelmic lines", ldiQL5,
            "};QL5TD\r\n;$\r\n;:Rain:Flow:Unused:FlowSum:Loc5\r\n;$\r\n*1,1.0000\r\n"
            "3,1,1,0,1,0.2,0\r\n3,1,2,0,2,0.500000,0\r\n33,2,4,4\r\n33,3,2,5\r\n"
            "84,0,60,0\r\n72,1,2\r\n70,1,4\r\n*2,0.0000\r\n",
            "Locations"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.family);
        TSimLogger logger = conditionLogger(c.program, c.type);
        if (TTessaroDevice::IsArrayBased(c.type))
            logger.setInputLocationTables({{QStringLiteral("Locations"),
                {{1, QStringLiteral("Rain")}, {2, QStringLiteral("Flow")},
                    {4, QStringLiteral("FlowSum")}, {5, QStringLiteral("Loc5")}}}});
        const bool blocks = c.type == ldiQL7XT;
        double total = 0;
        for (qint64 scan = 1; scan <= 120; ++scan) {
            const qint64 at = startTime() + scan * Second;
            const double flow = conditionRead(logger, c.table, "Flow", {}, at).toDouble();
            ASSERT_GT(flow, 0) << scan;
            total += flow;
            ASSERT_EQ(conditionRead(logger, c.table, "FlowSum", {}, at).toDouble(), total) << scan;
            // The unused location adds nothing to the flow.
            ASSERT_EQ(
                conditionRead(logger, c.table, blocks ? "Loc4" : "Loc5", {}, at).toDouble(), flow)
                << scan;
        }
    }
}

// The server reads a station from several threads at once: readers that go on through the scans
// side by side, each from a start of its own, all read the count of scans since the start.
TEST(ProgramConditions, ReadersOnSeveralThreadsEachReadTheirScansCount)
{
    const TSimLogger logger = conditionLogger("'QL1 Series\r\nPublic Count\r\n"
                                              "DataTable(Table1,1,-1)\r\n"
                                              "\tDataInterval(0,1,Min,-1)\r\n"
                                              "\tSample(1,Count,IEEE4)\r\nEndTable\r\n"
                                              "BeginProg\r\n\tScan(1,Sec,1,0)\r\n"
                                              "\t\tCount = Count + 1\r\n"
                                              "\t\tCallTable(Table1)\r\n\tNextScan\r\nEndProg\r\n",
        ldiQL1);
    std::atomic<int> wrong = 0;
    std::vector<std::thread> readers;
    for (qint64 reader = 0; reader < 4; ++reader)
        readers.emplace_back([&, reader] {
            for (qint64 scan = 1 + reader * 3000; scan <= 12000; scan += 3 + reader) {
                const TSimVariableRead read = logger.read(QStringLiteral("Public"),
                    QStringLiteral("Count"), {}, 1, startTime() + scan * Second);
                wrong += read.values.value(0).toDouble() != double(scan);
            }
        });
    for (std::thread &reader : readers)
        reader.join();
    EXPECT_EQ(wrong, 0);
}
