// A program's run as the user changes it and as the server keeps it: a value written to a public
// variable enters the run at its scan (a counter counts on from it, a measured value is measured
// again at the next scan, a set point holds for every scan after), also on a logger restored from
// the state a stopped server kept; a restored logger goes on from the state kept of its own run,
// never from one of another program or of a start since moved; the store carries that state and
// the writes exactly; and a server stopped and started again on its working folder goes on from
// the written counter.
#include "messaging/wire/VmrTypes.h"
#include "stand-ins/commserver/ServerState.h"
#include "stand-ins/commserver/store/StoredLoggers.h"
#include "stand-ins/commserver/world/SimProgramTables.h"
#include "tests/stand-ins/LoggersOnServerTime.h"
#include "tests/stand-ins/ShippedData.h"
#include "tests/stand-ins/StandInClock.h"
#include "tests/support/TempDir.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using namespace commserver;

namespace {

const QByteArray Thermostat = "'QL1 Series\r\n"
                              "Public Count\r\nPublic AirT\r\nPublic SetPt\r\nPublic Hot\r\n"
                              "Units AirT=Deg C\r\n"
                              "DataTable(OneMin,1,-1)\r\n  DataInterval(0,1,Min,10)\r\n"
                              "  Sample(1,Count,IEEE4)\r\n  Sample(1,Hot,FP2)\r\nEndTable\r\n"
                              "BeginProg\r\n  Scan(1,Sec,0,0)\r\n"
                              "    VoltSE(1,AirT,1,0.1,-40)\r\n    Count = Count + 1\r\n"
                              "    If AirT > SetPt Then Hot = 1 Else Hot = 0\r\n"
                              "    CallTable(OneMin)\r\n  NextScan\r\nEndProg\r\n";

// Two hours into the program's run, half a second into a scan.
const qint64 Written = startTime() + 2 * Hour + Second / 2;

TSimLogger thermostat(qint64 started = startTime())
{
    return TSimLogger(
        QStringLiteral("QL1_Orchard"), ldiQL1, 7, started, SimProgramTables::read(Thermostat));
}

double readAt(const TSimLogger &logger, const char *variable, qint64 at)
{
    return logger.read(QStringLiteral("Public"), QLatin1String(variable), {}, 1, at)
        .values.value(0)
        .toDouble();
}

// What a variable reads that long after the write; none: what it reads where nothing was written.
struct TRead
{
    const char *variable;
    qint64 after;
    std::optional<double> expected;
};

TEST(VariableWrites, AWriteEntersTheRunAtItsScan)
{
    const struct
    {
        const char *name;
        const char *variable;
        double value;
        std::vector<TRead> reads;
    } cases[] = {
        // The write shows until the next scan, which counts on from it.
        {"a counter counts on", "Count", 0,
            {{"Count", 0, 0}, {"Count", Second / 2, 1}, {"Count", Second / 2 + 9 * Second, 10},
                {"Count", Hour - Second / 2, 3600}}},
        {"a measurement is measured again", "AirT", -99,
            {{"AirT", 0, -99}, {"AirT", Second / 2, std::nullopt}, {"AirT", Hour, std::nullopt}}},
        // Hot until the next scan compares with the set point, then not for an hour on.
        {"a set point holds", "SetPt", 100,
            {{"SetPt", 0, 100}, {"Hot", 0, 1}, {"Hot", Second / 2, 0}, {"Hot", Hour, 0},
                {"SetPt", Hour, 100}}},
    };
    const TSimLogger unwritten = thermostat();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TSimLogger logger = thermostat();
        // Read up to the write, as Monitor Data does.
        EXPECT_EQ(readAt(logger, c.variable, Written), readAt(unwritten, c.variable, Written));
        ASSERT_EQ(logger.write("Public", QLatin1String(c.variable), {}, c.value, Written),
            TSimVariableOutcome::Done);
        // A server started again on what the stopped one kept goes on alike.
        TSimLogger restarted = thermostat();
        restarted.restore(logger.state());
        for (const TSimLogger *running : {&logger, &restarted})
            for (const TRead &read : c.reads) {
                const qint64 at = Written + read.after;
                EXPECT_EQ(readAt(*running, read.variable, at),
                    read.expected.value_or(readAt(unwritten, read.variable, at)))
                    << read.variable << " " << read.after
                    << (running == &logger ? "" : " restarted");
            }
    }

