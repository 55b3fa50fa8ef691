// Program send, retrieve and the download window of the "Clock/Program" page against the stand-in:
// a file-system logger's "CPU" device is cleared in order before the send, failures end the
// send state, and a retrieve brings back the logger's program.
#include "client/files/FileManager.h"
#include "client/station/StationTools.h"
#include "controls/ProgressDialog.h"
#include "platform/CommonDialogs.h"
#include "platform/IniFile.h"
#include "platform/TraceSink.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/app/ServerLine.h"
#include "tests/client/StandInStations.h"
#include "tools/download/DownloadDialog.h"
#include "tools/download/DownloadForm.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

constexpr int Busy = 2;
// The logger takes a program and never says how it went.
constexpr int Silent = 7;

class ProgramSendTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        qputenv("ORVANE_TRACE_DIR", traces.path().toLocal8Bit());
        reader = std::make_unique<TTraceReader>(QStringLiteral("PX700"));
        TCommonDialogs::FileAnswerHook = [this](const TCommonDialogs::FileRequest &request) {
            fileRequests << request.folder;
            return chosenFile;
        };
    }
    void TearDown() override
    {
        TCommonDialogs::FileAnswerHook = nullptr;
        MainWindowFixture::TearDown();
        reader.reset();
        qunsetenv("ORVANE_TRACE_DIR");
    }

    void connectTo(const QString &logger)
    {
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NO_FATAL_FAILURE(select(logger));
        form->connectLogger(false);
        ASSERT_TRUE(waitFor([&] { return form->ConnState() == csConnected; }, 15000));
    }

    // The server has stored a program of this text: it had all of it and runs it.
    bool serverKeeps(const QByteArray &text) const
    {
        const QDir folder(work.file("sys/bin"));
        for (const QString &name : folder.entryList({"Program_*.dld"}, QDir::Files)) {
            QFile file(folder.filePath(name));
            if (file.open(QIODevice::ReadOnly) && file.readAll() == text)
                return true;
        }
        return false;
    }

    QString program(const QString &name, const QByteArray &text)
    {
        QFile file(home.file(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    }

    // The send's steps the window traced, in order.
    QStringList sendSteps() { return traced("SendProgram: "); }

    // What the window traced with the prefix since the last look, without it.
    QStringList traced(const QByteArray &prefix)
    {
        QStringList lines;
        while (const std::optional<QByteArray> line = reader->receive(0))
            if (line->startsWith(prefix))
                lines << QString::fromUtf8(line->mid(prefix.size()));
        return lines;
    }

    // Sends the program to a logger that takes it and then keeps quiet, and waits until the
    // program is on its way.
    void startSilentSend(const QString &logger)
    {
        ASSERT_NO_FATAL_FAILURE(connectTo(logger));
        ASSERT_TRUE(inject(logger, "failure", Silent));
        chosenFile = program("Quiet.DLD", "BEGIN\r\nEND\r\n");
        sendSteps();
        form->btnSendProgram->click();
        ASSERT_TRUE(waitFor([&] { return sendSteps().contains("send " + chosenFile); }));
        ASSERT_TRUE(form->ProgressDialog->form() && form->ProgressDialog->form()->isVisible());
        ASSERT_FALSE(form->isEnabled());
    }

    testing::AssertionResult waitForBox(const QString &part, int timeoutMs = 20000)
    {
        testing::AssertionResult result = waitFor(
            [&] {
                return std::any_of(boxes.cbegin(), boxes.cend(),
                    [&](const QString &box) { return box.contains(part); });
            },
            timeoutMs);
        return result << " for \"" << part.toStdString()
                      << "\" in: " << boxes.join(" | ").toStdString();
    }

    bool inject(const QString &station, const char *what, int value)
    {
        return MainWindowFixture::inject(station, what, value);
    }

    TempDir traces;
    TempDir home;
    std::unique_ptr<TTraceReader> reader;
    QString chosenFile;
    QStringList fileRequests;
};

// The logger's files as the test sets them up, through a file manager of its own. Each request
// waits for its own kind of answer: a finished send also lists the files again by itself.
class CpuFiles
{
public:
    explicit CpuFiles(TServerConnection *connection)
    {
        files.OnMapChanged = [this](QObject *) { ready = true; };
        // The send's acknowledgement (7 when accepted) and its progress (2) come before its end.
        files.OnFileSent = [this](QObject *, const QString &, int code, int) {
            if (code != 2 && code != 7)
                sent = code;
        };
        files.OnAttributesChanged
            = [this](QObject *, const QString &, const QString &, int code) { changed = code; };
        files.OnFilesUpdated = [this](QObject *, const QString &, int code) { listed = code; };
        files.SetServerConnection(connection);
    }
    ~CpuFiles() { files.SetServerConnection(nullptr); }

    testing::AssertionResult send(const QString &path)
    {
        return run([&] { return files.SendFile(Field, "CPU", path); }, sent);
    }
    testing::AssertionResult runOnPowerUp(const QString &name)
    {
        return run([&] { return files.ChangeFileAttribute(Field, "CPU", name, 2); }, changed);
    }
    QStringList list()
    {
        EXPECT_TRUE(run([&] { return files.UpdateFilesList(Field); }, listed));
        return files.GetFileList(Field, "CPU").split("\r\n", Qt::SkipEmptyParts);
    }

private:
    testing::AssertionResult run(const std::function<bool()> &request, int &answer)
    {
        testing::AssertionResult mapped = waitFor([this] { return ready; }, 10000);
        if (!mapped)
            return mapped;
        answer = 0;
        if (!request())
            return testing::AssertionFailure() << "refused";
        testing::AssertionResult answered = waitFor([&] { return answer != 0; }, 10000);
        if (answered && answer != 1)
            return testing::AssertionFailure() << "outcome " << answer;
        return answered;
    }

    TFileManager files;
    bool ready = false;
    int sent = 0;
    int changed = 0;
    int listed = 0;
};

} // namespace

