// A station runs the statements its program runs where a condition holds ("If T < 30 Then
// Heating = True", a block with its ElseIf and Else branches, a Pelmic comparison that switches a
// control port) and carries from one scan to the next what the program reads before its scan
// computes it: a variable converted in place that nothing measures goes on from what the scan
// before left, and a heater's port stays as it was between its two set points.
#include "stand-ins/commserver/world/SimLogger.h"
#include "stand-ins/commserver/world/SimProgramTables.h"
#include "tests/stand-ins/RecordFields.h"
#include "tests/stand-ins/StandInClock.h"

#include <gtest/gtest.h>

#include <algorithm>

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

// The enclosure heater as the generator writes it for each family, its set points left to fill
// in: on below the first, off above the second. It measures every minute, so that the station
// carries the port's state across a whole day.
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
        "EndTable\r\nBeginProg\r\n\tScan(60,Sec,1,0)\r\n\t\tPanelTemp(EnclT,1,0)\r\n"
        "\t\tIf EnclT < %1 Then PortSet(1,1)\r\n\t\tIf EnclT > %2 Then PortSet(1,0)\r\n"
        "\t\tCallTable(Table1)\r\n\tNextScan\r\nEndProg\r\n",
        "Public", "Status", "PortStatus"},
    {"Pelmic blocks", ldiQL7XT,
        "};QL7X\r\n;$\r\n;:EnclT\r\n;$\r\nMODE 1\r\nSCAN RATE 60.0000\r\n"
        "1:P17\r\n1:1\r\n2:1\r\n3:0\r\n2:P89\r\n1:1\r\n2:4\r\n3:%1\r\n4:41\r\n"
        "3:P89\r\n1:1\r\n2:3\r\n3:%2\r\n4:51\r\n4:P92\r\n1:0\r\n2:60\r\n3:10\r\n"
        "5:P80\r\n1:1\r\n2:101\r\n6:P74\r\n1:1\r\n2:0\r\n3:1\r\nMODE 2\r\n",
        "Public", "Inlocs", "Ports"},
    {"Pelmic lines", ldiQL5,
        "};QL5TD\r\n;$\r\n;:EnclT\r\n;$\r\n*1,60.0000\r\n17,1,1,0\r\n89,1,4,%1,41\r\n"
        "89,1,3,%2,51\r\n84,0,3600,0\r\n74,1,0,1\r\n*2,0.0000\r\n",
        "Locations", "ports_and_flags", "ports"},
};

TSimLogger heaterLogger(const THeaterCase &c, double on, double off)
{
    TSimLogger logger = conditionLogger(
        QString::fromLatin1(c.program).arg(on, 0, 'f', 3).arg(off, 0, 'f', 3).toLatin1(), c.type);
    if (TTessaroDevice::IsArrayBased(c.type))
        logger.setInputLocationTables(
            {{QStringLiteral("Locations"), {{1, QStringLiteral("EnclT")}}}});
    return logger;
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
        double lowest = 1e9;
        double highest = -1e9;
        for (qint64 at = startTime() + Minute; at <= startTime() + day; at += 10 * Minute) {
            const double enclosure = conditionRead(warm, c.live, "EnclT", {}, at).toDouble();
            lowest = std::min(lowest, enclosure);
            highest = std::max(highest, enclosure);
            EXPECT_TRUE(conditionRead(warm, c.portTable, c.port, {1}, at).toBool());
            EXPECT_FALSE(conditionRead(warm, c.portTable, c.port, {2}, at).toBool());
        }
        const double on = lowest + 0.35 * (highest - lowest);
        const double off = lowest + 0.65 * (highest - lowest);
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
