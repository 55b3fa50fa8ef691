// A station whose program carries values from scan to scan (a counter, a running total of a flow
// meter's pulses and the enclosure heater's port, which holds between its set points) at a scan a
// second and started a day ago, against the same program without carried values (the counter and
// the total computed from the scan's flow alone, the port set from the scan's temperature alone):
// the first read of its public values and port after the server starts (the logger made as the
// server makes it, read at once), a read a second after the one before, and "All data" of its
// minute table (every record of the day, in order) on a logger just made; and the first read when
// the program started a week ago, as the stations of a first start have logged. The carried
// program works out its scans one by one on its first read; a read a second on then costs one scan
// more, and the table's records, read in order, a minute's scans each.
#include "bench/Brief.h"
#include "bench/SimStation.h"
#include "bench/Summary.h"
#include "stand-ins/commserver/world/SimClock.h"
#include "stand-ins/commserver/world/SimProgramTables.h"

#include <benchmark/benchmark.h>

#include <optional>

namespace {

using namespace commserver;

constexpr qint64 Second = TSimClock::Second;
// How long the program has run: a day, and a week; a brief run takes an hour and two.
const qint64 Ran = briefOr<qint64>(86400, 3600) * Second;
const qint64 RanAWeek = briefOr<qint64>(7 * 86400, 7200) * Second;

QByteArray program(bool carried)
{
    const QByteArray statements = carried
        ? "\t\tCount = Count + 1\r\n\t\tFlowSum = FlowSum + Flow\r\n"
          "\t\tIf EnclT < 15 Then PortSet(1,1)\r\n\t\tIf EnclT > 20 Then PortSet(1,0)\r\n"
        : "\t\tCount = Flow + 1\r\n\t\tFlowSum = Flow + Flow\r\n\t\tPortSet(1,EnclT < 15)\r\n";
    return "'QL1 Series\r\nPublic Count\r\nPublic Flow\r\nPublic FlowSum\r\nPublic EnclT\r\n"
           "Units Flow=l\r\nUnits EnclT=Deg C\r\nDataTable(Table1,1,-1)\r\n"
           "\tDataInterval(0,1,Min,-1)\r\n\tTotalize(1,Flow,FP2,0)\r\n\tSample(1,FlowSum,IEEE4)\r\n"
           "\tSample(1,Count,IEEE4)\r\n\tMinimum(1,EnclT,FP2,0,0)\r\nEndTable\r\nBeginProg\r\n"
           "\tScan(1,Sec,1,0)\r\n\t\tPulseCount(1,Flow,0,0.500000,0)\r\n"
           "\t\tPanelTemp(EnclT,1,0)\r\n"
        + statements + "\t\tCallTable(Table1)\r\n\tNextScan\r\nEndProg\r\n";
}

// What Monitor Data reads: the public values and the heater's port.
double readValues(const TSimLogger &station, qint64 at)
{
    return readPublic(station, {"Count", "FlowSum", "EnclT"}, at)
        + station.read(QStringLiteral("Status"), QStringLiteral("PortStatus"), {1}, 1, at)
              .values.value(0)
              .toDouble();
}

std::optional<TSimProgramData> programData(benchmark::State &state)
{
    std::optional<TSimProgramData> data = SimProgramTables::read(program(state.range(0) != 0));
    if (!data)
        state.SkipWithError("the program declares no tables");
    return data;
}

void BM_FirstRead(benchmark::State &state)
{
    const std::optional<TSimProgramData> data = programData(state);
    if (!data)
        return;
    for (auto _ : state) {
        const TSimLogger station
            = benchStation(data, state.range(1) * RanAWeek + (1 - state.range(1)) * Ran);
        benchmark::DoNotOptimize(readValues(station, benchNow()));
    }
}

void BM_NextRead(benchmark::State &state)
{
    const std::optional<TSimProgramData> data = programData(state);
    if (!data)
        return;
    const TSimLogger station = benchStation(data, Ran);
    qint64 at = benchNow();
    benchmark::DoNotOptimize(readValues(station, at));
    for (auto _ : state)
        benchmark::DoNotOptimize(readValues(station, at += Second));
}

void BM_AllData(benchmark::State &state)
{
    const std::optional<TSimProgramData> data = programData(state);
    if (!data)
        return;
    qint64 records = 0;
    for (auto _ : state) {
        records += readAllRecords(benchStation(data, Ran), QStringLiteral("Table1"));
    }
    state.counters["records"] = double(records) / double(state.iterations());
}

// With or without carried values; run for a day, or for a week.
BENCHMARK(BM_FirstRead)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_NextRead)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_AllData)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void summarize(const TBenchFigures &figures)
{
    printSummary("First read of a station whose program carries values and started a day ago, "
                 "vs without carried values",
        figures.get("BM_FirstRead/1/0", "real_time"), figures.get("BM_FirstRead/0/0", "real_time"),
        "ms", "value < 250 ms");
    printSummary("First read of it after a week, vs without carried values after a day",
        figures.get("BM_FirstRead/1/1", "real_time"), figures.get("BM_FirstRead/0/0", "real_time"),
        "ms", "value < 500 ms");
    printSummary(
        "Read of its values a scan after the one before (one scan's work more), vs without "
        "carried values",
        figures.get("BM_NextRead/1", "real_time"), figures.get("BM_NextRead/0", "real_time"), "us",
        "ratio <= 2");
    printSummary("All data of its minute table over the day, vs without carried values",
        figures.get("BM_AllData/1", "real_time"), figures.get("BM_AllData/0", "real_time"), "ms",
        "ratio <= 2");
}

} // namespace

int main(int argc, char **argv)
{
    return runWithSummary(argc, argv, summarize);
}
