// The engine as hosts use it: loading, stopping, unwinding, hostile scripts and the values
// hosts read and set.
#include "tests/interp/ScriptTestSupport.h"

#include "interp/parse/ProcParms.h"

#include "tests/support/TempDir.h"

#include <QFile>
#include <QProcess>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace interp;
using namespace interp::test;

TEST(EngineTest, LoadErrorsAndTheRunAfterThem)
{
    const struct
    {
        const char *script;
        const char *text;
        int32_t line;
    } cases[] = {
        {"ENDPROC", "Routine End, with no routine defined !", 0},
        {"PROCEDURE A\nPROCEDURE B\nENDPROC", "Can not nest routines !", 0},
        {"EXTERNAL PASCAL PROCEDURE X\nMODULE 'x.so'", "Procedure/Function expected", 0},
        {"VAR\nS : STRING = 'open\nENDVAR", "String is not terminated on this line.", 2},
        {"VAR\nR : REAL = 1.5.2\nENDVAR", "Improper place for \".\".", 2},
        {"VAR\nR : REAL = 1E5E3\nENDVAR", "Multiple E characters are not allowed.", 2},
        {"VAR R : REAL = . ENDVAR", "Improper place for \".\".", 1},
        {"VAR {never closed\n\nENDVAR", "Remark not closed before end of file.", 3},
    };
    for (const auto &c : cases) {
        TScriptHost host;
        host.Load(c.script);
        EXPECT_EQ(host.last.errorText, c.text) << c.script;
        // A line of 0 marks a case whose line is not checked.
        if (c.line != 0) {
            EXPECT_EQ(host.last.errorLine, c.line) << c.script;
        }
        // A run after a failed load fails with the load's first error, never quietly.
        const TScriptRun run = host.Run();
        EXPECT_EQ(run.errorText, c.text) << c.script;
    }
}

TEST(EngineTest, TypesAndGlobalsDeclaredAtLoad)
{
    TScriptHost host;
    const TScriptRun run = host.RunScript("TYPE\nPT = RECORD X : INTEGER; Y : INTEGER ENDRECORD\n"
                                          "ENDTYPE\nTYPE\nLINE = RECORD KEY A : PT; B : PT; "
                                          "NAME : STRING; N : BYTE ENDRECORD\nENDTYPE\n"
                                          "GLOBAL L : LINE; COUNT : INTEGER = 7 ENDVAR\n"
                                          "PROCEDURE MAIN\nL.A.X := 1 L.B.Y := 2\n"
                                          "L.NAME := 'line' L.N := 9\n"
                                          "WRITE(L.A.X + L.B.Y + COUNT:0, L.NAME, L.N:2)\n"
                                          "ENDPROC");
    // 1 + 2 + 7 gives 10 in width 0, then the name, then 9 padded to width 2. A wrong offset for
    // A, B or N inside the record would change one of these.
    EXPECT_EQ(run.output, "10line 9");
    EXPECT_EQ(run.error, 0) << run.errorText;
    // The size is that of LINE: two PT of two 4-byte INTEGERs make 16, the STRING takes 255 and
    // the BYTE 1.
    EXPECT_EQ(host.engine.TypeSize(102), 16u + 255u + 1u);
    // The same host loads a second script. The unknown field is met in the sixth line, the
    // assignment in MAIN.
    const TScriptRun field = host.RunScript("TYPE\nR = RECORD A : INTEGER ENDRECORD\nENDTYPE\n"
                                            "VAR X : R ENDVAR\nPROCEDURE MAIN\nX.B := 1\nENDPROC");
    EXPECT_EQ(field.errorText, "B is not a field");
    EXPECT_EQ(field.errorLine, 6);
}

// Lines that belong to no section or routine, before the first routine and after the last, must
// neither stop the load nor show up in the run.
TEST(EngineTest, TextOutsideRoutinesLoadsSilently)
{
    TScriptHost host;
    const TScriptRun run = host.RunScript("\n\nEndComments\n[Values]\nGain=1.5\nlabel: here\n"
                                          "PROCEDURE MAIN\nWRITE('ran')\nENDPROC\nTrailing text");
    EXPECT_EQ(run.output, "ran");
    EXPECT_EQ(run.error, 0) << run.errorText;
}