TEST_F(ProgramSendTest, AFileSystemLoggerLosesItsOtherCpuFilesInOrderBeforeTheSend)
{
    ASSERT_NO_FATAL_FAILURE(connectTo(Field));
    EXPECT_TRUE(form->btnSendProgram->isEnabled());
    {
        CpuFiles cpu(form->ServerConnection);
        ASSERT_TRUE(cpu.send(program("field.dld", "BEGIN\r\nEND\r\n")));
        ASSERT_TRUE(cpu.send(program("Boot.dld", "BEGIN\r\nEND\r\n")));
        ASSERT_TRUE(cpu.runOnPowerUp("Boot.dld"));
        ASSERT_TRUE(cpu.send(program("notes.txt", "a note")));
        ASSERT_EQ(cpu.list(), QStringList({"Default.dld", "field.dld", "Boot.dld", "notes.txt"}));
    }
    // The program generator's last program is offered.
    const QString sent = program("Field.DLD", "; new\r\nBEGIN\r\n  SCAN 10\r\nEND\r\n");
    ASSERT_TRUE(
        Registry::writeString(Registry::CurrentUser, "SOFTWARE\\Velmorr\\Orvane", "Program", sent));
    chosenFile = sent;
    sendSteps();

    form->btnSendProgram->click();
    ASSERT_TRUE(waitForBox("The program was successfully sent to the datalogger."));
    EXPECT_EQ(fileRequests, QStringList {sent});
    EXPECT_TRUE(boxes.first().contains("Sending a program will cause data on the datalogger to be "
                                       "erased."));
    // The running program is stopped before its delete, which the logger would refuse; the
    // power-up program loses its mark first; the one of the same name in other case stays.
    EXPECT_EQ(sendSteps(),
        QStringList({"stop Default.dld", "delete Default.dld", "clear power-up Boot.dld",
            "delete Boot.dld", "delete notes.txt", "send " + sent}));
    EXPECT_TRUE(boxes.last().contains("Field.DLD compiled")) << boxes.last().toStdString();
    EXPECT_FALSE(form->sendingProgram());
    EXPECT_TRUE(form->isEnabled());
    EXPECT_EQ(form->edCurrentProgram->text(), "Field.DLD");
    EXPECT_EQ(CpuFiles(form->ServerConnection).list(), QStringList {"field.dld"});
    EXPECT_EQ(
        TIniFile(work.file("sys/inifiles/" + Field + ".ini")).readString("Main", "ProgName"), sent);
}

