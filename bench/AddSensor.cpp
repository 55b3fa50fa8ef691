// Adding a sensor from a 150-line definition file (header blanked, lines prepared, compiled and
// its "allocate" run, locations committed), beside compiling and running the same lines on the
// bare interpreter in the same run: the difference is the runner's own cost.
#include "model/Datalogger.h"
#include "model/KzInLocCollection.h"
#include "model/KzSession.h"
#include "model/KzWindow.h"
#include "model/Kzscript.h"
#include "model/Program.h"
#include "model/Sensor.h"

#include "interp/ProcParms.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

class TQuietWindow : public TKzWindow
{
public:
    void ShowStatus(const QString &) override { }
    int MessageBox(const QString &, const QString &, unsigned) override { return 1; }
    void SetHourglass(bool) override { }
};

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
    {
        QFile file(dir.filePath("BENCH.KZS"));
        file.open(QIODevice::WriteOnly);
        lines = sensorLines();
        file.write(lines.join("\r\n").toLatin1() + "\r\n");
        file.close();
        // The interpreter gets the lines as the runner hands them over: the header blanked.
        compiled = lines;
        for (int n = 0; n < 6; ++n)
            compiled[n].clear();
        TKzSession::TSetup setup;
        setup.programFolder = dir.path();
        setup.userDataFolder = dir.path();
        setup.iniFileName = dir.filePath("bench.ini");
        setup.productVersion = "2.6";
        setup.scriptApi = {{"procedure TakeLoc(name:string);",
            [](interp::TBasicParser &, interp::TProcParms &parms) {
                TKzSession::Instance().InLocs->RequestInLoc(
                    QString::fromStdString(parms.GetParameter(1).GetAsString()));
            }}};
        session = std::make_unique<TKzSession>(setup);
        session->SetWindow(&window);
        datalogger = std::make_unique<TDatalogger>();
        program = std::make_unique<TProgram>(dir.filePath("bench.KZW"));
        session->CurrentDatalogger = datalogger.get();
        session->CurrentProgram = program.get();
        session->InLocs = &program->InLocs();
    }
    ~TBench()
    {
        session->CurrentDatalogger = nullptr;
        session->CurrentProgram = nullptr;
        session->InLocs = nullptr;
    }

    QTemporaryDir dir;
    QStringList lines;
    QStringList compiled;
    TQuietWindow window;
    std::unique_ptr<TKzSession> session;
    std::unique_ptr<TDatalogger> datalogger;
    std::unique_ptr<TProgram> program;
};

void BM_AddSensor(benchmark::State &state)
{
    TBench bench;
    for (auto _ : state) {
        TSensor *sensor = Kzscript::AddSensor(*bench.datalogger, "BENCH.KZS");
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
    TKzHyperTerp &terp = bench.session->Interpreter();
    for (auto _ : state) {
        terp.CompileStrings(bench.compiled);
        terp.RunProcedure("ALLOCATE", 1);
    }
}
BENCHMARK(BM_CompileAndRun)->Iterations(100)->Unit(benchmark::kMillisecond);

} // namespace
