// WHILE, REPEAT and FOR loops, each case run twice: once with a loop callback that writes "~"
// before every loop test (the output shows where it fired), once without one, when the engine
// is free to run passes from what it kept of the loop. Both runs must write the same and fail
// the same way on the same line.
#include "tests/interp/ScriptTestSupport.h"

#include "interp/engine/ErrorTexts.h"
#include "interp/lib/HostRoutine.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace interp;
using namespace interp::test;

// Turns the output expected with the callback into the one expected without it: "~1~2~3~." becomes
// "123.". The text is taken by value, so the case's own output stays as it is. A script in these
// cases must not write "~" itself, since that would be taken out here too.
std::string withoutCallbacks(std::string text)
{
    // std::remove only moves the kept characters to the front and returns their new end; erase
    // then cuts off what is left behind it.
    text.erase(std::remove(text.begin(), text.end(), '~'), text.end());
    return text;
}

// The cases' outputs are those with the callback: "~" where it fired.
void runLoopCases(std::initializer_list<TScriptCase> cases)
{
    // Output, error number and error line are checked in both runs, so a difference between
    // running with and without the callback shows up as a failure of one of the two.
    for (const TScriptCase &c : cases) {
        for (const bool watched : {true, false}) {
            // Each of the two runs gets its own host, so nothing the engine kept during the
            // watched run can help or disturb the other.
            TScriptHost host;
            // Runs before the script is handed over, so that library routines registered here,
            // such as TICK, are known when it is.
            if (c.prepare)
                c.prepare(host);
            // The callback adds to the same output the script writes to, so the marks stand among
            // the written texts in the order things happened. It refers to the host, which lives
            // until the end of this pass and so outlasts the run.
            if (watched)
                host.engine.Events.OnLoopCallback = [&host] { host.last.output += '~'; };
            const TScriptRun run = host.RunScript(c.script);
            // The name tells which of the two runs failed, as both use the same script.
            const std::string name = std::string(c.name) + (watched ? " (watched)" : "");
            // Loading must succeed even for scripts that are meant to fail: the error numbers in
            // the cases belong to the run, and an unknown name in a loop body is reported only
            // when its statement is reached.
            EXPECT_EQ(host.loaded.error, 0) << name << ": " << host.loaded.errorText;
            EXPECT_EQ(run.output, watched ? c.output : withoutCallbacks(c.output)) << name;
            EXPECT_EQ(run.error, c.error) << name << ": " << run.errorText;
            // Cases without an error leave the line out, so it is compared only where a failure is
            // expected.
            if (c.error != 0) {
                EXPECT_EQ(run.errorLine, c.line) << name;
            }
        }
    }
}

