// A station runs every form of Tarbasic program the precompiler passes as a logger runs it (a
// loop with and without its step, nested, over an array; a scan in milliseconds or at a constant;
// a program without a data table, a remark on its BeginProg line), or refuses the form at the
// send naming its line: a scan shorter than the station steps, a loop it cannot write out.
#include "stand-ins/commserver/world/SimCompiler.h"
#include "stand-ins/commserver/world/SimLogger.h"
#include "stand-ins/commserver/world/SimProgramTables.h"
#include "stand-ins/commserver/world/SimStations.h"
#include "tests/stand-ins/StandInClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace commserver;

namespace {

struct TFormProgram
{
    // Declarations beyond X, I, J, Count and A(3).
    const char *declarations;
    const char *begin;
    const char *scan;
    const char *statements;
    // Whether it stores X in a table of its own.
    bool table;

    QByteArray text() const
    {
        return QByteArray("'QL1 Series\r\nPublic X\r\nPublic I\r\nPublic J\r\nPublic Count\r\n"
                          "Public A(3)\r\n")
            + declarations
            + (table ? "DataTable(Table1,1,-1)\r\n\tDataInterval(0,1,Min,-1)\r\n"
                       "\tSample(1,X,IEEE4)\r\nEndTable\r\n"
                     : "")
            + begin + "\r\n\t" + scan + "\r\n" + statements + "\r\n"
            + (table ? "\t\tCallTable(Table1)\r\n" : "") + "\tNextScan\r\nEndProg\r\n";
    }
};

struct TExpected
{
    const char *name;
    std::vector<double> values;
};

} // namespace

// What the public table shows a while after the start, as a logger runs the program; nothing of
// the station's default program shows beside it.
TEST(ProgramForms, EachFormRunsAsALoggerRunsIt)
{
    const struct
    {
        TFormProgram program;
        // After the start.
        qint64 at;
        std::vector<TExpected> expected;
    } cases[] = {
        {{"", "BeginProg", "Scan(1,Sec,1,0)", "X = 0\r\nFor I = 1 To 10\r\nX = X + 1\r\nNext I",
             true},
            5 * Second, {{"X", {10}}, {"I", {11}}}},
        {{"", "BeginProg", "Scan(1,Sec,1,0)",
             "X = 0\r\nFor I = 10 To 1 Step -3\r\n  X = X + I\r\nNext", true},
            5 * Second, {{"X", {22}}, {"I", {-2}}}},
        {{"", "BeginProg", "Scan(1,Sec,1,0)", "For I = 1 To 3\r\n  A(I) = I * I\r\nNext", true},
            5 * Second, {{"A", {1, 4, 9}}}},
        {{"Const N = 3\r\n", "BeginProg", "Scan(1,Sec,1,0)",
             "X = 0\r\nFor I = 1 To N\r\n  For J = I To N\r\n    X = X + 1\r\n  Next J\r\nNext I",
             true},
            5 * Second, {{"X", {6}}, {"I", {4}}, {"J", {4}}}},
        // A loop that runs no pass leaves its variable at its start.
        {{"", "BeginProg", "Scan(1,Sec,1,0)", "For I = 5 To 1\r\n  X = 99\r\nNext", true},
            5 * Second, {{"X", {0}}, {"I", {5}}}},
        // Scans counted 10.5 s after the start.
        {{"", "BeginProg", "Scan(500,mSec,1,0)", "Count = Count + 1", true}, 10500000000,
            {{"Count", {21}}}},
        {{"", "BeginProg", "Scan(2000,mSec,1,0)", "Count = Count + 1", true}, 10500000000,
            {{"Count", {5}}}},
        {{"Const SR = 5\r\n", "BeginProg", "Scan(SR,Sec,0,0)", "Count = Count + 1", true},
            10500000000, {{"Count", {2}}}},
        {{"Public NoTab\r\n", "BeginProg", "Scan(1,Sec,0,0)", "NoTab = 7", false}, 5 * Second,
            {{"NoTab", {7}}}},
        {{"Public NoTab\r\n", "BeginProg 'main", "Scan(1,Sec,0,0)", "NoTab = 7", true}, 5 * Second,
            {{"NoTab", {7}}}},
    };
    for (const auto &c : cases) {
        const QByteArray text = c.program.text();
        SCOPED_TRACE(text.toStdString());
        const std::optional<TSimProgramData> read = SimProgramTables::read(text);
        ASSERT_TRUE(read);
        const TSimLogger logger(QStringLiteral("QL1_Loops"), ldiQL1, 5, startTime(), read);
        for (const TExpected &expected : c.expected) {
            const TSimVariableRead values
                = logger.read(QStringLiteral("Public"), QLatin1String(expected.name),
                    expected.values.size() > 1 ? QList<quint32> {1} : QList<quint32> {},
                    quint32(expected.values.size()), startTime() + c.at);
            ASSERT_EQ(values.outcome, TSimVariableOutcome::Done) << expected.name;
            ASSERT_EQ(values.values.size(), qsizetype(expected.values.size())) << expected.name;
            for (std::size_t k = 0; k < expected.values.size(); ++k)
                EXPECT_DOUBLE_EQ(values.values[qsizetype(k)].toDouble(), expected.values[k])
                    << expected.name << " " << k;
        }
        EXPECT_FALSE(logger.table(QStringLiteral("Data5s")));
        EXPECT_EQ(bool(logger.table(QStringLiteral("Table1"))), c.program.table);
    }
}

