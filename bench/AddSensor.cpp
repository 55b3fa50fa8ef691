// Adding a sensor from a 150-line definition file (header blanked, lines prepared, compiled and
// its "allocate" run, locations committed), beside compiling and running the same lines on the
// bare interpreter in the same run: the difference is the runner's own cost.
#include "bench/GeneratorSession.h"
#include "model/measurements/Sensor.h"
#include "model/scriptapi/Kzscript.h"

#include "interp/parse/ProcParms.h"

#include "Summary.h"

#include <QFile>
#include <benchmark/benchmark.h>

namespace {

// Header, comments and a procedure of plain statements and location requests: 150 lines.
QStringList sensorLines()
{
    QStringList lines = {"[SensorFile]", "BriskletVersion=2.0", "LongName=\\Bench\\Sensor",
        "ShortName=Bench", "comments", "A sensor of the benchmark.", "EndComments",
        "PROCEDURE allocate", "VAR X : INTEGER ENDVAR", "X := 1"};
    for (int n = 0; lines.size() < 149; ++n) {
        lines << (n % 10 == 0 ? QStringLiteral("TakeLoc('Loc%1')").arg(n / 10)
                              : QStringLiteral("  X := X * 3 + %1 - X * 2").arg(n));
    }
    lines << "ENDPROC";
    return lines;
}

struct TBench
{
    TBench()
        : generator({{"procedure TakeLoc(name:string);",
            [](interp::TBasicParser &, interp::TProcParms &parms) {
                TKzSession::Instance().InLocs->RequestInLoc(
                    QString::fromStdString(parms.GetParameter(1).GetAsString()));
            }}})
    {
        QFile file(generator.dir.filePath("BENCH.KZS"));
        file.open(QIODevice::WriteOnly);
        lines = sensorLines();
        file.write(lines.join("\r\n").toLatin1() + "\r\n");
        file.close();
        // The interpreter gets the lines as the runner hands them over: the header blanked.
        compiled = lines;
        for (int n = 0; n < 6; ++n)
            compiled[n].clear();
    }

    TGeneratorSession generator;
    QStringList lines;
    QStringList compiled;
};

void BM_AddSensor(benchmark::State &state)
{
    TBench bench;
    for (auto _ : state) {
        TSensor *sensor = Kzscript::AddSensor(*bench.generator.datalogger, "BENCH.KZS");
        if (!sensor) {
            state.SkipWithError("the sensor was not added");
            break;
        }
    }
}
BENCHMARK(BM_AddSensor)->Iterations(100)->Unit(benchmark::kMillisecond);

void BM_CompileAndRun(benchmark::State &state)
{
    TBench bench;
    TKzHyperTerp &terp = bench.generator.session->Interpreter();
    for (auto _ : state) {
        terp.CompileStrings(bench.compiled);
        terp.RunProcedure("ALLOCATE", 1);
    }
}
BENCHMARK(BM_CompileAndRun)->Iterations(100)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runWithSummary(argc, argv, [](const TBenchFigures &figures) {
        printSummary("sensor added from a 150-line file, against compiling and running its lines",
            figures.get("BM_AddSensor", "real_time"), figures.get("BM_CompileAndRun", "real_time"),
            "ms", "at most 100 ms (the window's budget)");
    });
}
