// The commands the main window keeps out of its menus, run through their menu items: the
// network backup and restore with the window's settings files, the computer's packet-network
// address, the server's logs to disk, and the calibration wizard.
#include "app/backup/FormBackup.h"
#include "app/backup/SimpleBackupDialog.h"
#include "app/calibration/CalibrationWizard.h"
#include "app/calibration/FormCal.h"
#include "client/server/ServerSettings.h"
#include "client/settings/SettingsStream.h"
#include "messaging/proxies/VmrTessaroDeviceProxy.h"
#include "messaging/server/ServerConnection.h"
#include "platform/CommonDialogs.h"
#include "platform/IniFile.h"
#include "stand-ins/commserver/store/StoredBackup.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/OwnTrash.h"

#include <QAction>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

namespace {

// Runs the hidden commands by triggering their actions directly, so a command that no menu shows
// can still be tested. The helpers keep no state of their own: they work on the window in form and
// the folder in work, both inherited, and those that reach the window need start() to have run
// first. Message texts gather in boxes, so a test clears that list before a step whose boxes it
// compares as a whole.
class HiddenCommandsTest : public MainWindowFixture
{
protected:
    void TearDown() override
    {
        // The hook is static and outlives the test, while the lambda set by the address test
        // refers to that test's local lists. Clearing it first keeps a prompt during the base
        // class's teardown from reaching lists that no longer exist.
        TCommonDialogs::TextAnswerHook = nullptr;
        MainWindowFixture::TearDown();
    }

    // The packet-network computer address the server keeps for a port, read from the port's own
    // settings: the window only ever writes it.
    std::optional<quint16> portComputerID(const QString &port)
    {
        constexpr quint32 ZorvikComputerIDSetting = 79;
        TVmrTessaroDeviceProxy proxy(form->ServerConnection->GetMainProxy(), port, ldiZorvikPort);
        // Stays empty when no answer comes or when the answer lacks the setting; a comparison with
        // a number then fails in the calling test.
        std::optional<quint16> id;
        bool answered = false;
        // Set before the enumeration starts, so that the first notification finds its handler.
        proxy.OnSettingsEnumerateNotification = [&](quint32, TVmrMsg *msg) {
            SettingsStream::read(*msg, [&](quint32 setting, TVmrStream &value) {
                if (setting == ZorvikComputerIDSetting)
                    id = value.readUint2();
            });
            answered = true;
        };
        proxy.SettingsEnumerateStartCmd(1, false);
        // An EXPECT, since ASSERT cannot be used in a function that returns a value. After a
        // timeout the enumeration is still stopped and the empty result returned.
        EXPECT_TRUE(waitFor([&] { return answered; }));
        proxy.SettingsEnumerateStopCmd(1);
        return id;
    }

    void restart()
    {
        // Closing goes on after close() returns, so the window is destroyed only once it has
        // hidden. The new window then starts on the same work folder and finds what the old one
        // left there.
        form->close();
        ASSERT_TRUE(waitFor([&] { return form->isHidden(); }, 15000));
        form.reset();
        ASSERT_NO_FATAL_FAILURE(start());
    }

    QString iniPath() const { return work.path() + "/sys/inifiles/ORVANE.ini"; }
    // Gives null for a name the window does not have, and callers use the result unchecked: the
    // name must be the action's exact object name.
    QAction *command(const char *name) const { return form->findChild<QAction *>(name); }

    // Runs the backup command; once its form can reach the server, act presses its buttons.
    // A form still open long after that is cancelled, failing the test.
    void runBackup(const std::function<void(TFormBackup *)> &act)
    {
        // The timer is local and starts before the trigger, so it can act only while the dialog
        // runs its event loop inside trigger(). If the command returned with its form still open,
        // the timer would be gone and act would not run.
        QTimer timer;
        timer.setInterval(5);
        bool acted = false;
        // Counts from here, so the twenty seconds include the time the form needs to appear and
        // reach the server.
        QDeadlineTimer limit(20000);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            // Looked up at every tick, because the form may not exist yet when the first ones
            // come.
            TFormBackup *dialog = form->SimpleBackupDialog->form();
            if (!dialog || !dialog->isVisible() || !dialog->ServerSettings->Server())
                return;
            if (!acted) {
                acted = true;
                act(dialog);
            } else if (limit.hasExpired()) {
                ADD_FAILURE() << "the backup dialog stayed open";
                dialog->BtnCancel->click();
            }
        });
        timer.start();
        command("miBackupRestore")->trigger();
    }
};

} // namespace