TEST(EngineTest, OnlyRealRemarkBracesCountWhenLoadingAFile)
{
    TempDir dir;
    const QString path = dir.path() + "/script.txt";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "PROCEDURE MAIN\r\nWRITE('{') // }{\r\nENDPROC\r\n{ a remark\r\nPROCEDURE HIDDEN\r\n}\r\n"
        "PROCEDURE SHOWN\r\nENDPROC\r\n");
    file.write(QByteArray(300, 'x') + "\r\n");
    file.close();
    TScriptHost host;
    host.engine.CompileFile(path);
    EXPECT_EQ(host.last.errorText, "");
    EXPECT_TRUE(host.engine.ProcedureExists("SHOWN"));
    EXPECT_FALSE(host.engine.ProcedureExists("HIDDEN"));
    EXPECT_EQ(host.Run().output, "{");
    // Eight lines of script and the one of 300 characters, which still counts as a single line.
    EXPECT_EQ(host.engine.LastLine(), 9);

    host.engine.CompileFile(dir.path() + "/missing.txt");
    EXPECT_EQ(
        host.last.errorText, "Error Reading File : " + (dir.path() + "/missing.txt").toStdString());
    // The MAIN of the file loaded before must not run as if the failed load had not happened.
    EXPECT_FALSE(host.Run().errorText.empty());
}

TEST(EngineTest, TheTablesOfMarkedLinesAreNamedByWhereTheLinesComeFrom)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("script.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("TYPE\nENDTYPE\n");
    file.close();
    TScriptHost host;
    // Overwritten at each line read, so after a load it holds the names seen at the last line.
    std::vector<std::string> names;
    // The tables live only while the lines are read.
    host.engine.Events.OnSrcLineRead = [&](std::string &) {
        names = {host.engine.TypeMarks()->TableName(), host.engine.GlobalMarks()->TableName()};
    };
    const std::vector<std::string> look {"Look", "Look"};

    host.engine.CompileStrings({"TYPE", "ENDTYPE"});
    EXPECT_EQ(names, look);
    bool last = false;
    // The first call hands over TYPE and returns false, the second ENDTYPE and returns true:
    // exchange returns the old value of last while setting it.
    host.engine.CompileFromReader([&](std::string &line) {
        line = last ? "ENDTYPE" : "TYPE";
        return std::exchange(last, true);
    });
    EXPECT_EQ(names, look);
    host.engine.CompileFile(path);
    EXPECT_EQ(names, std::vector<std::string>(2));
    EXPECT_EQ(host.engine.TypeMarks(), nullptr);
    EXPECT_EQ(host.last.errorText, "");
}

TEST(EngineTest, UnknownRoutineAndRepeatedErrors)
{
    TScriptHost host;
    host.Load("PROCEDURE MAIN\nX := 1\nY := 2\nENDPROC");
    // The name is asked for in lower case and reported in upper case.
    TScriptRun run = host.Run("nothere");
    EXPECT_EQ(run.errorText, "Procedure NOTHERE not defined.");
    run = host.Run();
    EXPECT_EQ(run.errorText, "Illegal statement or Unknown Identifier - X");
    EXPECT_EQ(run.errorLine, 2);
    // Each run reports its own first error.
    EXPECT_EQ(host.Run().error, 8);
    EXPECT_EQ(host.engine.RunState(), TBasicInterpreter::Idle);
    // Between runs no scope is open and the level is -1, also after a run that failed.
    EXPECT_EQ(host.engine.ScopeLevel(), -1);
}

