// The script language next to Lua 5.4 on the same pieces of work: counting loops under FOR,
// WHILE and REPEAT (a pass of each against a FOR pass of the same body), floating-point
// arithmetic, string building (by whole texts and one character at a time through library
// routines) and a recursive routine; and the compile of a 150-line script next to Lua's load
// of a script of the same size. Our engine runs in this process; Lua runs as its own process
// (lua5.4), which times the same work with os.clock() inside itself, so its start-up is not
// counted; our side is timed in processor time too. Each side's outcome is checked, so neither
// does less than the other. The summary gives each ratio against Lua with the goal of 5 at most.
#include "Summary.h"
#include "interp/engine/HyperTerp.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <string>

namespace {

using namespace interp;

struct TWork
{
    const char *name;
    // Our script: a routine WORK doing the work once and leaving its outcome in the global R.
    const char *script;
    // Lua: a function work() doing the same and returning its outcome.
    const char *lua;
    // The outcome both must reach, so that neither side does less than the other.
    double outcome;
};

const TWork works[] = {
    {"Count",
        "GLOBAL R : REAL ENDVAR\nPROCEDURE WORK\nVAR I : INTEGER; C : INTEGER ENDVAR\n"
        "FOR I := 1 TO 100000\nC := C + 1\nENDFOR\nR := C\nENDPROC",
        "function work() local c = 0 for i = 1, 100000 do c = c + 1 end return c end", 100000},
    {"Real",
        "GLOBAL R : REAL ENDVAR\nPROCEDURE WORK\nVAR I : INTEGER; S : REAL ENDVAR\n"
        "FOR I := 1 TO 50000\nS := S + I * 0.5 / (I + 1.0) - S * 0.001\nENDFOR\nR := S\nENDPROC",
        "function work() local s = 0.0 for i = 1, 50000 do s = s + i * 0.5 / (i + 1.0) - s * "
        "0.001 end return s end",
        499.98979189879645},
    // The text's length byte is 120 when it is 'x'.
    {"String",
        "GLOBAL R : REAL ENDVAR\nPROCEDURE WORK\nVAR I : INTEGER; S : STRING; N : INTEGER ENDVAR\n"
        "FOR I := 1 TO 20000\nS := S + 'ab'\nIF S[0] = 'x' THEN\nN := N + 1\nS := ''\nENDIF\n"
        "ENDFOR\nR := N\nENDPROC",
        "function work() local s, n = '', 0 for i = 1, 20000 do s = s .. 'ab' if #s == 120 then "
        "n = n + 1 s = '' end end return n end",
        333},
    {"Recursion",
        "GLOBAL R : REAL ENDVAR\nFUNCTION FIB(N : INTEGER) : INTEGER\nIF N < 2 THEN\nRETURN N\n"
        "ENDIF\nRETURN FIB(N - 1) + FIB(N - 2)\nENDFUNC\nPROCEDURE WORK\nR := FIB(18)\nENDPROC",
        "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end "
        "function work() return fib(18) end",
        2584},
    // The counting loop of "Count" under WHILE and under REPEAT: a pass of each against a FOR pass.
    {"While",
        "GLOBAL R : REAL ENDVAR\nPROCEDURE WORK\nVAR I : INTEGER; C : INTEGER ENDVAR\n"
        "WHILE I < 100000\nI := I + 1\nC := C + 1\nWEND\nR := C\nENDPROC",
        "function work() local i, c = 0, 0 while i < 100000 do i = i + 1 c = c + 1 end return c "
        "end",
        100000},
    {"Repeat",
        "GLOBAL R : REAL ENDVAR\nPROCEDURE WORK\nVAR I : INTEGER; C : INTEGER ENDVAR\n"
        "REPEAT\nI := I + 1\nC := C + 1\nUNTIL I >= 100000\nR := C\nENDPROC",
        "function work() local i, c = 0, 0 repeat i = i + 1 c = c + 1 until i >= 100000 return c "
        "end",
        100000},
    // One character at a time, with the text's length, a character's code and a search between.
    {"Chr",
        "GLOBAL R : REAL ENDVAR\nPROCEDURE WORK\nVAR I : INTEGER; S : STRING; N : INTEGER ENDVAR\n"
        "FOR I := 1 TO 20000\nS := S + CHR(97 + I % 26)\nIF LENGTH(S) >= 100 THEN\n"
        "N := N + ORD(S[50]) + POS('z', S)\nS := ''\nENDIF\nENDFOR\nR := N\nENDPROC",
        "function work() local s, n = '', 0 for i = 1, 20000 do s = s .. string.char(97 + i % 26) "
        "if #s >= 100 then n = n + s:byte(50) + (s:find('z', 1, true) or 0) s = '' end end "
        "return n end",
        24416},
    // The WHILE and REPEAT loops' two-statement body under FOR: the pass they are set against.
    {"ForBody",
        "GLOBAL R : REAL ENDVAR\nPROCEDURE WORK\nVAR I : INTEGER; J : INTEGER; C : INTEGER ENDVAR\n"
        "FOR I := 1 TO 100000\nJ := J + 1\nC := C + 1\nENDFOR\nR := C\nENDPROC",
        "function work() local j, c = 0, 0 for i = 1, 100000 do j = j + 1 c = c + 1 end return c "
        "end",
        100000},
};

bool reached(const TWork &work, double outcome)
{
    return std::abs(outcome - work.outcome) <= 1e-9 * std::abs(work.outcome);
}

QStringList linesOf(const std::string &text)
{
    return QString::fromLatin1(text).split('\n');
}

// A 150-line script of declarations, conditions and routines, and its Lua counterpart.
std::string compileScript()
{
    std::string script = "// generated\n// by the benchmark\nGLOBAL TOTAL : INTEGER ENDVAR\n";
    for (int i = 0; i < 16; ++i) {
        const std::string n = std::to_string(i);
        script += "FUNCTION F" + n + "(X : INTEGER) : INTEGER\nVAR Y : INTEGER ENDVAR\n" + "IF X > "
            + n + " THEN\nY := X * 2 + " + n + "\nELSE\nY := X - 1\nENDIF\n"
            + "RETURN Y\nENDFUNC\n";
    }
    return script + "PROCEDURE MAIN\nTOTAL := F0(1)\nENDPROC";
}

std::string compileLua()
{
    std::string script = "-- generated\n-- by the benchmark\nlocal total = 0\n";
    for (int i = 0; i < 16; ++i) {
        const std::string n = std::to_string(i);
        script += "local function f" + n + "(x)\nlocal y = 0\n" + "if x > " + n
            + " then\ny = x * 2 + " + n + "\nelse\ny = x - 1\nend\nreturn y\nend\n";
    }
    return script + "function main()\ntotal = f0(1)\nend";
}

std::string quoted(const std::string &text)
{
    std::string result = "[==[";
    result += text;
    return result + "]==]";
}

// Runs a Lua program that prints the seconds one repetition took, then what the last one gave;
// NaN when Lua is missing.
double luaSeconds(const std::string &program, int repetitions, double *outcome = nullptr)
{
    const QString lua = QStandardPaths::findExecutable(QStringLiteral("lua5.4"));
    if (lua.isEmpty())
        return std::nan("");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("work.lua"));
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    out.write(QByteArray::fromStdString(program + "\nlocal t = os.clock()\nlocal last\nfor r = 1, "
        + std::to_string(repetitions) + " do last = once() end\nprint((os.clock() - t) / "
        + std::to_string(repetitions) + ")\nprint(string.format('%.17g', last or 0))\n"));
    out.close();
    QProcess process;
    process.start(lua, {file});
    process.waitForFinished(-1);
    const QList<QByteArray> lines = process.readAllStandardOutput().trimmed().split('\n');
    if (outcome)
        *outcome = lines.value(1).toDouble();
    return lines.value(0).toDouble();
}

