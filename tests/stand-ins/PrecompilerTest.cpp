// Our Tarbasic precompiler: what it accepts and refuses with which "line N:" text, and the program
// itself: its arguments, the result file it always writes, its exit codes and the misbehaviour
// the environment can ask of it.
#include "stand-ins/precompiler/TarbasicChecker.h"
#include "tests/support/TempDir.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Feeds the checker one line after another, blank ones too, since the line numbers in its errors
// count them. Finish() comes last because a block left open, or a missing BeginProg, can't be
// known before the program ends. An empty list means the program is accepted.
QStringList errorsOf(const QStringList &lines)
{
    precompiler::TTarbasicChecker checker;
    for (const QString &line : lines)
        checker.CheckLine(line);
    QStringList errors;
    for (const precompiler::TError &error : checker.Finish())
        errors << QStringLiteral("line %1: %2").arg(error.line).arg(error.text);
    return errors;
}

// A program as the generator writes one: declarations, aliases and units, two data tables and the
// main program with a user calculation.
const QStringList goodProgram {"'QL1 Series", "'Created by Brisklet for Orvane (2.6)", "",
    "'Declare Variables and Units", "Dim Work", "Public AirTemp", "Public T(3)",
    "Public Flag(8) as boolean", "", "Alias T(1)=Outer", "", "Units AirTemp=Deg C", "Units Outer=F",
    "", "'Define Data Tables", "DataTable(Hourly,1,-1)", "DataInterval(0,60,Min,10)",
    "  Average(1,AirTemp,FP2,0)", "  Maximum(1,T(2),FP2,0,False)", "EndTable", "",
    "DataTable(Daily,True,500)", "  Sample(3,T,IEEE4)", "EndTable", "", "'Main Program",
    "BeginProg", "\tScan(1,Sec,1,0)", "\t\tVoltSE(SE1,AirTemp)", "\t\tVoltDiff(DIFF2,T(3))",
    "\t\tIf Flag(1) Then", "\t\t\tPortSet(1,1)", "\t\tElse", "\t\t\tPortSet(1,0)", "\t\tEndIf",
    "\t\tFor Work = 1 To 3", "\t\t\tT(Work) = T(Work) * 2", "\t\tNext",
    "\t\t'User Entered Calculation", "\t\tWork = SQRT(ABS(AirTemp)) + Outer MOD 2",
    "\t\tIf AirTemp > 30 Then Flag(2) = True", "\t\t'Call Data Tables and Store Data",
    "\t\tCallTable(Hourly)", "\t\tCallTable(Daily)", "\tNextScan", "EndProg"};

} // namespace

TEST(Precompiler, AcceptsTheProgramsTheGeneratorWrites)
{
    // The whole list is compared with an empty one, not just its size, so a failure prints the
    // errors themselves.
    EXPECT_EQ(errorsOf(goodProgram), QStringList());
    EXPECT_EQ(errorsOf({"Public x", "BeginProg", "Scan(10,mSec)", "x = -(.5 + 1E-3) ^ 2",
                  "NextScan", "EndProg"}),
        QStringList());
    // Every function with its arguments, Not before a comparison, and If ... Then ... Else on
    // one line.
    EXPECT_EQ(errorsOf({"Public x", "Public Else2", "BeginProg", "Scan(1,Sec)",
                  "x = Max(x, 500) + Min(x, -500) + IIF(x > 1, Sgn(x), Fix(x)) + Atn2(x, 1)",
                  "If Not x > 30 Then x = 1", "If x < 100 Then Else2 = 1 Else Else2 = 2",
                  "If x < 100 Then Else x = 3", "If x > 1 Then If x > 2 Then x = 1 Else x = 2",
                  "NextScan", "EndProg"}),
        QStringList());
    // A table of two dimensions, its element renamed where a constant places it.
    EXPECT_EQ(
        errorsOf({"Public x", "Public m(2,3)", "Const Rows = 1 + 1", "Alias m(Rows,3)=Last",
            "BeginProg", "Scan(1,Sec)", "x = m(Rows,1) * Last + m(1,Rows)", "NextScan", "EndProg"}),
        QStringList());
}

