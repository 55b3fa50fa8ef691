// A station at a scan a second whose program counts its scans, totals the wind and keeps a
// thermostat's set point, with a minute table: "All data" of a day of its minute table (every
// record, in order, on a logger just made) when the program also holds an hourly and a daily
// table, against the same program with the minute table alone, which must cost about the same
// now that every table processes every scan; and the first read of its public values after a
// start of the server, the program started a year ago and the server stopped a minute before
// (the logger made as the server makes it from what the server stored, read at once), which
// steps on from the run the server kept, against a program started a minute before the read.
#include "bench/SimStation.h"
#include "bench/Summary.h"
#include "stand-ins/commserver/store/StoredLoggers.h"
#include "stand-ins/commserver/world/SimClock.h"
#include "stand-ins/commserver/world/SimProgramTables.h"

#include <QBuffer>
#include <benchmark/benchmark.h>

#include <optional>

namespace {

using namespace commserver;

constexpr qint64 Second = commserver::TSimClock::Second;
constexpr qint64 Minute = 60 * Second;
constexpr qint64 Day = 86400 * Second;

QByteArray program(bool longTables)
{
    const QByteArray tables = longTables
        ? "DataTable(Hourly,1,-1)\r\n\tDataInterval(0,60,Min,-1)\r\n"
          "\tTotalize(1,WindSpd,FP2,0)\r\n\tMaximum(1,AirT,FP2,0,1)\r\nEndTable\r\n"
          "DataTable(Daily,1,-1)\r\n\tDataInterval(0,1440,Min,-1)\r\n"
          "\tAverage(1,AirT,FP2,0)\r\n\tMinimum(1,AirT,FP2,0,1)\r\nEndTable\r\n"
        : "";
    const QByteArray calls
        = longTables ? "\t\tCallTable(Hourly)\r\n\t\tCallTable(Daily)\r\n" : QByteArray();
    return "'QL1 Series\r\nPublic Count\r\nPublic WindSpd\r\nPublic Tot\r\nPublic AirT\r\n"
           "Public SetPt\r\nPublic Hot\r\nUnits WindSpd=m/s\r\nUnits AirT=Deg C\r\n"
           "DataTable(Table1,1,-1)\r\n\tDataInterval(0,1,Min,-1)\r\n"
           "\tTotalize(1,WindSpd,FP2,0)\r\n\tAverage(1,AirT,FP2,0)\r\n"
           "\tMaximum(1,AirT,FP2,0,1)\r\n\tSample(1,Count,IEEE4)\r\n\tSample(1,Tot,IEEE4)\r\n"
           "EndTable\r\n"
        + tables
        + "BeginProg\r\n\tScan(1,Sec,1,0)\r\n\t\tPulseCount(1,WindSpd,1,0.75,0.2)\r\n"
          "\t\tVoltSE(1,AirT,1,0.1,-40)\r\n\t\tCount = Count + 1\r\n\t\tTot = Tot + WindSpd\r\n"
          "\t\tIf AirT > SetPt Then Hot = 1 Else Hot = 0\r\n\t\tCallTable(Table1)\r\n"
        + calls + "\tNextScan\r\nEndProg\r\n";
}

void BM_AllData(benchmark::State &state)
{
    const std::optional<TSimProgramData> data = SimProgramTables::read(program(state.range(0)));
    if (!data) {
        state.SkipWithError("the program declares no tables");
        return;
    }
    qint64 records = 0;
    for (auto _ : state) {
        records += readAllRecords(benchStation(data, Day), QStringLiteral("Table1"));
    }
    state.counters["records"] = double(records) / double(state.iterations());
}

// The store's text of the station whose program started ran before now, as a server stopped a
// minute before now left it: the run kept where it had got then.
QByteArray storedAtStop(const std::optional<TSimProgramData> &data, qint64 ran)
{
    const TSimLogger stopped = benchStation(data, ran);
    TStoredLoggers loggers;
    TSimLoggerState &state = loggers[1].state;
    state = stopped.state();
    if (state.run && ran > Minute)
        state.run->state.scans = (ran - Minute) / Second;
    return StoredLoggers::write(loggers);
}

void BM_FirstReadAfterStart(benchmark::State &state)
{
    const std::optional<TSimProgramData> data = SimProgramTables::read(program(false));
    if (!data) {
        state.SkipWithError("the program declares no tables");
        return;
    }
    const qint64 ran = state.range(0) ? 366 * Day : Minute;
    QByteArray stored = storedAtStop(data, ran);
    for (auto _ : state) {
        QBuffer file(&stored);
        file.open(QIODevice::ReadOnly);
        TStateStore::TDamage damage;
        const TStoredLoggers loggers = StoredLoggers::read(file, damage);
        TSimLogger station = benchStation(data, ran);
        station.restore(loggers.value(1).state);
        benchmark::DoNotOptimize(readPublic(station, {"Count", "Tot", "Hot"}, benchNow()));
    }
}

// Without and with an hourly and a daily table.
BENCHMARK(BM_AllData)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// Started a minute ago, and a year ago with the run kept a minute ago.
BENCHMARK(BM_FirstReadAfterStart)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void summarize(const TBenchFigures &figures)
{
    printSummary("All data of a day of its minute table with an hourly and a daily table beside, "
                 "vs the minute table alone",
        figures.get("BM_AllData/1", "real_time"), figures.get("BM_AllData/0", "real_time"), "ms",
        "ratio <= 2");
    printSummary("First read after a start, the program started a year ago and the server "
                 "stopped a minute before, vs a program started a minute before",
        figures.get("BM_FirstReadAfterStart/1", "real_time"),
        figures.get("BM_FirstReadAfterStart/0", "real_time"), "ms", "value < 200 ms");
}

} // namespace

int main(int argc, char **argv)
{
    return runWithSummary(argc, argv, summarize);
}
