// Operators with their precedence, every built-in type and the conversions on storing.
#include "tests/interp/ScriptTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace interp;
using namespace interp::test;

// Each expression is written with WRITE(expression:0) or as a text.
struct TValueCase
{
    // Goes between VAR and ENDVAR on the script's second line. An empty text leaves an empty VAR
    // block, which the engine must accept, as many cases rely on it.
    const char *declarations;
    // Starts on the script's third line and may hold line breaks of its own. No case here checks
    // the line of an error, so statements can be moved between lines freely.
    const char *statements;
    // The whole text written by the run, including what came out before an error: the case with
    // the unclosed WRITE expects the value 3 and error 22 together.
    const char *output;
    // Zero means the run must end without an error, so a case that leaves the number out also
    // checks that nothing failed.
    int error = 0;
};

// Wraps each case in a MAIN procedure of its own and compares output and error number. The checks
// are EXPECT ones, so a failing case is reported with its statements and the cases after it still
// run.
void runValues(std::initializer_list<TValueCase> cases)
{
    for (const TValueCase &c : cases) {
        // A new host for each case keeps variables and errors of one script from reaching the
        // next, so the order of the cases doesn't matter.
        TScriptHost host;
        // The first literal is made a std::string so that + joins texts; two plain char pointers
        // could not be added.
        const std::string script = std::string("PROCEDURE MAIN\nVAR ") + c.declarations
            + " ENDVAR\n" + c.statements + "\nENDPROC\n";
        const TScriptRun run = host.RunScript(script);
        EXPECT_EQ(run.output, c.output) << c.statements;
        // The error text is only printed to help with a failure. The comparison is on the number,
        // so messages can be reworded without touching the cases.
        EXPECT_EQ(run.error, c.error) << c.statements << ": " << run.errorText;
    }
}

// Several cases tell two readings apart. 7 / 2 * 10 gives 35, so / keeps the fraction, while 7.9 %
// 3 gives 1 because the operand is cut to 7 first (rounded to 8 it would give 2). -2 POWER 2 is
// -4, as the minus applies after the power, yet -3 + 5 is 2, as it applies before the sum.
// Shifting by 64 or by -1 gives 0 rather than an error.
TEST(ExpressionTest, NumericOperatorsAndPrecedence)
{
    // The number after the colon is the least width: -7 % 3:3 writes " -1", and 3.7:5 writes a
    // rounded 4 behind four spaces. Without it a number comes out in exponent form with a leading
    // space where a minus would stand. 2147483648 is one more than a signed 32-bit integer holds
    // and ends with error 13.
    runValues({
        {"", "WRITE(1 + 2 * 3:0)", "7"},
        {"", "WRITE((1 + 2) * 3:0)", "9"},
        {"", "WRITE(10 - 4 - 3:0)", "3"},
        {"", "WRITE(7 / 2 * 10:0)", "35"},
        {"", "WRITE(7 % 3:0, -7 % 3:3, 7.9 % 3:3)", "1 -1  1"},
        {"", "WRITE(2 POWER 3:0, ' ', -2 POWER 2:0, ' ', 0 POWER 0:0, ' ', 0 POWER 5:0)",
            "8 -4 1 0"},
        {"", "WRITE(2 * 3 POWER 2:0)", "18"},
        {"", "WRITE(1 SHL 4:0, ' ', 256 SHR 4:0, ' ') WRITE(~0:0)", "16 16 -1"},
        {"", "WRITE(12 AND 10:0, ' ', 12 OR 3:0, ' ', 6 XOR 3:0)", "8 15 5"},
        {"", "WRITE(1 + 6 AND 3:0)", "3"},
        {"", "WRITE(-3 + 5:0, ' ', +4:0)", "2 4"},
        {"", "WRITE($1F:0, ' ', 1E3:0, ' ', 2.5E-1 * 8:0)", "31 1000 2"},
        {"", "WRITE(1 SHL 64:0, ' ', 1 SHL -1:0)", "0 0"},
        {"", "WRITE(5 % 0)", "", 60},
        {"", "WRITE(1.5)", " 1.50000000000000E+0000"},
        {"", "WRITE(-0.25)", "-2.50000000000000E-0001"},
        {"", "WRITE(3.7:5)", "    4"},
        {"", "WRITE((1 + 2)", " 3.00000000000000E+0000", 22},
        {"", "WRITE(2147483648:0)", "", 13},
        {"", "WRITE(FOO:0)", "", 8},
    });
}