// The last bytes sent are no sign of compiling; the server's compile state (1 or 2, the same
// number twice) is.
TEST_F(ProgramSendTest, OnlyTheCompileStateSaysTheDataloggerIsCompiling)
{
    ASSERT_NO_FATAL_FAILURE(connectTo(Weir));
    const QByteArray text = "BEGIN\r\nEND\r\n";
    chosenFile = program("Weir.dld", text);
    QStringList labels;
    auto shown = form->StationTools->OnSendingUpdate;
    form->StationTools->OnSendingUpdate
        = [&](QObject *sender, const QString &station, int sent, int total) {
              shown(sender, station, sent, total);
              labels << QStringLiteral("%1/%2 %3")
                            .arg(sent)
                            .arg(total)
                            .arg(form->ProgressDialog->LabelText());
          };
    form->btnSendProgram->click();
    ASSERT_TRUE(waitForBox("The program was successfully sent to the datalogger."));
    // The bytes as they left (unless the server's answers overtook their count), the server's
    // count once it had them all, then the compile state.
    const QString whole = QString::number(text.size()) + "/" + QString::number(text.size()) + " ";
    ASSERT_GE(labels.size(), 2);
    EXPECT_EQ(labels.mid(labels.size() - 2),
        QStringList({whole, "1/1 The datalogger is compiling the program."}));
    EXPECT_LE(labels.size(), 3);
    EXPECT_EQ(labels.first(), whole);
}

TEST_F(ProgramSendTest, ACompileErrorShowsTheResultsWithHelp)
{
    ASSERT_NO_FATAL_FAILURE(connectTo(Weir));
    chosenFile = program("bad.dld", "BEGIN\r\n  ERROR\r\nEND\r\n");
    QList<TMessageBox::Request> requests;
    answer = [&](const TMessageBox::Request &request) {
        requests << request;
        if (request.buttons & QMessageBox::Help)
            return QMessageBox::Help;
        return request.buttons & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok;
    };
    form->btnSendProgram->click();
    ASSERT_TRUE(waitForBox("The datalogger could not compile the program file.\r\nCompile failed: "
                           "line 2"));
    const auto box = std::find_if(requests.cbegin(), requests.cend(),
        [](const TMessageBox::Request &request) { return request.buttons & QMessageBox::Help; });
    ASSERT_NE(box, requests.cend());
    EXPECT_EQ(box->icon, QMessageBox::Critical);
    // Help answers that it is not installed; nothing else follows the error box.
    EXPECT_EQ(requests.size(), 3);
    EXPECT_FALSE(form->sendingProgram());
    EXPECT_TRUE(form->isEnabled());
}

TEST_F(ProgramSendTest, AProgramForAnotherModelIsRefusedWithTheModelNamedAndNothingRuns)
{
    ASSERT_NO_FATAL_FAILURE(connectTo(Field));
    chosenFile = program("Pump.dld", "};QL7X\r\n;Pump.DLD\r\n*Table 1 Program\r\n");
    form->btnSendProgram->click();
    ASSERT_TRUE(waitForBox("The datalogger could not compile the program file.\r\nCompile failed: "
                           "line 1: the program was made for the QL7X, which this logger does "
                           "not run"));
    EXPECT_FALSE(form->sendingProgram());
    // The running program was stopped and deleted before the send; the refused one is not kept.
    EXPECT_EQ(CpuFiles(form->ServerConnection).list(), QStringList {});
}

