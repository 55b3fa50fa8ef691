// Routine calls: arguments by value and by reference, results, recursion, and the caller going
// on where it stood after a routine ends, from every place a call can stand.
#include "tests/interp/ScriptTestSupport.h"

#include "interp/parse/ProcParms.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace interp;
using namespace interp::test;

// Covers what crosses a call in both directions and how wrong calls are reported. The error rows
// give an error number and the script line it must stand on, counted from 1 over the joined text.
TEST(CallTest, ArgumentsResultsAndRecursion)
{
    runScriptCases({
        {"by value",
            "PROCEDURE SHOW(A : INTEGER; S : STRING)\nWRITE(S, A:0)\nENDPROC\n"
            "PROCEDURE MAIN\nSHOW(1 + 2, 'n=')\nENDPROC",
            "n=3"},
        {"var argument",
            "PROCEDURE BUMP(VAR X : INTEGER)\nX := X + 1\nENDPROC\n"
            "PROCEDURE MAIN\nGLOBAL G : INTEGER = 41 ENDVAR\nBUMP(G)\nWRITE(G:0)\n"
            "ENDPROC",
            "42"},
        {"var string",
            "PROCEDURE SETS(VAR S : STRING)\nS := 'set'\nENDPROC\n"
            "PROCEDURE MAIN\nVAR T : STRING ENDVAR\nSETS(T) WRITE(T)\nENDPROC",
            "set"},
        {"function",
            "FUNCTION SQ(X : REAL) : REAL\nSQ := X * X\nENDFUNC\n"
            "PROCEDURE MAIN\nWRITE(SQ(3) + SQ(4):0)\nENDPROC",
            "25"},
        {"string function",
            "FUNCTION HI(N : STRING) : STRING\nRETURN 'hi ' + N\nENDFUNC\n"
            "PROCEDURE MAIN\nWRITE(HI('you'), '.')\nENDPROC",
            "hi you."},
        {"boolean function",
            "FUNCTION ODD(N : INTEGER) : BOOLEAN\nODD := N % 2 = 1\nENDFUNC\n"
            "PROCEDURE MAIN\nIF ODD(3) AND NOT ODD(4) THEN WRITE('ok') ENDIF\n"
            "ENDPROC",
            "ok"},
        {"recursion",
            "FUNCTION FIB(N : INTEGER) : INTEGER\nIF N < 2 THEN\nRETURN N\nENDIF\n"
            "RETURN FIB(N - 1) + FIB(N - 2)\nENDFUNC\n"
            "PROCEDURE MAIN\nWRITE(FIB(15):0)\nENDPROC",
            "610"},
        {"recursion with a var argument",
            "PROCEDURE COUNT(N : INTEGER; VAR C : INTEGER)\nC := C + 1\nIF N > 0 THEN\n"
            "COUNT(N - 1, C)\nCOUNT(N - 1, C)\nENDIF\nENDPROC\n"
            "PROCEDURE MAIN\nVAR T : INTEGER ENDVAR\nCOUNT(4, T)\nWRITE(T:0)\nENDPROC",
            "31"},
        {"nested call in argument",
            "FUNCTION ADD(A : INTEGER; B : INTEGER) : INTEGER\n"
            "ADD := A + B\nENDFUNC\n"
            "PROCEDURE MAIN\nWRITE(ADD(1, ADD(2, ADD(3, 4))):0)\nENDPROC",
            "10"},
        {"open array",
            "FUNCTION TOTAL(A : ARRAY OF INTEGER) : INTEGER\nVAR I : INTEGER ENDVAR\n"
            "VAR T : INTEGER ENDVAR\nFOR I := 1 TO 3\nT := T + A[I]\nENDFOR\nRETURN T\nENDFUNC\n"
            "PROCEDURE MAIN\nWRITE(TOTAL([1, 2, 3]):0)\nENDPROC",
            "6"},
        {"empty open array",
            "PROCEDURE N(A : ARRAY OF STRING)\nWRITE(A[1])\nENDPROC\n"
            "PROCEDURE MAIN\nN([])\nENDPROC",
            "", 46, 2},
        {"too few arguments",
            "PROCEDURE TWO(A : INTEGER, B : INTEGER)\nENDPROC\n"
            "PROCEDURE MAIN\nTWO(1)\nENDPROC",
            "", 48, 4},
        {"var needs variable",
            "PROCEDURE V(VAR A : INTEGER)\nENDPROC\n"
            "PROCEDURE MAIN\nV(3)\nENDPROC",
            "", 26, 4},
        {"missing paren", "PROCEDURE V(A : INTEGER)\nENDPROC\nPROCEDURE MAIN\nV 3\nENDPROC", "", 22,
            4},
        {"char argument", "PROCEDURE C(A : CHAR)\nENDPROC\nPROCEDURE MAIN\nC('ab')\nENDPROC", "",
            20, 4},
        {"unknown routine in statement", "PROCEDURE MAIN\nNOPE(1)\nENDPROC", "", 8, 2},
        {"numeric from string function",
            "FUNCTION S : STRING\nENDFUNC\nPROCEDURE MAIN\n"
            "WRITE(1 + S)\nENDPROC",
            "", 14, 4},
        {"string from numeric function",
            "FUNCTION N : INTEGER\nENDFUNC\nPROCEDURE MAIN\n"
            "VAR T : STRING ENDVAR\nT := 'a' + N\nENDPROC",
            "", 24, 5},
        {"boolean from numeric variable",
            "PROCEDURE MAIN\nVAR B : BOOLEAN ENDVAR\n"
            "B := NOT 1\nENDPROC",
            "", 28, 4},
    });
}