// The mark comes before the test, also before the one that ends the loop. A WHILE of three passes
// therefore shows four marks, "~1~2~3~.", while a REPEAT of three passes shows three, as its body
// runs before the first test.
TEST(LoopTest, WhileAndRepeat)
{
    // In the case met again, each FOR pass gives one mark and the WHILE one more than its passes.
    // For I = 1, J goes from 1 to 3, which makes 1 + 3 marks before 13; for I = 3 the WHILE is
    // false at once, which makes 1 + 1 before 33; the last mark is the FOR test that ends the
    // loop.
    runLoopCases({
        {"while",
            "PROCEDURE MAIN\nVAR I : INTEGER ENDVAR\nWHILE I < 3\nI := I + 1\nWRITE(I:0)\n"
            "WEND\nWRITE('.')\nENDPROC",
            "~1~2~3~."},
        {"while false at once",
            "PROCEDURE MAIN\nWHILE 1 > 2\nWRITE('X')\nENDWHILE\nWRITE('E')\nENDPROC", "~E"},
        {"while met again leaves by its known exit",
            "PROCEDURE MAIN\nVAR I : INTEGER; J : INTEGER ENDVAR\nFOR I := 1 TO 3\nJ := I\n"
            "WHILE J < 3\nJ := J + 1\nENDWHILE\nWRITE(I * 10 + J:0, ' ')\nENDFOR\nENDPROC",
            "~~~~13 ~~~23 ~~33 ~"},
        {"while of texts",
            "PROCEDURE MAIN\nVAR S : STRING; N : INTEGER ENDVAR\nWHILE S <> 'aaaa'\n"
            "S := S + 'a'\nIF S = 'aa' THEN\nN := N + 10\nENDIF\nN := N + 1\nWEND\n"
            "WRITE(S, N:0)\nENDPROC",
            "~~~~~aaaa14"},
        {"while of many passes",
            "PROCEDURE MAIN\nVAR I : INTEGER; C : REAL ENDVAR\nWHILE I < 10\nI := I + 1\n"
            "C := C + I * 2\nWEND\nWRITE(I:0, ' ', C:0)\nENDPROC",
            "~~~~~~~~~~~10 110"},
        {"while calling the host",
            "PROCEDURE MAIN\nVAR S : STRING ENDVAR\nWHILE LENGTH(S) < 3\nS := S + CHR(65 + "
            "LENGTH(S))\n"
            "WEND\nWRITE(S)\nENDPROC",
            "~~~~ABC"},
        {"while calling a routine that changes its condition",
            "GLOBAL N : INTEGER ENDVAR\nPROCEDURE BUMP\nN := N + 2\nENDPROC\n"
            "PROCEDURE MAIN\nWHILE N < 5\nBUMP\nWRITE(N:0)\nWEND\nENDPROC",
            "~2~4~6~"},
        {"repeat",
            "PROCEDURE MAIN\nVAR I : INTEGER ENDVAR\nREPEAT\nI := I + 1\nWRITE(I:0)\n"
            "UNTIL I >= 3\nWRITE('.')\nENDPROC",
            "1~2~3~."},
        {"repeat true once", "PROCEDURE MAIN\nREPEAT WRITE('A') UNTIL TRUE\nWRITE('B')\nENDPROC",
            "A~B"},
        {"repeat of many passes",
            "PROCEDURE MAIN\nVAR I : INTEGER; C : INTEGER ENDVAR\nREPEAT\nI := I + 1\n"
            "IF I % 3 = 0 THEN\nC := C + I\nENDIF\nUNTIL I = 12\nWRITE(C:0)\nENDPROC",
            "~~~~~~~~~~~~30"},
        {"repeat met again",
            "PROCEDURE MAIN\nVAR I : INTEGER; J : INTEGER ENDVAR\nFOR I := 1 TO 2\nJ := 0\n"
            "REPEAT\nJ := J + 1\nUNTIL J >= I\nWRITE(J:0)\nENDFOR\nENDPROC",
            "~~1~~~2~"},
    });
}

// Each loop counts its own tests, so the marks show whether an inner loop is started afresh on
// every pass of the outer one.
TEST(LoopTest, NestedLoops)
{
    // In the three-level case a REPEAT pass has 3 tests of the WHILE, 2 times 4 of the FOR and 1
    // of its own, 12 in all and 24 for both passes. In the last case RETURN stands in MAIN, so it
    // leaves both loops and the run: one outer and two inner tests, then 12.
    runLoopCases({
        {"while in repeat",
            "PROCEDURE MAIN\nVAR I : INTEGER; J : INTEGER ENDVAR\nREPEAT\nI := I + 1\nJ := 0\n"
            "WHILE J < I\nJ := J + 1\nWRITE(J:0)\nWEND\nWRITE(' ')\nUNTIL I = 3\nENDPROC",
            "~1~ ~~1~2~ ~~1~2~3~ ~"},
        {"repeat in while",
            "PROCEDURE MAIN\nVAR I : INTEGER; J : INTEGER ENDVAR\nWHILE I < 2\nI := I + 1\n"
            "J := 0\nREPEAT\nJ := J + 1\nWRITE(I * 10 + J:0, ' ')\nUNTIL J = 2\nWEND\nENDPROC",
            "~11 ~12 ~~21 ~22 ~~"},
        {"for in while in repeat",
            "PROCEDURE MAIN\nVAR I : INTEGER; J : INTEGER; K : INTEGER; C : INTEGER ENDVAR\n"
            "REPEAT\nI := I + 1\nJ := 0\nWHILE J < 2\nJ := J + 1\nFOR K := 1 TO 3\n"
            "C := C + K\nENDFOR\nWEND\nUNTIL I = 2\nWRITE(C:0)\nENDPROC",
            "~~~~~~~~~~~~~~~~~~~~~~~~24"},
        {"a loop ended early is met again",
            "PROCEDURE MAIN\nVAR I : INTEGER; J : INTEGER ENDVAR\nWHILE I < 2\nI := I + 1\n"
            "J := 0\nWHILE TRUE\nJ := J + 1\nIF J = 2 THEN\nWRITE(I:0, J:0)\nRETURN\nENDIF\n"
            "WEND\nWEND\nENDPROC",
            "~~~12"},
    });
}

