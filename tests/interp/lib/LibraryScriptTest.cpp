// The built-in libraries as scripts use them, through the engine: registration by prototype
// and name, argument reading, and failures ending the run with their error.
#include "tests/interp/ScriptTestSupport.h"

#include "interp/parse/ProcParms.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using namespace interp;
using namespace interp::test;

// One script and what its run must leave behind. The fields are filled by position, so a case that
// stops after output expects error number 0, which is how a clean run is told from a failed one.
struct TCase
{
    const char *name;
    std::string script;
    const char *output;
    // The first error: its number, or its text where it has none.
    int error = 0;
    // Compared as a prefix of the real message, so the empty default matches every message and
    // leaves the number as the only check on the error.
    const char *errorText = "";
};

// Gives each case a host of its own, so variables, tables and errors of one script cannot reach
// the next. What the scripts write to disk does carry over from case to case.
void runCases(std::initializer_list<TCase> cases)
{
    for (const TCase &c : cases) {
        TScriptHost host;
        const TScriptRun run = host.RunScript(c.script);
        // Output is checked for failing cases too: it shows how far the script got. "no finite
        // result" must write a and not b, so the fault ends the run at the statement that raised
        // it.
        EXPECT_EQ(run.output, c.output) << c.name << ": " << run.errorText;
        EXPECT_EQ(run.error, c.error) << c.name << ": " << run.errorText;
        // substr clips to what is there, so a message shorter than expected fails the comparison
        // instead of throwing.
        EXPECT_EQ(run.errorText.substr(0, strlen(c.errorText)), c.errorText) << c.name;
        // The engine must come back to Idle after a failed run as well as after a good one.
        EXPECT_EQ(host.engine.RunState(), TBasicInterpreter::Idle) << c.name;
    }
}

// Wraps statements in a MAIN with one VAR block. Cases that need no variable still pass a
// declaration such as I : INTEGER, which keeps the block from being empty.
std::string mainDeclaring(const std::string &declarations, const std::string &statements)
{
    return "PROCEDURE MAIN\nVAR " + declarations + " ENDVAR\n" + statements + "\nENDPROC";
}

// The first case shows rounding to even: round(2.5) gives 2 and round(3.5) gives 4, written
// together as 24, while trunc(-2.7) drops the fraction and gives -2. STR with 8 : 4 pads pi to
// eight columns, hence two blanks before 3.1416. Faults in the mathematics share number 61 and
// differ by text, whether the argument is refused by name, as in ln(0) and cotan(0), or the result
// is, as in sqrt(-1) and exp(1000).
TEST(LibraryScriptTest, MathAndStrings)
{
    // In "strings", insert turns abc into aXYbc and delete leaves XYbc. copy from position 0 reads
    // as from 1 and gives XY, the length is 4 and b stands at 3. val answers 3, the position of
    // the x it cannot read in 12x, and $1F is read as hexadecimal 31. The STR cases at the end
    // fail on the form of the call, each with its own number: 13 for a value that is not numeric,
    // 22 for a missing comma, 26 for a target that is no variable and 23 for one that is no
    // string.
    runCases({
        {"math",
            mainDeclaring("S : STRING",
                "STR(sqrt(2.25) : 0 : 2, S) WRITE(S, ' ')\n"
                "WRITE(round(2.5):0, round(3.5):0, ' ', trunc(-2.7):0)\n"
                "STR(pi : 8 : 4, S) WRITE(S)"),
            "1.50 24 -2  3.1416"},
        {"random", mainDeclaring("I : INTEGER", "I := random(0) + random(-3)\nWRITE(I:0)"), "0"},
        {"domain", mainDeclaring("R : REAL", "R := ln(0)\nWRITE('not here')"), "", 61,
            "ln: argument out of range"},
        {"no finite result", mainDeclaring("R : REAL", "WRITE('a')\nR := sqrt(-1)\nWRITE('b')"),
            "a", 61, "Invalid floating point operation"},
        {"overflow", mainDeclaring("R : REAL", "R := exp(1000)"), "", 61,
            "Floating point overflow"},
        {"division by zero", mainDeclaring("R : REAL", "R := cotan(0)"), "", 61,
            "cotan: argument out of range"},
        {"integer overflow", mainDeclaring("I : INTEGER", "I := round(1E12)"), "", 61,
            "Integer overflow"},
        {"strings",
            mainDeclaring("S : STRING R : REAL",
                "S := 'abc'\ninsert('XY', S, 2)\ndelete(S, 1, 1)\nWRITE(S, ' ', copy(S, 0, 2), "
                "' ', length(S):0, ' ', pos('b', S):0)\n"
                "WRITE(' ', val('12x', R):0, ' ', strToInt('$1F'):0, ' ', intToStr(-5))\n"
                "WRITE(' ', chr(65), ord('B'):0)"),
            "XYbc XY 4 3 3 31 -5 A66"},
        {"strToInt fails", mainDeclaring("I : INTEGER", "I := strToInt('abc')"), "", 61,
            "StrToInt can not convert this value"},
        {"str width", mainDeclaring("S : STRING", "STR(3.14159 : 8 : 2, S)\nWRITE('[', S, ']')"),
            "[    3.14]"},
        {"str not numeric", mainDeclaring("S : STRING", "STR('a', S)"), "", 13},
        {"str no comma", mainDeclaring("S : STRING", "STR(1 S)"), "", 22, ", Expected."},
        {"str no variable", mainDeclaring("S : STRING", "STR(1, 5)"), "", 26},
        {"str not string", mainDeclaring("I : INTEGER", "STR(1, I)"), "", 23},
    });
}