// A routine's end must not end the block its caller stands in.
TEST(CallTest, TheCallerGoesOnWhereItStood)
{
    // FIRST gives the first number whose square exceeds its argument: 4 for 10 and 5 for 20. The
    // FOR loop leaves J at 3, so the WHILE loop asks for 4 and 5 and gets 3 both times, which
    // makes "4533". A RETURN there leaves an IF and a FOR of its own routine, and the loops of
    // MAIN must still go on. A RETURN in MAIN ends the run without an error.
    runScriptCases({
        {"in then part",
            "PROCEDURE P\nWRITE('p')\nENDPROC\n"
            "PROCEDURE MAIN\nIF TRUE THEN\nP\nWRITE('a')\nELSE\nWRITE('x')\nENDIF\n"
            "WRITE('b')\nENDPROC",
            "pab"},
        {"in else part",
            "PROCEDURE P\nWRITE('p')\nENDPROC\n"
            "PROCEDURE MAIN\nIF FALSE THEN\nWRITE('x')\nELSE\nP\nWRITE('a')\nENDIF\n"
            "WRITE('b')\nENDPROC",
            "pab"},
        {"in loop",
            "PROCEDURE P\nWRITE('p')\nENDPROC\n"
            "PROCEDURE MAIN\nVAR I : INTEGER ENDVAR\nFOR I := 1 TO 3\nP\nWRITE(I:0)\n"
            "ENDFOR\nWRITE('.')\nENDPROC",
            "p1p2p3."},
        {"in expression",
            "FUNCTION F : INTEGER\nRETURN 2\nENDFUNC\n"
            "PROCEDURE MAIN\nWRITE(F + F * 10:0)\nWRITE('.')\nENDPROC",
            "22."},
        {"in called routine",
            "PROCEDURE Q\nWRITE('q')\nENDPROC\n"
            "PROCEDURE P\nQ\nWRITE('p')\nQ\nENDPROC\n"
            "PROCEDURE MAIN\nP\nWRITE('m')\nENDPROC",
            "qpqm"},
        {"return in loop",
            "FUNCTION FIRST(N : INTEGER) : INTEGER\nVAR I : INTEGER ENDVAR\n"
            "FOR I := 1 TO 10\nIF I * I > N THEN\nRETURN I\nENDIF\nENDFOR\n"
            "RETURN 0\nENDFUNC\n"
            "PROCEDURE MAIN\nVAR J : INTEGER ENDVAR\nFOR J := 1 TO 2\n"
            "WRITE(FIRST(J * 10):0)\nENDFOR\nWHILE J < 5\nJ := J + 1\n"
            "WRITE(FIRST(J):0)\nWEND\nENDPROC",
            "4533"},
        {"return in else",
            "FUNCTION SIGN(N : INTEGER) : INTEGER\nIF N < 0 THEN\nRETURN -1\n"
            "ELSE\nRETURN 1\nENDIF\nENDFUNC\n"
            "PROCEDURE MAIN\nWRITE(SIGN(-5):0, SIGN(5):0)\nENDPROC",
            "-11"},
        {"return in switch",
            "FUNCTION NAME(N : INTEGER) : STRING\nSWITCH N\n"
            "CASE 1: RETURN 'one' ENDCASE\nELSE RETURN 'many' ENDCASE\n"
            "ENDSWITCH\nENDFUNC\n"
            "PROCEDURE MAIN\nWRITE(NAME(1), NAME(2))\nENDPROC",
            "onemany"},
        {"return in main",
            "PROCEDURE MAIN\nWRITE('a')\nIF TRUE THEN\nRETURN\nENDIF\n"
            "WRITE('b')\nENDPROC",
            "a"},
    });
}