// Every Tarbasic program kept among the tests' files, the generator's expected programs among
// them: a file that starts with a "'" comment line and has a "BeginProg" line.
TEST(Precompiler, AcceptsEveryTarbasicProgramOfTheTests)
{
    // The macro has to be a string literal, as it is joined with "/tests" when this is compiled.
    QDirIterator files(
        QStringLiteral(ORVANE_SOURCE_DIR "/tests"), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        // Sources and text files are passed over by their ending. The tests' own sources hold
        // pieces of Tarbasic but are not programs.
        if (QStringList({"cpp", "h", "txt"}).contains(QFileInfo(file).suffix())
            || !file.open(QIODevice::ReadOnly))
            continue;
        // Latin-1 gives every byte a character, so no file fails to decode. The pattern takes both
        // kinds of line ending.
        const QStringList lines
            = QString::fromLatin1(file.readAll()).split(QRegularExpression("\r?\n"));
        // split() returns at least one element even for an empty file, so first() is always valid
        // here.
        if (!lines.first().startsWith('\'') || !lines.contains("BeginProg"))
            continue;
        EXPECT_EQ(errorsOf(lines).join('\n').toStdString(), "") << file.fileName().toStdString();
    }
}

TEST(Precompiler, RefusesWithTheLineAndWhatIsWrong)
{
    // Six lines, each there for some of the cases: y has two elements, so y(3) is refused; Hourly
    // is the one data table, so Daily is unknown; and the open Scan lets statements stand in the
    // body.
    const QStringList head {"Public x", "Public y(2)", "DataTable(Hourly,1,-1)", "EndTable",
        "BeginProg", "Scan(1,Sec,1,0)"};
    // The tail closes the head's Scan and program, so an error in the list comes from the body.
    const QStringList tail {"NextScan", "EndProg"};
    struct Case
    {
        QStringList body;
        QString error;
    };
    // Each body stands on lines 7 and on.
    const Case cases[] = {
        {{"Frobnicate(x)"}, "line 7: unknown instruction Frobnicate"},
        {{"z = 1"}, "line 7: undeclared variable z"},
        {{"x = z + 1"}, "line 7: undeclared variable z"},
        {{"x = SIN(y(1)) + Foo(2)"}, "line 7: unknown function Foo"},
        {{"x = 1 +* 2"}, "line 7: operand expected before \"* 2\""},
        {{"x = Max(y(1))"}, "line 7: Max takes 2 arguments"},
        {{"x = IIF(x > 1, 2)"}, "line 7: IIF takes 3 arguments"},
        {{"x = Sqr(1, 2)"}, "line 7: Sqr takes one argument"},
        {{"If x > 1 Then x = 2 Else z = 3"}, "line 7: undeclared variable z"},
        {{"If x > 1 Then", "x = 2", "Else If x > 0 Then", "x = 3", "EndIf"},
            "line 9: ElseIf is written as one word"},
        {{"If x > 1 Then", "x = 2", "ElseIf x > 0 Then x = 3", "EndIf"},
            "line 9: ElseIf takes its statements on the lines after Then"},
        {{"x = (1 + 2"}, "line 7: \")\" expected"},
        {{"x = 1 +"}, "line 7: operand expected at the end"},
        {{"x = 1 2"}, "line 7: unexpected \"2\""},
        {{"VoltSE(SE1)"}, "line 7: VoltSE takes 2 to 5 arguments"},
        {{"VoltSE(SE1,q)"}, "line 7: undeclared variable q"},
        {{"VoltSE SE1,x"}, "line 7: VoltSE needs its arguments in parentheses"},
        {{"Average(1,x,FP2,0)"}, "line 7: Average belongs in a data table"},
        {{"CallTable(Daily)"}, "line 7: unknown data table Daily"},
        {{"y(3) = 1"}, "line 7: y has no element 3"},
        {{"x = y(3) + 1"}, "line 7: y has no element 3"},
        {{"x = y(1,1)"}, "line 7: y takes one index"},
        {{"If x > 1 Then", "x = 2"}, "line 7: If without EndIf"},
        {{"EndIf"}, "line 7: EndIf without If"},
        {{"If x > 1"}, "line 7: If needs Then"},
        {{"For x = 1 To 3"}, "line 7: For without Next"},
        {{"Next"}, "line 7: Next without For"},
        {{"Else"}, "line 7: Else without If"},
        {{"If x > 1 Then", "x = 2", "Else", "x = 3", "Else", "x = 4", "EndIf"},
            "line 11: second Else in one If"},
        {{"If x > 1 Then", "Else", "ElseIf x > 0 Then", "EndIf"}, "line 9: ElseIf after Else"},
        {{"Scan(1,Sec)"}, "line 7: Scan belongs directly in BeginProg"},
        {{"Public w"}, "line 7: Public belongs before BeginProg, outside data tables"},
        {{"BeginProg"}, "line 7: second BeginProg"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.body.join(" | ").toStdString());
        // Exactly one error is expected, so a mistake must not set off others after it. An If left
        // open in the body is reported at the line where it starts, and the NextScan that follows
        // is not blamed.
        EXPECT_EQ(errorsOf(head + test.body + tail), QStringList({test.error}));
    }

    // These programs stand alone, without the head and tail, because their mistakes concern
    // declarations and the program's outer structure, and some of them give two errors.
    struct WholeCase
    {
        QStringList program;
        QStringList errors;
    };
    // Names are compared without regard to case, so X repeats x. That program has no BeginProg
    // either, which is reported at its last line, 2.
    const WholeCase programs[] = {
        {{"Public x", "Public X"}, {"line 2: X is already declared", "line 2: BeginProg missing"}},
        {{"Dim Sin", "BeginProg", "EndProg"}, {"line 1: Sin is a reserved word"}},
        {{"Public x", "Alias x(2)=Other", "BeginProg", "EndProg"}, {"line 2: x has no element 2"}},
        {{"Public m(2,3)", "Alias m(3,1)=Far", "BeginProg", "EndProg"},
            {"line 2: m has no element 3"}},
        {{"Units q=mV", "BeginProg", "EndProg"}, {"line 1: undeclared variable q"}},
        {{"DataTable(T,1,-1)", "DataInterval(0,60,Weeks,10)", "EndTable", "BeginProg", "EndProg"},
            {"line 2: unknown interval units Weeks"}},
        {{"DataTable(T,1,-1)", "BeginProg", "EndProg"},
            {"line 1: DataTable without EndTable",
                "line 2: BeginProg belongs outside data tables"}},
        // A closer ends the blocks left open inside its own.
        {{"BeginProg", "Scan(1,Sec)", "If True Then", "EndProg"},
            {"line 2: Scan without NextScan", "line 3: If without EndIf"}},
        {{"BeginProg", "x = 1 = 2 = ", "EndProg", "EndProg"},
            {"line 2: undeclared variable x", "line 4: EndProg without BeginProg"}},
    };
    for (const WholeCase &test : programs) {
        SCOPED_TRACE(test.program.join(" | ").toStdString());
        EXPECT_EQ(errorsOf(test.program), test.errors);
    }
}

