// The program download window against the stand-in server: the stations a file fits, a program
// send with its compile results, a file send with its run options and card erase, one start and
// one finish per send, a compressed copy the disk is slow to take, the file's name where the
// title has no room for it, and files or stations that cannot be sent to.
#include "ToolsFixture.h"

#include "client/files/FileManager.h"
#include "client/station/StationTools.h"
#include "tests/client/StandInStations.h"
#include "tools/download/DownloadDialog.h"
#include "tools/download/DownloadForm.h"
#include "tools/download/FileNameLabel.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <semaphore>

namespace {

// The disk takes the compressed copy of a program only once the test lets it, as a disk busy with
// other writers does.
class THeldDisk
{
public:
    THeldDisk()
    {
        TProgramStripper::CommitHook = [state = m_state] {
            state->reached = true;
            // A window that strips on its own thread would never let go: the test fails, not hangs.
            state->released.try_acquire_for(std::chrono::seconds(30));
            state->left = true;
        };
    }
    ~THeldDisk()
    {
        Release();
        if (m_state->reached) {
            EXPECT_TRUE(waitFor([this] { return m_state->left.load(); }));
        }
        TProgramStripper::CommitHook = nullptr;
    }
    THeldDisk(const THeldDisk &) = delete;
    THeldDisk &operator=(const THeldDisk &) = delete;

    bool Reached() const { return m_state->reached; }
    void Release()
    {
        if (!m_state->releasedOnce.exchange(true))
            m_state->released.release();
    }

private:
    struct TState
    {
        std::atomic<bool> reached {false};
        std::atomic<bool> left {false};
        std::atomic<bool> releasedOnce {false};
        std::binary_semaphore released {0};
    };
    std::shared_ptr<TState> m_state = std::make_shared<TState>();
};

// The window's thread ran an event posted now, after everything posted before it.
testing::AssertionResult eventsRun(QObject *receiver)
{
    bool ran = false;
    QTimer::singleShot(0, receiver, [&ran] { ran = true; });
    return waitFor([&ran] { return ran; });
}

struct ExtensionCase
{
    const char *extension;
    int fileType, extraType;
    bool wiring;
};

TEST(DownloadTypesTest, ExtensionsNameTheStationsTheyFit)
{
    const ExtensionCase cases[] = {
        {".q60", ldiQL60, 0, false},
        {".Q85", ldiQL85, 0, false},
        {".w85", ldiQL85, 0, true},
        {".q95", ldiQL95X, ldiQL95, false},
        {".W95", ldiQL95X, ldiQL95, true},
        {".q9x", ldiQL95X, 0, false},
        {".q80", ldiQL80, 0, false},
        {".q10", ldiQL1, 0, false},
        {".q40", ldiQL40, 0, false},
        {".DLD", 4, 0, false},
        {".obj", 0, 0, false},
        {".txt", 0, 0, false},
        {"", 0, 0, false},
    };
    for (const ExtensionCase &c : cases) {
        const TDownloadFileTypes types = TDownloadFileTypes::forExtension(c.extension);
        EXPECT_EQ(int(types.fileType), c.fileType) << c.extension;
        EXPECT_EQ(int(types.extraType), c.extraType) << c.extension;
        EXPECT_EQ(types.wiringFile, c.wiring) << c.extension;
    }
}

class DownloadTest : public ToolsFixture
{
protected:
    void SetUp() override
    {
        ToolsFixture::SetUp();
        connection->Connect();
        dialog.OnSendStart = [this](QObject *sender) {
            EXPECT_EQ(sender, &dialog);
            ++starts;
        };
        dialog.OnSendFinished
            = [this](QObject *, const QString &station, TDeviceTypeId type, const QString &path) {
                  finishes.append(QStringLiteral("%1 %2 %3").arg(station).arg(type).arg(path));
              };
    }

