// Generating a program of 200 sensors for each language family (array-based, table-based and
// Tarbasic, the last without its precompiler), beside running the same 200 sensors'
// "GenerateDLDCode" scripts alone in the same run: the difference is what the generator itself
// adds (ordering, checks, the file, the summary). Goal: less than half of the scripts' time.
#include "bench/GeneratorSession.h"
#include "bench/Summary.h"
#include "model/measurements/Sensor.h"
#include "model/scriptapi/KzPlugin.h"
#include "model/scriptapi/Kzscript.h"

#include <QFile>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

enum TFamily { ArrayBased, TableBased, Tarbasic };

constexpr int sensorCount = 200;

void writeFile(const QString &path, const QStringList &lines)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(lines.join("\r\n").toLatin1() + "\r\n");
}

struct TBench
{
    explicit TBench(int family)
        : generator(kzPlugin::ScriptApiRoutines())
    {
        writeFile(generator.dir.filePath("PROBE.KZS"),
            {"[SensorFile]", "BriskletVersion=2.0", "SensorFileVersion=1.0",
                "LongName=\\Bench\\Probe", "ShortName=Probe", "comments",
                "A probe of the benchmark.", "EndComments", "PROCEDURE allocate",
                "  ReqMemLoc('Result', 'Reading', 'Probe', 'mV', 'AVG', 0)", "ENDPROC",
                "PROCEDURE GenerateDLDCode", "  IF SupportsTarbasic THEN",
                "    Emitln('\tVoltSE(1,' + RetrieveProperty('Result.InLocName') + ')')", "  ELSE",
                "    Emitln('P1,1,1,' + intToStr(GetInLocAddr('Result')) + ',1.0,0.0')", "  ENDIF",
                "ENDPROC"});
        // The default output entry a Tarbasic program must have.
        writeFile(generator.dir.filePath("default.plt"),
            {"[SensorFile]", "BriskletVersion=2.0", "LongName=\\Output Tables\\Default",
                "ShortName=Default", "comments", "EndComments", "PROCEDURE allocate", "ENDPROC"});
        TDatalogger &logger = *generator.datalogger;
        logger.Name = logger.DisplayName = logger.PelmicName = "BENCH";
        logger.TableDriven = family == TableBased;
        logger.SupportsTarbasic = family == Tarbasic;
        Kzscript::AddSensor(logger, "default.plt");
        for (int n = 0; n < sensorCount; ++n) {
            if (Kzscript::AddSensor(logger, "PROBE.KZS"))
                probes.push_back(logger.Sensors.back().get());
        }
    }

    // The generation entry point of the family; 0 when the program was written.
    int generate()
    {
        TProgram &program = *generator.program;
        if (!generator.datalogger->SupportsTarbasic) {
            double estimate = 0;
            return program.GeneratePelmicProgram(estimate);
        }
        int compiled = 0;
        int exitCode = 0;
        QString path;
        return program.GenerateTarbasicProgram(0, compiled, exitCode, path, 255);
    }

    TGeneratorSession generator;
    std::vector<TSensor *> probes;
};

void BM_GenerateProgram(benchmark::State &state)
{
    TBench bench(int(state.range(0)));
    if (bench.probes.size() != sensorCount) {
        state.SkipWithError("the sensors were not added");
        return;
    }
    for (auto _ : state) {
        if (bench.generate() != 0) {
            state.SkipWithError("the program was not generated");
            break;
        }
    }
}
BENCHMARK(BM_GenerateProgram)
    ->ArgName("family")
    ->Arg(ArrayBased)
    ->Arg(TableBased)
    ->Arg(Tarbasic)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// The same scripts, run as the generator runs them, into the same instruction list.
void BM_GenerateScriptsAlone(benchmark::State &state)
{
    TBench bench(int(state.range(0)));
    TProgram &program = *bench.generator.program;
    for (auto _ : state) {
        program.Instructions.clear();
        for (TSensor *probe : bench.probes) {
            Kzscript::RunMeasurementScript(
                "GenerateDLDCode", bench.generator.datalogger.get(), *probe, true);
        }
    }
    if (program.Instructions.size() != sensorCount)
        state.SkipWithError("the scripts did not emit their lines");
}
BENCHMARK(BM_GenerateScriptsAlone)
    ->ArgName("family")
    ->Arg(ArrayBased)
    ->Arg(TableBased)
    ->Arg(Tarbasic)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The repetitions of the generations and of the scripts alone take turns, so that a change in
    // the machine's load falls on both sides of the ratio.
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::vector<char *> arguments(argv, argv + argc);
    arguments.insert(arguments.begin() + 1, interleave.data());
    int count = int(arguments.size());
    return runWithSummary(count, arguments.data(), [](const TBenchFigures &figures) {
        const struct
        {
            int family;
            const char *name;
        } families[]
            = {{ArrayBased, "array-based"}, {TableBased, "table-based"}, {Tarbasic, "Tarbasic"}};
        for (const auto &family : families) {
            const std::string args = "/family:" + std::to_string(family.family);
            const double scripts = figures.get("BM_GenerateScriptsAlone" + args, "real_time");
            printSummary(std::string("time a generation adds to its 200 scripts, ") + family.name,
                figures.get("BM_GenerateProgram" + args, "real_time") - scripts, scripts, "ms",
                "ratio below 0.5");
        }
    });
}
