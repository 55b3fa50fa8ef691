// The precompiler run of a Tarbasic program: which precompiler is found where, the result codes,
// the result file and its reading, a precompiler that hangs, crashes or takes long while the
// windows stay live, and the choice kept for new programs.
#include "model/devices/Datalogger.h"
#include "model/generate/Kzbasic.h"
#include "model/program/Program.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "tests/model/SessionFixture.h"
#include "tests/support/StallWatchdog.h"
#include "tests/support/WaitFor.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// Runs real precompiler executables, copied or found from ORVANE_BIN_DIR, against a datalogger and
// a program built in memory. The tests steer a run through the datalogger's name and
// TarbasicPreComp, the redirected registry, and ORVANE_PRECOMPILER_FAULT, which makes the
// executable crash, hang or sleep. Questions asked meanwhile are answered by the answering window.
class PrecompilerRun : public SessionFixture
{
protected:
    void SetUp() override
    {
        // Redirected before the session starts, so the keys these tests write stay in the test's
        // own folder.
        Registry::setRootFolder(dir.file(QStringLiteral("registry")));
        start();
        session->SetWindow(&answering);
        made = std::make_unique<TDatalogger>();
        datalogger().Name = QStringLiteral("QL1 Series");
        datalogger().SupportsTarbasic = true;
        datalogger().TarbasicPreComp = QStringLiteral("QL1COMP1.EXE");
        session->CurrentDatalogger = made.get();
        program = std::make_unique<TProgram>(dir.file(QStringLiteral("Test.KZW")));
        session->CurrentProgram = program.get();
        part().SetFileName(dir.file(QStringLiteral("Test.TMP")));
    }
    void TearDown() override
    {
        // The session holds plain pointers to objects the fixture owns, which are destroyed after
        // TearDown, so they are taken back first.
        session->CurrentProgram = nullptr;
        session->CurrentDatalogger = nullptr;
        Registry::setRootFolder(QString());
        // The environment belongs to the whole process; a fault left set would also hit the next
        // test's precompiler.
        qunsetenv("ORVANE_PRECOMPILER_FAULT");
    }