    // Opens the window for the file and waits for its station list.
    TFormDownload &open(const QString &file, bool runOptions = true)
    {
        dialog.Execute(file, runOptions);
        TFormDownload &form = *dialog.form();
        EXPECT_TRUE(waitFor([&] { return form.StationList->count() > 0; }, 10000));
        EXPECT_TRUE(waitFor([&] { return form.BtnSend->isEnabled(); }));
        return form;
    }
    static QStringList listed(const TFormDownload &form)
    {
        QStringList stations;
        for (int i = 0; i < form.StationList->count(); ++i)
            stations.append(form.StationList->item(i)->text());
        return stations;
    }
    static QString selected(const TFormDownload &form)
    {
        const QList<QListWidgetItem *> items = form.StationList->selectedItems();
        return items.size() == 1 ? items.first()->text() : QString();
    }
    static void choose(TFormDownload &form, const QString &station)
    {
        form.StationList->setCurrentRow(int(listed(form).indexOf(station)));
    }
    // Sends and waits for the window to close at the end of the send.
    void send(TFormDownload &form)
    {
        form.Send();
        EXPECT_TRUE(waitFor([&] { return !form.isVisible(); }, 10000));
    }
    QString runningProgram(const QString &station)
    {
        QString running;
        server.state().station(station, [&](commserver::TSimStation &s, const auto &) {
            running = s.program.name;
            return false;
        });
        return running;
    }
    // The files of a logger's device as the stand-in keeps them, after an optional change.
    QList<commserver::TSimFile> loggerFiles(const QString &station, const QString &device,
        const std::function<void(commserver::TSimFileSystem &)> &change = {})
    {
        QList<commserver::TSimFile> found;
        const auto id = server.state().device(station)->id;
        server.state().files().change(id, "Default.dld", "BEGIN\r\nEND\r\n",
            server.state().clock().now(), [&](commserver::TSimFileSystem &files) {
                if (change)
                    change(files);
                found = files.device(device)->files;
                return bool(change);
            });
        return found;
    }
    QStringList loggerFileNames(const QString &station, const QString &device)
    {
        QStringList names;
        for (const commserver::TSimFile &file : loggerFiles(station, device))
            names.append(file.name);
        return names;
    }
    // A card logger with two data files, a read-only one and a file that is not data.
    void cardWithDataFiles(const QString &station)
    {
        loggerFiles(station, "CRD", [](commserver::TSimFileSystem &files) {
            for (const char *name : {"one.dat", "two.DAT", "kept.dat", "notes.txt"})
                files.store("CRD", name, "data", 0);
            files.device("CRD")->find("kept.dat")->readOnly = true;
        });
    }
    QString finished(const QString &station, TDeviceTypeId type, const QString &file) const
    {
        return QStringLiteral("%1 %2 %3").arg(station).arg(type).arg(home.file(file));
    }