TEST(EngineTest, StopEndsTheRunQuietly)
{
    TScriptHost host;
    int exits = 0;
    host.engine.Events.OnExitProc = [&exits](const std::string &) { ++exits; };
    host.engine.RegisterProc(
        "procedure Halt", [](TBasicParser &engine, TProcParms &) { engine.Stop(); });
    // HALT sits one call deep, so the stop has to end both routines: neither the 'x' after HALT
    // nor the 'b' after the call of INNER may be written.
    const TScriptRun run = host.RunScript("PROCEDURE INNER\nHALT\nWRITE('x')\nENDPROC\n"
                                          "PROCEDURE MAIN\nWRITE('a')\nINNER\nWRITE('b')\n"
                                          "ENDPROC");
    EXPECT_EQ(run.output, "a");
    EXPECT_EQ(run.error, 0);
    // The stopped routine's own exit does not fire; the run's does.
    EXPECT_EQ(exits, 1);
    // With no run under way, Stop raises an exception instead of being kept for later.
    EXPECT_THROW(host.engine.Stop(), EInterpreterError);
    // The next run starts fresh.
    EXPECT_EQ(host.RunScript("PROCEDURE MAIN\nWRITE('again')\nENDPROC").output, "again");
}

TEST(EngineTest, AStopRequestFromAnotherThreadEndsAnEndlessLoop)
{
    TScriptHost host;
    int loops = 0;
    host.engine.Events.OnLoopCallback = [&] {
        // The thread starts in the 1000th callback and is joined there, so the request is made
        // before the loop goes on. Testing for equality keeps later passes from starting another
        // thread.
        if (++loops == 1000) {
            std::thread stopper([&host] { host.engine.RequestStop(); });
            stopper.join();
        }
    };
    const TScriptRun run = host.RunScript("PROCEDURE MAIN\nWHILE TRUE\nWEND\nENDPROC");
    EXPECT_EQ(run.error, 0);
    // A lower bound only, as the loop may make more passes before it notices the request.
    EXPECT_GE(loops, 1000);
    EXPECT_EQ(host.engine.RunState(), TBasicInterpreter::Idle);
}

TEST(EngineTest, AStopRequestEndsALoopThatRunsWithoutItsTokens)
{
    TScriptHost host;
    // Loading comes before the thread starts, so the 20 ms cover only the start of the run. Two
    // billion passes are meant to outlast that wait by far, which puts the request inside the
    // loop. No loop callback is set here, unlike in the test above.
    host.Load("PROCEDURE MAIN\nVAR I : INTEGER; C : INTEGER ENDVAR\nFOR I := 1 TO 2000000000\n"
              "C := C + 1\nENDFOR\nENDPROC");
    std::thread stopper([&host] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        host.engine.RequestStop();
    });
    const TScriptRun run = host.Run();
    stopper.join();
    EXPECT_EQ(run.error, 0);
    EXPECT_EQ(host.engine.RunState(), TBasicInterpreter::Idle);
}

TEST(EngineTest, AStopRequestThatCameAfterItsRunIsClearedBeforeTheNext)
{
    TScriptHost host;
    EXPECT_EQ(host.RunScript("PROCEDURE MAIN\nWRITE('first')\nENDPROC").output, "first");
    // This request comes when nothing runs. Once cleared, it must not cut the next script short.
    host.engine.RequestStop();
    host.engine.ClearStopRequest();
    EXPECT_EQ(host.RunScript("PROCEDURE MAIN\nWRITE('whole')\nENDPROC").output, "whole");
}

TEST(EngineTest, AHostSeesEveryLineOfEveryPass)
{
    TScriptHost host;
    int lines = 0;
    // Counting starts before the load, so the exact total also shows that loading adds nothing: 2
    // + 1000 * 2 + 1 = 2003.
    host.engine.Events.OnSrcLineEnter = [&lines] { ++lines; };
    host.RunScript("PROCEDURE MAIN\nVAR I : INTEGER; C : INTEGER ENDVAR\nFOR I := 1 TO 1000\n"
                   "C := C + 1\nENDFOR\nENDPROC");
    // The declaration's and the FOR's lines, each pass the assignment's and the ENDFOR's, and
    // after the loop the ENDPROC's.
    EXPECT_EQ(lines, 2003);
}