// Runs the built program as a process of its own, since exit codes, crashes and hangs can't be
// seen by calling the checker directly.
class PrecompilerProcess : public testing::Test
{
protected:
    static QString program(const char *name = "ql1comp1")
    {
        // The folder is taken from the environment when the test runs, so ORVANE_BIN_DIR has to be
        // set. The name is a parameter because the program also exists as ql1comp2.
        return qEnvironmentVariable("ORVANE_BIN_DIR") + QLatin1Char('/') + QLatin1String(name);
    }

    QString writeProgram(const QStringList &lines)
    {
        // Every call writes the same file, so a path returned earlier names the newest program
        // afterwards.
        const QString path = dir.file(QStringLiteral("Prog.DLD"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // Lines end in a carriage return and a line feed, the last one too.
        file.write(lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
        return path;
    }

    // Runs the precompiler to its end; the exit code, -1 when it crashed.
    int run(const QStringList &arguments, const QString &fault = {}, const char *name = "ql1comp1")
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The variable is set even when no fault is asked for, so that a value in the tester's own
        // environment can't reach the program. Empty means that it behaves normally.
        environment.insert(QStringLiteral("ORVANE_PRECOMPILER_FAULT"), fault);
        process.setProcessEnvironment(environment);
        process.start(program(name), arguments);
        // Half a minute bounds the wait, so a program that hangs by mistake fails the test and
        // doesn't block it.
        EXPECT_TRUE(process.waitForFinished(30000));
        return process.exitStatus() == QProcess::CrashExit ? -1 : process.exitCode();
    }

    // A missing file gives one telling line in place of an empty list, so a failed comparison
    // shows the cause. The file ends in a line break, which leaves an empty string as the last
    // element of a normal result.
    QStringList result() const
    {
        QFile file(resultFile);
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("(no result file)")};
        return QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"));
    }

    // Must stay above resultFile: members are initialised in the order they are declared, and
    // resultFile asks dir for its path.
    TempDir dir;
    const QString resultFile = dir.file(QStringLiteral("tarbasic.tmp"));
};

TEST_F(PrecompilerProcess, WritesTheResultFileAndAnswersWithItsExitCode)
{
    const QString clean = writeProgram(goodProgram);
    EXPECT_EQ(run({clean, resultFile}), 0);
    // The result begins with the program's name and the path it was given, followed by the errors,
    // if there are any, and a closing line that sums them up.
    EXPECT_EQ(result(), QStringList({"ql1comp1: " + clean, "No errors.", ""}));

    EXPECT_EQ(run({writeProgram({"Public x", "x = 1", "BeginProg", "Scan(1,Sec)", "EndProg"}),
                      resultFile},
                  {}, "ql1comp2"),
        1);
    // mid(1) leaves out the first line. The exit code is 1 for two errors as well: it tells that
    // there are errors, not how many.
    EXPECT_EQ(result().mid(1),
        QStringList({"line 2: An assignment belongs in the program",
            "line 4: Scan without NextScan", "2 errors.", ""}));

    EXPECT_EQ(run({dir.file("missing.DLD"), resultFile}), 1);
    // The check covers the fixed beginning alone. value(1) gives an empty string when there is no
    // second line, where an index would fail.
    EXPECT_TRUE(result().value(1).startsWith("line 0: cannot open the program file"))
        << result().join('\n').toStdString();

    // With one argument there is no result file to write to, so the exit code 2 is all that tells
    // of the mistake.
    EXPECT_EQ(run({clean}), 2);
}

TEST_F(PrecompilerProcess, SleepsHangsOrCrashesWhenAskedTo)
{
    const QString clean = writeProgram(goodProgram);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(run({clean, resultFile}, QStringLiteral("sleep:300")), 0);
    // The time includes starting the process, so it has a lower limit only.
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_EQ(result().value(1), "No errors.");

    // Removes what the sleeping run wrote. Otherwise the check after the crash would find that
    // file.
    QFile::remove(resultFile);
    EXPECT_EQ(run({clean, resultFile}, QStringLiteral("crash")), -1);
    EXPECT_FALSE(QFile::exists(resultFile));

    // Started by hand and not through run(), which would wait its full 30 seconds and then count
    // the hang as a failure.
    QProcess hanging;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORVANE_PRECOMPILER_FAULT"), QStringLiteral("hang"));
    hanging.setProcessEnvironment(environment);
    hanging.start(program(), {clean, resultFile});
    // Without this a program that never started would pass the next check, because
    // waitForFinished() returns false for it as well.
    ASSERT_TRUE(hanging.waitForStarted());
    EXPECT_FALSE(hanging.waitForFinished(300));
    hanging.kill();
    // The process has to be over before the file is looked for, so that nothing can still write
    // it.
    EXPECT_TRUE(hanging.waitForFinished());
    EXPECT_FALSE(QFile::exists(resultFile));
}
