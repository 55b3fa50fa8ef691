// What a host relies on when it registers routines and runs scripts: its own routines win over
// the libraries' and the script's, its exceptions come back to it with the engine ready for the
// next script, and scripts load libraries only from the program's folder.
#include "tests/interp/ScriptTestSupport.h"

#include "interp/parse/ProcParms.h"
#include "interp/tables/TypeIds.h"

#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {

using namespace interp;
using namespace interp::test;

// A library with a beep of its own, registered at every compile as libraries are; its handlers
// hold the token while they live.
class TChimeLibrary : public THyperTerpPlugIn
{
public:
    // The token is taken by value and moved on, so the library ends up holding exactly one
    // reference. The use count checked in the first test relies on that.
    explicit TChimeLibrary(std::shared_ptr<int> token)
        : m_token(std::move(token))
    {
    }
    void RegisterProcs() override
    {
        // This handler would stop the run. The host has a Beep of its own, so the registration is
        // refused and the handler is dropped together with its copy of the token.
        ScriptEngine->RegisterProc("procedure beep",
            [token = m_token](TBasicParser &engine, TProcParms &) { engine.Stop(); });
        // The answer is the token's value, 3 in the test, which proves that the handler called is
        // the library's and still has its token.
        ScriptEngine->RegisterProc(
            "function Chime : integer", [token = m_token](TBasicParser &, TProcParms &parms) {
                parms.Result().SetAsInteger(*token);
            });
    }

private:
    std::shared_ptr<int> m_token;
};

// Names compare without regard to case throughout: Beep, beep and BEEP are one routine. The host's
// version is a function with a result while the library's is a procedure, so a call used as a
// value works only if the host's version won.
TEST(HostInterfaceTest, HostRoutinesWinOverLibrariesAndScripts)
{
    TScriptHost host;
    auto token = std::make_shared<int>(3);
    host.engine.AddPlugIn(std::make_unique<TChimeLibrary>(token));
    host.engine.RegisterProc("function Beep:integer;",
        [](TBasicParser &, TProcParms &parms) { parms.Result().SetAsInteger(7); });
    // The libraries register again at each compile. Several rounds would show handlers piling up,
    // which the use count after the loop would reveal as more than 3.
    for (int compile = 0; compile < 4; ++compile) {
        const TScriptRun run = host.RunScript("PROCEDURE MAIN\nWRITE(BEEP:0, CHIME:0)\nENDPROC");
        // BEEP gives 7 from the host and CHIME gives 3 from the library. The width :0 writes each
        // number without padding, hence "73".
        EXPECT_EQ(run.output, "73");
        EXPECT_EQ(run.error, 0) << run.errorText;
    }
    // One handler per routine however often the library registers: the test's token, the
    // library's and the chime's handler hold it; the refused beep keeps none.
    EXPECT_EQ(token.use_count(), 3);

    const struct
    {
        const char *script;
        const char *text;
        int32_t line;
    } shadows[] = {
        {"PROCEDURE MAIN\nENDPROC\nPROCEDURE Beep\nENDPROC", "BEEP - Duplicate Symbol Definition.",
            3},
        {"FUNCTION SQRT(R : REAL) : REAL\nENDFUNC", "SQRT - Duplicate Symbol Definition.", 1},
        {"\nROUTINE inc\nENDROUTINE", "INC - Duplicate Symbol Definition.", 2},
        {"EXTERNAL FUNCTION Chime : INTEGER MODULE 'scriptmodule.dll'",
            "CHIME - Duplicate Symbol Definition.", 1},
    };
    for (const auto &shadow : shadows) {
        // The clash is found while loading, before anything runs.
        host.Load(shadow.script);
        EXPECT_EQ(host.loaded.error, 15) << shadow.script;
        EXPECT_EQ(host.loaded.errorText, shadow.text);
        EXPECT_EQ(host.loaded.errorLine, shadow.line) << shadow.script;
        // Running a script that failed to load reports the load error again.
        EXPECT_EQ(host.Run().errorText, shadow.text);
    }

    // Asked about a routine, the engine answers for one of any kind: the script's own, an
    // external one, the host's, a library's and a command.
    host.Load("PROCEDURE MAIN\nWRITE(BEEP:0)\nENDPROC\n"
              "EXTERNAL PROCEDURE SENSORRESET MODULE 'scriptmodule.dll'");
    // The same host has just refused four scripts, so this also shows that a failed load does not
    // spoil the next one.
    EXPECT_EQ(host.Run().output, "7");
    for (const char *name : {"main", "SensorReset", "beep", "chime", "sqrt", "inc"})
        EXPECT_TRUE(host.engine.ProcedureExists(name)) << name;
    EXPECT_FALSE(host.engine.ProcedureExists("nothere"));
}