    TTarbasicProgram &part() { return program->TarbasicProgram; }
    static QString built(const QString &name)
    {
        return qEnvironmentVariable("ORVANE_BIN_DIR") + QLatin1Char('/') + name;
    }
    // Our precompiler in the generator's own folder.
    void installBeside(const QString &name = QStringLiteral("ql1comp1"))
    {
        ASSERT_TRUE(QFile::copy(built(name), programFolder() + name));
    }
    void writeProgram(const QStringList &lines) { writeFile(part().FileName(), lines); }
    QString resultFile() const { return userDataFolder() + QStringLiteral("tarbasic.tmp"); }
    QString resultText() const
    {
        QFile file(resultFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }

    struct TRun
    {
        int result;
        QString path;
        int exitCode;
    };
    TRun run()
    {
        // The exit code starts at a value no test expects, so a run that never sets it can't pass
        // for 0, 1 or -1.
        TRun made {0, QString(), 12345};
        made.result = part().RunPrecompiler(made.path, 255, made.exitCode);
        return made;
    }

    // Answers the questions it is asked in turn, and records them and the hourglass.
    class TAnsweringWindow : public TRecordingWindow
    {
    public:
        int MessageBox(const QString &text, const QString &caption, unsigned flags) override
        {
            TRecordingWindow::MessageBox(text, caption, flags);
            // The base class has recorded the question by now. Once the prepared answers are used
            // up, the answer is No, so an unexpected question never stops a run.
            return answers.isEmpty() ? TMessageBox::IDNO : answers.takeFirst();
        }
        void SetHourglass(bool busy) override { hourglass << busy; }

        QList<int> answers;
        QList<bool> hourglass;
    };

    // Declares the x it assigns and so compiles cleanly; the faulty programs below assign an
    // undeclared z instead.
    const QStringList goodProgram {
        "Public x", "BeginProg", "Scan(1,Sec)", "x = 1", "NextScan", "EndProg"};
    TAnsweringWindow answering;
    std::unique_ptr<TDatalogger> made;
    TDatalogger &datalogger() { return *made; }
    std::unique_ptr<TProgram> program;
};

TEST_F(PrecompilerRun, CodesForWhatKeepsItFromRunning)
{
    datalogger().TarbasicPreComp.clear();
    EXPECT_EQ(run().result, -3);

    datalogger().TarbasicPreComp = QStringLiteral("C:\\Tools\\QL1COMP9.EXE");
    // The configured folder is dropped and only the file name is looked up beside the generator.
    // The returned path tells where it was expected, in the configured spelling.
    TRun missing = run();
    EXPECT_EQ(missing.result, -2);
    EXPECT_EQ(missing.path, programFolder() + "QL1COMP9.EXE");

    // Found, but nothing that can be started.
    writeFile(programFolder() + "ql1comp9", {"not a program"});
    // The code changes from -2 to -1, so the lower-case file without extension was accepted for
    // QL1COMP9.EXE. The reason is left in the result file.
    EXPECT_EQ(run().result, -1);
    EXPECT_TRUE(resultText().contains("could not be started")) << resultText().toStdString();

    // Quoted, the precompiler, the program and the result file would pass 512 characters.
    const QString deep = dir.file(QString(200, 'd') + '/' + QString(100, 'e'));
    ASSERT_TRUE(QDir().mkpath(deep));
    ASSERT_TRUE(QFile::copy(built("ql1comp1"), deep + "/ql1comp1"));
    ASSERT_TRUE(
        Registry::writeString(Registry::LocalMachine, "SOFTWARE\\Velmorr", "QL1Compilers", deep));
    datalogger().TarbasicPreComp = QStringLiteral("QL1COMP1.EXE");
    part().SetFileName(dir.file(QString(200, 'p') + ".TMP"));
    QString path;
    int exitCode = 0;
    // Called directly because run() passes 255, and the path expected back is longer than 300
    // characters. It is filled in even though the run is refused.
    EXPECT_EQ(part().RunPrecompiler(path, 1000, exitCode), -4);
    EXPECT_EQ(path, deep + "/ql1comp1");
}

TEST_F(PrecompilerRun, RunsTheOneBesideTheGeneratorOrInTheRegistryFolder)
{
    installBeside();
    writeProgram(goodProgram);
    TRun clean = run();
    EXPECT_EQ(clean.result, 0);
    EXPECT_EQ(clean.exitCode, 0);
    EXPECT_EQ(clean.path, programFolder() + "ql1comp1");
    EXPECT_TRUE(resultText().contains("No errors.")) << resultText().toStdString();
    // A preset text shows that reading a clean result leaves the message alone.
    QString message = QStringLiteral("untouched");
    EXPECT_EQ(part().ReadCompileResult(message, 255), 0);
    EXPECT_EQ(message, "untouched");
    // Exactly one switch on and one off, so the hourglass neither flickers nor stays behind.
    EXPECT_EQ(answering.hourglass, QList<bool>({true, false}));
    EXPECT_FALSE(session->PrecompilerRunning);

    // The machine's folder for the family wins over the generator's own.
    const QString binFolder = qEnvironmentVariable("ORVANE_BIN_DIR");
    ASSERT_TRUE(Registry::writeString(
        Registry::LocalMachine, "SOFTWARE\\Velmorr", "QL1Compilers", binFolder));
    // This one was not installed beside the generator, so finding it proves that the registry
    // folder was searched.
    datalogger().TarbasicPreComp = QStringLiteral("Ql1Comp2.exe");
    writeProgram({"Public x", "BeginProg", "z = 1", "EndProg"});
    TRun faulty = run();
    // The result only says that the precompiler ran; the exit code carries its verdict on the
    // program. Callers have to look at both.
    EXPECT_EQ(faulty.result, 0);
    EXPECT_EQ(faulty.exitCode, 1);
    // Compared in canonical form, since the same folder may be spelled differently or reached
    // through a link.
    EXPECT_EQ(QFileInfo(faulty.path).canonicalFilePath(),
        QFileInfo(built("ql1comp2")).canonicalFilePath());
    EXPECT_EQ(part().ReadCompileResult(message, 255), -1);
    EXPECT_EQ(message, " undeclared variable z");
    // The second argument limits the message length: 6 keeps the leading space and five letters.
    EXPECT_EQ(part().ReadCompileResult(message, 6), -1);
    EXPECT_EQ(message, " undec");

    // Other families look in their own folder, here the generator's.
    datalogger().Name = QStringLiteral("QL95X");
    // The registry value applies to the QL1 family only, so after the change of name the same
    // precompiler is no longer found.
    TRun other = run();
    EXPECT_EQ(other.result, -2);
    EXPECT_EQ(other.path, programFolder() + "Ql1Comp2.exe");
}

TEST_F(PrecompilerRun, TheResultFileIsReadForItsFirstLineMessage)
{
    QString message;
    EXPECT_EQ(part().ReadCompileResult(message, 255), -1);
    EXPECT_EQ(message, "tarbasic.tmp not found; unable to report Tarbasic precompiler results");

    // The first line has a colon but is no line message, and the second has no colon. The third is
    // taken despite its tab and capital L, losing its trailing control character, and the fourth
    // is ignored because only the first message counts.
    writeFile(resultFile(),
        {"ql1comp1: Prog.DLD", "lines without a colon", "\tLine 12: undeclared variable\x01",
            "line 14: second"});
    EXPECT_EQ(part().ReadCompileResult(message, 255), -1);
    EXPECT_EQ(message, " undeclared variable");
}

TEST_F(PrecompilerRun, ACrashIsANonZeroExitAndAnOldResultIsNeverRead)
{
    installBeside();
    writeProgram(goodProgram);
    // A leftover that would be read as a line message if the run did not replace the file.
    writeFile(resultFile(), {"line 3: left from an earlier run"});
    qputenv("ORVANE_PRECOMPILER_FAULT", "crash");
    TRun crashed = run();
    EXPECT_EQ(crashed.result, 0);
    EXPECT_EQ(crashed.exitCode, -1);
    EXPECT_FALSE(resultText().contains("earlier run"));
    EXPECT_TRUE(resultText().contains("ended abnormally")) << resultText().toStdString();
    QString message;
    // The note about the abnormal end is not a line message, so reading reports no error. Only the
    // exit code of -1 reveals the crash.
    EXPECT_EQ(part().ReadCompileResult(message, 255), 0);
}

TEST_F(PrecompilerRun, OneThatRunsTooLongMayBeStopped)
{
    installBeside();
    writeProgram(goodProgram);
    qputenv("ORVANE_PRECOMPILER_FAULT", "hang");
    session->PrecompilerTimeLimit = std::chrono::milliseconds(200);
    // No lets the precompiler go on until the question comes again, and Yes then stops it, hence
    // the two messages expected below.
    answering.answers = {TMessageBox::IDNO, TMessageBox::IDYES};
    TRun stopped = run();
    EXPECT_EQ(stopped.result, 0);
    EXPECT_EQ(stopped.exitCode, -1);
    ASSERT_EQ(answering.messages.size(), 2);
    EXPECT_TRUE(answering.messages[0].contains("Stop it?"));
    EXPECT_TRUE(resultText().contains("stopped before it ended")) << resultText().toStdString();
    EXPECT_FALSE(session->PrecompilerRunning);
}

TEST_F(PrecompilerRun, TheWindowsStayLiveButDeafWhileItRuns)
{
    installBeside();
    // A faulty program, so that the exit code 1 shows the precompiler's own verdict arriving after
    // the long wait.
    writeProgram({"Public x", "BeginProg", "z = 1", "EndProg"});
    qputenv("ORVANE_PRECOMPILER_FAULT", "sleep:5000");
    QPushButton button(QStringLiteral("Finish"));
    button.show();
    QSignalSpy clicks(&button, &QPushButton::clicked);
    QStringList order;
    QTimer during;
    QObject::connect(&during, &QTimer::timeout, [&] {
        // Ticks outside the run must not touch the button, or the clicks and the closing would
        // succeed and spoil the counts.
        if (!session->PrecompilerRunning)
            return;
        order << QStringLiteral("tick");
        QTest::mouseClick(&button, Qt::LeftButton);
        button.close();
    });
    during.start(200);

    StallWatchdog watchdog;
    QElapsedTimer clock;
    clock.start();
    // The timer can only fire in here if run() keeps handling events while it waits.
    const TRun slow = run();
    order << QStringLiteral("result");
    EXPECT_GE(clock.elapsed(), 5000);
    EXPECT_LT(watchdog.longest(), StallWatchdog::BudgetMs);
    EXPECT_EQ(slow.result, 0);
    EXPECT_EQ(slow.exitCode, 1);
    // At 200 ms a tick, 5 seconds have room for about 25; asking for more than 5 leaves slack for
    // a slow machine.
    EXPECT_GT(order.count("tick"), 5);
    EXPECT_EQ(order.last(), "result");
    // Clicks and closing were refused meanwhile, and work again afterwards.
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_TRUE(button.isVisible());
    during.stop();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_TRUE(button.close());
}

TEST_F(PrecompilerRun, TheChoiceIsKeptForNewProgramsAndTheFolderListed)
{
    EXPECT_EQ(kzbasic::LoadPrecompilerChoice(), "");
    // A full path goes in, but only the file name is kept.
    kzbasic::SavePrecompilerChoice(QStringLiteral("C:\\Tools\\ql1comp2.exe"));
    EXPECT_EQ(TIniFile(iniFile()).readString("TMain", "QL1PreCompiler"), "ql1comp2.exe");
    EXPECT_EQ(kzbasic::LoadPrecompilerChoice(), "ql1comp2.exe");

    installBeside(QStringLiteral("ql1comp2"));
    // Each copy tests one rule of the list: an upper-case name is listed in lower case, ql1comp3
    // is left out as it can't be executed, and "other" is left out for its name although it can.
    ASSERT_TRUE(QFile::copy(built("ql1comp1"), programFolder() + "QL1COMP1"));
    writeFile(programFolder() + "ql1comp3", {"not executable"});
    ASSERT_TRUE(QFile::copy(built("ql1comp1"), programFolder() + "other"));
    EXPECT_EQ(kzbasic::CompilerNames(), QStringList({"ql1comp1", "ql1comp2"}));
}