// A form the station cannot run is refused at the send, naming its line, and the program that
// ran runs on.
TEST(ProgramForms, AFormTheStationCannotRunIsRefusedNamingTheLine)
{
    const struct
    {
        TFormProgram program;
        const char *results;
    } cases[] = {
        {{"", "BeginProg", "Scan(50,mSec,1,0)", "X = 1", true},
            "line 12: Scan every 50 mSec is shorter than the station's shortest, 100 mSec"},
        {{"", "BeginProg", "Scan(Count,Sec,1,0)", "X = 1", true},
            "line 12: Scan needs an interval the program fixes (a number or a constant)"},
        {{"", "BeginProg", "Scan(1,Sec,1,0)", "For I = 1 To Count\r\nX = X + 1\r\nNext", true},
            "line 13: For needs a start, an end and a step the program fixes (numbers or "
            "constants)"},
        {{"", "BeginProg", "Scan(1,Sec,1,0)", "For I = 1 To 3 Step 0\r\nX = X + 1\r\nNext", true},
            "line 13: For with Step 0 never ends"},
        {{"", "BeginProg", "Scan(1,Sec,1,0)", "For I = 1 To 5000\r\nX = X + 1\r\nNext", true},
            "line 13: For runs 5000 passes a scan; the station runs at most 1024 statements a "
            "scan"},
        {{"", "BeginProg", "Scan(1,Sec,1,0)",
             "For I = 1 To 100\r\nFor J = 1 To 100\r\nX = X + 1\r\nNext\r\nNext", true},
            "line 13: For runs more than 1024 statements a scan, the most the station runs"},
        {{"", "BeginProg", "Scan(1,Sec,1,0)",
             "For I = 1 To 1000\r\nX = X + 1\r\nNext\r\nFor J = 1 To 30\r\nX = X + 2\r\nNext",
             true},
            "line 17: the program runs more than 1024 statements a scan, the most the station "
            "runs"},
        {{"", "BeginProg", "Scan(1,Sec,1,0)", "For I = 1 To 3\r\nX = X + 1\r\nI = I + 1\r\nNext",
             true},
            "line 15: I counts the passes of its For and is not set inside it"},
        {{"", "BeginProg", "Scan(1,Sec,1,0)",
             "If X > 1 Then\r\nX = 2\r\nElse\r\nX = 3\r\nElse\r\nX = 4\r\nEndIf", true},
            "line 17: second Else in one If"},
        {{"", "BeginProg", "Scan(1,Sec,1,0)",
             "If X > 1 Then\r\nX = 2\r\nElse\r\nElseIf X > 0 Then\r\nEndIf", true},
            "line 16: ElseIf after Else"},
    };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const TFormProgram running {"", "BeginProg", "Scan(1,Sec,1,0)", "X = 1", true};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.results);
        TSimStations world;
        TSimStation &station = world.station({ldiQL1, 2, "Station", 1});
        ASSERT_TRUE(
            TSimStations::loadProgram(station, ldiQL1, "Good.dld", running.text(), now).compiled);
        const TSimCompileResult refused
            = TSimStations::loadProgram(station, ldiQL1, "Bad.dld", c.program.text(), now);
        EXPECT_FALSE(refused.compiled);
        EXPECT_EQ(refused.text.toStdString(), std::string("Compile failed: ") + c.results);
        EXPECT_EQ(station.program.name, "Good.dld");
    }
}