// A type of its own lets EXPECT_THROW tell the host's exception from any other the engine might
// throw or put in its place.
class EHostFailure : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The exception is thrown from different depths: nested routines and loops, an expression, a
// record callback, an immediate statement and a plain call. After each one the engine must be
// idle, with no scope open, no variable or memory left over and the loaded script still runnable.
TEST(HostInterfaceTest, AHostExceptionLeavesTheRunWithTheEngineIdle)
{
    TScriptHost host;
    host.engine.RegisterProc(
        "procedure Boom", [](TBasicParser &, TProcParms &) { throw EHostFailure("boom"); });
    host.engine.RegisterProc("function Explode(n : integer) : integer",
        [](TBasicParser &, TProcParms &) { throw EHostFailure("explode"); });
    host.Load("TYPE\nPT = RECORD KEY N : INTEGER ENDRECORD\nENDTYPE\n"
              "GLOBAL T : TABLE OF PT; R : PT ENDVAR\n"
              "PROCEDURE FILL\nR.N := 1 writeRecord(T, R)\nR.N := 2 writeRecord(T, R)\nENDPROC\n"
              "PROCEDURE INNER(K : INTEGER)\nVAR L : STRING; J : INTEGER ENDVAR\n"
              "J := 0 L := 'local'\nWHILE J < K\nJ := J + 1\n"
              "IF J = 2 THEN\nBOOM\nENDIF\nWEND\nENDPROC\n"
              "PROCEDURE NESTED\nVAR I : INTEGER ENDVAR\nFOR I := 1 TO 3\nINNER(I)\nENDFOR\n"
              "ENDPROC\n"
              "FUNCTION TWICE(N : INTEGER) : INTEGER\nTWICE := 2 * N\nENDFUNC\n"
              "PROCEDURE EXPRESSION\nVAR I : INTEGER ENDVAR\nI := TWICE(TWICE(EXPLODE(1)))\n"
              "ENDPROC\n"
              "PROCEDURE VISIT\nIF R.N = 2 THEN BOOM ENDIF\nENDPROC\n"
              "PROCEDURE CALLBACK\nforEachRecord(T, R, 'VISIT')\nENDPROC\n"
              "PROCEDURE STATEMENT\nevaluate('BOOM')\nENDPROC\n"
              "PROCEDURE BARE\nVAR S : STRING ENDVAR\nBOOM\nENDPROC\n"
              "PROCEDURE FINE\nINNER(1)\nWRITE(TWICE(4):0)\nENDPROC");
    ASSERT_EQ(host.loaded.errorText, "");
    // The two records must exist before the baseline is taken; otherwise the table's own storage
    // would look like a leak, and VISIT would have no second record to throw at.
    ASSERT_EQ(host.Run("FILL").error, 0);
    // The counts are taken between runs, so they cover the globals and whatever was registered,
    // but no locals.
    const int variables = host.engine.Variables().RowCount();
    const uint64_t bytes = host.engine.Memory().LiveBytes();
    const struct
    {
        const char *routine;
        int32_t line;
    } cases[] = {
        {"NESTED", 15},
        {"EXPRESSION", 30},
        {"CALLBACK", 33},
        // An immediate statement is a line of its own.
        {"STATEMENT", 2147483647},
        {"BARE", 43},
    };
    for (const auto &c : cases) {
        // The procedure is run on the engine itself, so the exception has to come out of
        // RunProcedure unchanged and not be turned into a script error.
        EXPECT_THROW(host.engine.RunProcedure(c.routine), EHostFailure) << c.routine;
        // The line is not reset by the unwinding, so a host that catches the exception can still
        // see where the script stood.
        EXPECT_EQ(host.engine.CurrentLine(), c.line) << c.routine;
        EXPECT_EQ(host.engine.RunState(), TBasicInterpreter::Idle) << c.routine;
        // With no routine active the scope level is -1; a higher value would mean that a routine's
        // scope was left open.
        EXPECT_EQ(host.engine.ScopeLevel(), -1) << c.routine;
        EXPECT_EQ(host.engine.Variables().RowCount(), variables) << c.routine;
        EXPECT_EQ(host.engine.Memory().LiveBytes(), bytes) << c.routine;
        // FINE uses a loop, locals and a function without loading again. INNER(1) ends before BOOM
        // and TWICE(4) writes 8, so leftovers of the broken run would show here.
        const TScriptRun fine = host.Run("FINE");
        EXPECT_EQ(fine.output, "8") << c.routine;
        EXPECT_EQ(fine.error, 0) << c.routine << ": " << fine.errorText;
    }
    // Loading another script has to work as well after all these failures.
    EXPECT_EQ(host.RunScript("PROCEDURE MAIN\nWRITE('next')\nENDPROC").output, "next");
}

