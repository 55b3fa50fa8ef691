// Loading a short sensor script, as the generator does before each script it runs: on an engine
// that has loaded before (its libraries register again at every load), on a fresh engine (its
// first load), and on an engine without libraries (the script alone). A load after the first
// should cost mostly the script.
#include "bench/Summary.h"
#include "interp/engine/HyperTerp.h"

#include <QStringList>

namespace {

const QStringList script = {
    "GLOBAL COUNT : INTEGER",
    "  LABEL : STRING",
    "  SCALE : REAL = 1.5",
    "ENDVAR",
    "PROCEDURE SENSORINIT",
    "  COUNT := 0",
    "  LABEL := 'Temperature'",
    "ENDPROC",
    "FUNCTION READING(RAW : REAL) : REAL",
    "  RETURN RAW * SCALE + 2",
    "ENDFUNC",
    "PROCEDURE SENSORRUN",
    "  VAR I : INTEGER ENDVAR",
    "  FOR I := 1 TO 3",
    "    COUNT := COUNT + 1",
    "  ENDFOR",
    "ENDPROC",
};

template<typename TEngine> void loadOn(benchmark::State &state, TEngine &engine)
{
    // A fault of the script must not end the program in the engine's message box.
    if (!engine.Events.OnError)
        engine.Events.OnError = [](const std::string &) {};
    engine.CompileStrings(script);
    if (engine.ErrorFlag() || !engine.ProcedureExists("SENSORRUN"))
        state.SkipWithError("the script did not load");
}

void BM_LoadAgain(benchmark::State &state)
{
    interp::THyperTerp engine;
    loadOn(state, engine);
    for (auto _ : state)
        loadOn(state, engine);
}
BENCHMARK(BM_LoadAgain)->Unit(benchmark::kMicrosecond);

void BM_FirstLoad(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<interp::THyperTerp>();
        state.ResumeTiming();
        loadOn(state, *engine);
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstLoad)->Unit(benchmark::kMicrosecond);

void BM_LoadWithoutLibraries(benchmark::State &state)
{
    interp::TBasicParser engine;
    for (auto _ : state)
        loadOn(state, engine);
}
BENCHMARK(BM_LoadWithoutLibraries)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return runWithSummary(argc, argv, [](const TBenchFigures &figures) {
        printSummary("load of a short script again (against the script alone)",
            figures.get("BM_LoadAgain", "real_time"),
            figures.get("BM_LoadWithoutLibraries", "real_time"), "us",
            "ratio under 2 (mostly the script)");
        printSummary("load of a short script again (against a first load)",
            figures.get("BM_LoadAgain", "real_time"), figures.get("BM_FirstLoad", "real_time"),
            "us", "ratio under 0.5");
    });
}