// A Pelmic program sets and resets flags as its family's commands say (1n set, 2n reset), at once
// (86) or where a comparison holds (89), and the station shows them among its flags; a comparison
// whose command is "then do" (30) runs what follows up to its end (95) where it holds, and what
// follows its else (94) where it does not. The panel's temperature is never below -100; Stage
// starts each scan at 0.
TEST(ProgramForms, APelmicProgramSetsFlagsAndRunsThenDoBlocks)
{
    const struct
    {
        TDeviceTypeId type;
        const char *program;
        const char *live;
        const char *flagTable;
        const char *flags;
        const char *setsFlags;
        const char *blockHolds;
        const char *blockFails;
        const char *measuresInBlock;
    } families[] = {
        {ldiQL7XT,
            "};QL7X\r\n;$\r\n;:PanelT:Stage\r\n;$\r\nMODE 1\r\nSCAN RATE 1.0000\r\n"
            "1:P17\r\n1:1\r\n2:1\r\n3:0\r\n2:P30\r\n1:0\r\n2:0\r\n3:2\r\n%1\r\n7:P92\r\n1:0\r\n2:"
            "60\r\n3:10\r\n"
            "8:P80\r\n1:1\r\n2:101\r\n9:P70\r\n1:1\r\n2:2\r\nMODE 2\r\n",
            "Public", "Inlocs", "Flags",
            "2:P86\r\n1:11\r\n3:P89\r\n1:1\r\n2:3\r\n3:-100\r\n4:12\r\n"
            "4:P89\r\n1:1\r\n2:4\r\n3:-100\r\n4:13\r\n5:P86\r\n1:14\r\n6:P86\r\n1:24",
            "2:P89\r\n1:1\r\n2:3\r\n3:-100\r\n4:30\r\n3:P30\r\n1:5\r\n2:0\r\n3:2\r\n4:P94\r\n"
            "5:P30\r\n1:6\r\n2:0\r\n3:2\r\n6:P95",
            "2:P89\r\n1:1\r\n2:4\r\n3:-100\r\n4:30\r\n3:P30\r\n1:5\r\n2:0\r\n3:2\r\n4:P94\r\n"
            "5:P30\r\n1:6\r\n2:0\r\n3:2\r\n6:P95",
            "2:P89\r\n1:1\r\n2:4\r\n3:-100\r\n4:30\r\n3:P17\r\n1:2\r\n2:1\r\n3:0\r\n4:P95"},
        {ldiQL5,
            "};QL5TD\r\n;$\r\n;:PanelT:Stage\r\n;$\r\n*1,1.0000\r\n17,1,1,0\r\n30,0,0,2\r\n%1\r\n"
            "84,0,3600,0\r\n70,1,2\r\n*2,0.0000\r\n",
            "Locations", "ports_and_flags", "flags",
            "86,11\r\n89,1,3,-100,12\r\n89,1,4,-100,13\r\n86,14\r\n86,24",
            "89,1,3,-100,30\r\n30,5,0,2\r\n94\r\n30,6,0,2\r\n95",
            "89,1,4,-100,30\r\n30,5,0,2\r\n94\r\n30,6,0,2\r\n95",
            "89,1,4,-100,30\r\n17,2,1,0\r\n95"},
    };
    const qint64 at = startTime() + 5 * Second;
    for (const auto &family : families) {
        const struct
        {
            const char *body;
            std::vector<double> flags;
            double stage;
        } cases[] = {
            {family.setsFlags, {1, 1, 0, 0}, 0},
            {family.blockHolds, {0, 0, 0, 0}, 5},
            {family.blockFails, {0, 0, 0, 0}, 6},
            // A measurement in a block that does not run leaves its location as it was.
            {family.measuresInBlock, {0, 0, 0, 0}, 0},
        };
        for (const auto &c : cases) {
            const QByteArray text
                = QString::fromLatin1(family.program).arg(QLatin1String(c.body)).toLatin1();
            SCOPED_TRACE(text.toStdString());
            ASSERT_TRUE(SimCompiler::compile(text).isEmpty());
            const std::optional<TSimProgramData> read = SimProgramTables::read(text);
            ASSERT_TRUE(read);
            TSimLogger logger(QStringLiteral("QL_Flags"), family.type, 5, startTime(), read);
            if (TTessaroDevice::IsArrayBased(family.type))
                logger.setInputLocationTables({{QStringLiteral("Locations"),
                    {{1, QStringLiteral("PanelT")}, {2, QStringLiteral("Stage")}}}});
            const TSimVariableRead flags = logger.read(QLatin1String(family.flagTable),
                QLatin1String(family.flags), {1}, quint32(c.flags.size()), at);
            ASSERT_EQ(flags.outcome, TSimVariableOutcome::Done);
            ASSERT_EQ(flags.values.size(), qsizetype(c.flags.size()));
            for (std::size_t k = 0; k < c.flags.size(); ++k)
                EXPECT_EQ(flags.values[qsizetype(k)].toBool(), c.flags[k] != 0) << "flag " << k + 1;
            const TSimVariableRead stage
                = logger.read(QLatin1String(family.live), QStringLiteral("Stage"), {}, 1, at);
            ASSERT_EQ(stage.outcome, TSimVariableOutcome::Done);
            EXPECT_EQ(stage.values.value(0).toDouble(), c.stage);
        }
    }
}