// INC and DEC wrap within the variable's type: 10 + 300 = 310 leaves 54 in a BYTE, and 0 - 1
// leaves 65535 in a WORD. A step of 2.9 on an INTEGER counts as 2, so 5 becomes 7, and DEC(I 10),
// written without a comma, brings it to -3.
TEST(LibraryScriptTest, Variables)
{
    runCases({
        {"inc dec",
            mainDeclaring("B : BYTE = 10 W : WORD = 0 I : INTEGER = 5 R : REAL = 1",
                "INC(B, 300)\nDEC(W)\nINC(I, 2.9)\nDEC(I 10)\nINC(R)\n"
                "WRITE(B:0, ' ', W:0, ' ', I:0, ' ', R:0)"),
            "54 65535 -3 2"},
        {"inc string", mainDeclaring("S : STRING", "INC(S)"), "", 12},
        {"inc number", mainDeclaring("S : STRING", "INC(5)"), "", 26},
        {"bounds",
            mainDeclaring("A : ARRAY [5 .. 9] OF INTEGER", "WRITE(low(A):0, highBound(A):0)"),
            "59"},
        {"bounds of no array", mainDeclaring("I : INTEGER", "WRITE(low(I):0)"), "", 49},
        {"evaluate", mainDeclaring("I : INTEGER = 1", "evaluate('I := I + 6')\nWRITE(I:0)"), "7"},
        {"dates",
            mainDeclaring("M : WORD D : WORD Y : WORD",
                "JulToGreg(GregToJul(2, 29, 2000) + 1, M, D, Y)\n"
                "WRITE(GregToJul(1, 1, 2000):0, ' ', M:0, '/', D:0, '/', Y:0)"),
            "2451545 3/1/2000"},
        {"time",
            mainDeclaring("H : WORD M : WORD S : WORD C : WORD",
                "GetTime(H, M, S, C)\nIF (H < 24) AND (M < 60) AND (S < 60) AND (C < 1000) THEN "
                "WRITE('ok') ENDIF"),
            "ok"},
        {"set date", mainDeclaring("I : INTEGER", "SetDate(2001, 1, 1)"), "", 61,
            "SetDate: scripts cannot set the system clock"},
    });
}