    TDownloadDialog dialog;
    int starts = 0;
    QStringList finishes;
};

TEST_F(DownloadTest, StationsListedFollowTheFile)
{
    TFormDownload &form = open(local("a.dld", "x"));
    EXPECT_EQ(listed(form),
        QStringList(
            {Field, "QL7XTD_Pump", "QL5_Weir", "QL60_Ridge", "QL40_Meadow", "QL1_Orchard"}));
    EXPECT_FALSE(form.isWide());
    EXPECT_EQ(form.width(), 178);
    EXPECT_EQ(form.lblDestination->text(), "Select the destination");
    EXPECT_EQ(selected(form), "");

    TFormDownload &q95 = open(local("b.q95", "x"));
    EXPECT_EQ(listed(q95), QStringList({Field}));
    EXPECT_EQ(q95.lblDestination->text(), "Selected datalogger");
    EXPECT_EQ(selected(q95), Field);
    EXPECT_TRUE(q95.isWide());
    EXPECT_EQ(q95.width(), 426);
    EXPECT_EQ(q95.windowTitle(), "Download b.q95");

    // A file no station fits lists them all; the target is chosen when listed.
    dialog.TargetStation = "QL60_Ridge";
    TFormDownload &q9x = open(local("c.q9x", "x"));
    EXPECT_EQ(listed(q9x).size(), 6);
    EXPECT_EQ(selected(q9x), "QL60_Ridge");
    // A new map keeps the station the user chose.
    choose(q9x, "QL5_Weir");
    addLogger(ldiQL85, "QL85_Card");
    ASSERT_TRUE(waitFor([&] { return listed(q9x).size() == 7; }, 10000));
    EXPECT_EQ(selected(q9x), "QL5_Weir");

    TFormDownload &wiring = open(local("d.w95", "x"));
    EXPECT_FALSE(wiring.cbRunNow->isEnabled());
    EXPECT_FALSE(wiring.cbRunOnStart->isEnabled());
    EXPECT_FALSE(wiring.rbEraseData->isEnabled());
    // Card options only follow "Run Now" for loggers with a card.
    TFormDownload &q60 = open(local("e.q60", "x"));
    ASSERT_TRUE(q60.rbEraseData->isEnabled());
    q60.cbRunNow->setChecked(false);
    EXPECT_FALSE(q60.rbEraseData->isEnabled());
    EXPECT_TRUE(q60.cbRunOnStart->isEnabled());
}

TEST_F(DownloadTest, NarrowWindowSendsAProgramAndShowsItsCompileResults)
{
    TFormDownload &form = open(local("prog.dld", "BEGIN\r\n  SCAN 5\r\nEND\r\n"), false);
    choose(form, Field);
    send(form);
    EXPECT_EQ(
        boxesWith("The program file has been sent to the datalogger.\r\nprog.dld compiled"), 1)
        << boxes.join("|").toStdString();
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(finishes, QStringList({finished(Field, ldiQL95, "prog.dld")}));
    EXPECT_EQ(runningProgram(Field), "prog.dld");
}

TEST_F(DownloadTest, ProgramThatDoesNotCompileShowsWhy)
{
    TFormDownload &form = open(local("bad.dld", "BEGIN\r\nERROR\r\nEND\r\n"), false);
    choose(form, Field);
    send(form);
    EXPECT_EQ(boxesWith("The attempt to send the program file to the station has failed.\r\n"
                        "Compile failed: line 2"),
        1)
        << boxes.join("|").toStdString();
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(finishes.size(), 1);
}

TEST_F(DownloadTest, WideWindowSendsAFileSetsItsRunOptionsAndShowsTheCompileResults)
{
    dialog.CompileResultsCaption = true;
    dialog.SetRunOnStart(true);
    TFormDownload &form = open(local("field.q95", "BEGIN\r\n  SCAN 1 ' fast\r\nEND\r\n"));
    form.cbCompress->setChecked(true);
    send(form);
    EXPECT_EQ(boxesWith("File size before stripping: 29\r\nFile size after stripping: 21\r\n"
                        "Size reduced by: 27.59%"),
        1)
        << boxes.join("|").toStdString();
    EXPECT_EQ(boxesWith("Compile Results\r\nfield_str.q95 compiled"), 1)
        << boxes.join("|").toStdString();
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(finishes, QStringList({finished(Field, ldiQL95, "field_str.q95")}));
    EXPECT_EQ(runningProgram(Field), "field_str.q95");
    const QList<commserver::TSimFile> cpu = loggerFiles(Field, "CPU");
    const auto sent = std::find_if(cpu.begin(), cpu.end(),
        [](const commserver::TSimFile &file) { return file.name == "field_str.q95"; });
    ASSERT_NE(sent, cpu.end());
    EXPECT_TRUE(sent->runNow);
    EXPECT_TRUE(sent->runOnPowerUp);
    EXPECT_TRUE(dialog.GetRunOnStart());
    EXPECT_TRUE(dialog.GetCompress());
}

TEST_F(DownloadTest, CardLoggerLosesItsDataFilesOnceTheProgramHasArrived)
{
    addLogger(ldiQL85, "QL85_Card");
    cardWithDataFiles("QL85_Card");
    // A program that never arrives costs no data.
    TFormDownload &missing = open(home.file("gone.q85"));
    missing.rbEraseData->setChecked(true);
    send(missing);
    EXPECT_EQ(boxesWith("does not exist"), 1) << boxes.join("|").toStdString();
    EXPECT_EQ(loggerFileNames("QL85_Card", "CRD").size(), 4);

    TFormDownload &form = open(local("card.q85", "BEGIN\r\nEND\r\n"));
    ASSERT_TRUE(form.rbEraseData->isEnabled());
    form.rbEraseData->setChecked(true);
    form.cbRunOnStart->setChecked(true);
    send(form);
    // The read-only data file stays, and the user is told.
    EXPECT_EQ(loggerFileNames("QL85_Card", "CRD"), QStringList({"kept.dat", "notes.txt"}));
    EXPECT_EQ(boxesWith("These card data files could not be deleted: kept.dat"), 1)
        << boxes.join("|").toStdString();
    EXPECT_EQ(runningProgram("QL85_Card"), "card.q85");
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(finishes.size(), 1);
    EXPECT_TRUE(dialog.GetEraseData());
}

// The list follows the station tools' map, the file manager sends by its own: a send to a station
// the file manager has not seen yet waits for its map instead of calling the station unknown.
TEST_F(DownloadTest, ASendWaitsForTheFileManagerToSeeANewStation)
{
    TFormDownload &form = open(local("card.q85", "BEGIN\r\nEND\r\n"));
    // Off the server, the file manager's map stays the one without the new logger.
    form.FileManager->DisconnectFromServer();
    addLogger(ldiQL85, "QL85_Card");
    ASSERT_TRUE(waitFor([&] { return listed(form).contains("QL85_Card"); }, 10000));
    choose(form, "QL85_Card");
    // The send waits in its activity window until the file manager has the map.
    QTimer::singleShot(0, &form, [&] {
        EXPECT_TRUE(form.Sending());
        form.FileManager->Connect();
    });
    send(form);
    EXPECT_EQ(boxesWith("not in the network map"), 0) << boxes.join("|").toStdString();
    EXPECT_EQ(runningProgram("QL85_Card"), "card.q85");
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(finishes, QStringList({finished("QL85_Card", ldiQL85, "card.q85")}));

    // A station that leaves the map while the send waits ends it, and another may be chosen.
    TFormDownload &again = open(local("late.q85", "BEGIN\r\nEND\r\n"));
    again.FileManager->DisconnectFromServer();
    addLogger(ldiQL85, "QL85_Late");
    ASSERT_TRUE(waitFor([&] { return listed(again).contains("QL85_Late"); }, 10000));
    choose(again, "QL85_Late");
    QTimer::singleShot(0, &again, [&] {
        EXPECT_TRUE(again.Sending());
        EXPECT_EQ(server.state().editNetwork(server.state().network().version(),
                      [](commserver::TSimNetwork &network) {
                          return network.deleteBranch(9, "QL85_Late");
                      }),
            commserver::TSimNetwork::Done);
    });
    again.Send();
    EXPECT_FALSE(again.Sending());
    EXPECT_EQ(boxesWith("The station is not in the network map: QL85_Late"), 1)
        << boxes.join("|").toStdString();
    EXPECT_TRUE(again.isVisible());
    EXPECT_FALSE(listed(again).contains("QL85_Late"));
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(finishes.size(), 2);
}

TEST_F(DownloadTest, ACardEraseTheWindowDidNotOfferIsNotMade)
{
    addLogger(ldiQL85, "QL85_Card");
    cardWithDataFiles("QL85_Card");
    // Without the network's own QL40 logger no station fits a file of that type.
    ASSERT_EQ(
        server.state().editNetwork(server.state().network().version(),
            [](commserver::TSimNetwork &network) { return network.deleteBranch(9, "ComPort_2"); }),
        commserver::TSimNetwork::Done);
    // A file of a logger without card options, sent to the card logger: no station fits it, so
    // all are listed, and the kept erase choice shows greyed out.
    dialog.SetEraseData(true);
    TFormDownload &form = open(local("other.q40", "BEGIN\r\nEND\r\n"));
    ASSERT_TRUE(form.rbEraseData->isChecked());
    ASSERT_FALSE(form.rbEraseData->isEnabled());
    choose(form, "QL85_Card");
    send(form);
    EXPECT_EQ(loggerFileNames("QL85_Card", "CRD").size(), 4);
    EXPECT_EQ(runningProgram("QL85_Card"), "other.q40");
    EXPECT_FALSE(dialog.GetEraseData());
}

TEST_F(DownloadTest, WiringFileLandsWithoutRunOptions)
{
    addLogger(ldiQL85, "QL85_Card");
    const QString before = runningProgram("QL85_Card");
    TFormDownload &form = open(local("wires.w85", "WIRING\r\n"));
    send(form);
    EXPECT_TRUE(loggerFileNames("QL85_Card", "CPU").contains("wires.w85"));
    EXPECT_EQ(runningProgram("QL85_Card"), before);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(finishes.size(), 1);
}

TEST_F(DownloadTest, SeriesWithoutFileSystemGetsAProgramSendInTheWideWindow)
{
    // The default network's QL1 Series station is the one the file fits.
    TFormDownload &form = open(local("tank.q10", "BEGIN\r\nEND\r\n"));
    ASSERT_TRUE(form.isWide());
    EXPECT_FALSE(form.cbRunNow->isEnabled());
    send(form);
    EXPECT_EQ(boxesWith("The program file has been sent to the datalogger."), 1)
        << boxes.join("|").toStdString();
    EXPECT_EQ(runningProgram("QL1_Orchard"), "tank.q10");
}

TEST_F(DownloadTest, FilesAndStationsThatCannotBeSentToAreReportedWithoutASend)
{
    struct Case
    {
        const char *file;
        bool runOptions;
        bool compress;
        const char *error;
    };
    QDir(home.path()).mkdir("folder.dld");
    QDir(home.path()).mkdir("folder.q95");
    const Case cases[] = {
        {"missing.q95", true, false, "does not exist"},
        {"missing.dld", false, false, "The file does not exist: "},
        {"folder.dld", false, false, "File Open Error: "},
        {"folder.q95", true, false, "Failed to open"},
        {"missing.dld", false, true, "Failed to open"},
    };
    for (const Case &c : cases) {
        boxes.clear();
        TFormDownload &form = open(home.file(c.file), c.runOptions);
        choose(form, Field);
        form.cbCompress->setChecked(c.compress);
        send(form);
        EXPECT_EQ(boxes.size(), 1) << c.file << boxes.join("|").toStdString();
        EXPECT_EQ(boxesWith(c.error), 1) << c.file << boxes.join("|").toStdString();
    }
    EXPECT_EQ(starts, 0);
    EXPECT_TRUE(finishes.isEmpty());
    EXPECT_EQ(loggerFileNames(Field, "CPU"), QStringList({"Default.dld"}));

    // No station chosen, or one the server no longer has: nothing sent, the window stays.
    boxes.clear();
    TFormDownload &none = open(local("a.dld", "x"));
    none.Send();
    EXPECT_EQ(boxesWith("Please select the datalogger"), 1);
    EXPECT_TRUE(none.isVisible());
    none.StationList->addItem("Gone");
    choose(none, "Gone");
    none.Send();
    EXPECT_EQ(boxesWith("The station is not in the network map: Gone"), 1)
        << boxes.join("|").toStdString();
    EXPECT_EQ(starts, 0);
}

// A program the station cannot keep, by its name or its size, is refused and the station keeps
// what it had, whichever form sends it: its program, its drives' files and its card's data, which
// the wide form was to erase.
TEST_F(DownloadTest, AProgramTheStationCannotKeepIsRefusedAndTheStationKeepsWhatItHad)
{
    addLogger(ldiQL85, "QL85_Card");
    cardWithDataFiles("QL85_Card");
    const QString tooLong = QString(61, u'n');
    // The drive holds 2 MiB.
    constexpr qint64 larger = 2 * 1024 * 1024 + 1;
    const QString badName = "The program file name was not valid.";
    const QString cpuFull = "The datalogger CPU is out of space.";
    const QString fileFailed = "Attempt to send the file to the station has failed. ";
    const struct
    {
        QString file;
        qint64 size;
        QString station;
        QString refusal;
    } cases[] = {
        {tooLong + ".dld", 12, "QL1_Orchard", badName},
        {"large.dld", larger, "QL1_Orchard", cpuFull},
        {tooLong + ".q85", 12, "QL85_Card", fileFailed + "The file name is not valid."},
        {"large.q85", larger, "QL85_Card", fileFailed + cpuFull},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        boxes.clear();
        const QString running = runningProgram(c.station);
        const QStringList cpu = loggerFileNames(c.station, "CPU");
        const QStringList card = loggerFileNames("QL85_Card", "CRD");
        const QString file = local(c.file, "BEGIN\r\nEND\r\n");
        ASSERT_TRUE(QFile(file).resize(c.size));
        TFormDownload &form = open(file);
        choose(form, c.station);
        if (form.isWide())
            form.rbEraseData->setChecked(true);
        send(form);
        EXPECT_EQ(boxes.size(), 1) << boxes.join("|").toStdString();
        EXPECT_EQ(boxesWith(c.refusal), 1) << boxes.join("|").toStdString();
        EXPECT_EQ(runningProgram(c.station), running);
        EXPECT_EQ(loggerFileNames(c.station, "CPU"), cpu);
        EXPECT_EQ(loggerFileNames("QL85_Card", "CRD"), card);
    }
    EXPECT_EQ(finishes.size(), 4);
}

TEST_F(DownloadTest, TheWindowAnswersWhileTheDiskHoldsTheCompressedCopy)
{
    const QString before = runningProgram(Field);
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "sent");
        boxes.clear();
        THeldDisk disk;
        TFormDownload &form = open(local("field.q95", "BEGIN\r\n  SCAN 1 ' fast\r\nEND\r\n"));
        form.cbCompress->setChecked(true);
        form.Send();
        ASSERT_TRUE(waitFor([&] { return disk.Reached(); }));
        // The window's events go on; the send waits for its copy and has shown nothing yet.
        EXPECT_TRUE(eventsRun(&form));
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(form.Sending());
        EXPECT_FALSE(form.BtnSend->isEnabled());
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
        EXPECT_EQ(starts, 0);
        if (cancel) {
            form.BtnCancel->click();
            EXPECT_FALSE(form.Sending());
            disk.Release();
            // Once the copy is in place and its news handled, still nothing was sent.
            ASSERT_TRUE(
                waitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }));
            EXPECT_TRUE(eventsRun(&form));
            EXPECT_FALSE(form.isVisible());
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
            EXPECT_EQ(starts, 0);
            EXPECT_TRUE(finishes.isEmpty());
            EXPECT_EQ(runningProgram(Field), before);
            continue;
        }
        disk.Release();
        EXPECT_TRUE(waitFor([&] { return !form.isVisible(); }, 10000));
        ASSERT_EQ(boxes.size(), 2) << boxes.join("|").toStdString();
        EXPECT_TRUE(boxes[0].startsWith("File size before stripping: 29\r\n"))
            << boxes[0].toStdString();
        EXPECT_TRUE(boxes[1].startsWith("field_str.q95 compiled")) << boxes[1].toStdString();
        EXPECT_EQ(starts, 1);
        EXPECT_EQ(finishes, QStringList({finished(Field, ldiQL95, "field_str.q95")}));
        EXPECT_EQ(runningProgram(Field), "field_str.q95");
    }
}

