// Hostile scripts: the bytes are loaded as a script's lines, and each of its routines is run
// with a bound on the loops it may go through.
#include "interp/HyperTerp.h"

#include <QStringList>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace interp;
    THyperTerp engine;
    int loops = 0;
    engine.Events.OnError = [](const std::string &) {};
    engine.Events.OnWrite = [](const std::string &) {};
    engine.Events.OnAdvanceLine = [] {};
    engine.Events.OnRead = [](std::string &line) {
        line = "1";
        return true;
    };
    engine.Events.OnLoopCallback = [&engine, &loops] {
        if (++loops > 1000)
            engine.Stop();
    };
    const QStringList lines
        = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size)).split('\n');
    engine.CompileStrings(lines);
    std::vector<std::string> routines;
    for (int i = 0; engine.Procs().ReadRow(i); ++i)
        routines.emplace_back(engine.Procs().Row().get(TPROCS::ProcName));
    for (const std::string &routine : routines) {
        loops = 0;
        try {
            engine.RunProcedure(routine);
        } catch (const EScriptMemory &) {
            // A script may ask for more storage than it is given: the run ends with that fault.
        }
    }
    return 0;
}
