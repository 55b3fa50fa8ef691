// Hostile scripts: the bytes are loaded as a script's lines, and each of its routines is run
// with a bound on the loops it may go through.
#include "interp/HyperTerp.h"

#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

using namespace interp;

// One engine loads many scripts, as the generator's does: every load registers everything
// again and drops what the script before declared. It is made anew after this many, since the
// names scripts bring keep their numbers for the engine's life.
constexpr int loadsPerEngine = 1000;

struct TFuzzEngine
{
    TFuzzEngine()
    {
        engine.Events.OnError = [](const std::string &) {};
        engine.Events.OnWrite = [](const std::string &) {};
        engine.Events.OnAdvanceLine = [] {};
        engine.Events.OnRead = [](std::string &line) {
            line = "1";
            return true;
        };
        engine.Events.OnLoopCallback = [this] {
            if (++loops > 1000)
                engine.Stop();
        };
    }

    THyperTerp engine;
    int loops = 0;
    int loads = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::unique_ptr<TFuzzEngine> kept;
    if (kept && kept->loads == loadsPerEngine)
        kept.reset();
    if (!kept)
        kept = std::make_unique<TFuzzEngine>();
    ++kept->loads;
    THyperTerp &engine = kept->engine;
    const QStringList lines
        = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size)).split('\n');
    engine.CompileStrings(lines);
    std::vector<std::string> routines;
    for (int i = 0; engine.Procs().ReadRow(i); ++i) {
        // The script's own routines; the host's are not its to run. Told by the row's kind:
        // asking the engine about each of the libraries' routines cost a tenth of an input.
        const TRowView row = engine.Procs().Row();
        const uint8_t kind = row.get(TPROCS::ProcKind);
        if (kind == TPROCS::ScriptRoutine || kind == TPROCS::ExternalRoutine)
            routines.emplace_back(row.get(TPROCS::ProcName));
    }
    for (const std::string &routine : routines) {
        kept->loops = 0;
        try {
            engine.RunProcedure(routine);
        } catch (const EScriptMemory &) {
            // A script may ask for more storage than it is given: the run ends with that fault.
        }
    }
    return 0;
}