TEST_F(DownloadTest, TheWindowNamesItsFileWholeOrCutInTheMiddle)
{
    const struct
    {
        const char *name;
        bool cut;
    } cases[] = {
        {"a.dld", false},
        {"Weather station on the north ridge, hourly.dld", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        // The narrow form, whose title has the least room.
        TFormDownload &form = open(local(name, "x"), false);
        const TFileNameLabel &label = *form.lblFileName;
        ASSERT_EQ(form.width(), 178);
        EXPECT_EQ(label.toolTip(), name);
        EXPECT_EQ(label.text() != name, c.cut) << label.text().toStdString();
        if (c.cut) {
            EXPECT_TRUE(label.text().contains(QChar(0x2026))) << label.text().toStdString();
            EXPECT_TRUE(label.text().startsWith(name.left(3))) << label.text().toStdString();
            EXPECT_TRUE(label.text().endsWith(name.right(4))) << label.text().toStdString();
        }
        // Nothing clipped: the text fits the label, and the label the window.
        EXPECT_LE(
            label.fontMetrics().horizontalAdvance(label.text()), label.contentsRect().width());
        EXPECT_GT(label.width(), 0);
        EXPECT_TRUE(form.rect().contains(label.geometry()));
        EXPECT_TRUE(label.isVisible());
    }
}

} // namespace