// Registers routines and commands written in C++ and uses them from a script. Routines get their
// arguments ready in TProcParms by the header they were registered with, while a command reads its
// own argument from the script.
TEST(CallTest, HostRoutinesAndCommands)
{
    TScriptHost host;
    host.engine.RegisterProc(
        "function Twice(n : integer; b : 100) : integer", [](TBasicParser &, TProcParms &parms) {
            // The header gives this parameter's type by number, and 100 arrives here as type 8.
            EXPECT_EQ(parms.GetParameter(2).ParamType(), 8);
            parms.Result().SetAsInteger(2 * parms.GetParameter(1).GetAsInteger());
        });
    // The parameter is a var, so the text lands in the script's own variable S.
    host.engine.RegisterProc("procedure Fill(var s : string)",
        [](TBasicParser &, TProcParms &parms) { parms.GetParameter(1).SetAsString("filled"); });
    host.engine.RegisterProc(
        "function Greet(name : string) : string", [](TBasicParser &, TProcParms &parms) {
            parms.Result().SetAsString("hello " + parms.GetParameter(1).GetAsString());
        });
    // A routine reports failure by clearing this flag, and the engine then ends the run with error
    // 27, checked below.
    host.engine.RegisterProc(
        "procedure Fail", [](TBasicParser &engine, TProcParms &) { engine.CallSucceeded = false; });
    // Works without TProcParms: it evaluates its argument from the script itself and puts the
    // value in the result slot of type 8. Only the first byte is written, which is enough for the
    // small number used here.
    host.engine.RegisterCommand("Count", 8, true, [](TBasicParser &engine) {
        double n = 0;
        engine.EvaluateNumeric(n);
        *engine.Memory().Bytes(engine.ResultSlot(8), 4) = uint8_t(n + 1);
    });
    // Registering a command without a handler is allowed; the error comes when a script uses it.
    host.engine.RegisterCommand("Later", 0, false, nullptr, 7);
    // TWICE doubles 21, FILL has replaced S, and COUNT adds 1 to 4.
    EXPECT_EQ(host.RunScript("PROCEDURE MAIN\nVAR S : STRING ENDVAR\nFILL(S)\n"
                             "WRITE(TWICE(21, 0):0, ' ', S, ' ', GREET('x'), ' ', COUNT(4):0)\n"
                             "ENDPROC")
                  .output,
        "42 filled hello x 5");
    EXPECT_EQ(host.RunScript("PROCEDURE MAIN\nFAIL\nENDPROC").error, 27);
    EXPECT_EQ(
        host.RunScript("PROCEDURE MAIN\nLATER\nENDPROC").errorText, "SysProc Not Implemented Yet.");
    // A second load keeps what the host registered and drops the script's own routines.
    host.Load("PROCEDURE OTHER\nENDPROC");
    EXPECT_EQ(host.RunScript("PROCEDURE MAIN\nWRITE(TWICE(2, 0):0)\nENDPROC").output, "4");
    // The script spells the name MAIN, so the lookup does not depend on case.
    EXPECT_TRUE(host.engine.ProcedureExists("main"));
    EXPECT_FALSE(host.engine.ProcedureExists("other"));
}

