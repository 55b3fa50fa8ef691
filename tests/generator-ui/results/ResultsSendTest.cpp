// The send from the results page through the stand-in server the main application hosts: the
// main application hears the start and the end of every send (kinds 5 and 6 to "PX700"), and only
// a send that reached the station clears the other files from the station's "CPU". The window
// answers from Send until the clean-up has ended.
#include "generator-ui/results/DLDForm.h"
#include "messaging/ipc/VmrSocketIPCClient.h"
#include "messaging/transport/SockConnection.h"
#include "messaging/wire/VmrMsg.h"
#include "model/scriptapi/KzSession.h"
#include "model/scriptapi/Kzscript.h"
#include "stand-ins/commserver/CommServer.h"
#include "stand-ins/commserver/ServerState.h"
#include "tests/client/StandInStations.h"
#include "tests/generator-ui/MainFixture.h"
#include "tests/generator-ui/TestIpcServer.h"
#include "tests/generator-ui/results/CleanUpSteps.h"
#include "tests/support/StallWatchdog.h"
#include "tools/download/DownloadDialog.h"
#include "tools/download/DownloadForm.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>

#include <optional>

namespace {

} // namespace

class ResultsSend : public MainFixture
{
protected:
    void SetUp() override
    {
        copyShipped({"QL95X.DLF", "default.plt", "table.plt", "SEVOLT.KZS", "AVG.OUT", "SMP.OUT",
            "MAX.OUT"});
        commserver::TCommServerConfig config;
        config.workingDirectory = serverDir.path();
        config.appDirectory = serverDir.path();
        config.port = 0;
        config.seedDefaultNetwork = true;
        server.setConfig(config);
        ASSERT_TRUE(server.start()) << server.startError().toStdString();
        ASSERT_TRUE(server.enable());
        ASSERT_TRUE(ipc.start());
        // The map tells the generator where the main application's server listens.
        ipc.server.SetHostPort(server.port());
        qputenv("ToolbarPort", QByteArray::number(ipc.server.Port()));
        mainClient = std::make_unique<TVmrSocketIPCClient>();
        mainClient->SetClientName(QStringLiteral("PX700"));
        mainClient->OnForwardedMsg
            = [this](TVmrSocketIPCClient *, const QString &source, TVmrMsg *msg) {
                  if (source == QLatin1String("KZWin"))
                      kinds << msg->readUInt4();
              };
        mainClient->SetActive(true);
        ASSERT_TRUE(ipc.registered(QStringLiteral("PX700")));
        create();
        failOnMessages();
        ASSERT_TRUE(ipc.registered());
        seedCpu();
    }
    void TearDown() override
    {
        TMessageBox::AnswerHook = nullptr;
        main.reset();
        mainClient.reset();
        server.stop();
        EXPECT_TRUE(waitFor([] { return TSockConnection::liveThreadCount() == 0; }));
    }

    // Runs change on the station's files as the server keeps them.
    void onFiles(const std::function<bool(commserver::TSimFileSystem &)> &change)
    {
        commserver::TSimProgram program;
        quint32 id = 0;
        server.state().station(
            Field, [&](commserver::TSimStation &station, const commserver::TSimDevice &device) {
                program = station.program;
                id = device.id;
                return false;
            });
        server.state().files().change(id, program.name, program.text, 0, change);
    }
    // Beside the program it runs from the factory (running and marked for power-up), the
    // station's "CPU" holds another program and a plain file.
    void seedCpu()
    {
        onFiles([](commserver::TSimFileSystem &files) {
            files.store("CPU", "Boot.dld", "BEGIN\r\nEND\r\n", 0);
            files.store("CPU", "notes.txt", "a note", 0);
            return true;
        });
        seeded = cpuFiles();
    }
    QStringList cpuFiles()
    {
        QStringList names;
        onFiles([&](commserver::TSimFileSystem &files) {
            for (const commserver::TSimFile &file : files.device("CPU")->files)
                names << file.name;
            return false;
        });
        return names;
    }
    // The station answers the file-control command with that outcome instead of carrying it out.
    void inject(quint32 command, quint32 outcome)
    {
        server.state().station(
            Field, [&](commserver::TSimStation &station, const commserver::TSimDevice &) {
                station.fileControlOutcomes[command] = outcome;
                return false;
            });
    }
    void fail(commserver::TSimFailure failure)
    {
        server.state().station(
            Field, [&](commserver::TSimStation &station, const commserver::TSimDevice &) {
                station.failure = failure;
                return false;
            });
    }

    // Finish on a new program with a sensor, yes to the offer and the warning, and Send to the
    // station in the download window. A datalogger whose programs have another extension than
    // ".DLD" gets the wide window, which may send a compressed copy and may leave the program
    // that runs running.
    void finishAndSend(const QString &extension = {}, bool compress = false, bool runNow = true,
        const QString &program = QStringLiteral("Field.KZW"))
    {
        // The station runs only the modular model's programs.
        ASSERT_TRUE(newModularProgram(program));
        main->ShowSensorsPage();
        ASSERT_TRUE(Kzscript::AddSensor(*main->Session().CurrentDatalogger, "SEVOLT.KZS"));
        if (!extension.isEmpty())
            main->Session().CurrentDatalogger->Extension = extension;
        answerMessages({QMessageBox::Yes, QMessageBox::Yes});
        main->FinishStep();
        TDownloadDialog *dialog = main->DLDForm->DownloadDialog;
        ASSERT_NE(dialog->form(), nullptr) << messages.join('|').toStdString();
        TFormDownload *form = dialog->form();
        ASSERT_TRUE(waitFor(
            [&] {
                return form->BtnSend->isEnabled()
                    && !form->StationList->findItems(Field, Qt::MatchExactly).isEmpty();
            },
            15000));
        EXPECT_EQ(form->isWide(), !extension.isEmpty());
        form->cbCompress->setChecked(compress);
        form->cbRunNow->setChecked(runNow);
        form->StationList->findItems(Field, Qt::MatchExactly).first()->setSelected(true);
        watchdog.emplace();
        form->BtnSend->click();
    }
    // The send and the clean-up after it ended, and the window never stalled meanwhile.
    testing::AssertionResult sendEnded()
    {
        testing::AssertionResult ended
            = waitFor([&] { return kinds.size() == 2 && !main->DLDForm->Busy(); }, 20000);
        if (!ended)
            return ended << messages.join('|').toStdString();
        if (const qint64 stall = watchdog->longest(); stall >= StallWatchdog::BudgetMs)
            return testing::AssertionFailure() << "the window stalled for " << stall << " ms";
        return ended;
    }