// A loop that adds a measurement pass after pass reads the sum of its passes, and terms that only
// look alike add up each as written.
TEST(ProgramForms, ALoopThatAddsAMeasurementReadsTheSumOfItsPasses)
{
    const TFormProgram program {"Public T\r\nPublic Z\r\n", "BeginProg", "Scan(1,Sec,1,0)",
        "PanelTemp(T,250)\r\nX = 0\r\nFor I = 1 To 100\r\n  X = X + T / 2\r\nNext\r\n"
        "Z = T / 2 + T / 4 + T / 4 * 2",
        true};
    const std::optional<TSimProgramData> read = SimProgramTables::read(program.text());
    ASSERT_TRUE(read);
    const TSimLogger logger(QStringLiteral("QL1_Loops"), ldiQL1, 5, startTime(), read);
    for (const qint64 at : {startTime() + 5 * Second, startTime() + 3 * Hour}) {
        const auto shown = [&](const char *name) {
            return logger.read(QStringLiteral("Public"), QLatin1String(name), {}, 1, at)
                .values.value(0)
                .toDouble();
        };
        const double t = shown("T");
        ASSERT_NE(t, 0);
        EXPECT_NEAR(shown("X"), 50 * t, 1e-9 * std::abs(t));
        EXPECT_NEAR(shown("Z"), 1.25 * t, 1e-9 * std::abs(t));
    }
}