// A routine's parameters and locals are variables like any other to a host routine that looks
// at them during the call, and they are gone after it, however the call ended.
TEST(CallTest, ParametersAreVariablesWhileTheCallLasts)
{
    TScriptHost host;
    std::vector<int> rows;
    // Runs in the innermost call of DOWN and records how many variables exist at that moment. It
    // must find N there although N is a parameter of a script routine.
    host.engine.RegisterProc("procedure Look", [&rows](TBasicParser &engine, TProcParms &) {
        TVariable n;
        rows.push_back(engine.Variables().RowCount());
        EXPECT_TRUE(engine.FindVariable("N", n));
    });
    // DOWN(2) calls down to DOWN(0), which calls LOOK once and returns 0; two additions on the way
    // back give 2. DEEP counts upwards from 1 and so never meets its end condition.
    host.Load("FUNCTION DOWN(N : INTEGER) : INTEGER\nVAR L : INTEGER ENDVAR\n"
              "IF N < 1 THEN\nLOOK\nRETURN 0\nENDIF\nRETURN DOWN(N - 1) + 1\nENDFUNC\n"
              "FUNCTION DEEP(N : INTEGER) : INTEGER\nIF N < 0 THEN\nRETURN 0\nENDIF\n"
              "RETURN DEEP(N + 1)\nENDFUNC\n"
              "PROCEDURE MAIN\nVAR R : INTEGER ENDVAR\nR := DOWN(2)\nWRITE(R:0)\nENDPROC\n"
              "PROCEDURE FAR\nWRITE(DEEP(1):0)\nENDPROC");
    // The count before any run is the level that has to be reached again after each one.
    const int constants = host.engine.Variables().RowCount();
    EXPECT_EQ(host.Run().output, "2");
    // MAIN's local, and each of three calls' parameter and local.
    EXPECT_EQ(rows, std::vector<int>({constants + 7}));
    EXPECT_EQ(host.engine.Variables().RowCount(), constants);
    // Recursion without end is stopped with an error from deep inside many open calls, the hardest
    // case for clearing up.
    const TScriptRun deep = host.Run("FAR");
    EXPECT_EQ(deep.error, 58);
    // The parameters of all the abandoned calls must be gone, just as after a normal return.
    EXPECT_EQ(host.engine.Variables().RowCount(), constants);
    // A level of -1 means that no routine's scope is left open.
    EXPECT_EQ(host.engine.ScopeLevel(), -1);
}

// A routine loaded again with other parameters takes its arguments by its new header.
TEST(CallTest, ARoutineLoadedAgainTakesItsNewParameters)
{
    // The same host serves all three scripts; a fresh one would have no old header to forget.
    TScriptHost host;
    EXPECT_EQ(host.RunScript("PROCEDURE SHOW(A : INTEGER; VAR B : INTEGER)\nB := A * 2\nENDPROC\n"
                             "PROCEDURE MAIN\nVAR X : INTEGER ENDVAR\nSHOW(4, X)\nWRITE(X:0)\n"
                             "ENDPROC")
                  .output,
        "8");
    // SHOW now takes one string. By its old header the call would want a number and a variable.
    EXPECT_EQ(host.RunScript("PROCEDURE SHOW(S : STRING)\nWRITE(S, '!')\nENDPROC\n"
                             "PROCEDURE MAIN\nSHOW('a')\nSHOW('b')\nENDPROC")
                  .output,
        "a!b!");
    const TScriptRun old = host.RunScript(
        "PROCEDURE SHOW(S : STRING)\nENDPROC\nPROCEDURE MAIN\nSHOW(1, 2)\nENDPROC");
    EXPECT_EQ(old.error, 18);
    EXPECT_EQ(old.errorLine, 4);
}

// A host routine called from a script runs script code in turn, and the script must then go on in
// the middle of its line.
TEST(CallTest, HostRoutineCallsBackIntoTheScript)
{
    TScriptHost host;
    host.engine.RegisterProc(
        "procedure Each(name : string)", [](TBasicParser &engine, TProcParms &parms) {
            // Held in a string of its own, so nothing the called routines do to script memory can
            // change it.
            const std::string name = parms.GetParameter(1).GetAsString();
            for (int i = 0; i < 2; ++i)
                engine.CallProcedure(name);
            // Runs a statement given as text; it has to see the script's variable N.
            engine.ExecuteStatement("N := N + 100");
        });
    // N is declared GLOBAL in MAIN and again in VISIT, which runs while N exists, and that ends in
    // error 15. The next script declares it once, outside the routines.
    EXPECT_EQ(host.RunScript("PROCEDURE VISIT\nGLOBAL N : INTEGER ENDVAR\nN := N + 1\nENDPROC\n"
                             "PROCEDURE MAIN\nGLOBAL N : INTEGER ENDVAR\nVAR L : INTEGER ENDVAR\n"
                             "IF TRUE THEN EACH('visit') WRITE(N:0) ENDIF\nENDPROC")
                  .error,
        15);
    const TScriptRun run = host.RunScript("GLOBAL N : INTEGER ENDVAR\n"
                                          "PROCEDURE VISIT\nN := N + 1\nENDPROC\n"
                                          "PROCEDURE MAIN\nIF TRUE THEN EACH('visit') WRITE(N:0) "
                                          "ENDIF\nWRITE('.')\nENDPROC");
    // Two visits add 1 each and the host adds 100. The WRITE on the same line as EACH and the "."
    // after ENDIF show that the caller went on in both places.
    EXPECT_EQ(run.output, "102.");
    EXPECT_EQ(run.error, 0) << run.errorText;
}

