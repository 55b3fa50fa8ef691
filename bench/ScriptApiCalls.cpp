// Host-routine calls from a sensor script: RetrieveInteger of the running sensor's attribute in
// a 100 000-pass loop, beside the same loop calling a script function, on the same interpreter
// with the same session; the difference is what a call into the script API costs.
#include "model/Datalogger.h"
#include "model/EditableAttribute.h"
#include "model/KzPlugin.h"
#include "model/KzSession.h"
#include "model/KzWindow.h"
#include "model/Program.h"
#include "model/Sensor.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int passes = 100000;

class TQuietWindow : public TKzWindow
{
public:
    void ShowStatus(const QString &) override { }
    int MessageBox(const QString &, const QString &, unsigned) override { return 1; }
    void SetHourglass(bool) override { }
};

struct TBench
{
    TBench()
    {
        TKzSession::TSetup setup;
        setup.programFolder = dir.path();
        setup.userDataFolder = dir.path();
        setup.iniFileName = dir.filePath("bench.ini");
        setup.productVersion = "2.6";
        setup.scriptApi = kzPlugin::ScriptApiRoutines();
        session = std::make_unique<TKzSession>(setup);
        session->SetWindow(&window);
        datalogger = std::make_unique<TDatalogger>();
        program = std::make_unique<TProgram>(dir.filePath("bench.KZW"));
        session->CurrentDatalogger = datalogger.get();
        session->CurrentProgram = program.get();
        session->InLocs = &program->InLocs();
        sensor.Attributes.Add(std::make_unique<TIntegerAttribute>("Count", "Count", 1, "", 0));
        session->Interpreter().CurrentSensor = &sensor;
    }
    ~TBench()
    {
        session->Interpreter().CurrentSensor = nullptr;
        session->CurrentDatalogger = nullptr;
        session->CurrentProgram = nullptr;
        session->InLocs = nullptr;
    }

    // Runs the loop whose body adds the call's value to S, the same work on both sides.
    void run(benchmark::State &state, const QString &call, const QStringList &functions = {})
    {
        TKzHyperTerp &terp = session->Interpreter();
        terp.CompileStrings(functions
            + QStringList {"GLOBAL S : INTEGER ENDVAR", "PROCEDURE WORK", "VAR I : INTEGER ENDVAR",
                "S := 0", QStringLiteral("FOR I := 1 TO %1").arg(passes), "S := S + " + call,
                "ENDFOR", "ENDPROC"});
        for (auto _ : state)
            terp.RunProcedure("WORK", 1);
        if (session->ScriptApi.Failed())
            state.SkipWithError("the script failed");
        state.counters["calls_per_s"] = benchmark::Counter(
            double(passes) * double(state.iterations()), benchmark::Counter::kIsRate);
    }

    QTemporaryDir dir;
    TQuietWindow window;
    std::unique_ptr<TKzSession> session;
    std::unique_ptr<TDatalogger> datalogger;
    std::unique_ptr<TProgram> program;
    TSensor sensor;
};

void BM_RetrieveIntegerCalls(benchmark::State &state)
{
    TBench bench;
    bench.run(state, "RetrieveInteger('Count')");
}
BENCHMARK(BM_RetrieveIntegerCalls)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_ScriptFunctionCalls(benchmark::State &state)
{
    TBench bench;
    bench.run(state, "COUNT(1)", {"FUNCTION COUNT(X : INTEGER) : INTEGER", "RETURN X", "ENDFUNC"});
}
BENCHMARK(BM_ScriptFunctionCalls)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace
