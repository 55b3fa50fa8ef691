#pragma once
// Runs small scripts on an engine whose output and first error the test can read.
#include "interp/engine/HyperTerp.h"
#include "interp/lib/HostRoutine.h"

#include <QStringList>
#include <string>

#include <initializer_list>

namespace interp::test {

struct TScriptRun
{
    std::string output;
    int error = 0;
    std::string errorText;
    int32_t errorLine = 0;
};

class TScriptHost
{
public:
    TScriptHost();

    // Loads the script's lines (split at line ends).
    void Load(const std::string &script);
    // Runs a routine; the output is every WRITE item, with "|" for each line end.
    TScriptRun Run(const std::string &routine = "MAIN");
    // Load and run at once.
    TScriptRun RunScript(const std::string &script, const std::string &routine = "MAIN");

    THyperTerp engine;
    // Routines a test offers its scripts, kept as a library keeps its own.
    TLibraryRoutines routines;
    TScriptRun last;
    // What the last load reported.
    TScriptRun loaded;
};

// One script run from MAIN with what it must write, or the first error and its line (a line
// of 0 is not checked). An error of the load is checked where the load reported it; the run
// after it must report the same text.
struct TScriptCase
{
    const char *name;
    const char *script;
    const char *output;
    int error = 0;
    int32_t line = 0;
    // The error's exact text, when given.
    const char *text = nullptr;
    // What the host sets up before the script loads, when anything.
    void (*prepare)(TScriptHost &host) = nullptr;
};

void runScriptCases(std::initializer_list<TScriptCase> cases);

} // namespace interp::test