// A send the logger refuses to start leaves no send behind: line failures of the logger count
// again, and the window is the user's.
TEST_F(ProgramSendTest, ASendThatCannotStartEndsTheSendState)
{
    ASSERT_NO_FATAL_FAILURE(connectTo(Field));
    chosenFile = program("Field.DLD", "BEGIN\r\nEND\r\n");
    ASSERT_TRUE(inject(Field, "failure", Busy));
    form->btnSendProgram->click();
    ASSERT_TRUE(waitForBox(
        "Unable to send the program.\r\nThe datalogger is busy with another transaction."));
    EXPECT_FALSE(form->sendingProgram());
    EXPECT_TRUE(form->isEnabled());

    WindowListener listener(*form);
    ASSERT_TRUE(inject(Field, "failure", 0));
    ASSERT_TRUE(inject(Field, "linefailure", 0));
    ASSERT_TRUE(waitFor([&] { return listener.heard.contains("3:2"); }, 15000));
    EXPECT_EQ(listener.reconnectAttempts, QList<int> {1});
}

// A program larger than the server takes would have the datalogger's other programs deleted for
// nothing: it is refused before the datalogger is asked anything.
TEST_F(ProgramSendTest, AProgramLargerThanTheServerTakesIsRefusedBeforeTheStationChanges)
{
    ASSERT_NO_FATAL_FAILURE(connectTo(Field));
    const QStringList files = CpuFiles(form->ServerConnection).list();
    ASSERT_FALSE(files.isEmpty());
    const QString running = form->edCurrentProgram->text();
    const QString title = form->windowTitle();
    chosenFile = program("Large.DLD", "'QL95X Modular\r\n");
    ASSERT_TRUE(QFile(chosenFile).resize(40 * 1000 * 1000));
    sendSteps();

    form->btnSendProgram->click();
    ASSERT_TRUE(waitForBox("Unable to send the program.\r\nThe file is larger than the 32 MiB that "
                           "the server takes."));
    EXPECT_TRUE(form->isEnabled());
    EXPECT_FALSE(form->sendingProgram());
    EXPECT_EQ(form->windowTitle(), title);
    EXPECT_EQ(sendSteps(), QStringList());
    EXPECT_EQ(CpuFiles(form->ServerConnection).list(), files);
    EXPECT_EQ(form->edCurrentProgram->text(), running);
    EXPECT_EQ(form->ConnState(), csConnected);
}