void BM_Script(benchmark::State &state)
{
    const TWork &work = works[state.range(0)];
    state.SetLabel(work.name);
    THyperTerp engine;
    engine.Events.OnError
        = [&state](const std::string &text) { state.SkipWithError(text.c_str()); };
    engine.CompileStrings(linesOf(work.script));
    for (auto _ : state) {
        // Processor time, as Lua's os.clock() measures it.
        const std::clock_t start = std::clock();
        engine.RunProcedure("WORK");
        state.SetIterationTime(double(std::clock() - start) / CLOCKS_PER_SEC);
    }
    std::string outcome;
    if (!engine.GetVariableText("R", outcome, 64)
        || !reached(work, std::strtod(outcome.c_str(), nullptr)))
        state.SkipWithError(("the script's outcome " + outcome + " is not the work's").c_str());
}
BENCHMARK(BM_Script)
    ->DenseRange(0, int(std::size(works)) - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_Lua(benchmark::State &state)
{
    const TWork &work = works[state.range(0)];
    state.SetLabel(work.name);
    const std::string program = std::string(work.lua) + "\nfunction once() return work() end";
    for (auto _ : state) {
        double outcome = 0;
        const double seconds = luaSeconds(program, 20, &outcome);
        if (std::isnan(seconds)) {
            state.SkipWithError("lua5.4 is not installed");
            break;
        }
        if (!reached(work, outcome)) {
            state.SkipWithError("Lua's outcome is not the work's");
            break;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_Lua)
    ->DenseRange(0, int(std::size(works)) - 1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_CompileStrings(benchmark::State &state)
{
    const QStringList lines = linesOf(compileScript());
    THyperTerp engine;
    engine.Events.OnError
        = [&state](const std::string &text) { state.SkipWithError(text.c_str()); };
    for (auto _ : state) {
        const std::clock_t start = std::clock();
        for (int i = 0; i < 100; ++i)
            engine.CompileStrings(lines);
        state.SetIterationTime(double(std::clock() - start) / CLOCKS_PER_SEC / 100);
    }
    state.counters["lines"] = double(lines.size());
}
BENCHMARK(BM_CompileStrings)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_LuaLoad(benchmark::State &state)
{
    const std::string program
        = "local source = " + quoted(compileLua()) + "\nfunction once() assert(load(source)) end";
    for (auto _ : state) {
        const double seconds = luaSeconds(program, 2000);
        if (std::isnan(seconds)) {
            state.SkipWithError("lua5.4 is not installed");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["lines"] = double(linesOf(compileLua()).size());
}
BENCHMARK(BM_LuaLoad)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return runWithSummary(argc, argv, [](const TBenchFigures &figures) {
        for (size_t i = 0; i < std::size(works); ++i) {
            const std::string arg = "/" + std::to_string(i);
            printSummary(std::string("script ") + works[i].name + " vs Lua 5.4",
                figures.get("BM_Script" + arg, "real_time"),
                figures.get("BM_Lua" + arg, "real_time"), "ms", "ratio <= 5");
        }
        printSummary("script WHILE pass vs FOR pass of the same body",
            figures.get("BM_Script/4", "real_time"), figures.get("BM_Script/7", "real_time"), "ms",
            "ratio <= 1.5");
        printSummary("script REPEAT pass vs FOR pass of the same body",
            figures.get("BM_Script/5", "real_time"), figures.get("BM_Script/7", "real_time"), "ms",
            "ratio <= 1.5");
        printSummary("CompileStrings of 150 lines vs Lua load",
            figures.get("BM_CompileStrings", "real_time"), figures.get("BM_LuaLoad", "real_time"),
            "us", "ratio <= 5");
    });
}