// Strings inside records and arrays have other data right behind them, so a text that is too long
// has to be cut before it overwrites the next field or element.
TEST(CallTest, VarStringsInRecordsAndArraysKeepTheirNeighbours)
{
    TScriptHost host;
    host.engine.RegisterProc(
        "procedure Fill(var s : string)", [](TBasicParser &, TProcParms &parms) {
            // Offers more than any string holds, so the cut depends on the parameter and not on
            // this routine.
            parms.GetParameter(1).SetAsString(std::string(300, 'h'));
        });
    host.engine.RegisterProc(
        "function Size(var s : string) : integer", [](TBasicParser &, TProcParms &parms) {
            parms.Result().SetAsInteger(int32_t(parms.GetParameter(1).GetAsString().size()));
        });
    // Joined three times in the script, this makes 300 characters, so the script's own assignment
    // is put to the same test as the host routine.
    const std::string hundred(100, 's');
    const TScriptRun run = host.RunScript(
        "TYPE\nHEAD = RECORD S : STRING; N : BYTE ENDRECORD\n"
        "TAIL = RECORD N : BYTE; S : STRING ENDRECORD\nENDTYPE\n"
        "GLOBAL V : HEAD; W : TAIL; A : ARRAY [1..2] OF STRING; B : ARRAY [1..2] OF STRING "
        "ENDVAR\n"
        "PROCEDURE LONG(VAR S : STRING)\nS := '"
        + hundred
        + "'\nS := S + S + S\nENDPROC\n"
          "PROCEDURE MAIN\nV.N := 7 W.N := 8 A[2] := 'a' B[2] := 'b'\n"
          "FILL(V.S) FILL(W.S) FILL(A) LONG(B)\n"
          "WRITE(V.N:0, W.N:0, A[2], B[2], ' ', SIZE(V.S):0, ' ', SIZE(W.S):0, ' ', "
          "length(A[1]):0, ' ', length(B[1]):0)\nENDPROC");
    // The bytes 7 and 8 and the second elements "a" and "b" have survived. The four lengths are
    // 254, the same for host and script writes. A and B are passed without an index, and the text
    // went into their first elements.
    EXPECT_EQ(run.output, "78ab 254 254 254 254");
    EXPECT_EQ(run.error, 0) << run.errorText;
}

