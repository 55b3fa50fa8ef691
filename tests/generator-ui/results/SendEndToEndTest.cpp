// The generator's send from start to end with the main application as a process of its own: the
// generator registers with the main application, sends the program it made through the server
// the main application hosts while the main application holds its send in progress, and then
// clears the station's other files from its "CPU"; the window answers throughout.
#include "client/files/FileManager.h"
#include "controls/LabelTextBox.h"
#include "generator-ui/results/DLDForm.h"
#include "messaging/ipc/VmrSocketIPCClient.h"
#include "messaging/transport/SockConnection.h"
#include "model/scriptapi/KzSession.h"
#include "model/scriptapi/Kzscript.h"
#include "stand-ins/commserver/ServerState.h"
#include "tests/app/ProgramProcessFixture.h"
#include "tests/client/StandInStations.h"
#include "tests/generator-ui/MainFixture.h"
#include "tests/generator-ui/results/CleanUpSteps.h"
#include "tests/support/StallWatchdog.h"
#include "tools/download/DownloadDialog.h"
#include "tools/download/DownloadForm.h"

#include <QListWidget>

namespace {

const QString ProgramKey = QStringLiteral("SOFTWARE\\Velmorr\\Orvane");
// Generous: the main application starts and serves while other tests load the machine.
constexpr int Long = 60000;

} // namespace

class SendEndToEnd : public MainFixture
{
protected:
    void SetUp() override
    {
        copyShipped({"QL95X.DLF", "QL7423.CRD", "default.plt", "table.plt", "SEVOLT.KZS",
            "DIFFVOLT.KZS", "AVG.OUT", "SMP.OUT", "MAX.OUT"});
        ASSERT_TRUE(orvane.reader.isBound()) << orvane.reader.errorString().toStdString();
        ASSERT_NO_FATAL_FAILURE(seedCpu());
        // Both programs read one per-user store and find each other through one map.
        Registry::setRootFolder(orvane.registry.path());
        qputenv("ORVANE_SHM_NAMESPACE", ProgramProcess::shmNamespace().toUtf8());
        TVmrIPCMap::setBlockName(QStringLiteral("Global\\Tessaro_3.2"));
        orvane.startProgram();
        ASSERT_GE(orvane.waitForTrace("MainWindowShown", Long), 0);
        ASSERT_TRUE(waitFor(
            [&] {
                const TVmrIPCMap map(false);
                return map.GetTBPort() == orvane.toolbarPort && map.GetPort() == orvane.serverPort;
            },
            Long));
        qputenv("ToolbarPort", QByteArray::number(orvane.toolbarPort));
        create();
        failOnMessages();
        ASSERT_TRUE(waitFor(
            [&] {
                const TVmrSocketIPCClient &client = *main->IPCClient();
                return client.Registered() && client.RegisteredClients().contains("PX700");
            },
            Long));
    }
    void TearDown() override
    {
        TMessageBox::AnswerHook = nullptr;
        main.reset();
        orvane.stopPrograms();
        qunsetenv("ORVANE_SHM_NAMESPACE");
        EXPECT_TRUE(waitFor([] { return TSockConnection::liveThreadCount() == 0; }, Long));
    }

    // Beside the program it runs from the factory (running and marked for power-up), the
    // station's "CPU" holds another program and a plain file when the main application starts.
    void seedCpu()
    {
        commserver::TServerState state;
        ASSERT_EQ(state.open(orvane.work.path() + "/sys/bin", true), QString());
        commserver::TSimProgram program;
        quint32 id = 0;
        state.station(
            Field, [&](commserver::TSimStation &station, const commserver::TSimDevice &device) {
                program = station.program;
                id = device.id;
                return false;
            });
        ASSERT_NE(id, 0u);
        EXPECT_EQ(state.files().change(id, program.name, program.text, 0,
                      [](commserver::TSimFileSystem &files) {
                          files.store("CPU", "Boot.dld", "BEGIN\r\nEND\r\n", 0);
                          files.store("CPU", "notes.txt", "a note", 0);
                          return true;
                      }),
            commserver::TLoggerFiles::Change::Stored);
        factoryProgram = program.name;
        state.close();
    }

    // What the main application traced so far, gathered without blocking: the generator's send
    // runs on this thread.
    const QList<QByteArray> &gatheredTraces()
    {
        while (const std::optional<QByteArray> received = orvane.reader.receive(0))
            traces << *received;
        return traces;
    }