// The blocks a pass does not run are passed over again on every pass, whichever way the pass
// before went.
TEST(LoopTest, BlocksNotRunOnEachPass)
{
    runLoopCases({
        {"if and else on alternate passes, with an if nested in each",
            "PROCEDURE MAIN\nVAR I : INTEGER ENDVAR\nWHILE I < 6\nI := I + 1\n"
            "IF I % 2 = 0 THEN\nWRITE('E')\nIF I > 3 THEN\nWRITE('+')\nENDIF\nELSE\n"
            "WRITE('O')\nIF I > 3 THEN\nWRITE('-')\nENDIF\nENDIF\nWEND\nWRITE('.')\nENDPROC",
            "~O~E~O~E+~O-~E+~."},
        {"switch cases passed over",
            "PROCEDURE MAIN\nVAR I : INTEGER ENDVAR\nFOR I := 1 TO 4\nSWITCH I % 3\n"
            "CASE 0: WRITE('z') ENDCASE\nCASE 1: WRITE('o') ENDCASE\nELSE WRITE('t') ENDCASE\n"
            "ENDSWITCH\nENDFOR\nENDPROC",
            "~o~t~z~o~"},
        {"an error behind a block passed over before",
            "PROCEDURE MAIN\nVAR I : INTEGER; N : INTEGER ENDVAR\nWHILE I < 3\nI := I + 1\n"
            "IF I = 2 THEN\nN := N + 1\nENDIF\nWRITE(I:0)\nN := 10 % (3 - I)\nWEND\nENDPROC",
            "~1~2~3", divisionByZeroError, 9},
    });
}

// CONTINUE goes to the next test of a FOR or WHILE. Directly inside a REPEAT it ends the run with
// error 41, the same as outside any loop, and no test is made, so no mark follows the A.
TEST(LoopTest, Continue)
{
    // The innermost open loop decides: a FOR inside a REPEAT may continue, but a REPEAT inside a
    // WHILE may not. Once an inner loop has ended, CONTINUE belongs to the outer one again. In the
    // last case each WHILE pass makes 1 + 3 marks, two passes and the final test make 9, and J is
    // left at 3.
    runLoopCases({
        {"for",
            "PROCEDURE MAIN\nVAR I : INTEGER ENDVAR\nFOR I := 1 TO 4\n"
            "IF I % 2 = 0 THEN CONTINUE ENDIF\nWRITE(I:0)\nENDFOR\nENDPROC",
            "~1~~3~~"},
        {"while",
            "PROCEDURE MAIN\nVAR I : INTEGER ENDVAR\nWHILE I < 4\nI := I + 1\n"
            "IF I = 2 THEN CONTINUE ENDIF\nWRITE(I:0)\nWEND\nENDPROC",
            "~1~~3~4~"},
        {"repeat", "PROCEDURE MAIN\nREPEAT\nWRITE('A')\nCONTINUE\nUNTIL TRUE\nENDPROC", "A", 41, 4},
        {"outside a loop", "PROCEDURE MAIN\nWRITE('A')\nCONTINUE\nENDPROC", "A", 41, 3},
        {"inner for in a repeat",
            "PROCEDURE MAIN\nVAR I : INTEGER ENDVAR\nREPEAT\nFOR I := 1 TO 3\n"
            "IF I = 2 THEN\nCONTINUE\nENDIF\nWRITE(I:0)\nENDFOR\nUNTIL TRUE\nWRITE('.')\nENDPROC",
            "~1~~3~~."},
        {"inner repeat in a while",
            "PROCEDURE MAIN\nWHILE TRUE\nREPEAT\nWRITE('A')\nCONTINUE\nUNTIL TRUE\nWEND\nENDPROC",
            "~A", 41, 5},
        {"while after an inner loop ended",
            "PROCEDURE MAIN\nVAR I : INTEGER; J : INTEGER ENDVAR\nWHILE I < 2\nI := I + 1\n"
            "FOR J := 1 TO 2\nENDFOR\nCONTINUE\nWRITE('X')\nWEND\nWRITE(I:0, J:0)\nENDPROC",
            "~~~~~~~~~23"},
    });
}

