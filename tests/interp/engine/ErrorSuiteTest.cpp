// Every numbered error a script can meet, each raised once by a small script, with its exact
// text and the line it names. Numbers 45 and 57 have texts but nothing raises them.
#include "tests/interp/ScriptTestSupport.h"

#include "interp/parse/ProcParms.h"

#include <gtest/gtest.h>

namespace {

using namespace interp;
using namespace interp::test;

// Each row holds a name, a script, the output written before the script stops, the error number,
// the line and the text, with an optional function at the end that prepares the host. The texts
// are spelled out here and not taken from ErrorText, so a changed wording has to be changed in
// this table as well as in the one of ErrorTextsTest. A script for a new error must meet no other
// error before it, because a run is judged by the one number, line and text it ends with.
TEST(ErrorSuiteTest, EveryErrorWithItsTextAndLine)
{
    runScriptCases({
        {"1",
            "TYPE\nPT = RECORD KEY N : INTEGER ENDRECORD\nENDTYPE\nGLOBAL T : TABLE OF PT; "
            "R : PT ENDVAR\nPROCEDURE MAIN\nforEachRecord(T, R, 'nope')\nENDPROC",
            "", 1, 6, "Procedure NOPE not defined."},
        {"2", "EXTERNAL PROCEDURE X;\nPROCEDURE MAIN\nX\nENDPROC", "", 2, 2,
            "Module Keyword or Name is Expected."},
        {"3", "EXTERNAL PROCEDURE X MODULE 'nomodule.dll'\nPROCEDURE MAIN\nX\nENDPROC", "", 3, 1,
            "Module nomodule.dll Could not be loaded."},
        {"4",
            "EXTERNAL PROCEDURE NOSUCH MODULE 'scriptmodule.dll'\nPROCEDURE MAIN\nNOSUCH\n"
            "ENDPROC",
            "", 4, 1, "Dynamic Function NOSUCH Not Found."},
        {"5", "PROCEDURE MAIN\nWRITE('open)\nENDPROC", "", 5, 2,
            "String is not terminated on this line."},
        {"6", "PROCEDURE MAIN\n.\nWRITE('x')\nENDPROC", "", 6, 2, "Improper place for \".\"."},
        {"7", "PROCEDURE MAIN\nWRITE(1E5E3)\nENDPROC", "", 7, 2,
            "Multiple E characters are not allowed."},
        {"8", "PROCEDURE MAIN\nFOO\nENDPROC", "", 8, 2,
            "Illegal statement or Unknown Identifier - FOO"},
        {"9", "PROCEDURE MAIN\n{ open\n\nENDPROC", "", 9, 4,
            "Remark not closed before end of file."},
        // A routine end in a statement run on its own: the statement's error leaves the run
        // going, as every immediate statement's does.
        {"10", "PROCEDURE MAIN\nevaluate('ENDPROC')\nWRITE('x')\nENDPROC", "x", 10, 2147483647,
            "Internal : Unbalanced Push/Pop position."},
        {"11", "PROCEDURE MAIN\nVAR I : INTEGER ENDVAR\nI := (1 + 2;\nENDPROC", "", 11, 3,
            "Expecting \")\" Character."},
        {"12", "PROCEDURE MAIN\nVAR S : STRING ENDVAR\nFOR S := 1 TO 2\nENDFOR\nENDPROC", "", 12, 3,
            "Variable Type Mismatch, Numeric expected."},
        {"13", "PROCEDURE MAIN\nVAR I : INTEGER ENDVAR\nI := 'a'\nENDPROC", "", 13, 3,
            "Expression Type Mismatch, Numeric expected."},
        {"14", "PROCEDURE MAIN\nVAR I : INTEGER ENDVAR\nI := intToStr(5)\nENDPROC", "", 14, 3,
            "Function Type Mismatch, Numeric expected."},
        {"15", "PROCEDURE MAIN\nVAR I : INTEGER; I : INTEGER ENDVAR\nENDPROC", "", 15, 2,
            "I - Duplicate Symbol Definition."},
        {"16", "PROCEDURE MAIN\nVAR I : INTEGER 5 ENDVAR\nENDPROC", "", 16, 2,
            "EndVar Token Expected."},
        {"17", "PROCEDURE MAIN\nVAR P : POINTER = 5 ENDVAR\nENDPROC", "", 17, 2,
            "Expression Type Mismatch, Pointer expected."},
        {"18", "PROCEDURE MAIN\nWRITE('a' + 5)\nENDPROC", "", 18, 2,
            "Expression Type Mismatch, String expected."},
        {"19", "PROCEDURE MAIN\nIF THEN\nENDIF\nENDPROC", "", 19, 2,
            "Expression Type Mismatch, Boolean expected."},
        {"20", "PROCEDURE MAIN\nVAR C : CHAR ENDVAR\nC := 'ab'\nENDPROC", "", 20, 3,
            "Expression Type Mismatch, Char expected."},
        {"21", "PROCEDURE MAIN\nVAR I : FOO ENDVAR\nENDPROC", "", 21, 2, "Unknown Type"},
        {"22", "PROCEDURE MAIN\nVAR I : INTEGER ENDVAR\nI = 1\nENDPROC", "", 22, 3, ":= Expected."},
        {"23", "PROCEDURE MAIN\nVAR S : STRING; I : INTEGER ENDVAR\nS := I\nENDPROC", "", 23, 3,
            "Variable Type Mismatch, String expected."},
        {"24", "PROCEDURE MAIN\nVAR S : STRING ENDVAR\nS := sqrt(4)\nENDPROC", "", 24, 3,
            "Function Type Mismatch, String expected."},
        {"25", "PROCEDURE MAIN\npi := 3\nENDPROC", "", 25, 2,
            "Can not assign a value to a constant."},
        {"26", "PROCEDURE MAIN\nREAD(5)\nENDPROC", "", 26, 2, "Variable Expected."},
        {"27", "PROCEDURE MAIN\nFAIL\nENDPROC", "", 27, 2, "Function Execution Failed.",
            [](TScriptHost &host) {
                // The handler fails by clearing CallSucceeded and returning normally, and the
                // engine turns the cleared flag into error 27 at the line of the call. No
                // exception is involved, unlike the failing handlers of HostInterfaceTest, whose
                // exceptions leave the run altogether. The routine has to be registered for this
                // case, since FAIL would otherwise be an unknown identifier and end in error 8, as
                // FOO does in case 8. It is registered as Fail and called as FAIL because names
                // match whatever their capitals.
                host.engine.RegisterProc("procedure Fail",
                    [](TBasicParser &engine, TProcParms &) { engine.CallSucceeded = false; });
            }},
        {"28", "PROCEDURE MAIN\nIF 1 THEN\nENDIF\nENDPROC", "", 28, 2, "Operator Expected."},
        {"29", "PROCEDURE SUB\nENDPROC\nPROCEDURE MAIN\nIF SUB THEN\nENDIF\nENDPROC", "", 29, 4,
            "Function Type Mismatch, Boolean expected."},
        {"30", "PROCEDURE MAIN\nVAR F : TEXT ENDVAR\nIF F THEN\nENDIF\nENDPROC", "", 30, 3,
            "Var Type Mismatch, Boolean expected."},
        {"31", "PROCEDURE MAIN\nIF FALSE THEN\nWRITE('a')\nENDPROC", "", 31, 4, "Endif Expected."},
        {"32", "PROCEDURE MAIN\nREPEAT\nWEND\nENDPROC", "", 32, 3,
            "Un-Balanced Loop/Call - Last Was Not While."},
        {"33", "PROCEDURE MAIN\nWHILE FALSE\nENDPROC", "", 33, 3, "EndWhile or WEND Expected."},
        {"34", "PROCEDURE MAIN\nVAR I : INTEGER ENDVAR\nFOR I := 1 UNTIL 2\nENDFOR\nENDPROC", "",
            34, 3, "To or Downto Expected."},
        {"35", "PROCEDURE MAIN\nREPEAT\nENDFOR\nENDPROC", "", 35, 3,
            "Un-Balanced Loop/Call - Last Was Not For."},
        {"36", "PROCEDURE MAIN\nVAR I : INTEGER ENDVAR\nFOR I := 2 TO 1\nENDPROC", "", 36, 4,
            "EndFor Expected."},
        {"37", "PROCEDURE MAIN\nWHILE TRUE\nUNTIL TRUE\nENDPROC", "", 37, 3,
            "Un-Balanced Loop/Call - Last Was Not Repeat."},
        {"38", "PROCEDURE MAIN\nVAR I : INTEGER ENDVAR\nRESET(I)\nENDPROC", "", 38, 3,
            "Variable Type Mismatch, File expected."},
        {"39", "PROCEDURE MAIN\nLATER\nENDPROC", "", 39, 2, "SysProc Not Implemented Yet.",
            [](TScriptHost &host) { host.engine.RegisterCommand("Later", 0, false, nullptr, 7); }},
        {"40", "PROCEDURE MAIN\nVAR B : BOOLEAN ENDVAR\nREADLN(B)\nENDPROC", "", 40, 3,
            "Can Not Read This Variable Type.",
            [](TScriptHost &host) {
                // Case 59 shows READLN ending in error 59 when the host has no input handler. This
                // case installs one, so that a missing handler can't be the reason for the failure
                // and the error has to come from the variable, which is a BOOLEAN.
                host.engine.Events.OnRead = [](std::string &line) {
                    // The line spells a Boolean value, so the refusal points at the type of the
                    // variable and not at input that could not be converted. The handler receives
                    // the caller's string by reference and fills it in place.
                    line = "TRUE";
                    // The handler answers true after filling the line. The callback given to
                    // CompileFromReader in HostInterfaceTest has the same shape, but there true
                    // marks the last line, so the two can't be exchanged.
                    return true;
                };
            }},
        {"41", "PROCEDURE MAIN\nREPEAT\nCONTINUE\nUNTIL TRUE\nENDPROC", "", 41, 3,
            "Can Not Continue Un-recognized Loop."},
        {"42", "PROCEDURE MAIN\nSWITCH TRUE\nENDSWITCH\nENDPROC", "", 42, 2,
            "String or Numeric Expression expected."},
        {"43", "PROCEDURE MAIN\nVAR P : POINTER; I : INTEGER ENDVAR\nP := I\nENDPROC", "", 43, 3,
            "Variable Type Mismatch, Pointer expected."},
        {"44", "PROCEDURE MAIN\nVAR P : POINTER ENDVAR\nP := intToStr(1)\nENDPROC", "", 44, 3,
            "Function Type Mismatch, Pointer expected."},
        {"46", "PROCEDURE MAIN\nVAR A : ARRAY [1..2] OF INTEGER ENDVAR\nA[3] := 1\nENDPROC", "", 46,
            3, "Array index out of bounds."},
        {"47", "PROCEDURE MAIN\nWRITE(TRUE)\nENDPROC", "", 47, 2, "Can not write this expression."},
        {"48", "PROCEDURE P(A : INTEGER)\nENDPROC\nPROCEDURE MAIN\nP()\nENDPROC", "", 48, 4,
            "Parameter Expected in procedure/function call."},
        {"49", "PROCEDURE MAIN\nVAR I : INTEGER ENDVAR\nWRITE(low(I):0)\nENDPROC", "", 49, 3,
            "Array expected"},
        {"50", "TYPE\n5\nENDTYPE\nPROCEDURE MAIN\nENDPROC", "", 50, 2, "EndType Token Expected."},
        {"51", "TYPE\nR = RECORD 5 : INTEGER ENDRECORD\nENDTYPE\nPROCEDURE MAIN\nENDPROC", "", 51,
            2, "Identifier expected"},
        {"52",
            "TYPE\nC = CLASS X : INTEGER ENDRECORD\nENDTYPE\nGLOBAL O : C ENDVAR\n"
            "PROCEDURE MAIN\nO.Y := 1\nENDPROC",
            "", 52, 6, "Internal integrity error, please contact your software vendor"},
        {"53",
            "TYPE\nR = RECORD A : INTEGER ENDRECORD\nENDTYPE\nGLOBAL X : R ENDVAR\n"
            "PROCEDURE MAIN\nX.B := 1\nENDPROC",
            "", 53, 6, "B is not a field"},
        {"54", "GLOBAL T : TABLE OF INTEGER ENDVAR\nPROCEDURE MAIN\nENDPROC", "", 54, 1,
            "Record or Class Type expected"},
        {"55",
            "TYPE\nPT = RECORD KEY N : INTEGER ENDRECORD\nENDTYPE\nGLOBAL R : PT ENDVAR\n"
            "PROCEDURE MAIN\nwriteRecord(R, R)\nENDPROC",
            "", 55, 6, "Table Variable Expected."},
        {"56",
            "TYPE\nPT = RECORD KEY N : INTEGER ENDRECORD\nQT = RECORD N : INTEGER ENDRECORD\n"
            "ENDTYPE\nGLOBAL T : TABLE OF PT; Q : QT ENDVAR\n"
            "PROCEDURE MAIN\nwriteRecord(T, Q)\nENDPROC",
            "", 56, 7, "Type mismatch"},
        // On one line, wherever the depth runs out.
        {"58", "PROCEDURE MAIN\nDOWN\nENDPROC\nPROCEDURE DOWN DOWN ENDPROC", "", 58, 4,
            "Routines, blocks or expressions nested too deeply."},
        {"59", "PROCEDURE MAIN\nVAR S : STRING ENDVAR\nREADLN(S)\nENDPROC", "", 59, 3,
            "No input handler for READ or READLN."},
        {"60", "PROCEDURE MAIN\nVAR I : INTEGER ENDVAR\nI := 5 % 0\nENDPROC", "", 60, 3,
            "Remainder of a division by zero."},
        {"61", "PROCEDURE MAIN\nVAR R : REAL ENDVAR\nR := exp(1000)\nENDPROC", "", 61, 3,
            "Floating point overflow"},
    });
}

} // namespace