TEST(EngineTest, DeepRecursionEndsInAnError)
{
    TScriptHost host;
    // DOWN has no end condition, so only the engine's own depth limit can finish this run.
    host.Load(
        "PROCEDURE DOWN(N : INTEGER)\nDOWN(N + 1)\nENDPROC\nPROCEDURE MAIN\nDOWN(1)\nENDPROC");
    // The libraries' constants.
    const int constants = host.engine.Variables().RowCount();
    const TScriptRun run = host.Run();
    EXPECT_EQ(run.error, 58);
    EXPECT_EQ(run.errorText, "Routines, blocks or expressions nested too deeply.");
    // Everything the deep run made is gone.
    EXPECT_EQ(host.engine.Variables().RowCount(), constants);

    std::string nested = "PROCEDURE MAIN\nWRITE(";
    // 200 brackets that never close must give an error; which one is left open.
    for (int i = 0; i < 200; ++i)
        nested += "(\n";
    EXPECT_NE(host.RunScript(nested).error, 0);
    std::string ifs = "PROCEDURE MAIN\n";
    // Open IF blocks count against the same limit as calls, hence the same error 58 as for the
    // recursion.
    for (int i = 0; i < 100000; ++i)
        ifs += "IF TRUE THEN\n";
    EXPECT_EQ(host.RunScript(ifs).error, 58);
}

TEST(EngineTest, EveryExitUnwindsScopesAndLoops)
{
    TScriptHost host;
    host.engine.RegisterProc(
        "procedure Halt", [](TBasicParser &engine, TProcParms &) { engine.Stop(); });
    // HOW picks the way out of an endless loop while locals are in scope: 1 returns, 2 halts, and
    // 3 falls through to BAD, an unknown identifier with error 8. Each RUN routine adds a caller
    // with a local of its own, so two scopes have to be unwound.
    host.Load("PROCEDURE LEAVE(HOW : INTEGER)\nVAR L : INTEGER ENDVAR\nWHILE TRUE\n"
              "IF HOW = 1 THEN RETURN ENDIF\nIF HOW = 2 THEN HALT ENDIF\nBAD\nWEND\nENDPROC\n"
              "PROCEDURE RUN1\nVAR L : INTEGER ENDVAR\nLEAVE(1)\nENDPROC\n"
              "PROCEDURE RUN2\nVAR L : INTEGER ENDVAR\nLEAVE(2)\nENDPROC\n"
              "PROCEDURE RUN3\nVAR L : INTEGER ENDVAR\nLEAVE(3)\nENDPROC\n");
    // The libraries' constants.
    const int constants = host.engine.Variables().RowCount();
    // RUN1 comes again at the end to show that the failed RUN3 leaves nothing behind for the next
    // run.
    for (const char *routine : {"RUN1", "RUN2", "RUN3", "RUN1"}) {
        const TScriptRun run = host.Run(routine);
        EXPECT_EQ(run.error, std::string(routine) == "RUN3" ? 8 : 0)
            << routine << run.errorText << run.errorLine;
        // Back at the count taken before the runs, so no local of either routine has stayed in the
        // table.
        EXPECT_EQ(host.engine.Variables().RowCount(), constants) << routine;
        EXPECT_EQ(host.engine.ScopeLevel(), -1) << routine;
    }
}

TEST(EngineTest, HostileLinesAndNumbers)
{
    TScriptHost host;
    // Seven characters come before the 300 of text, so the closing quote would stand at position
    // 308.
    std::string longLine = "PROCEDURE MAIN\nWRITE('" + std::string(300, 'a') + "')\nENDPROC";
    // The line is cut at 255 characters, inside the string.
    EXPECT_EQ(host.RunScript(longLine).error, 5);
    // 99999999999 lies above 2147483647, the largest 32-bit integer, and must end in an error
    // rather than wrap round.
    EXPECT_EQ(host.RunScript("PROCEDURE MAIN\nWRITE(99999999999:0)\nENDPROC").error, 13);
    // 1E999 is beyond the range of a double, and infinity times 0 would be no number at all. The
    // INTEGER must still come out as 0.
    EXPECT_EQ(host.RunScript("PROCEDURE MAIN\nVAR I : INTEGER ENDVAR\nI := 1E999 * 0\n"
                             "WRITE(I:0)\nENDPROC")
                  .output,
        "0");
    EXPECT_EQ(host.RunScript("PROCEDURE MAIN\nVAR S : STRING ENDVAR\nS := 'ab'\n"
                             "WRITE(S[200], S[255], '.')\nWRITE(S[256])\nENDPROC")
                  .error,
        46);
    // The statement after a lone point is never reached.
    EXPECT_EQ(host.RunScript("PROCEDURE MAIN\n.\nWRITE('x')\nENDPROC").error, 6);
}