// A RETURN leaves loops that have not finished, and the caller's loop must go on as if they had
// never been open. The results show that the routine's loops start clean on each call, and the
// marks that no test is made after the RETURN.
TEST(LoopTest, ReturnFromInsideLoops)
{
    runLoopCases({
        {"from while, in the caller's for",
            "FUNCTION FIRST(N : INTEGER) : INTEGER\nVAR I : INTEGER ENDVAR\nWHILE TRUE\n"
            "I := I + 1\nIF I * I >= N THEN\nRETURN I\nENDIF\nWEND\nENDFUNC\n"
            "PROCEDURE MAIN\nVAR K : INTEGER ENDVAR\nFOR K := 1 TO 3\nWRITE(FIRST(K * 5):0)\n"
            "ENDFOR\nWRITE('.')\nENDPROC",
            "~~~~3~~~~~4~~~~~4~."},
        {"from repeat, in the caller's while",
            "FUNCTION HALVES(N : INTEGER) : INTEGER\nVAR C : INTEGER ENDVAR\nREPEAT\n"
            "N := N / 2\nC := C + 1\nIF N < 2 THEN\nRETURN C\nENDIF\nUNTIL FALSE\nENDFUNC\n"
            "PROCEDURE MAIN\nVAR K : INTEGER ENDVAR\nWHILE K < 3\nK := K + 1\n"
            "WRITE(HALVES(K * 8):0, ' ')\nWEND\nENDPROC",
            "~~~3 ~~~~4 ~~~~4 ~"},
        {"from nested loops, in the caller's repeat",
            "FUNCTION FIND(N : INTEGER) : INTEGER\nVAR I : INTEGER; J : INTEGER ENDVAR\n"
            "FOR I := 1 TO 9\nJ := 0\nWHILE J < I\nJ := J + 1\nIF I * J = N THEN\n"
            "RETURN I * 10 + J\nENDIF\nWEND\nENDFOR\nRETURN 0\nENDFUNC\n"
            "PROCEDURE MAIN\nVAR K : INTEGER ENDVAR\nREPEAT\nK := K + 2\nWRITE(FIND(K):0, ' ')\n"
            "UNTIL K >= 6\nWRITE('.')\nENDPROC",
            "~~~~~21 ~~~~~~~22 ~~~~~~~~~~~32 ~."},
        {"from a procedure's loop",
            "PROCEDURE P\nWHILE TRUE\nWRITE('p')\nRETURN\nWEND\nENDPROC\n"
            "PROCEDURE MAIN\nVAR I : INTEGER ENDVAR\nFOR I := 1 TO 2\n"
            "P\nENDFOR\nWRITE('.')\nENDPROC",
            "~~p~~p~."},
        {"from the run's own loop ends the run",
            "PROCEDURE MAIN\nVAR I : INTEGER ENDVAR\nWHILE TRUE\nI := I + 1\nIF I = 3 THEN\n"
            "RETURN\nENDIF\nWEND\nWRITE('X')\nENDPROC",
            "~~~"},
    });
}

