// A station whose program runs a For loop of 100 passes in every 1-second scan, each pass adding to
// a counter and a total it carries, read a day after its start (the logger made as the server
// makes it, read at once: it works out the day's scans one by one), against the same program with
// the loop's body written once: the passes a scan runs cost little beside the scan itself.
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
// How long the program has run: a day; a brief run takes an hour.
const qint64 Ran = briefOr<qint64>(86400, 3600) * Second;

QByteArray program(bool looped)
{
    const QByteArray body = "\t\t\tCount = Count + 1\r\n\t\t\tFlowSum = FlowSum + Flow / 100\r\n";
    return "'QL1 Series\r\nPublic Count\r\nPublic Flow\r\nPublic FlowSum\r\nPublic I\r\n"
           "Units Flow=l\r\nDataTable(Table1,1,-1)\r\n\tDataInterval(0,1,Min,-1)\r\n"
           "\tSample(1,Count,IEEE4)\r\nEndTable\r\nBeginProg\r\n\tScan(1,Sec,1,0)\r\n"
           "\t\tPulseCount(1,Flow,0,0.500000,0)\r\n"
        + (looped ? "\t\tFor I = 1 To 100\r\n" + body + "\t\tNext I\r\n" : body)
        + "\t\tCallTable(Table1)\r\n\tNextScan\r\nEndProg\r\n";
}

void BM_FirstRead(benchmark::State &state)
{
    const std::optional<TSimProgramData> data = SimProgramTables::read(program(state.range(0)));
    if (!data) {
        state.SkipWithError("the program declares nothing");
        return;
    }
    for (auto _ : state) {
        const TSimLogger station = benchStation(data, Ran);
        benchmark::DoNotOptimize(readPublic(station, {"Count", "FlowSum"}, benchNow()));
    }
}

// The body written once, and in a loop of 100 passes.
BENCHMARK(BM_FirstRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void summarize(const TBenchFigures &figures)
{
    printSummary(
        "First read a day after the start of a program whose every scan runs a For loop of "
        "100 passes, vs its body written once",
        figures.get("BM_FirstRead/1", "real_time"), figures.get("BM_FirstRead/0", "real_time"),
        "ms", "ratio <= 3");
}

} // namespace

int main(int argc, char **argv)
{
    return runWithSummary(argc, argv, summarize);
}