    // The minute's record holds what the scans made of the written counter.
    TSimLogger logger = thermostat();
    logger.write("Public", "Count", {}, 0.0, Written);
    const TSimTable &minutes = *logger.table("OneMin");
    const TSimRecord record = logger.record(
        minutes, TSimLogger::firstRecordFrom(minutes, startTime() + 2 * Hour + Minute));
    EXPECT_EQ(record.timeStamp, startTime() + 2 * Hour + Minute);
    EXPECT_EQ(record.values.value(0).value(0).toDouble(), 60);
}

// An array-based logger's program counts in an input location: written 0 through the table of its
// locations, it counts on from 0, also once restored.
TEST(VariableWrites, AnInputLocationCountsOnFromTheWrittenValue)
{
    const std::optional<TSimProgramData> program
        = SimProgramTables::read(";$\r\n;:BattV:Count\r\n;$\r\n*1,1.0000\r\n10,1\r\n"
                                 "34,2,1,2\r\n84,0,60,0\r\n70,1,2\r\n*2,0.0000\r\n");
    ASSERT_TRUE(program);
    TSimLogger logger(QStringLiteral("QL5_Weir"), ldiQL5, 7, startTime(), program);
    const TSimInputLocationTable locations {QStringLiteral("Locations"), program->locations};
    logger.setInputLocationTables({locations});
    const auto count = [](const TSimLogger &station, qint64 at) {
        return station.read("Locations", "Count", {}, 1, at).values.value(0).toDouble();
    };
    ASSERT_EQ(count(logger, Written), 7200);
    ASSERT_EQ(logger.write("Locations", "Count", {}, 0.0, Written), TSimVariableOutcome::Done);
    TSimLogger restarted(QStringLiteral("QL5_Weir"), ldiQL5, 7, startTime(), program);
    restarted.setInputLocationTables({locations});
    restarted.restore(logger.state());
    for (const TSimLogger *running : {&logger, &restarted}) {
        EXPECT_EQ(count(*running, Written), 0);
        EXPECT_EQ(count(*running, Written + Second / 2), 1);
        EXPECT_EQ(count(*running, Written + Hour - Second / 2), 3600);
    }
}