TEST_F(HiddenCommandsTest, ARestoreBringsBackTheNetworkAndTheSettingsTheWindowHolds)
{
    QDir().mkpath(work.path() + "/sys/inifiles");
    // Gives the backup an explicit false to carry, which the restore must bring back after the box
    // is ticked further down.
    TIniFile(iniPath()).writeBool("Options", "ClockPaused", false);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(select("QL95_Field"));
    EXPECT_FALSE(command("miBackupRestore")->isVisible());

    const QString backup = work.path() + "/network.bkp";
    QString offered;
    runBackup([&](TFormBackup *dialog) {
        offered = dialog->EditFilename->text();
        dialog->EditFilename->setText(backup);
        dialog->BtnBackup->click();
    });
    // Both sides are cleaned so that a doubled separator or the like does not count as a
    // difference.
    EXPECT_EQ(QDir::cleanPath(offered), QDir::cleanPath(work.path() + "/ORVANE.bkp"));
    EXPECT_EQ(boxes, QStringList({"Network backed up to " + backup}));
    EXPECT_EQ(TIniFile(iniPath()).readString("Main", "backupfilename"), backup);

    // Three things change after the backup: a station goes, the clock is paused and the window
    // connects. The restore has to undo the first two and must not run over the open connection.
    ASSERT_TRUE(form->VmrNetworkMap->DeleteBranch("QL60_Ridge"));
    ASSERT_TRUE(waitFor([&] { return !button("QL60_Ridge"); }));
    form->cbPauseClock->setChecked(true);
    form->connectLogger(false);
    ASSERT_TRUE(waitFor([&] { return form->ConnState() == csConnected; }));

    boxes.clear();
    // Starts as connected, so the check below also fails if no box ever asks for an answer.
    TConnectionState atRestore = csConnected;
    answer = [&](const TMessageBox::Request &) {
        // Samples the state while the box is up; after the dialog closes it would be too late to
        // tell what came first.
        atRestore = form->ConnState();
        return QMessageBox::Ok;
    };
    runBackup([&](TFormBackup *dialog) {
        // The second dialog offers the name typed into the first one, as it was stored under
        // backupfilename.
        EXPECT_EQ(dialog->EditFilename->text(), backup);
        dialog->BtnRestore->click();
    });
    EXPECT_EQ(boxes, QStringList({"Network loaded"}));
    EXPECT_EQ(atRestore, csDisconnected) << "the window leaves its datalogger first";
    EXPECT_TRUE(waitFor([&] { return button("QL60_Ridge") != nullptr; }));
    EXPECT_FALSE(form->cbPauseClock->isChecked())
        << "the window holds the restored settings, which its next save keeps";
    // The restore has replaced the settings by now, and the file name must still be there
    // afterwards.
    EXPECT_EQ(TIniFile(iniPath()).readString("Main", "backupfilename"), backup);
}