// The error must come on the pass that causes it, with the effects of earlier passes in place, and
// on the line of the failing statement. For an error in an UNTIL that is the line of the UNTIL,
// and for one in a called routine the line inside the routine, not that of the call.
TEST(LoopTest, ErrorsInsideALoopBody)
{
    // Where the loop's own test fails, its mark is still written, because the callback comes
    // first: "~1~2~3~" ends with the mark of the test that divides by 3 - 3. On a later REPEAT
    // pass the body fails before its test, so only the two earlier passes leave marks.
    runLoopCases({
        {"unknown name in a while",
            "PROCEDURE MAIN\nVAR I : INTEGER ENDVAR\nWHILE I < 3\nI := I + 1\nNOSUCH := 1\n"
            "WEND\nENDPROC",
            "~", 8, 5},
        {"remainder by zero on a later while pass",
            "PROCEDURE MAIN\nVAR I : INTEGER; X : INTEGER ENDVAR\nWHILE I < 5\nI := I + 1\n"
            "X := X + 10 % (3 - I)\nWEND\nENDPROC",
            "~~~", 60, 5},
        {"remainder by zero in a while's test",
            "PROCEDURE MAIN\nVAR I : INTEGER ENDVAR\nWHILE 10 % (3 - I) >= 0\nI := I + 1\n"
            "WRITE(I:0)\nWEND\nENDPROC",
            "~1~2~3~", 60, 3},
        {"remainder by zero on a later repeat pass",
            "PROCEDURE MAIN\nVAR I : INTEGER; X : INTEGER ENDVAR\nREPEAT\nI := I + 1\n"
            "X := X + 10 % (3 - I)\nUNTIL I = 5\nENDPROC",
            "~~", 60, 5},
        {"remainder by zero in an until",
            "PROCEDURE MAIN\nVAR I : INTEGER ENDVAR\nREPEAT\nI := I + 1\n"
            "UNTIL 10 % (3 - I) > 100\nENDPROC",
            "~~~", 60, 5},
        {"remainder by zero on a later for pass",
            "PROCEDURE MAIN\nVAR I : INTEGER; X : INTEGER ENDVAR\nFOR I := 1 TO 5\n"
            "X := X + 10 % (3 - I)\nENDFOR\nENDPROC",
            "~~~", 60, 4},
        {"array index past the end on a later pass",
            "PROCEDURE MAIN\nVAR A : ARRAY[1..3] OF INTEGER; I : INTEGER ENDVAR\nWHILE I < 5\n"
            "I := I + 1\nA[I] := I\nWEND\nENDPROC",
            "~~~~", 46, 5},
        {"error in a called routine on a later pass",
            "FUNCTION F(N : INTEGER) : INTEGER\nRETURN 6 % N\nENDFUNC\n"
            "PROCEDURE MAIN\nVAR I : INTEGER ENDVAR\nI := 3\nREPEAT\nI := I - 1\nWRITE(F(I):0)\n"
            "UNTIL I < -1\nENDPROC",
            "0~0~", 60, 2},
        {"constant assigned in a loop",
            "PROCEDURE MAIN\nVAR I : INTEGER ENDVAR\nWHILE I < 2\nI := I + 1\nPI := I\nWEND\n"
            "ENDPROC",
            "~", 25, 5},
    });
}

// A library routine TICK(X) that writes "t" at each call and gives 2X, and fails for 3.
void registerTick(TScriptHost &host)
{
    // The routines keep a reference to the host in order to write to its output, so the host must
    // outlive every script run that calls them.
    host.routines.Register(host.engine, [&host] {
        return THostRoutines {{"function tick(x : integer) : integer", [&host](TProcParms &parms) {
                                   // The t is written before the argument is checked, so a refused
                                   // call is counted too.
                                   host.last.output += 't';
                                   const int32_t x = parms.GetParameter(1).GetAsInteger();
                                   // Returning here leaves the result unset; the script ends with
                                   // runTimeError on the line of the call.
                                   if (x == 3)
                                       return FailCall(parms, "tick refused");
                                   // For example TICK(10) gives 20, below the limit of 30 in the
                                   // WHILE case, and TICK(15) gives 30, which ends that loop.
                                   parms.Result().SetAsInteger(x * 2);
                               }}};
    });
}