// The datalogger keeps the program on its "CPU" under the file's name, in the room its other
// files leave: a name it does not take, or a program larger than the drive, would have those
// files deleted for nothing. Either is refused before the datalogger is asked anything.
TEST_F(ProgramSendTest, AProgramTheDataloggerCannotKeepIsRefusedBeforeItsFilesGo)
{
    ASSERT_NO_FATAL_FAILURE(connectTo(Field));
    const QStringList files = CpuFiles(form->ServerConnection).list();
    ASSERT_FALSE(files.isEmpty());
    const QString running = form->edCurrentProgram->text();
    const struct
    {
        QString name;
        qint64 size;
        QString refusal;
    } cases[] = {
        {QString(61, u'n') + ".DLD", 12,
            "The file name is not valid. It may be too long or contains an invalid character."},
        // The drive holds 2 MiB, the files on it included.
        {"Large.DLD", 2 * 1024 * 1024 + 1, "The datalogger storage buffer is full."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        boxes.clear();
        chosenFile = program(c.name, "BEGIN\r\nEND\r\n");
        ASSERT_TRUE(QFile(chosenFile).resize(c.size));
        sendSteps();
        form->btnSendProgram->click();
        ASSERT_TRUE(waitForBox("Unable to send the program.\r\n" + c.refusal));
        EXPECT_TRUE(form->isEnabled());
        EXPECT_FALSE(form->sendingProgram());
        EXPECT_EQ(sendSteps(), QStringList());
        EXPECT_EQ(CpuFiles(form->ServerConnection).list(), files);
        EXPECT_EQ(form->edCurrentProgram->text(), running);
    }
}

// The server forgets a lost connection's transactions. Cut before any of the program left, the
// send failed: it is over, said so, and the window stays with the datalogger it is connected to
// when the map comes again.
TEST_F(ProgramSendTest, ASendCutBeforeTheProgramLeftFailsAndTheWindowStaysWithItsDatalogger)
{
    ASSERT_NO_FATAL_FAILURE(connectTo(Field));
    const QString title = form->windowTitle();
    chosenFile = program("Field.DLD", "BEGIN\r\nEND\r\n");
    ServerLine::holdAnswers();
    sendSteps();
    form->btnSendProgram->click();
    ASSERT_TRUE(form->sendingProgram());
    traced("Datalogger bar: ");

    ASSERT_TRUE(ServerLine::cut(form->ServerConnection->Port()));
    ASSERT_TRUE(waitForBox(
        "Unable to send the program.\r\nLost connection with the communications server."));
    EXPECT_TRUE(form->isEnabled());
    EXPECT_FALSE(form->sendingProgram());
    EXPECT_FALSE(form->ProgressDialog->form());
    EXPECT_EQ(sendSteps(), QStringList());
    ASSERT_TRUE(waitFor([&] { return !traced("Datalogger bar: ").isEmpty(); }, 15000));
    EXPECT_EQ(form->CurrLgr(), Field);
    EXPECT_EQ(form->windowTitle(), title);
    EXPECT_TRUE(waitFor([&] { return form->ConnState() == csConnected; }, 15000));
}

// Cut once the whole program had left, the send may have reached the datalogger: here the server
// had all of it and ran it. The window counted the bytes as they left, before the server answered
// anything; it says that the outcome is unknown, and once the line is back it shows the program
// the datalogger runs, and its clock.
TEST_F(ProgramSendTest, ASendCutOnceTheProgramLeftSaysItsOutcomeIsUnknown)
{
    ASSERT_NO_FATAL_FAILURE(connectTo(Weir));
    const QByteArray text = "; cut off\r\nBEGIN\r\n  SCAN 20\r\nEND\r\n";
    chosenFile = program("Cut.DLD", text);
    ServerLine::holdAnswers();
    form->btnSendProgram->click();
    ASSERT_TRUE(waitFor([&] { return form->ProgressDialog->Progress() == text.size(); }))
        << form->ProgressDialog->Progress();
    EXPECT_EQ(form->ProgressDialog->MaxProgress(), text.size());
    ASSERT_TRUE(waitFor([&] { return serverKeeps(text); }, 15000));

    ASSERT_TRUE(ServerLine::cut(form->ServerConnection->Port()));
    ASSERT_TRUE(waitForBox("Lost connection with the communications server.\r\nThe program may "
                           "have reached the datalogger. Check the program it runs once the "
                           "connection is back."));
    EXPECT_FALSE(boxes.join('|').contains("Unable to send")) << boxes.join('|').toStdString();
    EXPECT_TRUE(form->isEnabled());
    EXPECT_FALSE(form->sendingProgram());
    EXPECT_TRUE(waitFor(
        [&] {
            return form->ConnState() == csConnected && form->edCurrentProgram->text() == "Cut.DLD"
                && !form->edLoggerTime->text().isEmpty();
        },
        20000))
        << form->ConnState() << " " << form->edCurrentProgram->text().toStdString();
}

// The progress window is a window of its own: left standing, it would keep the program running
// after its main window closed.
TEST_F(ProgramSendTest, ClosingDuringASendLeavesNoWindowStanding)
{
    ASSERT_NO_FATAL_FAILURE(startSilentSend(Field));
    form->close();
    ASSERT_TRUE(waitFor([&] { return form->isHidden(); }, 15000)) << boxes.join('|').toStdString();
    QStringList standing;
    for (const QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible())
            standing << window->windowTitle();
    EXPECT_EQ(standing, QStringList());
}

TEST_F(ProgramSendTest, RetrieveGivesBackTheSentProgramAndAsksBeforeReplacingAFile)
{
    ASSERT_NO_FATAL_FAILURE(connectTo(Weir));
    const QByteArray text = "; kept\r\nBEGIN\r\n  SCAN 30\r\nEND\r\n";
    chosenFile = program("Weir.dld", text);
    form->btnSendProgram->click();
    ASSERT_TRUE(waitForBox("The program was successfully sent to the datalogger."));

    QAction *retrieve = form->findChild<QAction *>("miRetrieveProgram");
    ASSERT_TRUE(retrieve->isEnabled());
    chosenFile = home.file("back.dld");
    retrieve->trigger();
    ASSERT_TRUE(waitForBox("The program was retrieved from the station."));
    QFile back(chosenFile);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), text);
    back.close();

    // Into the existing file, answered No: nothing is asked of the logger and the file stays.
    boxes.clear();
    answer = [](const TMessageBox::Request &) { return QMessageBox::No; };
    ASSERT_TRUE(QFile(chosenFile).resize(3));
    retrieve->trigger();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().contains("already exists.")) << boxes.first().toStdString();
    runEventsFor(1500);
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_EQ(QFileInfo(chosenFile).size(), 3);
    EXPECT_TRUE(form->isEnabled());
}