// A backup whose map names stations alike but for letter case (made by an older server, edited by
// hand) is restored as a start takes such a stored map: the station added later gets a free name,
// its settings and the server's data files follow it, and the window says which station got
// which name.
TEST_F(HiddenCommandsTest, ARestoredBackupOfNamesAlikeButForCaseNamesThemApart)
{
    // The restore takes stations out of the bar, whose settings go to the trash.
    const OwnTrash trash;
    ASSERT_NO_FATAL_FAILURE(start());
    form->RenameStn("QL40_Meadow", "TWIN");
    ASSERT_TRUE(waitFor([&] { return button("TWIN") != nullptr; }, 10000));
    ASSERT_NO_FATAL_FAILURE(select("TWIN"));
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_NO_FATAL_FAILURE(collect(true));
    // The action toggles: triggered while connected, it disconnects.
    form->actConnect->trigger();
    const QString settings = work.path() + "/sys/inifiles/";
    const QString server = work.path() + "/sys/bin/";
    // A mark that travels with the file. Found later in TWIN_2.ini, it proves that the file was
    // moved and not newly made.
    TIniFile(settings + "TWIN.ini").writeString("Main", "Whose", "TWIN");
    QFile collected(server + "TWIN_Public.dat");
    ASSERT_TRUE(collected.open(QIODevice::ReadOnly));
    const QByteArray records = collected.readAll();
    collected.close();
    // Without records the comparison at the end could hold between two empty files.
    ASSERT_FALSE(records.isEmpty());

    const QString file = work.path() + "/network.bkp";
    runBackup([&](TFormBackup *dialog) {
        dialog->EditFilename->setText(file);
        dialog->BtnBackup->click();
    });
    commserver::StoredBackup::TBackup backup;
    ASSERT_EQ(
        commserver::StoredBackup::read(file, backup), commserver::StoredBackup::ReadOutcome::Read);
    // The blank before and the line end after pin the whole name. The check matters because a
    // replace without a match changes nothing, and the test would then restore an ordinary map.
    ASSERT_TRUE(backup.network.contains(" QL5_Weir\n"));
    // The map now holds Twin, which was QL5_Weir, and TWIN, which was QL40_Meadow.
    backup.network.replace(" QL5_Weir\n", " Twin\n");
    ASSERT_TRUE(commserver::StoredBackup::write(file, backup));

    boxes.clear();
    // No file name is typed here: the dialog offers the one used for the backup.
    runBackup([&](TFormBackup *dialog) { dialog->BtnRestore->click(); });
    // The two boxes are counted and then looked up by text, so their order does not matter.
    ASSERT_TRUE(waitFor([&] { return button("TWIN_2") && boxes.size() == 2; }, 10000))
        << boxes.join('\n').toStdString();
    EXPECT_TRUE(boxes.contains("Network loaded"));
    EXPECT_TRUE(boxes.contains("The restored network named stations alike but for letter case, "
                               "which cannot be told apart.\r\nThe station TWIN is now named "
                               "TWIN_2."))
        << boxes.join('\n').toStdString();
    EXPECT_TRUE(button("Twin") && !button("TWIN"));
    EXPECT_EQ(TIniFile(settings + "TWIN_2.ini").readString("Main", "Whose"), "TWIN");
    EXPECT_FALSE(QFile::exists(settings + "TWIN.ini"));
    // The pattern finds old and new names alike, and the filter keeps those without a 2 after the
    // underscore: TWIN_Public.dat would remain and fail the test, TWIN_2_Public.dat drops out.
    // QDir matches its patterns without regard to case but the expression does not, so files of
    // the station Twin drop out too.
    EXPECT_EQ(
        QDir(server).entryList({"TWIN_*"}, QDir::Files).filter(QRegularExpression("^TWIN_[^2]")),
        QStringList());
    QFile moved(server + "TWIN_2_Public.dat");
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), records);
}

TEST_F(HiddenCommandsTest, TheCalibrationCommandOpensTheWizardForTheConnectedDatalogger)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(select("QL60_Ridge"));
    QAction *calibrate = command("miCalibrate");
    EXPECT_FALSE(calibrate->isVisible());
    // A hidden command is never enabled; shown, it follows the connection.
    calibrate->setVisible(true);
    EXPECT_FALSE(calibrate->isEnabled());
    form->connectLogger(false);
    ASSERT_TRUE(waitFor([&] { return form->ConnState() == csConnected; }));
    EXPECT_TRUE(calibrate->isEnabled());
    calibrate->setVisible(false);

    calibrate->trigger();
    // The wizard does not exist until the command has made it, hence the null check, and it counts
    // as open once it is visible and ready.
    ASSERT_TRUE(waitFor(
        [&] {
            const TFormCal *wizard = form->CalibrationWizard->calWizard();
            return wizard && wizard->isVisible() && wizard->Ready();
        },
        15000));
    EXPECT_EQ(form->CalibrationWizard->calWizard()->station(), "QL60_Ridge");
    form->CalibrationWizard->calWizard()->close();
}