TEST(EngineTest, LinesPastTheSixteenBitRange)
{
    std::string script = "PROCEDURE MAIN\nVAR I : INTEGER ENDVAR\nFOR I := 1 TO 2\n";
    // The empty lines fill 4 to 70003, which puts WRITE on 70004, ENDFOR on 70005 and BAD on
    // 70006. Each number is above 65535, so a line kept in 16 bits would send the loop back to the
    // wrong place or report a wrong line.
    for (int i = 0; i < 70000; ++i)
        script += "\n";
    script += "WRITE(I:0)\nENDFOR\nBAD\nENDPROC";
    TScriptHost host;
    const TScriptRun run = host.RunScript(script);
    EXPECT_EQ(run.output, "12");
    EXPECT_EQ(run.errorLine, 70006);
}

TEST(EngineTest, StringSlotsHoldTwoHundredFiftyFourCharacters)
{
    TScriptHost host;
    // S + S + S is 300 characters, more than a slot holds. V.N lies right behind V.S, and A[2]
    // behind A[1], so an assignment that wrote past its slot would damage the 7 or the 'z'.
    const TScriptRun run
        = host.RunScript("TYPE\nR = RECORD S : STRING; N : BYTE ENDRECORD\nENDTYPE\n"
                         "GLOBAL V : R ENDVAR\n"
                         "PROCEDURE MAIN\nVAR S : STRING; A : ARRAY [1..2] OF STRING ENDVAR\n"
                         "V.N := 7 A[2] := 'z'\nS := '"
            + std::string(100, 'x')
            + "'\n"
              "S := S + S + S\nV.S := S A[1] := S\nWRITE(A[2])\nENDPROC");
    EXPECT_EQ(run.output, "z");
    EXPECT_EQ(run.error, 0) << run.errorText;
    std::string text;
    // V is global and can still be read after the run. The limit of 1000 is well above the text's
    // length, so the cut to 254 comes from the assignment.
    ASSERT_TRUE(host.engine.GetVariableText("V.S", text, 1000));
    EXPECT_EQ(text, std::string(254, 'x'));
    ASSERT_TRUE(host.engine.GetVariableText("V.N", text, 1000));
    EXPECT_EQ(text, "7");
    TScriptHost reader;
    std::string value;
    reader.Load("GLOBAL S : STRING ENDVAR");
    // Text set by the host keeps 255 characters, one more than the script's assignment kept above.
    ASSERT_TRUE(reader.engine.SetVariable("s", 2, std::string(300, 'q')));
    ASSERT_TRUE(reader.engine.GetVariableText("S", value, 1000));
    EXPECT_EQ(value.size(), 255u);
}

TEST(EngineTest, ReadWithoutAHandlerIsAnError)
{
    TScriptHost host;
    EXPECT_EQ(
        host.RunScript("PROCEDURE MAIN\nVAR S : STRING ENDVAR\nREADLN(S)\nENDPROC").error, 59);
    // Each read gets the same line: READLN makes 42.5 of it, READ takes it as text. 42.5 * 2 is
    // written as 85 and the text follows directly, giving 8542.5.
    host.engine.Events.OnRead = [](std::string &line) {
        line = "42.5";
        return true;
    };
    EXPECT_EQ(host.RunScript("PROCEDURE MAIN\nVAR R : REAL; S : STRING ENDVAR\nREADLN(R)\n"
                             "READ(S)\nWRITE(R * 2:0, S)\nENDPROC")
                  .output,
        "8542.5");
}