    TempDir serverDir;
    commserver::TCommServer server;
    TestIpcServer ipc;
    std::unique_ptr<TVmrSocketIPCClient> mainClient;
    QList<quint32> kinds;
    QStringList seeded;
    std::optional<StallWatchdog> watchdog;
};

TEST_F(ResultsSend, ASuccessfulSendClearsTheOtherCpuFilesAndKeepsTheSentProgram)
{
    ASSERT_EQ(seeded.size(), 3);
    ASSERT_NO_FATAL_FAILURE(finishAndSend());
    ASSERT_TRUE(sendEnded());
    EXPECT_EQ(kinds, QList<quint32>({5, 6}));
    EXPECT_EQ(cpuFiles(), QStringList {"Field.DLD"});
    EXPECT_EQ(main->DLDForm->TargetStation(), Field);
    for (const QString &message : messages)
        EXPECT_FALSE(message.startsWith("Failed")) << message.toStdString();
}

TEST_F(ResultsSend, ARefusedSendIsEndedForTheMainApplicationAndDeletesNothing)
{
    fail(commserver::TSimFailure::Busy);
    ASSERT_NO_FATAL_FAILURE(finishAndSend());
    ASSERT_TRUE(waitFor([&] { return kinds.size() == 2; }, 20000));
    EXPECT_EQ(kinds, QList<quint32>({5, 6}));
    // Once the download window is done, nothing more is deleted.
    EXPECT_TRUE(waitFor([&] { return !main->DLDForm->Busy(); }));
    EXPECT_EQ(cpuFiles(), seeded);
    EXPECT_LT(watchdog->longest(), StallWatchdog::BudgetMs);
}

// The station keeps the program on its "CPU" under the name it was sent: one it does not take is
// refused before the station changes, and the program it ran runs on.
TEST_F(ResultsSend, AProgramNameTheStationDoesNotTakeIsRefusedAndNothingChanges)
{
    QString running;
    server.state().station(Field, [&](commserver::TSimStation &station, const auto &) {
        running = station.program.name;
        return false;
    });
    // With the extension of the program sent, one character more than the station takes.
    ASSERT_NO_FATAL_FAILURE(finishAndSend({}, false, true, QString(61, u'n') + ".KZW"));
    ASSERT_TRUE(waitFor([&] { return kinds.size() == 2 && !main->DLDForm->Busy(); }, 20000));
    EXPECT_EQ(kinds, QList<quint32>({5, 6}));
    EXPECT_TRUE(std::any_of(messages.cbegin(), messages.cend(), [](const QString &message) {
        return message.startsWith("The program file name was not valid.");
    })) << messages.join('|').toStdString();
    EXPECT_EQ(cpuFiles(), seeded);
    server.state().station(Field, [&](commserver::TSimStation &station, const auto &) {
        EXPECT_EQ(station.program.name, running);
        return false;
    });
}

TEST_F(ResultsSend, AFailedFileActionIsReportedAndTheCleanUpGoesOn)
{
    inject(4, 4);
    ASSERT_NO_FATAL_FAILURE(finishAndSend());
    ASSERT_TRUE(sendEnded());
    // Each delete was refused and said so; the power-up marks are gone all the same.
    QStringList failures;
    for (const QString &message : messages)
        if (message.startsWith("Failed"))
            failures << message;
    ASSERT_EQ(failures.size(), seeded.size());
    EXPECT_EQ(failures.first(),
        "Failed to delete \"" + seeded.first()
            + "\" from Datalogger\r\nPermission denied by the datalogger");
    EXPECT_EQ(cpuFiles(), seeded + QStringList {"Field.DLD"});
}

TEST_F(ResultsSend, TheWideFormsCompressedCopyIsTheProgramThatStays)
{
    ASSERT_NO_FATAL_FAILURE(finishAndSend(QStringLiteral(".Q95"), true));
    ASSERT_TRUE(sendEnded());
    EXPECT_EQ(kinds, QList<quint32>({5, 6}));
    EXPECT_EQ(cpuFiles(), QStringList {"Field_str.Q95"});
}

TEST_F(ResultsSend, AProgramLeftRunningIsStoppedBeforeItsDelete)
{
    QStringList steps;
    recordCleanUp(*main->DLDForm, steps);
    ASSERT_NO_FATAL_FAILURE(finishAndSend(QStringLiteral(".Q95"), false, false));
    ASSERT_TRUE(sendEnded());
    EXPECT_EQ(steps,
        QStringList(
            {"stop " + seeded[0], "delete " + seeded[0], "delete Boot.dld", "delete notes.txt"}));
    EXPECT_EQ(cpuFiles(), QStringList {"Field.Q95"});
}