TEST_F(HiddenCommandsTest, TheComputersAddressIsAskedForUntilValidAndKeptByServerAndPorts)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // The first run gave the server its address.
    ASSERT_TRUE(waitFor([&] { return form->ServerSettings->ZorvikComputerID() == 4093; }));
    QAction *address = command("miComputerZVAddress");
    EXPECT_FALSE(address->isVisible());

    // One answer per prompt: 4095 and 0 lie just outside the range, "twelve" is no number, and 12
    // is taken. That makes four prompts and three range messages. The list must not run out, as
    // takeFirst() needs an entry.
    QStringList typed {"4095", "0", "twelve", "12"};
    QList<TCommonDialogs::TextRequest> asked;
    TCommonDialogs::TextAnswerHook
        = [&](const TCommonDialogs::TextRequest &request) -> std::optional<QString> {
        asked << request;
        return typed.takeFirst();
    };
    // The hook answers at once, so the whole exchange is over when trigger() returns and the
    // prompts can be counted without waiting.
    address->trigger();
    ASSERT_EQ(asked.size(), 4);
    EXPECT_EQ(asked[0].caption, "Change Computers Global Zorvik Address");
    EXPECT_EQ(asked[0].prompt, "Enter a new global Zorvik address for the computer.");
    EXPECT_EQ(asked[0].text, "4093");
    EXPECT_EQ(asked[1].text, "4095") << "asked again with what was typed";
    const QString range = "The Zorvik computer ID must fall in the range 0 < ID < 4095 .";
    EXPECT_EQ(boxes, QStringList({range, range, range}));
    EXPECT_TRUE(waitFor([&] { return form->ServerSettings->ZorvikComputerID() == 12; }));
    // Read from the port itself, which shows that the address went further than the server's own
    // setting.
    EXPECT_EQ(portComputerID("ZorvikBase_1"), 12);

    // Cancel changes nothing.
    TCommonDialogs::TextAnswerHook =
        [](const TCommonDialogs::TextRequest &) -> std::optional<QString> { return std::nullopt; };
    address->trigger();
    // There is no event to wait for when nothing should change, so a wrong change gets some time
    // to arrive.
    runEventsFor(100);
    EXPECT_EQ(form->ServerSettings->ZorvikComputerID(), 12);

    ASSERT_NO_FATAL_FAILURE(restart());
    // The second start must keep 12 and not give the server the first run's 4093 again.
    EXPECT_TRUE(waitFor([&] { return form->ServerSettings->ZorvikComputerID() == 12; }));
    EXPECT_EQ(portComputerID("ZorvikBase_1"), 12);
}

TEST_F(HiddenCommandsTest, SaveLogsSendsItsTickAndFollowsTheServersLowLevelLog)
{
    ASSERT_NO_FATAL_FAILURE(start());
    QAction *saveLogs = command("miSaveLogs");
    EXPECT_FALSE(saveLogs->isVisible());
    // The first run put the logs on disk, which ticks the item.
    const TLogCtrl onDisk {true, 5, 1440000};
    ASSERT_TRUE(waitFor([&] { return form->ServerSettings->LowSettings() == onDisk; }));
    EXPECT_TRUE(waitFor([&] { return saveLogs->isChecked(); }));

    saveLogs->trigger(); // unticks and sends
    // Differs from onDisk in the first member alone: the tick must leave the other two values as
    // they were.
    const TLogCtrl offDisk {false, 5, 1440000};
    // One tick changes four logs. They are awaited together, so that a state with some of them
    // still on disk does not end the wait.
    ASSERT_TRUE(waitFor([&] {
        const TServerSettings &server = *form->ServerSettings;
        return server.TranSettings() == offDisk && server.CommSettings() == offDisk
            && server.StateSettings() == offDisk && server.LowSettings() == offDisk;
    }));
    EXPECT_FALSE(saveLogs->isChecked());

    // A change from elsewhere ticks the item without sending anything.
    int sent = 0;
    // QAction emits triggered for a click or trigger(), not when code sets the tick, so the count
    // tells a command from a mere update.
    QObject::connect(saveLogs, &QAction::triggered, [&] { ++sent; });
    // A second settings client on the same connection plays the other program.
    TServerSettings other;
    other.SetServerConnection(form->ServerConnection);
    ASSERT_TRUE(waitFor([&] { return other.Server() != nullptr; }));
    other.SetLowSettings(onDisk);
    EXPECT_TRUE(waitFor([&] { return saveLogs->isChecked(); }));
    EXPECT_EQ(sent, 0);
    // The window must not pass the new tick on to the logs that the other client left alone.
    EXPECT_EQ(form->ServerSettings->TranSettings(), offDisk);
    // Detached while the window's connection still exists.
    other.SetServerConnection(nullptr);
}