// The save dialog proposes the program the station reports only when that is one plain file
// name: "../x.dld" would open the dialog in the folder above the one it is given.
TEST_F(ProgramSendTest, RetrieveProposesNoNameThatLeadsOutOfItsFolder)
{
    ASSERT_NO_FATAL_FAILURE(connectTo(Weir));
    form->edCurrentProgram->setText(QStringLiteral("../x.dld"));
    chosenFile.clear();
    form->findChild<QAction *>("miRetrieveProgram")->trigger();
    ASSERT_FALSE(fileRequests.isEmpty());
    EXPECT_FALSE(fileRequests.last().contains(QLatin1String("..")))
        << fileRequests.last().toStdString();
    EXPECT_TRUE(form->isEnabled());
}

TEST_F(ProgramSendTest, TheDownloadWindowTakesAndKeepsTheDownloadOptions)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(QDir().mkpath(work.file("sys/inifiles")));
    const QString settings = work.file("sys/inifiles/ORVANE.ini");
    const QString file = program("gen.dld", "BEGIN\r\nEND\r\n");
    {
        TIniFile ini(settings);
        ini.writeBool("DownloadOptions", "RunNow", false);
        ini.writeBool("DownloadOptions", "Compress", true);
        ini.writeString("DownloadOptions", "TargetStation", Weir);
    }
    form->doAdvancedFileSend(file);
    TFormDownload *window = form->DownloadDialog->form();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->fileName(), file);
    EXPECT_FALSE(form->DownloadDialog->GetRunNow());
    EXPECT_TRUE(form->DownloadDialog->GetCompress());
    ASSERT_TRUE(waitFor(
        [&] { return window->StationList->currentItem() && window->BtnSend->isEnabled(); }, 10000));
    EXPECT_EQ(window->StationList->currentItem()->text(), Weir);

    // The options of the send's start are kept, and its end ends the send in progress.
    window->Send();
    ASSERT_TRUE(waitFor([&] { return !window->isVisible(); }, 15000));
    EXPECT_FALSE(form->sendingProgram());
    TIniFile kept(settings);
    EXPECT_FALSE(kept.readBool("DownloadOptions", "RunOnStart", true));
    EXPECT_TRUE(kept.readBool("DownloadOptions", "Compress", false));
    EXPECT_FALSE(kept.readBool("DownloadOptions", "RunNow", true));
    EXPECT_EQ(kept.readString("DownloadOptions", "TargetStation"), Weir);
}
