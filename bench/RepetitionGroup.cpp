// Adding the largest group of our repeatable thermistor probe that a QL7X has room for, through
// the add service as the sensors page adds it (room check, first probe, then its copies), on a
// new program each time: the time per copy. The group's size is what the room check allows.
#include "bench/GeneratorSession.h"
#include "model/Kzmisc.h"
#include "model/devices/DeviceModel.h"
#include "model/measurements/SensorAdding.h"
#include "model/scriptapi/KzPlugin.h"

#include "Summary.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>

namespace {

struct TBench
{
    TBench()
        : generator(kzPlugin::ScriptApiRoutines())
    {
        // Our shipped files lie in bin/ beside the benchmarks' folder. The probe's script gives
        // its result an output of its own, which reads that processing's file.
        const QString shipped = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath()
            + QStringLiteral("/../bin/");
        for (const char *file :
            {"QL7X.DLF", "THERMPRB.KZS", "AVG.OUT", "SMP.OUT", "MAX.OUT", "MIN.OUT"})
            QFile::copy(shipped + QLatin1String(file), generator.dir.filePath(QLatin1String(file)));
    }

    // A new program on a QL7X with nothing added yet.
    void newProgram()
    {
        TKzSession &session = *generator.session;
        session.CurrentDatalogger = nullptr;
        session.CurrentProgram = nullptr;
        session.InLocs = nullptr;
        generator.datalogger = TDatalogger::CreateFromFile(QStringLiteral("QL7X.DLF"));
        generator.program = std::make_unique<TProgram>(generator.dir.filePath("bench.KZW"));
        session.DeviceModels().CurrentName = generator.datalogger->Name;
        session.CurrentDatalogger = generator.datalogger.get();
        session.CurrentProgram = generator.program.get();
        session.InLocs = &generator.program->InLocs();
    }

    // As many probes as the room check lets the new program take; 0 when it lets none.
    int largestGroup()
    {
        newProgram();
        int count = 0;
        QString type;
        SensorAdding::CheckRoomForReps(
            *generator.datalogger, Kzmisc::DataFilePath("THERMPRB.KZS"), 0, count, type);
        return count;
    }

    TGeneratorSession generator;
};

void BM_LargestRepetitionGroup(benchmark::State &state)
{
    TBench bench;
    const int copies = bench.largestGroup();
    if (copies < 2) {
        state.SkipWithError("the QL7X has no room for a group of probes");
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench.newProgram();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const SensorAdding::TAddResult result = SensorAdding::AddSensorFile(
            *bench.generator.datalogger, "THERMPRB.KZS", copies, "Thermistor Probe");
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (result.added != copies) {
            state.SkipWithError("the group was not added whole");
            break;
        }
    }
    state.counters["copies"] = copies;
    state.counters["ms_per_copy"]
        = 1000.0 * seconds / (double(copies) * double(std::max<int64_t>(state.iterations(), 1)));
}
BENCHMARK(BM_LargestRepetitionGroup)->Iterations(50)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runWithSummary(argc, argv, [](const TBenchFigures &figures) {
        printSummary("largest group of thermistor probes a QL7X takes, per copy",
            figures.get("BM_LargestRepetitionGroup", "ms_per_copy"), std::nan(""), "ms",
            "for the record");
    });
}
