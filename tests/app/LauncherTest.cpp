// The sibling programs of the tool bar and the Tools menu, played by a small program under the
// programs' names: one process per program, a registered running one restored, a missing file
// asked for and kept, a failed start reported, the registered clients noted at exit and started
// again, and the client programs following the minimised window.
#include "app/launcher/Launcher.h"
#include "app/launcher/SiblingProcess.h"
#include "messaging/ipc/VmrSocketIPCClient.h"
#include "messaging/ipc/VmrSocketIPCServer.h"
#include "platform/CommonDialogs.h"
#include "platform/IniFile.h"
#include "tests/app/MainWindowFixture.h"

#include <QAction>
#include <QDir>
#include <QFile>

#include <csignal>

namespace {

// Tells whether the number still belongs to a child of this process, by comparing the parent's
// number in its stat file with our own. A process that has ended and been collected has no such
// file, which gives false.
bool childOfThisProcess(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // The parent's number is the second field after the parenthesised program name.
    const QList<QByteArray> fields = stat.readAll().split(')').last().trimmed().split(' ');
    // For "812 (my prog) S 77 ..." the part after the last parenthesis splits into "S", "77" and
    // so on, so index 1 is the parent. Taking the last parenthesis keeps blanks or parentheses in
    // the program's name from shifting the fields.
    return fields.size() > 1 && fields[1].toLongLong() == qint64(getpid());
}

// What one started program wrote about itself.
struct Report
{
    // The file name the program was started under, such as orvanekzwin, not the launcher's name
    // for it, Brisklet.
    QString program;
    qint64 pid;
    // The report's name=value lines.
    QMap<QString, QString> values;
    // Set by a line "restored", which can come long after the start, so tests read the reports
    // again until it shows.
    bool restored;
};

class LauncherTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // Set before a test starts any program, as a child gets the environment of the moment it
        // is started.
        qputenv("ORVANE_SIBLING_REPORT", reports.path().toUtf8());
    }
    void TearDown() override
    {
        MainWindowFixture::TearDown();
        // Only the stand-ins still waiting as this process's children: a number whose process
        // ended and was collected may belong to another process by now.
        for (const Report &started : startedPrograms())
            if (childOfThisProcess(started.pid))
                ::kill(pid_t(started.pid), SIGKILL);
        // The variable belongs to the whole process and would otherwise reach programs started by
        // later tests.
        qunsetenv("ORVANE_SIBLING_REPORT");
    }

    // The stand-in under the program's file name; with a client name it registers under it.
    QString install(const QString &file, const QString &client = {})
    {
        const QString path = programs.file(file);
        EXPECT_TRUE(QFile::link(QCoreApplication::applicationDirPath() + "/siblingdummy", path));
        if (!client.isEmpty()) {
            // Lies beside the link and is written before install() returns, so it is there when
            // the program starts.
            QFile name(path + ".client");
            EXPECT_TRUE(name.open(QIODevice::WriteOnly));
            name.write(client.toUtf8());
        }
        return path;
    }

    // The name must be that of an existing action, as the result of the search is used unchecked.
    void click(const QString &command) { form->findChild<QAction *>(command)->trigger(); }

    // The reports come in the order of their file names, not of their starts, so with several runs
    // of a program the first need not be the oldest.
    QList<Report> startedPrograms() const
    {
        QList<Report> started;
        for (const QFileInfo &file : QDir(reports.path()).entryInfoList(QDir::Files)) {
            QFile content(file.filePath());
            if (!content.open(QIODevice::ReadOnly))
                continue;
            // The file is named after program and process: "Glassine.4711" gives the program
            // Glassine and the number 4711.
            Report report {file.completeBaseName(), file.suffix().toLongLong(), {}, false};
            for (const QByteArray &line : content.readAll().split('\n')) {
                report.restored |= line == "restored";
                const qsizetype at = line.indexOf('=');
                // Passes over lines without an equals sign and lines that begin with one. The
                // first sign splits, so a value may hold others: "args=9" gives args and 9.
                if (at > 0)
                    report.values.insert(line.left(at), line.mid(at + 1));
            }
            started << report;
        }
        return started;
    }

    // The reports of the program once all of its expected lines are there.
    QList<Report> startedAs(const QString &program) const
    {
        // Kestrav_STATION serves as the sign of a complete report. One caught half written is left
        // out and found by a later poll.
        QList<Report> started;
        for (const Report &report : startedPrograms())
            if (report.program == program && report.values.contains("Kestrav_STATION"))
                started << report;
        return started;
    }

    TIniFile settings() const { return TIniFile(work.path() + "/sys/inifiles/ORVANE.ini"); }

    // Kept apart from the reports, because every file in that folder is read as a report.
    TempDir programs;
    TempDir reports;
};

} // namespace