// Numeric routines that call only themselves and each other run from statements decoded once.
// What they give, and where their errors stand, must be what the statements give when every
// line is watched, which keeps them from being decoded.
TEST(CallTest, DecodedRoutinesRunAsTheStatementsDo)
{
    const TScriptCase cases[] = {
        {"recursion",
            "FUNCTION FIB(N : INTEGER) : INTEGER\nIF N < 2 THEN\nRETURN N\nENDIF\n"
            "RETURN FIB(N - 1) + FIB(N - 2)\nENDFUNC\n"
            "PROCEDURE MAIN\nWRITE(FIB(15):0)\nENDPROC",
            "610"},
        // A function that sets no result gives what its type's result slot last held.
        {"result by name or none",
            "FUNCTION F(N : INTEGER) : INTEGER\nIF N > 0 THEN\nF := N * 2\nENDIF\nENDFUNC\n"
            "FUNCTION SUM(N : INTEGER) : INTEGER\nIF N = 0 THEN\nRETURN F(0)\nENDIF\n"
            "RETURN F(N) + SUM(N - 1)\nENDFUNC\n"
            "PROCEDURE MAIN\nWRITE(SUM(40):0, ' ', F(0):0)\nENDPROC",
            "1642 1642"},
        {"parameters and results stored by type",
            "FUNCTION T(N : INTEGER; B : BYTE; W : REAL) : WORD\nIF N = 0 THEN\n"
            "RETURN B * 1000 + W\nENDIF\nB := B + 100\nW := W / 2\n"
            "RETURN T(N - 1, B, W)\nENDFUNC\n"
            "FUNCTION H(N : INTEGER) : REAL\nIF N > 0 THEN\nRETURN H(N - 1) + T(N, N, N)\n"
            "ENDIF\nRETURN 0.5\nENDFUNC\n"
            "PROCEDURE MAIN\nWRITE(H(30):0)\nENDPROC",
            "942344"},
        {"else, nesting and each other",
            "FUNCTION EVEN(N : INTEGER) : INTEGER\nIF N = 0 THEN\nRETURN 1\nELSE\n"
            "IF N < 0 THEN RETURN EVEN(-N) ENDIF\nRETURN ODD(N - 1)\nENDIF\nENDFUNC\n"
            "FUNCTION ODD(N : INTEGER) : INTEGER\n"
            "IF N = 0 THEN RETURN 0 ELSE RETURN EVEN(N - 1) ENDIF\nENDFUNC\n"
            "PROCEDURE MAIN\nWRITE(EVEN(31):0, EVEN(-40):0, ODD(7) * 2 POWER 3:0)\nENDPROC",
            "018"},
        {"remainder by zero",
            "FUNCTION R(N : INTEGER) : INTEGER\nIF N > 0 THEN\nRETURN R(N - 1)\nENDIF\n"
            "RETURN 5 % N\nENDFUNC\n"
            "PROCEDURE MAIN\nWRITE(R(40):0)\nENDPROC",
            "", divisionByZeroError, 5},
    };
    for (const TScriptCase &test : cases) {
        SCOPED_TRACE(test.name);
        TScriptHost decoded;
        TScriptHost watched;
        // An empty handler is enough: its presence alone makes the engine go line by line.
        watched.engine.Events.OnSrcLineEnter = [] {};
        decoded.Load(test.script);
        watched.Load(test.script);
        // The first run reads the tokens a routine is decoded from; the second runs decoded.
        for (int pass = 0; pass < 2; ++pass) {
            const TScriptRun run = decoded.Run();
            const TScriptRun statements = watched.Run();
            EXPECT_EQ(run.output, test.output);
            EXPECT_EQ(run.error, test.error) << run.errorText;
            EXPECT_EQ(run.errorLine, test.line);
            // Comparing the two hosts with each other as well catches a difference in the error
            // text, for which the table has no column.
            EXPECT_EQ(statements.output, run.output);
            EXPECT_EQ(statements.errorText, run.errorText);
            EXPECT_EQ(statements.errorLine, run.errorLine);
        }
    }
}

// Deep recursion of a decoded routine ends in the nesting error on the line of the call, and
// leaves nothing behind for the next run.
TEST(CallTest, DecodedRecursionTooDeepIsAnError)
{
    TScriptHost host;
    host.Load("FUNCTION DOWN(N : INTEGER) : INTEGER\nRETURN DOWN(N + 1)\nENDFUNC\n"
              "FUNCTION FIB(N : INTEGER) : INTEGER\nIF N < 2 THEN\nRETURN N\nENDIF\n"
              "RETURN FIB(N - 1) + FIB(N - 2)\nENDFUNC\n"
              "PROCEDURE MAIN\nWRITE(DOWN(1):0)\nENDPROC\n"
              "PROCEDURE OTHER\nWRITE(FIB(10):0)\nENDPROC");
    // Taken before the first run, so variables left by either failure would raise the count.
    const int constants = host.engine.Variables().RowCount();
    // Two passes, because a routine is decoded from the tokens that its first run reads; the error
    // has to be the same both ways.
    for (int pass = 0; pass < 2; ++pass) {
        const TScriptRun run = host.Run();
        EXPECT_EQ(run.error, nestingTooDeepError);
        EXPECT_EQ(run.errorLine, 2);
        EXPECT_EQ(host.engine.Variables().RowCount(), constants);
        // Runs on the same host straight after the failure. FIB(10) is 55, and nesting that was
        // still counted as open could stop it from getting there.
        EXPECT_EQ(host.Run("OTHER").output, "55");
    }
}

} // namespace
