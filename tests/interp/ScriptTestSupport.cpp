/*
 * Connects an engine's output, line-end and error events to plain result records and runs tables
 * of script cases through them. Load and Run each clear last, let the handlers fill it while the
 * engine works, then copy it, so loaded keeps the load's report after a run has replaced last.
 */
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

namespace interp::test {

TScriptHost::TScriptHost()
{
    engine.Events.OnWrite = [this](const std::string &text) { last.output += text; };
    engine.Events.OnAdvanceLine = [this] { last.output += '|'; };
    // Number and line are read while the engine reports, so they belong to this text.
    engine.Events.OnError = [this](const std::string &text) {
        last.errorText = text;
        last.error = engine.ErrorNumber();
        last.errorLine = engine.CurrentLine();
    };
}

void TScriptHost::Load(const std::string &script)
{
    last = {};
    engine.CompileStrings(QString::fromLatin1(script).split('\n'));
    loaded = last;
}

TScriptRun TScriptHost::Run(const std::string &routine)
{
    last = {};
    engine.RunProcedure(routine, TBasicInterpreter::Running);
    return last;
}

TScriptRun TScriptHost::RunScript(const std::string &script, const std::string &routine)
{
    Load(script);
    return Run(routine);
}

void runScriptCases(std::initializer_list<TScriptCase> cases)
{
    for (const TScriptCase &c : cases) {
        // A new host for each case keeps globals and errors of one script out of the next.
        TScriptHost host;
        if (c.prepare)
            c.prepare(host);
        const TScriptRun run = host.RunScript(c.script);
        const bool loadFailed = !host.loaded.errorText.empty();
        const TScriptRun &failed = loadFailed ? host.loaded : run;
        EXPECT_EQ(run.output, c.output) << c.name;
        EXPECT_EQ(failed.error, c.error) << c.name << ": " << failed.errorText;
        if (c.error != 0 && c.line != 0) {
            EXPECT_EQ(failed.errorLine, c.line) << c.name;
        }
        if (c.text) {
            EXPECT_EQ(failed.errorText, c.text) << c.name;
        }
        if (loadFailed) {
            EXPECT_EQ(run.errorText, host.loaded.errorText) << c.name;
        }
    }
}

} // namespace interp::test