// The station's own program, running where none was sent, takes a write as a program does: its
// counter counts on from the value written, and what it measures is measured again at its next
// scan.
TEST(VariableWrites, TheDefaultProgramCountsOnAndMeasuresAgain)
{
    const TSimLogger unwritten(QStringLiteral("QL1_Orchard"), ldiQL1, 7, startTime(), std::nullopt);
    const struct
    {
        const char *variable;
        double value;
        std::vector<TRead> reads;
    } cases[] = {
        {"Counter", 0, {{"Counter", 0, 0}, {"Counter", Second / 2, 1}, {"Counter", Hour, 3600}}},
        {"AirTC", -99, {{"AirTC", 0, -99}, {"AirTC", Second / 2, std::nullopt}}},
        {"RH", 150, {{"RH", 0, 150}, {"RH", Minute, std::nullopt}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.variable);
        TSimLogger logger(QStringLiteral("QL1_Orchard"), ldiQL1, 7, startTime(), std::nullopt);
        ASSERT_EQ(logger.write("Public", QLatin1String(c.variable), {}, c.value, Written),
            TSimVariableOutcome::Done);
        for (const TRead &read : c.reads) {
            const qint64 at = Written + read.after;
            EXPECT_EQ(readAt(logger, read.variable, at),
                read.expected.value_or(readAt(unwritten, read.variable, at)))
                << read.after;
        }
    }
}

// A restored logger goes on from the state kept of its run: here one that says the counter had
// reached a thousand, which only the kept state can tell. A state of another program, or of the
// program started at another time, is not its run's: it steps from its start.
TEST(KeptRun, ARestartGoesOnFromTheStateKeptOfItsOwnRun)
{
    const qint64 kept = startTime() + Hour;
    const struct
    {
        const char *name;
        QByteArray keptProgram;
        qint64 keptStart;
        double expected;
    } cases[] = {
        {"its own run", Thermostat, startTime(), 1000 + 60},
        {"another program", QByteArray(Thermostat).replace("Count + 1", "Count + 2"), startTime(),
            3600 + 60},
        {"a start moved", Thermostat, startTime() - Minute, 3600 + 60},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TSimLogger before = TSimLogger(QStringLiteral("QL1_Orchard"), ldiQL1, 7, c.keptStart,
            SimProgramTables::read(c.keptProgram));
        TSimLoggerState state = before.state();
        ASSERT_TRUE(state.run);
        state.start = startTime();
        state.startWorld = startTime();
        // Count is the program's first carried value.
        state.run->state = {3600, std::vector<double>(state.run->state.values.size(), 0.0)};
        state.run->state.values[0] = 1000;
        TSimLogger restarted = thermostat();
        restarted.restore(state);
        EXPECT_EQ(readAt(restarted, "Count", kept + Minute), c.expected);
    }
}

TEST(KeptRun, TheStoreCarriesTheRunAndTheWritesExactly)
{
    TStoredLoggers loggers;
    TSimLoggerState &state = loggers[12].state;
    state.start = startTime();
    state.seed = 7;
    state.run = TSimKeptRun {0xfedcba9876543210ULL, startTime(),
        {86400, {1.0 / 3, -2.5, std::numeric_limits<double>::quiet_NaN(), 1e300}}};
    state.written = {{startTime() + Second, QStringLiteral("Set Pt"), 2, -100.25},
        {startTime() + Hour, QStringLiteral("Count"), 0, 0}};
    QByteArray text = StoredLoggers::write(loggers);
    QBuffer file(&text);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    TStateStore::TDamage damage;
    const TStoredLoggers read = StoredLoggers::read(file, damage);
    EXPECT_FALSE(damage.any);
    const TStoredLogger logger = read.value(12);
    ASSERT_TRUE(logger.state.run);
    const TSimKeptRun &run = *logger.state.run;
    EXPECT_EQ(run.program, state.run->program);
    EXPECT_EQ(run.started, state.run->started);
    EXPECT_EQ(run.state.scans, 86400);
    ASSERT_EQ(run.state.values.size(), 4u);
    EXPECT_EQ(run.state.values[0], 1.0 / 3);
    EXPECT_EQ(run.state.values[1], -2.5);
    EXPECT_TRUE(std::isnan(run.state.values[2]));
    EXPECT_EQ(run.state.values[3], 1e300);
    EXPECT_EQ(logger.state.written, state.written);
}

// A counter sent to QL1_Orchard and written 0 counts on from 0 after the server stopped and
// started again.
TEST(KeptRun, AServerStartedAgainGoesOnFromTheWrittenCounter)
{
    TempDir work;
    const QString orchard = QStringLiteral("QL1_Orchard");
    const auto start = [&](qint64 time) {
        auto state = std::make_unique<TServerState>();
        state->setAppDirectory(DataFolder);
        state->moveClockTo(time);
        EXPECT_EQ(state->open(work.path(), true), QString());
        return state;
    };
    const qint64 opened = startTime();
    {
        const auto state = start(opened);
        state->station(orchard, [&](TSimStation &station, const TSimDevice &device) {
            return TSimStations::loadProgram(station, device.type, "Counter.dld", Thermostat,
                VmrTimetoDateTime(state->clock().now()))
                .compiled;
        });
        state->programStarted(orchard, "Counter.dld", "Counter.dld compiled");
        state->advanceClock(Hour);
        const qint64 now = state->clock().now();
        EXPECT_EQ(
            state->changeLogger<TSimVariableOutcome>(orchard,
                [&](TSimLogger &logger) { return logger.write("Public", "Count", {}, 0.0, now); }),
            TSimVariableOutcome::Done);
        state->advanceClock(10 * Second);
        EXPECT_EQ(readAt(*state->logger(orchard), "Count", state->clock().now()), 10);
        state->close();
    }
    const auto again = start(opened + 2 * Hour);
    EXPECT_EQ(readAt(*again->logger(orchard), "Count", again->clock().now()), 3600);
    again->close();
}

} // namespace
