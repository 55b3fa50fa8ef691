// Saving and loading the program file of a program with 200 sensors (each with one measurement
// and its outputs), with the file's size; the load beside the bare XML parse of the same file,
// read the same way: the difference is what building the model costs.
#include "bench/GeneratorSession.h"
#include "bench/Summary.h"
#include "model/program/ProgramSaver.h"
#include "model/scriptapi/KzPlugin.h"
#include "model/scriptapi/Kzscript.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>

#include <limits>

namespace {

constexpr int sensorCount = 200;

struct TBench
{
    TBench()
        : generator(kzPlugin::ScriptApiRoutines())
    {
        QFile file(generator.dir.filePath("PLAIN.KZS"));
        file.open(QIODevice::WriteOnly);
        file.write("[SensorFile]\r\nBriskletVersion=2.0\r\nSensorFileVersion=1.0\r\n"
                   "LongName=\\Bench\\Plain\r\nShortName=Plain\r\n"
                   "PROCEDURE allocate\r\n"
                   "  ReqMemLoc('Value', 'Value', 'Val', 'mV', 'AVG,SMP', 0)\r\n"
                   "ENDPROC\r\n");
        file.close();
        for (int n = 0; n < sensorCount; ++n)
            Kzscript::AddSensor(*generator.datalogger, "PLAIN.KZS");
        path = generator.dir.filePath("bench.KZW");
        saved = TProgramSaver::SaveToFile(path) == 0;
    }

    TGeneratorSession generator;
    QString path;
    bool saved = false;
};

void BM_SaveProgram(benchmark::State &state)
{
    TBench bench;
    for (auto _ : state) {
        if (TProgramSaver::SaveToFile(bench.path) != 0) {
            state.SkipWithError("the program was not saved");
            break;
        }
    }
    state.counters["sensors"] = double(bench.generator.datalogger->Sensors.size());
    state.counters["file_bytes"] = double(QFileInfo(bench.path).size());
}
BENCHMARK(BM_SaveProgram)->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_LoadProgram(benchmark::State &state)
{
    TBench bench;
    if (!bench.saved)
        state.SkipWithError("the program was not saved");
    std::size_t sensors = 0;
    for (auto _ : state) {
        TProgramSaver::TLoadedProgram loaded;
        if (TProgramSaver::LoadFromFile(bench.path, loaded) != TProgramSaver::Loaded) {
            state.SkipWithError("the program was not loaded");
            break;
        }
        sensors = loaded.datalogger->Sensors.size();
        // The loaded model goes while it is the session's, sensors before their program as a
        // closed program's do; the session then has the bench's own again, so the next load
        // starts as the first did.
        loaded.datalogger.reset();
        loaded.program.reset();
        bench.generator.Reopen();
    }
    state.counters["sensors"] = double(sensors);
    state.counters["file_bytes"] = double(QFileInfo(bench.path).size());
}
BENCHMARK(BM_LoadProgram)->Iterations(50)->Unit(benchmark::kMillisecond);

// The baseline: the same file opened and parsed into a document as the load does, no model built.
void BM_ParseProgramXml(benchmark::State &state)
{
    TBench bench;
    for (auto _ : state) {
        QFile file(bench.path);
        QDomDocument document;
        if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file)) {
            state.SkipWithError("the file was not parsed");
            break;
        }
        benchmark::DoNotOptimize(document);
    }
}
BENCHMARK(BM_ParseProgramXml)->Iterations(50)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return runWithSummary(argc, argv, [](const TBenchFigures &figures) {
        printSummary("program file load, 200 sensors, against the bare XML parse",
            figures.get("BM_LoadProgram", "real_time"),
            figures.get("BM_ParseProgramXml", "real_time"), "ms", "at most 100 ms");
        printSummary("program file save, 200 sensors", figures.get("BM_SaveProgram", "real_time"),
            std::numeric_limits<double>::quiet_NaN(), "ms", "at most 100 ms");
        printSummary("program file size, 200 sensors",
            figures.get("BM_SaveProgram", "file_bytes") / 1024.0,
            std::numeric_limits<double>::quiet_NaN(), "KiB", "for the record");
    });
}