// Library routines called from a loop's body and test: each call is made once per pass, in the
// statements' order, and a call that fails ends the run on its line.
TEST(LoopTest, LibraryCallsInsideALoop)
{
    // Operands are worked out from left to right, and the t marks prove it: with the % 0 before
    // the call the third pass writes no t, with the call first it does. In the WHILE case TICK(I +
    // 3) exceeds 9 from I = 2 on, so N adds 14, 16, 18 and 20 to reach 68. In the last case
    // indexes 250 to 255 can be read, and the seventh pass fails at 256 after its call was made.
    runLoopCases({
        {"texts built one character at a time",
            "PROCEDURE MAIN\nVAR I : INTEGER; S : STRING; N : INTEGER ENDVAR\nFOR I := 1 TO 30\n"
            "S := S + CHR(97 + I % 26)\nIF LENGTH(S) >= 10 THEN\n"
            "N := N + ORD(S[5]) + POS('c', S)\nS := ''\nENDIF\nENDFOR\n"
            "WRITE(N:0, ' ', COPY('xyz' + S, 2, 5))\nENDPROC",
            "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~346 yz"},
        {"calls in a while's test and body",
            "PROCEDURE MAIN\nVAR I : INTEGER; N : INTEGER ENDVAR\nWHILE TICK(I + 10) < 30\n"
            "I := I + 1\nIF TICK(I + 3) > 9 THEN\nN := N + TICK(I + 5)\nENDIF\nWEND\n"
            "WRITE(I:0, ' ', N:0)\nENDPROC",
            "~tt~ttt~ttt~ttt~ttt~t5 68", 0, 0, nullptr, registerTick},
        {"a call failing on a later for pass",
            "PROCEDURE MAIN\nVAR I : INTEGER; N : INTEGER ENDVAR\nFOR I := 1 TO 5\n"
            "N := N + TICK(I)\nENDFOR\nENDPROC",
            "~t~t~t", runTimeError, 4, nullptr, registerTick},
        {"a call failing in a while's test",
            "PROCEDURE MAIN\nVAR I : INTEGER ENDVAR\nWHILE TICK(I) < 100\nI := I + 1\nWEND\n"
            "ENDPROC",
            "~t~t~t~t", runTimeError, 3, nullptr, registerTick},
        {"a call failing inside an if",
            "PROCEDURE MAIN\nVAR I : INTEGER; N : INTEGER ENDVAR\nREPEAT\nI := I + 1\n"
            "IF I > 1 THEN\nN := N + TICK(I)\nENDIF\nUNTIL I > 5\nENDPROC",
            "~t~t", runTimeError, 6, nullptr, registerTick},
        {"a remainder by zero after a call",
            "PROCEDURE MAIN\nVAR I : INTEGER; J : INTEGER; N : INTEGER ENDVAR\nJ := 3\n"
            "WHILE I < 5\nI := I + 1\nJ := J - 1\nN := N + TICK(I + 5) % J\nWEND\nENDPROC",
            "~t~t~t", divisionByZeroError, 7, nullptr, registerTick},
        {"a remainder by zero before a call",
            "PROCEDURE MAIN\nVAR I : INTEGER; N : INTEGER ENDVAR\nWHILE I < 5\nI := I + 1\n"
            "N := N + 10 % (3 - I) + TICK(I + 5)\nWEND\nENDPROC",
            "~t~t~", divisionByZeroError, 5, nullptr, registerTick},
        {"a text's byte past its room after a call",
            "PROCEDURE MAIN\nVAR I : INTEGER; S : STRING ENDVAR\nFOR I := 250 TO 260\n"
            "S := CHR(TICK(5) + 40) + S[I]\nENDFOR\nWRITE(S)\nENDPROC",
            "~t~t~t~t~t~t~t", 46, 4, nullptr, registerTick},
    });
}

} // namespace