TEST_F(LauncherTest, EachProgramRunsOnceAndARegisteredOneIsRestored)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(select("QL5_Weir"));
    form->connectLogger(false);
    ASSERT_TRUE(waitFor([&] { return form->ConnState() == csConnected; }, 10000));
    form->Launcher->entry("Brisklet")->path = install("orvanekzwin", "KZWin");
    form->Launcher->entry("Glassine")->path = install("Glassine");

    click("BtnBrisklet");
    click("BtnGlassine");
    // The second click must find the program registered: a registered one is restored, while one
    // that merely runs, like Glassine, is left alone.
    ASSERT_TRUE(waitFor([&] { return form->SocketServer->ClientIsRegistered("KZWin"); }, 10000));
    ASSERT_TRUE(waitFor([&] { return startedAs("Glassine").size() == 1; }, 10000));
    click("BtnBrisklet");
    click("miGlassine");
    // value(0) gives an empty report as long as there is none, where first() would need an entry.
    ASSERT_TRUE(waitFor([&] { return startedAs("orvanekzwin").value(0).restored; }, 10000));
    EXPECT_EQ(startedAs("orvanekzwin").size(), 1);
    EXPECT_EQ(startedAs("Glassine").size(), 1);
    EXPECT_FALSE(startedAs("Glassine").first().restored);

    // Started with no arguments, in a group of its own, with the window's environment.
    const Report generator = startedAs("orvanekzwin").first();
    EXPECT_EQ(generator.values["args"], "");
    // A group number equal to its own process number makes the program the leader of its group.
    EXPECT_EQ(generator.values["pgid"].toLongLong(), generator.pid);
    EXPECT_NE(generator.values["pgid"].toLongLong(), qint64(getpgrp()));
    EXPECT_EQ(generator.values["ToolbarPort"], QString::number(form->SocketServer->Port()));
    EXPECT_EQ(generator.values["Kestrav_CONNECT_STATE"], "2");
    EXPECT_EQ(generator.values["Kestrav_STATION"], "QL5_Weir");

    // A program that has ended starts again.
    ::kill(pid_t(startedAs("Glassine").first().pid), SIGKILL);
    TSiblingProcess *glassine = form->Launcher->entry("Glassine")->process;
    // The window learns of the end a little later; a click before that would still find the
    // program running.
    ASSERT_TRUE(waitFor([&] { return !glassine->running(); }, 10000));
    click("BtnGlassine");
    // The ended run's report stays in the folder, so the new run makes two.
    EXPECT_TRUE(waitFor([&] { return startedAs("Glassine").size() == 2; }, 10000));
}

TEST_F(LauncherTest, AMissingProgramIsAskedForAndItsPlaceKept)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // The folder "gone" is not created, so the file cannot exist.
    const QString missing = programs.file("gone/Glassine");
    form->Launcher->entry("Glassine")->path = missing;
    const QString chosen = install("Glassine");
    QStringList asked;
    // Empty stands for Cancel. The hook refers to this variable, so assigning it later changes the
    // answer to the second click.
    QString answer;
    TCommonDialogs::FileAnswerHook = [&](const TCommonDialogs::FileRequest &request) {
        asked << request.caption;
        return answer;
    };

    click("BtnGlassine");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first(),
        "Error executing Glassine.\r\nThe file \"" + missing
            + "\" does not exist.\r\nYou will need to select the location of the application");
    EXPECT_EQ(asked, QStringList {"Find Glassine application"});
    // Cancel keeps the path and starts nothing.
    EXPECT_EQ(form->Launcher->entry("Glassine")->path, missing);
    EXPECT_FALSE(settings().valueExists("Paths", "Glassine"));

    answer = chosen;
    click("BtnGlassine");
    EXPECT_TRUE(waitFor([&] { return startedAs("Glassine").size() == 1; }, 10000));
    EXPECT_EQ(settings().readString("Paths", "Glassine"), chosen);
    // The hook is static and refers to locals of this test, so it goes before they do.
    TCommonDialogs::FileAnswerHook = nullptr;

    // The next start takes the program from there.
    form.reset();
    // The new window has to read the path from the settings file, as the entry changed by hand
    // went with the old one.
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(form->Launcher->entry("Glassine")->path, chosen);
}

