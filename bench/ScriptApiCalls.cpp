// Host-routine calls from a sensor script: RetrieveInteger of the running sensor's attribute in
// a 100 000-pass loop, beside the same loop calling a script function, on the same interpreter
// with the same session; the difference is what a call into the script API costs.
#include "bench/GeneratorSession.h"
#include "model/measurements/EditableAttribute.h"
#include "model/measurements/Sensor.h"
#include "model/scriptapi/KzPlugin.h"

#include "Brief.h"
#include "Summary.h"

namespace {

constexpr int passes = 100000;

struct TBench
{
    TBench()
        : generator(kzPlugin::ScriptApiRoutines())
    {
        sensor.Attributes.Add(std::make_unique<TIntegerAttribute>("Count", "Count", 1, "", 0));
        generator.session->Interpreter().CurrentSensor = &sensor;
    }
    ~TBench() { generator.session->Interpreter().CurrentSensor = nullptr; }

    // Runs the loop whose body adds the call's value to S, the same work on both sides.
    void run(benchmark::State &state, const QString &call, const QStringList &functions = {})
    {
        TKzHyperTerp &terp = generator.session->Interpreter();
        terp.CompileStrings(functions
            + QStringList {"GLOBAL S : INTEGER ENDVAR", "PROCEDURE WORK", "VAR I : INTEGER ENDVAR",
                "S := 0", QStringLiteral("FOR I := 1 TO %1").arg(passes), "S := S + " + call,
                "ENDFOR", "ENDPROC"});
        for (auto _ : state)
            terp.RunProcedure("WORK", 1);
        if (generator.session->ScriptApi.Failed())
            state.SkipWithError("the script failed");
        state.counters["calls_per_s"] = benchmark::Counter(
            double(passes) * double(state.iterations()), benchmark::Counter::kIsRate);
    }

    TGeneratorSession generator;
    TSensor sensor;
};

void BM_RetrieveIntegerCalls(benchmark::State &state)
{
    TBench bench;
    bench.run(state, "RetrieveInteger('Count')");
}
BENCHMARK(BM_RetrieveIntegerCalls)->Iterations(briefOr(20, 1))->Unit(benchmark::kMillisecond);

void BM_ScriptFunctionCalls(benchmark::State &state)
{
    TBench bench;
    bench.run(state, "COUNT(1)", {"FUNCTION COUNT(X : INTEGER) : INTEGER", "RETURN X", "ENDFUNC"});
}
BENCHMARK(BM_ScriptFunctionCalls)->Iterations(briefOr(20, 1))->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runWithSummary(argc, argv, [](const TBenchFigures &figures) {
        printSummary("RetrieveInteger calls from a script, against script function calls",
            figures.get("BM_RetrieveIntegerCalls", "calls_per_s"),
            figures.get("BM_ScriptFunctionCalls", "calls_per_s"), "calls/s", "baseline only");
    });
}