TEST(ExpressionTest, StoredTypesConvert)
{
    // Text positions count from 1, so S[2] of 'xyz' is y. Array bounds may be negative, and an
    // element not yet assigned writes as an empty text. Cases with empty statements fail in the
    // declaration itself: reversed or huge bounds give 46, a name declared twice 15, a reserved
    // word as a name 16, an unknown type 21.
    runValues({
        {"W : WORD B : BYTE I : INTEGER L : LONGINT",
            "W := 65537 B := -1 I := -2.7 L := 4294967297.0\nWRITE(W:0,' ',B:0,' ',I:0,' ',L:0)",
            "1 255 -2 1"},
        {"I : INTEGER", "I := 2 POWER 3 WRITE(I:0)", "8"},
        {"I : INTEGER", "I := 10 POWER 9 WRITE(I:0)", "1000000000"},
        {"R : REAL", "R := 1 / 4 WRITE(R * 100:0)", "25"},
        {"I : INTEGER", "I := 1E300 WRITE(I:0)", "-1"},
        {"S : STRING", "S := 'ab' + \"cd\" WRITE(S)", "abcd"},
        {"S : STRING", "S := 'It''s' WRITE(S)", "It's"},
        {"S : STRING C : CHAR", "S := 'xyz' C := S[2] WRITE(C)", "y"},
        {"C : CHAR", "C := 'ab'", "", 20},
        {"C : CHAR", "C := 'q' WRITE(C + 'r')", "qr"},
        {"P : PCHAR", "P := 'text' P := P + '!' WRITE(P)", "text!"},
        {"P : PCHAR", "WRITE(P, '|')", "|"},
        {"P : PCHAR", "P := NIL WRITE(P, '.')", "."},
        {"B : BOOLEAN", "B := 1 < 2 IF B THEN WRITE('T') ENDIF", "T"},
        {"B : BOOL", "B := TRUE IF B AND NOT FALSE THEN WRITE('T') ENDIF", "T"},
        {"P : POINTER Q : POINTER", "P := NIL Q := NIL IF P = Q THEN WRITE('eq') ENDIF", "eq"},
        {"S : STRING", "S := 5", "", 18},
        {"I : INTEGER", "I := 'a'", "", 13},
        {"B : BOOLEAN", "B := 3", "", 28},
        {"P : POINTER", "P := 3", "", 17},
        {"T : TEXT", "WRITE('t')", "t"},
        {"A : ARRAY [1..3] OF INTEGER I : INTEGER",
            "FOR I := 1 TO 3 A[I] := I * I ENDFOR WRITE(A[1] + A[2] + A[3]:0)", "14"},
        {"A : ARRAY [-1..1] OF STRING", "A[-1] := 'x' A[1] := 'z' WRITE(A[-1], A[0], A[1])", "xz"},
        {"A : ARRAY [1..2] OF INTEGER", "A[3] := 1", "", 46},
        {"A : ARRAY [1..2] OF INTEGER", "A := 1", "", 22},
        {"A : ARRAY OF INTEGER", "A[0] := 1", "", 46},
        {"A : ARRAY [2..1] OF INTEGER", "", "", 46},
        {"A : ARRAY [1..1E11] OF INTEGER", "", "", 46},
        {"S : STRING = 'init' I : INTEGER = 3 * 2 B : BOOLEAN = TRUE",
            "IF B THEN WRITE(S, I:2) ENDIF", "init 6"},
        {"C : CHAR = 'ab'", "", "", 20},
        {"I : INTEGER I : REAL", "", "", 15},
        {"IF : INTEGER", "", "", 16},
        {"I : FOO", "", "", 21},
    });
}

// Texts compare by character code, so 'B' (66) is less than 'a' (97), and 'ab' is less than 'b'
// although it is longer. There is no conversion to a truth value: a number or a text standing
// alone as the condition ends with error 28.
TEST(ExpressionTest, BooleansAndComparisons)
{
    // A + B > C compares the sum, 3 > 2, but (A + B) > C is expected to end with error 28:
    // parentheses that open a condition must hold a truth value. A change to how parentheses are
    // read has to keep this difference.
    runValues({
        {"", "IF 'ab' < 'b' THEN WRITE('1') ENDIF IF 'B' < 'a' THEN WRITE('2') ENDIF", "12"},
        {"", "IF (1 < 2) AND (2 < 3) THEN WRITE('and') ENDIF", "and"},
        {"", "IF (1 > 2) OR (2 < 3) THEN WRITE('or') ENDIF", "or"},
        {"", "IF (1 < 2) XOR (2 < 3) THEN ELSE WRITE('xor') ENDIF", "xor"},
        {"", "IF NOT (1 > 2) THEN WRITE('not') ENDIF", "not"},
        {"", "IF TRUE = (1 < 2) THEN WRITE('eq') ENDIF", "eq"},
        {"", "IF FALSE <> TRUE THEN WRITE('ne') ENDIF", "ne"},
        {"A : INTEGER B : INTEGER C : INTEGER",
            "A := 1 B := 2 C := 2\n"
            "IF A + B > C THEN WRITE('ok') ENDIF",
            "ok"},
        {"A : INTEGER B : INTEGER C : INTEGER", "IF (A + B) > C THEN ENDIF", "", 28},
        {"", "IF 1 THEN ENDIF", "", 28},
        {"S : STRING", "IF S THEN ENDIF", "", 28},
        {"", "IF 3 >= 3 THEN WRITE('a') ENDIF IF 3 <= 2 THEN WRITE('b') ENDIF", "a"},
        {"", "IF FOO THEN ENDIF", "", 8},
        {"", "IF , THEN ENDIF", "", 19},
    });
}