    // The station's "CPU" files as the server lists them now.
    QStringList cpuFiles(TDLDForm &page)
    {
        TFileManager &files = *page.FileManager;
        bool listed = false;
        const auto updated = files.OnFilesUpdated;
        files.OnFilesUpdated = [&](QObject *sender, const QString &station, int code) {
            listed = listed || station == Field;
            updated(sender, station, code);
        };
        EXPECT_TRUE(files.UpdateFilesList(Field));
        EXPECT_TRUE(waitFor([&] { return listed; }, Long));
        files.OnFilesUpdated = updated;
        return files.GetFileList(Field, "CPU").split("\r\n", Qt::SkipEmptyParts);
    }

    ProgramProcess orvane;
    QString factoryProgram;
    QList<QByteArray> traces;
    QStringList steps;
};

TEST_F(SendEndToEnd, AGeneratedProgramIsSentThroughTheMainApplicationAndReplacesTheOtherCpuFiles)
{
    // The station runs only the modular model's programs; the differential sensor takes an input
    // of the analog card.
    ASSERT_TRUE(
        newModularProgram(QStringLiteral("Field.KZW"), QStringLiteral("QL7423 8 Channel Analog")));
    main->ShowSensorsPage();
    TDatalogger &logger = *main->Session().CurrentDatalogger;
    ASSERT_TRUE(logger.SupportsTarbasic);
    ASSERT_TRUE(Kzscript::AddSensor(logger, "SEVOLT.KZS"));
    ASSERT_TRUE(Kzscript::AddSensor(logger, "DIFFVOLT.KZS"));

    // Yes to the offer and to the warning: the download window opens on the program.
    answerMessages({QMessageBox::Yes, QMessageBox::Yes});
    main->FinishStep();
    // From the download window's opening, through the send and the clean-up after it, the
    // window answers.
    StallWatchdog watchdog;
    TDLDForm &page = *main->DLDForm;
    EXPECT_TRUE(page.ltbResults->getText().contains("Datalogger Program Successfully Generated!"))
        << page.ltbResults->getText().toStdString();
    const QString generated = dir.file("data/Field.DLD");
    // The station knows the program's model by its first line.
    QFile program(generated);
    ASSERT_TRUE(program.open(QIODevice::ReadOnly));
    EXPECT_EQ(program.readLine().trimmed(), "'QL95X Modular");
    EXPECT_EQ(Registry::readString(Registry::CurrentUser, ProgramKey, "Program"),
        QDir::toNativeSeparators(generated));
    TFormDownload *form = page.DownloadDialog->form();
    ASSERT_NE(form, nullptr) << messages.join('|').toStdString();
    EXPECT_FALSE(form->isWide());
    ASSERT_TRUE(waitFor(
        [&] {
            return form->BtnSend->isEnabled()
                && !form->StationList->findItems(Field, Qt::MatchExactly).isEmpty();
        },
        Long));

    recordCleanUp(page, steps);
    form->StationList->findItems(Field, Qt::MatchExactly).first()->setSelected(true);
    form->BtnSend->click();
    ASSERT_TRUE(waitFor(
        [&] {
            return gatheredTraces().contains("Send in progress cleared by KZWin") && !page.Busy();
        },
        Long))
        << messages.join('|').toStdString();
    EXPECT_LT(watchdog.longest(), StallWatchdog::BudgetMs);

    // The main application held its send in progress from the send's start to its end.
    const qsizetype set = traces.indexOf("Send in progress set by KZWin");
    ASSERT_GE(set, 0);
    EXPECT_LT(set, traces.indexOf("Send in progress cleared by KZWin"));
    EXPECT_EQ(page.TargetStation(), Field);
    // One file at a time: the factory program loses its power-up mark before its delete; the
    // program sent stays.
    EXPECT_EQ(steps,
        QStringList({"unmark " + factoryProgram, "delete " + factoryProgram, "delete Boot.dld",
            "delete notes.txt"}));
    EXPECT_EQ(cpuFiles(page), QStringList {"Field.DLD"});
    // Kind 6 went once for the one kind 5.
    gatheredTraces();
    EXPECT_EQ(traces.count("Send in progress set by KZWin"), 1);
    EXPECT_EQ(traces.count("Send in progress cleared by KZWin"), 1);
    for (const QString &message : messages)
        EXPECT_FALSE(message.startsWith("Failed")) << message.toStdString();
}