// Every load registers everything again, whichever way the script comes: the script sees the
// routines, declarations and constants of this load's registration, the libraries' among them,
// and nothing of the script or the values before it but what hosts registered, which stays.
TEST(HostInterfaceTest, EveryLoadRegistersAgain)
{
    TempDir dir;
    TScriptHost host;
    int loads = 0;
    host.engine.Events.OnRegisterProcs = [&] {
        // The number is copied, so each registered handler keeps the one of its own load. If the
        // second load kept the old Stamp, the script would write 1 and not 2.
        const int load = ++loads;
        host.engine.RegisterProc("function Stamp : integer",
            [load](TBasicParser &, TProcParms &parms) { parms.Result().SetAsInteger(load); });
        // Odd loads declare one parameter, even ones two.
        host.engine.RegisterProc(load % 2 ? "function Last(a : integer) : integer"
                                          : "function Last(a : integer; b : integer) : integer",
            [](TBasicParser &, TProcParms &parms) {
                // Parameters are numbered from 1, so the count is also the index of the last one:
                // LAST(7) gives 7 and LAST(7, 8) gives 8.
                parms.Result().SetAsInteger(parms.GetParameter(parms.Count()).GetAsInteger());
            });
        EXPECT_TRUE(host.engine.RegisterConstant("Edition", ty::Integer, 10.0 * load));
        // First is registered in the first load only, yet the second load still calls it, which
        // shows that a host's routine stays until it is replaced.
        if (load == 1) {
            host.engine.RegisterProc("function First : integer",
                [](TBasicParser &, TProcParms &parms) { parms.Result().SetAsInteger(1); });
        }
    };
    const auto fromStrings = [&](const std::string &script) { host.Load(script); };
    // Each call hands over one line and returns true with the last one. The engine must not call
    // again after that, because takeFirst needs a list that isn't empty.
    const auto fromReader = [&](const std::string &script) {
        QStringList lines = QString::fromLatin1(script).split('\n');
        // This path doesn't go through host.Load, so the outcome of the previous script is cleared
        // by hand before the checks read it.
        host.last = {};
        host.engine.CompileFromReader([&lines](std::string &line) {
            line = lines.takeFirst().toStdString();
            return lines.isEmpty();
        });
    };
    const auto fromFile = [&](const std::string &script) {
        QFile file(dir.file(QStringLiteral("load.bas")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(script.c_str());
        // Closing writes out what is still buffered, so the engine reads the complete script.
        file.close();
        host.last = {};
        host.engine.CompileFile(file.fileName());
    };
    const std::string globals = "GLOBAL KEPT : INTEGER = 5 ENDVAR\nPROCEDURE OLD\nENDPROC\n";
    // The order of the rows matters, since the expected output contains the number of the load.
    // The fourth load is even and declares two parameters, so LAST(7) ends in error 48. KEPT was
    // declared by the first and third scripts, so in the fifth it is unknown and gives error 8.
    const struct
    {
        const char *name;
        std::function<void(const std::string &)> load;
        std::string script;
        const char *output;
        int error;
    } cases[] = {
        {"strings", fromStrings,
            globals
                + "PROCEDURE MAIN\nWRITE(STAMP:0, ' ', EDITION:0, ' ', LAST(7):0, ' ', FIRST:0, "
                  "' ', KEPT:0, ' ', LENGTH('abc'):0, ' ', TRUNC(PI):0)\nENDPROC",
            "1 10 7 1 5 3 3", 0},
        {"reader", fromReader,
            "PROCEDURE MAIN\nWRITE(STAMP:0, ' ', EDITION:0, ' ', LAST(7, 8):0, ' ', FIRST:0, "
            "' ', TRUNC(PI):0)\nENDPROC",
            "2 20 8 1 3", 0},
        {"file", fromFile, globals + "PROCEDURE MAIN\nWRITE(STAMP:0, ' ', LAST(7):0)\nENDPROC",
            "3 7", 0},
        {"the load before's declaration", fromStrings, "PROCEDURE MAIN\nWRITE(LAST(7):0)\nENDPROC",
            "", 48},
        {"the load before's globals", fromStrings, "PROCEDURE MAIN\nWRITE(KEPT:0)\nENDPROC", "", 8},
    };
    // The value -1 means that no load has been counted yet.
    int constants = -1;
    for (const auto &c : cases) {
        // A variable set by the host before a load is a value of the time before it, so the load
        // must drop it. The check after the run looks for it.
        EXPECT_TRUE(host.engine.SetVariable("Given", ty::String, "by the host"));
        c.load(c.script);
        // The last two scripts load without an error too; theirs appear only when the statement
        // runs.
        EXPECT_EQ(host.last.errorText, "") << c.name;
        const TScriptRun run = host.Run();
        EXPECT_EQ(run.output, c.output) << c.name;
        EXPECT_EQ(run.error, c.error) << c.name << ": " << run.errorText;
        TVariable variable;
        EXPECT_FALSE(host.engine.FindVariable("Given", variable)) << c.name;
        EXPECT_EQ(host.engine.ProcedureExists("OLD"), c.script.find("OLD") != std::string::npos)
            << c.name;
        // Counts the rows marked as constants. The number has to be the same after each load, or
        // constants would be piling up or getting lost.
        int count = 0;
        for (int i = 0; host.engine.Variables().ReadRow(i); ++i)
            count += host.engine.Variables().Row().get(TVARIABLE::IsConstant);
        EXPECT_TRUE(constants == -1 || count == constants) << c.name << ": " << count;
        constants = count;
    }
    // One registration per load, whether the script came as a string, from a reader or from a
    // file.
    EXPECT_EQ(loads, int(std::size(cases)));
}

// A registered constant lasts as long as its registration: a load that leaves it out no longer
// has it, and one that registers the name with another type, or as a variable, has that.
TEST(HostInterfaceTest, ConstantsLastAsLongAsTheyAreRegistered)
{
    TScriptHost host;
    int loads = 0;
    host.engine.Events.OnRegisterProcs = [&] {
        // The first load registers three constants. Later loads leave out Dropped, give Retyped
        // another type and set Loosened as a variable.
        if (++loads == 1) {
            EXPECT_TRUE(host.engine.RegisterConstant("Dropped", ty::Integer, 1.0));
            EXPECT_TRUE(host.engine.RegisterConstant("Retyped", ty::Integer, 2.0));
            EXPECT_TRUE(host.engine.RegisterConstant("Loosened", ty::Integer, 3.0));
            return;
        }
        EXPECT_TRUE(host.engine.RegisterConstant("Retyped", ty::String, "two"));
        EXPECT_TRUE(host.engine.SetVariable("Loosened", ty::String, "three"));
    };
    // Appending to LOOSENED in the second row succeeds only if it is no longer a constant, since
    // assigning to one is error 25. The third row finds DROPPED unknown.
    const struct
    {
        const char *line;
        const char *output;
        int error;
    } cases[] = {
        {"WRITE(DROPPED:0, ' ', RETYPED:0, ' ', LOOSENED:0)", "1 2 3", 0},
        {"LOOSENED := LOOSENED + '!' WRITE(RETYPED, ' ', LOOSENED)", "two three!", 0},
        {"WRITE(DROPPED:0)", "", 8},
    };
    for (const auto &c : cases) {
        const TScriptRun run
            = host.RunScript(std::string("PROCEDURE MAIN\n") + c.line + "\nENDPROC");
        EXPECT_EQ(run.output, c.output) << c.line;
        EXPECT_EQ(run.error, c.error) << c.line << ": " << run.errorText;
    }
    // Another load registers the same strings again. Equal byte counts show that the values of the
    // load before were released.
    const uint64_t bytes = host.engine.Memory().LiveBytes();
    host.Load("PROCEDURE MAIN\nENDPROC");
    EXPECT_EQ(host.engine.Memory().LiveBytes(), bytes);
}

TEST(HostInterfaceTest, LibrariesLoadOnlyFromTheProgramFolder)
{
    // The same library elsewhere, named by a path short enough to be kept whole.
    TempDir dir;
    const QString copy = dir.file(QStringLiteral("m.so"));
    // The copy is the same working library, so only its place can be the reason for refusing it.
    ASSERT_TRUE(QFile::copy(
        QCoreApplication::applicationDirPath() + QStringLiteral("/libscriptmodule.so"), copy));
    const std::string path = copy.toStdString();
    // Both routines name the same module, and "ran" is written only after both calls have
    // returned.
    const auto external = [](const std::string &module) {
        return "EXTERNAL PROCEDURE SENSORRESET MODULE '" + module
            + "'\nEXTERNAL FUNCTION SENSORTWICE(N : INTEGER) : INTEGER MODULE '" + module
            + "'\nPROCEDURE MAIN\nVAR I : INTEGER ENDVAR\nSENSORRESET\nI := SENSORTWICE(4)\n"
              "WRITE('ran')\nENDPROC";
    };
    // The name scriptmodule.dll finds libscriptmodule.so, so scripts can keep the Windows form of
    // the name. Names with a folder in them are refused, and so is the bare "..". The error text
    // shows at most the first 30 characters of the name, hence the shortened path.
    const struct
    {
        std::string module;
        const char *output;
        int error;
        std::string text;
    } cases[] = {
        // Both routines resolve in the one library beside the program.
        {"scriptmodule.dll", "ran", 0, ""},
        {"libscriptmodule.so", "ran", 0, ""},
        {"nomodule.dll", "", 3, "Module nomodule.dll Could not be loaded."},
        {path, "", 3, "Module " + path.substr(0, 30) + " Could not be loaded."},
        {"../tests/libscriptmodule.so", "", 3,
            "Module ../tests/libscriptmodule.so Could not be loaded."},
        {"..", "", 3, "Module .. Could not be loaded."},
    };
    for (const auto &c : cases) {
        // A new host for each name keeps a library loaded for one case from serving the next.
        TScriptHost host;
        const TScriptRun run = host.RunScript(external(c.module));
        EXPECT_EQ(run.output, c.output) << c.module;
        EXPECT_EQ(run.error, c.error) << c.module;
        EXPECT_EQ(run.errorText, c.text) << c.module;
    }
    // A library that is found but lacks the routine gives an error of its own, separate from a
    // library that can't be loaded.
    TScriptHost host;
    const TScriptRun missing = host.RunScript(
        "EXTERNAL PROCEDURE NOSUCH MODULE 'scriptmodule.dll'\nPROCEDURE MAIN\nNOSUCH\nENDPROC");
    EXPECT_EQ(missing.errorText, "Dynamic Function NOSUCH Not Found.");
}

} // namespace