TEST(EngineTest, ValuesHostsSetAndRead)
{
    TScriptHost host;
    host.Load("GLOBAL I : INTEGER = 12; R : REAL = 0.5; B : BOOLEAN = TRUE ENDVAR\n"
              "PROCEDURE MAIN\nC := C\nENDPROC");
    EXPECT_TRUE(host.engine.RegisterConstant("Limit", 8, 99.0));
    // Refused because the script already declares a global I.
    EXPECT_FALSE(host.engine.RegisterConstant("I", 8, 1.0));
    EXPECT_TRUE(host.engine.SetVariable("Name", 2, "probe"));
    EXPECT_FALSE(host.engine.SetVariable("I", 2, "x"));
    EXPECT_TRUE(host.engine.SetBooleanVariable("Flag", true));
    std::string text;
    EXPECT_TRUE(host.engine.GetVariableText("i", text, 10));
    EXPECT_EQ(text, "12");
    EXPECT_TRUE(host.engine.GetVariableText("R", text, 100));
    EXPECT_EQ(text, " 5.00000000000000E-0001");
    // The last argument limits the length: 3 leaves "pro" of "probe".
    EXPECT_TRUE(host.engine.GetVariableText("name", text, 3));
    EXPECT_EQ(text, "pro");
    // A BOOLEAN is not given out as text; GetBooleanVariable reads one.
    EXPECT_FALSE(host.engine.GetVariableText("B", text, 10));
    bool flag = false;
    EXPECT_TRUE(host.engine.GetBooleanVariable("flag", flag));
    EXPECT_TRUE(flag);
    host.last = {};
    host.engine.ExecuteStatement("LIMIT := 1");
    EXPECT_EQ(host.last.error, 25);
    // A statement run by itself has no line in the script and reports the largest 32-bit value
    // instead.
    EXPECT_EQ(host.last.errorLine, 2147483647);
}

} // namespace

namespace {

TEST(EngineTest, StatementsOnTheSameLineNumberReadTheirOwnText)
{
    TScriptHost host;
    host.Load("GLOBAL N : INTEGER ENDVAR");
    host.engine.ExecuteStatement("N := 5");
    // Both statements run under the same line number, so anything kept for that number from the
    // first must not serve the second. 5 * 3 + 1 gives 16; reading the first text again would
    // leave 5.
    host.engine.ExecuteStatement("N := N * 3 + 1");
    std::string text;
    ASSERT_TRUE(host.engine.GetVariableText("N", text, 10));
    EXPECT_EQ(text, "16");
}

TEST(EngineTest, ScriptRunnerPrintsOutputAndTheFirstError)
{
    TempDir dir;
    const QString path = dir.path() + "/run.txt";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("PROCEDURE SHOW(N : INTEGER; S : STRING)\nPRINT(S)\nWRITELN(N * 2:0)\nENDPROC\n"
               "PROCEDURE BAD\nWRITELN('x')\nNOPE\nENDPROC\n");
    file.close();
    // The directory comes from the environment. If it is unset or wrong, the runner does not start
    // and the wait below fails the test.
    const QString runner = qEnvironmentVariable("ORVANE_BIN_DIR") + "/scriptrun";
    QProcess run;
    // Without a display the runner writes nothing of its own user interface.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    run.setProcessEnvironment(environment);
    // File, routine and then the routine's arguments. The text argument carries its own script
    // quotes, which are not printed, and 21 * 2 gives 42.
    run.start(runner, {path, "show", "21", "'hi'"});
    ASSERT_TRUE(run.waitForFinished(30000));
    EXPECT_EQ(run.exitCode(), 0);
    EXPECT_EQ(run.readAllStandardOutput(), "hi\n42\n");
    run.start(runner, {path, "BAD"});
    ASSERT_TRUE(run.waitForFinished(30000));
    EXPECT_EQ(run.exitCode(), 1);
    EXPECT_EQ(run.readAllStandardOutput(), "x\n");
    EXPECT_EQ(run.readAllStandardError(),
        "Error 8: Illegal statement or Unknown Identifier - NOPE (line 7)\n");
}

} // namespace
