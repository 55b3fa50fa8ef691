// Hostile scripts: the bytes are loaded as a script's lines, and each of its routines is run
// with a bound on the loops it may go through.
#include "interp/engine/HyperTerp.h"

#include <QStringList>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace interp;

// One engine loads many scripts, as the generator's does: every load registers everything
// again and drops what the script before declared. It is made anew after this many, since the
// names scripts bring keep their numbers for the engine's life.
constexpr int loadsPerEngine = 1000;
// The loop tests one routine's run may make: loops still go round many times, enough to meet
// their faults, while more passes would only run the same code again under the fuzzer's hooks.
constexpr int loopTestsPerRun = 200;

// The names the script's lines declare routines by (PROCEDURE, FUNCTION, ROUTINE or EXTERNAL
// first on the line), in their order; the engine says which it loaded. The routine table holds
// the libraries' routines too: reading it through cost a tenth of an input.
std::vector<std::string> declaredNames(const QStringList &lines)
{
    std::vector<std::string> names;
    for (const QString &line : lines) {
        std::vector<std::string> words;
        std::string word;
        for (const char c : line.toLatin1().toUpper() + ' ') {
            if (c == ' ' || c == '\t' || c == ';' || c == '(' || c == ':') {
                if (!word.empty())
                    words.push_back(std::move(word));
                word.clear();
                if (words.size() == 3)
                    break;
            } else {
                word += c;
            }
        }
        if (words.size() < 2)
            continue;
        const bool external = words[0] == "EXTERNAL";
        const size_t at = external ? 2 : 1;
        const bool header = external || words[0] == "PROCEDURE" || words[0] == "FUNCTION"
            || words[0] == "ROUTINE";
        if (header && at < words.size()
            && std::find(names.begin(), names.end(), words[at]) == names.end())
            names.push_back(words[at]);
    }
    return names;
}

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
            if (++loops > loopTestsPerRun)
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
    std::vector<std::string> routines = declaredNames(lines);
    // The script's own routines; the host's are not its to run.
    std::erase_if(
        routines, [&engine](const std::string &name) { return !engine.ProcedureExists(name); });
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