// An expression met again is evaluated from what its first reading kept: the values, the
// names' meanings at each pass and the errors must be those of a first reading.
TEST(ExpressionTest, ExpressionsMetAgainKeepTheirMeaning)
{
    // The loops read the same expression several times with other values. In the first case's
    // third pass C is 14: 14 + 6 - (14 % 4) POWER 2 is 16, and 16 XOR (1 SHL 3) gives 24. In the
    // second, G(2) declares its own N of 0.5, so it returns 2.5, while G(1) and G(3) must find the
    // global 10 again. A kept expression must therefore look its names up anew at each call.
    runScriptCases({
        {"operators and precedence",
            "PROCEDURE MAIN\nVAR I : INTEGER; C : INTEGER; R : REAL ENDVAR\nFOR I := 1 TO 3\n"
            "C := C + 2 * 3 - (C % 4) POWER 2 XOR 1 SHL I\nR := -R / 2 + ~I AND 7\n"
            "WRITE(C:0, ' ', R:0, ' ')\nENDFOR\nENDPROC",
            "4 6 14 2 24 3 "},
        {"a name bound anew",
            "GLOBAL N : INTEGER ENDVAR\nFUNCTION G(K : INTEGER) : REAL\nIF K = 2 THEN\n"
            "VAR N : REAL ENDVAR\nN := 0.5\nENDIF\nRETURN N + K\nENDFUNC\n"
            "PROCEDURE MAIN\nN := 10\nWRITE(G(1):0, ' ', G(2) * 2:0, ' ', G(3):0)\nENDPROC",
            "11 5 13"},
        {"an array element among the operands",
            "PROCEDURE MAIN\nVAR I : INTEGER; A : ARRAY [1..3] OF INTEGER; C : INTEGER ENDVAR\n"
            "FOR I := 1 TO 3\nA[I] := I * 10\nC := C + A[I] + 1\nENDFOR\nWRITE(C:0)\nENDPROC",
            "63"},
        {"an expression going on on the next line",
            "PROCEDURE MAIN\nVAR I : INTEGER; C : INTEGER ENDVAR\nFOR I := 1 TO 3\nC := C + 1\n"
            "+ 2\nENDFOR\nWRITE(C:0)\nENDPROC",
            "9"},
        {"an error on a later pass",
            "PROCEDURE MAIN\nVAR I : INTEGER; C : INTEGER ENDVAR\nFOR I := 1 TO 3\n"
            "C := 12 % (3 - I) + C\nWRITE(C:0)\nENDFOR\nENDPROC",
            "00", 60, 4},
    });
}

// A condition of one comparison met again is evaluated from what its first reading kept; what
// it cannot keep (a routine, a truth value, a second comparison) the evaluator reads.
TEST(ExpressionTest, ConditionsMetAgainKeepTheirMeaning)
{
    runScriptCases({
        {"a name bound anew",
            "PROCEDURE P(N : INTEGER)\nIF N > 1 THEN\nVAR X : INTEGER ENDVAR\nENDIF\n"
            "IF X < 3 THEN WRITE('l') ELSE WRITE('g') ENDIF\nENDPROC\n"
            "PROCEDURE MAIN\nGLOBAL X : INTEGER = 7 ENDVAR\nP(1) P(2) P(1)\nENDPROC",
            "glg"},
        {"a routine among the operands",
            "FUNCTION TWO : INTEGER\nRETURN 2\nENDFUNC\nPROCEDURE MAIN\nVAR I : INTEGER ENDVAR\n"
            "WHILE I < TWO\nI := I + 1\nWEND\nWHILE TWO + I < 6\nI := I + 1\nWEND\n"
            "WRITE(I:0)\nENDPROC",
            "4"},
        {"truth values and joined comparisons",
            "PROCEDURE MAIN\nVAR I : INTEGER; B : BOOLEAN ENDVAR\nWHILE I < 4\nI := I + 1\n"
            "B := I > 2\nIF B = TRUE THEN WRITE('t') ENDIF\nIF (I > 1) AND (I < 4) THEN WRITE(I:0) "
            "ENDIF\nIF I = 2 = TRUE THEN WRITE('e') ENDIF\nWEND\nENDPROC",
            "2et3t"},
        {"texts compared",
            "PROCEDURE MAIN\nVAR S : STRING ENDVAR\nREPEAT\nS := S + 'a'\nUNTIL S = 'aaa'\n"
            "WRITE(S)\nENDPROC",
            "aaa"},
        {"a statement on the condition's line",
            "PROCEDURE MAIN\nVAR I : INTEGER; N : INTEGER ENDVAR\nWHILE I < 3\nI := I + 1\n"
            "IF I < 3 N := N + I ENDIF\nWEND\nWRITE(N:0)\nENDPROC",
            "3"},
        {"an error on a later pass",
            "PROCEDURE MAIN\nVAR N : INTEGER ENDVAR\nN := 2\nWHILE 12 % N >= 0\nWRITE(N:0)\n"
            "N := N - 1\nWEND\nENDPROC",
            "21", 60, 4},
    });
}

