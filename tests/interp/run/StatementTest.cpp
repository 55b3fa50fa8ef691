// Small scripts with their expected output, or their first error with its line.
#include "tests/interp/ScriptTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace interp;
using namespace interp::test;

TEST(StatementTest, Loops)
{
    runScriptCases({
        {"for",
            "PROCEDURE MAIN\nVAR I : INTEGER ENDVAR\nFOR I := 1 TO 3\nWRITE(I:0)\nENDFOR\n"
            "WRITELN;\nENDPROC",
            "123|"},
        {"for downto step",
            "PROCEDURE MAIN\nVAR I : REAL ENDVAR\nFOR I := 3 DOWNTO 0 STEP -1.5 DO\n"
            "WRITE(I*10:0,',')\nENDFOR\nENDPROC",
            "30,15,0,"},
        {"for empty",
            "PROCEDURE MAIN\nVAR I : INTEGER ENDVAR\nFOR I := 1 TO 0\nWRITE('X')\nENDFOR\n"
            "WRITE('E')\nENDPROC",
            "E"},
        {"while",
            "PROCEDURE MAIN\nVAR I : INTEGER = 0 ENDVAR\nWHILE I < 3\nI := I + 1\nWRITE(I:0)\n"
            "WEND\nWRITE('.')\nENDPROC",
            "123."},
        {"while false first",
            "PROCEDURE MAIN\nWHILE 1 > 2\nWRITE('X')\nENDWHILE\nWRITE('E')\n"
            "ENDPROC",
            "E"},
        {"nested loops",
            "PROCEDURE MAIN\nVAR I : INTEGER J : INTEGER ENDVAR\n"
            "FOR I := 1 TO 2\nJ := 0\nWHILE J < 2\nJ := J + 1\nWRITE(I*10+J:0,' ')\n"
            "WEND\nENDFOR\nENDPROC",
            "11 12 21 22 "},
        {"repeat",
            "PROCEDURE MAIN\nVAR I : INTEGER = 0 ENDVAR\nREPEAT\nI := I + 1\nUNTIL I >= 4\n"
            "WRITE(I:0)\nENDPROC",
            "4"},
        {"repeat true once", "PROCEDURE MAIN\nREPEAT WRITE('A') UNTIL TRUE\nENDPROC", "A"},
        {"continue for",
            "PROCEDURE MAIN\nVAR I : INTEGER ENDVAR\nFOR I := 1 TO 4\n"
            "IF I % 2 = 0 THEN CONTINUE ENDIF\nWRITE(I:0)\nENDFOR\nENDPROC",
            "13"},
        {"continue while",
            "PROCEDURE MAIN\nVAR I : INTEGER = 0 ENDVAR\nWHILE I < 4\nI := I + 1\n"
            "IF I = 2 THEN CONTINUE ENDIF\nWRITE(I:0)\nWEND\nENDPROC",
            "134"},
        {"continue repeat", "PROCEDURE MAIN\nREPEAT\nCONTINUE\nUNTIL TRUE\nENDPROC", "", 41, 3},
        {"wend without while", "PROCEDURE MAIN\nWEND\nENDPROC", "", 32, 2},
        {"endfor without for", "PROCEDURE MAIN\nENDFOR\nENDPROC", "", 35, 2},
        {"until without repeat", "PROCEDURE MAIN\nUNTIL TRUE\nENDPROC", "", 37, 2},
        {"while without wend", "PROCEDURE MAIN\nWHILE FALSE\nWRITE(1)\nENDPROC", "", 33},
        {"for without endfor", "PROCEDURE MAIN\nVAR I : INTEGER ENDVAR\nFOR I := 2 TO 1\nENDPROC",
            "", 36},
        {"for no to", "PROCEDURE MAIN\nVAR I : INTEGER ENDVAR\nFOR I := 2 UNTIL 1\nENDPROC", "", 34,
            3},
        {"for not variable", "PROCEDURE MAIN\nFOR 1 := 2 TO 1\nENDPROC", "", 26, 2},
        {"for string counter", "PROCEDURE MAIN\nVAR S : STRING ENDVAR\nFOR S := 1 TO 2\nENDPROC",
            "", 12, 3},
        {"while do", "PROCEDURE MAIN\nWHILE TRUE DO\nWEND\nENDPROC", "", 8, 2},
    });
}

// Skipping a branch has to count nested IFs. In the nested skip row, taking the inner ENDIF for
// the outer one would print Y before Z. In the nested else row the inner ELSE prints Y, then the
// whole outer ELSE branch is passed over, Q included.
TEST(StatementTest, IfAndSwitch)
{
    // Only the matching CASE runs, with no fall into the next: SWITCH 2 prints two and goes on
    // after ENDSWITCH. Without a match the ELSE part runs, or nothing if there is none. Numbers
    // and strings can be switched on, but TRUE gives error 42.
    runScriptCases({
        {"if true",
            "PROCEDURE MAIN\nIF 1 < 2 THEN\nWRITE('A')\nELSE\nWRITE('B')\nENDIF\n"
            "WRITE('C')\nENDPROC",
            "AC"},
        {"if false",
            "PROCEDURE MAIN\nIF 1 > 2 THEN\nWRITE('A')\nELSE\nWRITE('B')\nENDIF\n"
            "WRITE('C')\nENDPROC",
            "BC"},
        {"if false nested skip",
            "PROCEDURE MAIN\nIF FALSE THEN\nIF TRUE THEN WRITE('X') ENDIF\n"
            "WRITE('Y')\nENDIF\nWRITE('Z')\nENDPROC",
            "Z"},
        {"if true nested else",
            "PROCEDURE MAIN\nIF TRUE THEN\nIF FALSE THEN WRITE('X') ELSE "
            "WRITE('Y') ENDIF\nELSE\nIF TRUE THEN WRITE('Q') ENDIF\nENDIF\n"
            "WRITE('Z')\nENDPROC",
            "YZ"},
        {"if begin", "PROCEDURE MAIN\nIF TRUE THEN BEGIN\nWRITE('A')\nENDIF\nENDPROC", "A"},
        {"switch number",
            "PROCEDURE MAIN\nSWITCH 2 OF\nCASE 1: WRITE('one') ENDCASE\n"
            "CASE 2: WRITE('two') ENDCASE\nELSE WRITE('else') ENDCASE\nENDSWITCH\n"
            "WRITE('.')\nENDPROC",
            "two."},
        {"switch else",
            "PROCEDURE MAIN\nSWITCH 'b'\nCASE 'a': WRITE('A') ENDCASE\n"
            "ELSE WRITE('E') ENDCASE\nENDSWITCH\nWRITE('.')\nENDPROC",
            "E."},
        {"switch none",
            "PROCEDURE MAIN\nSWITCH 5\nCASE 1: WRITE('A') ENDCASE\nENDSWITCH\n"
            "WRITE('.')\nENDPROC",
            "."},
        {"switch bad", "PROCEDURE MAIN\nSWITCH TRUE\nENDSWITCH\nENDPROC", "", 42, 2},
        {"endif missing", "PROCEDURE MAIN\nIF FALSE THEN\nWRITE(1)\n", "", 31},
    });
}

} // namespace