TEST_F(LauncherTest, AProgramThatCannotStartSaysWhy)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const QString notAProgram = programs.file("Calvent");
    QFile file(notAProgram);
    // A new file has no execute permission: it exists, so no one is asked for its place, but the
    // system refuses to run it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    form->Launcher->entry("Calvent")->path = notAProgram;

    click("BtnCalvent");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first(), "Unable to start Calvent.\r\nPermission denied");
    EXPECT_FALSE(form->Launcher->entry("Calvent")->process);
}

TEST_F(LauncherTest, ClientsRegisteredAtExitStartAgain)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // Holds the clients, and with them their registrations, until the window has closed and noted
    // the names.
    std::vector<std::unique_ptr<TVmrSocketIPCClient>> clients;
    for (const QString name : {"KZWin", "Jarrow", "Unknown"})
        clients.push_back(registerClient(name));
    form->close();
    ASSERT_TRUE(waitFor([&] { return form->isHidden(); }, 15000)) << boxes.join('\n').toStdString();
    QStringList saved = settings().readSection("RegisteredClients");
    saved.sort();
    EXPECT_EQ(saved, QStringList({"Jarrow", "KZWin", "PX700", "Unknown"}));
    EXPECT_TRUE(settings().readBool("RegisteredClients", "KZWin"));
    // The old clients go before the next window starts, so that what runs then was started from
    // the saved names.
    clients.clear();

    form.reset();
    ASSERT_NO_FATAL_FAILURE(start());
    // Set after the start, which takes the paths from the settings, and before the saved clients
    // are loaded.
    form->Launcher->entry("Brisklet")->path = install("orvanekzwin");
    form->Launcher->entry("Jarrow")->path = install("Jarrow");
    form->Launcher->entry("Glassine")->path = install("Glassine");
    form->LoadSavedClients();
    EXPECT_TRUE(waitFor(
        [&] { return startedAs("orvanekzwin").size() == 1 && startedAs("Jarrow").size() == 1; },
        10000));
    // Glassine was not among the saved names; a wrong start gets some time to show itself.
    runEventsFor(200);
    EXPECT_TRUE(startedAs("Glassine").isEmpty());
}

TEST_F(LauncherTest, ClientProgramsHideAndShowWithTheMinimisedWindow)
{
    ASSERT_NO_FATAL_FAILURE(start());
    QStringList states;
    auto client = registerClient("Jarrow");
    client->OnHide = [&](TVmrSocketIPCClient *, bool &success) {
        states << "hide";
        success = true;
    };
    client->OnShow = [&](TVmrSocketIPCClient *, bool &success) {
        states << "show";
        success = true;
    };

    form->showMinimized();
    // The hide must arrive before the window is shown again, or the order of the two would not be
    // tested.
    ASSERT_TRUE(waitFor([&] { return states.size() == 1; }));
    form->showNormal();
    ASSERT_TRUE(waitFor([&] { return states.size() == 2; }));
    EXPECT_EQ(states, QStringList({"hide", "show"}));
}

TEST_F(LauncherTest, TheModularGeneratorIsToldTheFamilyAndEndsWithTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(start());
    TLauncherEntry *generator = form->Launcher->entry("Kestrav Program Generator");
    generator->path = install("ql95pg");
    for (const auto &[logger, arguments] : {std::pair {"QL95_Field", "9"}, {"QL5_Weir", ""}}) {
        ASSERT_NO_FATAL_FAILURE(select(logger));
        // Reports of earlier rounds stay in the folder, so the start is recognised by one more
        // than before.
        const qsizetype before = startedAs("ql95pg").size();
        click("miQL95PG");
        ASSERT_TRUE(waitFor([&] { return startedAs("ql95pg").size() == before + 1; }, 10000));
        // All runs are searched, since the newest has no fixed place. In the second round the
        // empty arguments can come only from the new run, as the first one wrote "9".
        QStringList given;
        for (const Report &report : startedAs("ql95pg"))
            given << report.values["args"];
        EXPECT_TRUE(given.contains(arguments)) << logger;
        // The first run is ended so that the second click starts a new one; the second is left
        // running for the exit below.
        if (before == 0) {
            ::kill(pid_t(startedAs("ql95pg").first().pid), SIGKILL);
            ASSERT_TRUE(waitFor([&] { return !generator->process->running(); }, 10000));
        }
    }

    // Still running at exit: noted, and asked to end.
    TSiblingProcess *running = generator->process;
    form->close();
    ASSERT_TRUE(waitFor([&] { return form->isHidden(); }, 15000)) << boxes.join('\n').toStdString();
    EXPECT_TRUE(settings().readBool("RegisteredClients", "ProgGen"));
    EXPECT_TRUE(waitFor([&] { return !running->running(); }, 10000));
}