// A FOR loop of assignments and IF blocks runs its later passes from what its first pass kept:
// the stores, the names' meanings at each run of the loop and an error on a later pass are
// those of the statements themselves.
TEST(ExpressionTest, LoopsOfAssignmentsKeepTheirMeaning)
{
    // Kept stores must wrap as ordinary ones do: 100 times 7 is 700, which leaves 188 in a BYTE,
    // and -300 leaves 65236 in a WORD. The counter ends one step past its bound, at 101. In the
    // text case S[0] holds the length, which equals 'x' (120) after 60 passes of two characters,
    // so 290 passes empty S four times and leave it 100 long. The last case reads on past the
    // three characters of 'abc' and fails only at index 256.
    runScriptCases({
        {"every numeric store, semicolons and two statements on a line",
            "PROCEDURE MAIN\nVAR I : INTEGER; B : BYTE; W : WORD; L : LONGINT; R : REAL ENDVAR\n"
            "FOR I := 1 TO 100\nB := B + 7; W := W - 3\nL := L * 3 + I ; R := R / 2 + I\n"
            "ENDFOR\nWRITE(I:0, ' ', B:0, ' ', W:0, ' ', L:0, ' ', R:0)\nENDPROC",
            "101 188 65236 1533677226 198"},
        {"names bound anew each run, a counter changed in the body",
            "GLOBAL N : INTEGER; T : REAL ENDVAR\nPROCEDURE ADD(K : INTEGER)\n"
            "VAR I : INTEGER ENDVAR\nIF K = 2 THEN\nVAR N : REAL ENDVAR\nN := 0.25\nENDIF\n"
            "FOR I := 1 TO 4\nT := T + N\nENDFOR\nENDPROC\n"
            "PROCEDURE MAIN\nVAR I : REAL ENDVAR\nN := 10\nADD(1)\nADD(2)\nADD(3)\n"
            "FOR I := 10 DOWNTO 1 STEP -2.5\nI := I - 0.5\nN := N + 1\nENDFOR\n"
            "WRITE(T:0, ' ', N:0, ' ', I:0)\nENDPROC",
            "81 14 -2"},
        {"an error on a later pass after a store of the same pass",
            "PROCEDURE MAIN\nVAR I : INTEGER; C : INTEGER; D : INTEGER ENDVAR\nFOR I := 1 TO 9\n"
            "C := C + I\nD := 100 % (15 - C)\nENDFOR\nENDPROC",
            "", 60, 5},
        {"texts cut at their room, conditions of both kinds, IF blocks inside IF blocks",
            "PROCEDURE MAIN\nVAR I : INTEGER; S : STRING; T : STRING; N : INTEGER; K : INTEGER "
            "ENDVAR\nFOR I := 1 TO 290\nS := S + 'ab'\nIF S[0] = 'x' THEN\nN := N + 1\n"
            "S := ''\nENDIF\nIF I % 3 = 0 THEN\nT := T + 'c' + S\nIF T > 'cc' THEN\n"
            "K := K + 1\nENDIF\nENDIF\nIF T < 'zz'\nT := 'z' + T\nENDIF\nENDFOR\n"
            "WRITE(N:0, ' ', K:0, ' ', S[1], S[100])\nENDPROC",
            "4 96 ab"},
        {"an index past the text on a later pass",
            "PROCEDURE MAIN\nVAR I : INTEGER; S : STRING; N : INTEGER ENDVAR\nS := 'abc'\n"
            "FOR I := 1 TO 300\nN := N + 1\nIF S[I] = 'q' THEN\nN := 0\nENDIF\nENDFOR\n"
            "ENDPROC",
            "", 46, 6},
    });
}

} // namespace
