#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

namespace interp::test {

TScriptHost::TScriptHost()
{
    engine.Events.OnWrite = [this](const std::string &text) { last.output += text; };
    engine.Events.OnAdvanceLine = [this] { last.output += '|'; };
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
        TScriptHost host;
        const TScriptRun run = host.RunScript(c.script);
        EXPECT_EQ(run.output, c.output) << c.name;
        EXPECT_EQ(run.error, c.error) << c.name << ": " << run.errorText;
        if (c.error != 0 && c.line != 0) {
            EXPECT_EQ(run.errorLine, c.line) << c.name;
        }
    }
}

} // namespace interp::test