// The cases share one folder and run in order, so files made by earlier cases are present for
// later ones. The out.txt of the first case also matches *.txt, but that walk ends at b.txt before
// it would be written.
TEST(LibraryScriptTest, FilesAndFolders)
{
    TempDir dir;
    // A script's ChDir moves the whole test process, so the folder is remembered here and restored
    // at the end.
    const QString startFolder = QDir::currentPath();
    const std::string path = dir.path().toStdString() + "/";
    // 234 characters in all: short enough for a file name on common file systems, yet too long
    // once the folder and the call of VISIT are put around it. Its first letter places it between
    // a.log and o.log, so a file follows it in the walk.
    const std::string longName = std::string(230, 'n') + ".log";
    // Files with no content are enough, since the walks look at names. c.txt is there to be
    // missed: it would be written if the walk went on after b.txt.
    for (const std::string &name : {std::string("a.txt"), std::string("b.txt"),
             std::string("c.txt"), std::string("a.log"), longName, std::string("o.log")}) {
        // The file is closed by its destructor at the end of each turn, before a script looks at
        // the folder.
        QFile file(dir.file(QString::fromStdString(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Writes the last five characters of the name, so the output does not depend on where the
    // temporary folder lies. The result is FALSE once the name contains b.txt, because pos is then
    // not 0, and FALSE ends the walk.
    const std::string visit = "FUNCTION VISIT(N : STRING; A : INTEGER; T : LONGINT; "
                              "S : LONGINT) : BOOLEAN\nWRITE(copy(N, length(N) - 4, 5), ' ')\n"
                              "RETURN pos('b.txt', N) = 0\nENDFUNC\n";
    // "write and read" leaves its second line without a line end: READLN must still return two,
    // and EOF must hold right after it, which adds the dot. Using a variable that is no file is
    // error 38, while a file that is unassigned or missing fails with 61. "folders" changes back
    // out of made before removing it, since it is the current folder until then.
    runCases({
        {"write and read",
            mainDeclaring("F : TEXT S : STRING",
                "ASSIGN(F, '" + path
                    + "out.txt')\nREWRITE(F)\nWRITELN(F, 'one')\n"
                      "WRITE(F, 'two')\nCLOSE(F)\nRESET(F)\nREADLN(F, S)\nWRITE(S)\n"
                      "IF NOT EOF(F) THEN READLN(F, S) WRITE(S) ENDIF\n"
                      "IF EOF(F) THEN WRITE('.') ENDIF\nCLOSEFILE(F)"),
            "onetwo."},
        {"eof of no file", mainDeclaring("I : INTEGER", "IF EOF(I) THEN ENDIF"), "", 38},
        {"assign no file", mainDeclaring("I : INTEGER", "ASSIGN(I, 'x')"), "", 38},
        {"file never assigned", mainDeclaring("F : TEXT", "WRITELN(F, 'x')\nWRITE('no')"), "", 61,
            "File not assigned"},
        {"missing file",
            mainDeclaring(
                "F : TEXT", "ASSIGN(F, '" + path + "missing.txt')\nRESET(F)\nWRITE('no')"),
            "", 61, "File not found"},
        {"folders",
            mainDeclaring("S : STRING",
                "MKDir('" + path + "made')\nChDir('" + path
                    + "made')\n"
                      "S := GetDir(0)\nWRITE(copy(S, length(S) - 3, 4))\nChDir('"
                    + path
                    + "')\n"
                      "RmKDir('"
                    + path + "made')"),
            "made"},
        {"make twice",
            mainDeclaring("S : STRING", "MKDir('" + path + "x')\nMKDir('" + path + "x')"), "", 61,
            "Cannot create folder"},
        {"for each file",
            visit
                + mainDeclaring("I : INTEGER", "ForEachFile('" + path + "*.txt', 'VISIT', FALSE)"),
            "a.txt b.txt "},
        // The long name makes a statement longer than a statement may be: it is cut and fails
        // as a bad statement, and the walk goes on as the file before it said.
        {"for each file past a statement's length",
            visit
                + mainDeclaring("I : INTEGER", "ForEachFile('" + path + "*.log', 'VISIT', FALSE)"),
            "a.log o.log ", 5, "String is not terminated on this line."},
    });
    // The script's output proves that the folder was entered; this proves that RmKDir took it away
    // again.
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("made"))));
    // The "folders" case leaves the process inside the temporary folder. This must come before dir
    // is destroyed, as some systems refuse to remove a current folder.
    QDir::setCurrent(startFolder);
}

// Covers keyed tables: order of the walk, lookup by key, saving and loading, and the checks on
// arguments.
TEST(LibraryScriptTest, Tables)
{
    TempDir dir;
    const std::string file = dir.file(QStringLiteral("t.tab")).toStdString();
    // T, U and R are global because SHOW reads R, which the walk fills before each call. U has the
    // type of T so that it can load what T saved. OTHER and the array A exist to be refused as
    // records of T.
    const std::string types = "TYPE\nPT = RECORD\nKEY NAME : STRING\nVALUE : INTEGER\nENDRECORD\n"
                              "OTHER = RECORD\nX : INTEGER\nENDRECORD\nENDTYPE\n"
                              "GLOBAL T : TABLE OF PT U : TABLE OF PT R : PT Q : OTHER "
                              "A : ARRAY [1 .. 2] OF PT ENDVAR\n"
                              "PROCEDURE SHOW\nWRITE(R.NAME, R.VALUE:0, ' ')\nENDPROC\n";
    // Four writes leave three records: the second record named a replaces the first, so its value
    // is 9 and not 1. The keys go in as b, a, c, so a walk giving a, b, c shows key order and not
    // the order of writing.
    const std::string fill = "R.NAME := 'b' R.VALUE := 2 writeRecord(T, R)\n"
                             "R.NAME := 'a' R.VALUE := 1 writeRecord(T, R)\n"
                             "R.NAME := 'c' R.VALUE := 3 writeRecord(T, R)\n"
                             "R.NAME := 'a' R.VALUE := 9 writeRecord(T, R)\n";
    // In "find and delete", reading key b replaces the 0 in R.VALUE by 2. deleteRecord and
    // recordExists then go by the keys already set, giving d and g. The failed read of zz leaves R
    // as it was, so 5 is written. Loading a missing file answers FALSE without an error. Error 55
    // means the first argument is no table, 56 that the record does not fit it. "unknown routine"
    // fails although T is empty, so the name is checked before the walk.
    runCases({
        {"walk", types + mainDeclaring("I : INTEGER", fill + "forEachRecord(T, R, 'show')"),
            "a9 b2 c3 "},
        {"find and delete",
            types
                + mainDeclaring("I : INTEGER",
                    fill
                        + "R.NAME := 'b' R.VALUE := 0 setKeysFromRecord(T, R)\n"
                          "IF readRecord(T, R) THEN WRITE(R.VALUE:0) ENDIF\n"
                          "IF deleteRecord(T) THEN WRITE('d') ENDIF\n"
                          "IF NOT recordExists(T) THEN WRITE('g') ENDIF\n"
                          "R.NAME := 'zz' R.VALUE := 5 setKeysFromRecord(T, R)\n"
                          "IF NOT readRecord(T, R) THEN WRITE(R.VALUE:0) ENDIF"),
            "2dg5"},
        {"save and load",
            types
                + mainDeclaring("I : INTEGER",
                    fill + "saveTable(T, '" + file + "')\n" + "IF loadTable(U, '" + file
                        + "') THEN forEachRecord(U, R, 'SHOW') ENDIF\n" + "IF NOT loadTable(U, '"
                        + file + ".none') THEN WRITE('none') ENDIF"),
            "a9 b2 c3 none"},
        {"not a table", types + mainDeclaring("I : INTEGER", "writeRecord(R, R)"), "", 55},
        {"other record", types + mainDeclaring("I : INTEGER", "writeRecord(T, Q)"), "", 56},
        {"table as record", types + mainDeclaring("I : INTEGER", "writeRecord(T, U)"), "", 56},
        {"array as record", types + mainDeclaring("I : INTEGER", "writeRecord(T, A)"), "", 56},
        {"no variable", types + mainDeclaring("I : INTEGER", "writeRecord(5, R)"), "", 26},
        {"unknown routine", types + mainDeclaring("I : INTEGER", "forEachRecord(T, R, 'nope')"), "",
            1, "Procedure NOPE not defined."},
        // A routine of the host exists; an empty table calls nothing.
        {"host routine",
            types + mainDeclaring("I : INTEGER", "forEachRecord(T, R, 'sqrt') WRITE('ok')"), "ok"},
        {"name not string", types + mainDeclaring("I : INTEGER", "saveTable(T, 5)"), "", 18},
    });
}

// Stop called by a host routine inside forEachRecord must end the walk and the statements after
// it, not just the routine that was running.
TEST(LibraryScriptTest, StopInsideAWalkEndsTheRun)
{
    TScriptHost host;
    int calls = 0;
    // Registers through the engine's event, where other tests here call RegisterProc directly. It
    // has to be set before RunScript, and the count of calls below proves that the routine was
    // found.
    host.engine.Events.OnRegisterProcs = [&] {
        host.engine.RegisterProc("procedure halt", [&](TBasicParser &engine, TProcParms &) {
            ++calls;
            engine.Stop();
        });
    };
    // SHOW writes the name before it halts, so the first record leaves a. A walk that went on
    // would add b, and a MAIN that went on would add after.
    const TScriptRun run = host.RunScript(
        "TYPE\nPT = RECORD\nKEY NAME : STRING\nENDRECORD\nENDTYPE\n"
        "GLOBAL T : TABLE OF PT R : PT ENDVAR\nPROCEDURE SHOW\nWRITE(R.NAME)\nhalt\nENDPROC\n"
        + mainDeclaring("I : INTEGER",
            "R.NAME := 'a' writeRecord(T, R)\nR.NAME := 'b' writeRecord(T, R)\n"
            "forEachRecord(T, R, 'SHOW')\nWRITE('after')"));
    EXPECT_EQ(run.output, "a");
    // A stop is no failure: the run ends early with error number 0.
    EXPECT_EQ(run.error, 0) << run.errorText;
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(host.engine.RunState(), TBasicInterpreter::Idle);
}

// A stop has to pass through each layer that calls back into the script: a file walk, evaluate and
// a host routine. All three cases must leave the same output, a single v.
TEST(LibraryScriptTest, AStopHoldsUntilTheRunEnds)
{
    TempDir dir;
    // Two files, so that the walk has a second visit to leave out. VISIT returns TRUE and
    // therefore does not end the walk itself.
    for (const char *name : {"a.txt", "b.txt"}) {
        QFile file(dir.file(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The v comes before the halt and the x after it. A second v in the output would mean that
    // SHOW was entered again after the stop.
    const std::string show = "PROCEDURE SHOW\nWRITE('v')\nHALT\nWRITE('x')\nENDPROC\n";
    const struct
    {
        const char *name;
        std::string script;
    } cases[] = {
        {"for each file",
            "FUNCTION VISIT(N : STRING; A : INTEGER; T : LONGINT; S : LONGINT) : BOOLEAN\n"
            "SHOW\nRETURN TRUE\nENDFUNC\n"
                + show
                + mainDeclaring("I : INTEGER",
                    "ForEachFile('" + dir.path().toStdString() + "/*.txt', 'VISIT', FALSE)")},
        {"evaluate", show + mainDeclaring("I : INTEGER", "evaluate('SHOW')\nWRITE('y')")},
        {"host call back", show + mainDeclaring("I : INTEGER", "TWICE('SHOW')\nWRITE('y')")},
    };
    for (const auto &c : cases) {
        TScriptHost host;
        int halts = 0;
        bool stoppedBetween = false;
        host.engine.RegisterProc("procedure halt", [&](TBasicParser &engine, TProcParms &) {
            ++halts;
            engine.Stop();
        });
        // Calls the script back twice under the name it was given; parameters are numbered from 1.
        // The second call is made on purpose after the stop and must run nothing.
        host.engine.RegisterProc(
            "procedure twice(name : string)", [&](TBasicParser &engine, TProcParms &parms) {
                engine.CallProcedure(parms.GetParameter(1).GetAsString());
                // Read while the host routine is still active: returning from the nested call must
                // not turn the stopped run back into a running one.
                stoppedBetween = engine.RunState() == TBasicInterpreter::Stopped;
                engine.CallProcedure(parms.GetParameter(1).GetAsString());
            });
        const TScriptRun run = host.RunScript(c.script);
        EXPECT_EQ(run.output, "v") << c.name;
        EXPECT_EQ(run.error, 0) << c.name << ": " << run.errorText;
        EXPECT_EQ(halts, 1) << c.name;
        EXPECT_EQ(host.engine.RunState(), TBasicInterpreter::Idle) << c.name;
        // The other two scripts do not call twice, so the flag stays false for them.
        if (std::string(c.name) == "host call back") {
            EXPECT_TRUE(stoppedBetween);
        }
        // The same host runs once more: the stop belongs to the run it ended and must not hold
        // back the next one.
        EXPECT_EQ(host.RunScript(mainDeclaring("I : INTEGER", "WRITE('again')")).output, "again")
            << c.name;
    }
}

// Neither file is closed by the script. The text can be relied on to be on disk only once the
// variable's end closes the file.
TEST(LibraryScriptTest, ATextFileClosesWithItsVariable)
{
    TempDir dir;
    const QString local = dir.file(QStringLiteral("local.txt"));
    const QString global = dir.file(QStringLiteral("global.txt"));
    TScriptHost host;
    // WRITEIT runs twice on one path. REWRITE starts the file over, so one line remains and not
    // two.
    const TScriptRun run = host.RunScript("GLOBAL G : TEXT ENDVAR\n"
                                          "PROCEDURE WRITEIT\nVAR F : TEXT ENDVAR\nASSIGN(F, '"
        + local.toStdString() + "')\nREWRITE(F)\nWRITELN(F, 'kept')\nENDPROC\n"
        + mainDeclaring("I : INTEGER",
            "WRITEIT\nWRITEIT\nASSIGN(G, '" + global.toStdString()
                + "')\nREWRITE(G)\n"
                  "WRITE(G, 'global')"));
    ASSERT_EQ(run.error, 0) << run.errorText;
    // An unreadable file gives a text of its own, so it cannot pass for an empty one. Without the
    // Text flag Qt leaves line ends alone, which lets the check see the CR LF that WRITELN wrote.
    const auto contents = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
    };
    // The routine's file closed at its end, the global's at the next load.
    EXPECT_EQ(contents(local), "kept\r\n");
    // Loading another script discards the old globals, and G with them. The host stays alive here,
    // so it is the load that closes the file and not the host's end.
    host.Load("PROCEDURE MAIN\nENDPROC");
    EXPECT_EQ(contents(global), "global");
}

} // namespace
