// The commands the main window keeps out of its menus, run through their menu items: the
// network backup and restore with the window's settings files, and the calibration wizard.
#include "app/backup/FormBackup.h"
#include "app/backup/SimpleBackupDialog.h"
#include "app/calibration/CalibrationWizard.h"
#include "app/calibration/FormCal.h"
#include "client/server/ServerSettings.h"
#include "platform/IniFile.h"
#include "tests/app/MainWindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

class HiddenCommandsTest : public MainWindowFixture
{
protected:
    QString iniPath() const { return work.path() + "/sys/inifiles/ORVANE.ini"; }
    QAction *command(const char *name) const { return form->findChild<QAction *>(name); }

    // Runs the backup command; once its form can reach the server, act presses its buttons.
    // A form still open long after that is cancelled, failing the test.
    void runBackup(const std::function<void(TFormBackup *)> &act)
    {
        QTimer timer;
        timer.setInterval(5);
        bool acted = false;
        QDeadlineTimer limit(20000);
        QObject::connect(&timer, &QTimer::timeout, [&] {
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
    EXPECT_EQ(QDir::cleanPath(offered), QDir::cleanPath(work.path() + "/ORVANE.bkp"));
    EXPECT_EQ(boxes, QStringList({"Network backed up to " + backup}));
    EXPECT_EQ(TIniFile(iniPath()).readString("Main", "backupfilename"), backup);

    ASSERT_TRUE(form->VmrNetworkMap->DeleteBranch("QL60_Ridge"));
    ASSERT_TRUE(waitFor([&] { return !button("QL60_Ridge"); }));
    form->cbPauseClock->setChecked(true);
    form->connectLogger(false);
    ASSERT_TRUE(waitFor([&] { return form->ConnState() == csConnected; }));

    boxes.clear();
    TConnectionState atRestore = csConnected;
    answer = [&](const TMessageBox::Request &) {
        atRestore = form->ConnState();
        return QMessageBox::Ok;
    };
    runBackup([&](TFormBackup *dialog) {
        EXPECT_EQ(dialog->EditFilename->text(), backup);
        dialog->BtnRestore->click();
    });
    EXPECT_EQ(boxes, QStringList({"Network loaded"}));
    EXPECT_EQ(atRestore, csDisconnected) << "the window leaves its datalogger first";
    EXPECT_TRUE(waitFor([&] { return button("QL60_Ridge") != nullptr; }));
    EXPECT_FALSE(form->cbPauseClock->isChecked())
        << "the window holds the restored settings, which its next save keeps";
    EXPECT_EQ(TIniFile(iniPath()).readString("Main", "backupfilename"), backup);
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
    ASSERT_TRUE(waitFor(
        [&] {
            const TFormCal *wizard = form->CalibrationWizard->calWizard();
            return wizard && wizard->isVisible() && wizard->Ready();
        },
        15000));
    EXPECT_EQ(form->CalibrationWizard->calWizard()->station(), "QL60_Ridge");
    form->CalibrationWizard->calWizard()->close();
}
