// The network backup and restore dialog against the stand-in server: a backup taken, the
// network and a settings file changed, and both brought back by a restore; the outcomes the
// server reports, and which of them close the dialog.
#include "app/backup/FormBackup.h"
#include "app/backup/SimpleBackupDialog.h"
#include "client/server/ServerSettings.h"
#include "tests/tools/ToolsFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// Holds the dialog and a settings file that lies within the backup's file pattern. OnBeforeRestore
// logs the file's contents at that moment, which shows whether the callback came before the
// restore replaced the file.
class BackupDialogTest : public ToolsFixture
{
protected:
    void SetUp() override
    {
        ToolsFixture::SetUp();
        dialog.ServerConnection = &*connection;
        dialog.OnBeforeRestore = [this](QObject *) { log.append("before restore: " + ini()); };
        connection->Connect();
        // QFile::open creates no folders, so the folder has to be there before writeIni.
        QDir().mkpath(work.file("sys/inifiles"));
        writeIni("[Main]\ncurrLgr=QL5_Weir\n");
    }
    QString iniPath() const { return work.file("sys/inifiles/ORVANE.ini"); }
    QString ini() const
    {
        QFile file(iniPath());
        // A file that cannot be opened reads as empty text, so a comparison with it fails instead
        // of ending the test.
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }
    void writeIni(const QByteArray &contents)
    {
        QFile file(iniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
    }

    // Runs the dialog: once its form shows, act presses its buttons; when the form is still
    // open after the boxes it made come to expectedBoxes, Cancel ends it.
    bool run(QString &fileName, const std::function<void(TFormBackup *)> &act,
        qsizetype expectedBoxes = -1)
    {
        // execute() returns only when the dialog has ended, so the buttons are pressed from a
        // timer that fires in the event loop running meanwhile. The handler refers to locals of
        // run(), which is sound because the timer is deleted before run() returns.
        auto *timer = new QTimer;
        timer->setInterval(5);
        bool acted = false;
        QElapsedTimer running;
        running.start();
        QObject::connect(timer, &QTimer::timeout, [&, timer] {
            // Fetched on each tick, because the form may not exist yet when the first ones come.
            TFormBackup *form = dialog.form();
            // Its session is open once the form's component knows the server.
            if (!form || !form->isVisible() || !form->ServerSettings->Server())
                return;
            // Cancel after ten seconds turns a form that does not close into a failure rather than
            // a test that never ends.
            if (running.hasExpired(10000)) {
                ADD_FAILURE() << "the form stayed open";
                form->BtnCancel->click();
            } else if (!acted) {
                // Set before act is called: the click may open a message box or run an event loop
                // of its own, and a tick arriving then would press the button a second time.
                acted = true;
                act(form);
            } else if (expectedBoxes >= 0 && boxes.size() >= expectedBoxes) {
                // Reached only when the form has outlived its boxes, so the flag tells an outcome
                // that keeps the form open from one that closes it. With expectedBoxes at -1 this
                // branch is not taken.
                stillOpen = true;
                form->BtnCancel->click();
            }
        });
        timer->start();
        // The timer is already started but cannot fire before execute() runs an event loop, so
        // this reset still comes ahead of the first tick.
        stillOpen = false;
        const bool result = dialog.execute(spec(), fileName);
        delete timer;
        return result;
    }
    QString spec() const { return work.file("sys/inifiles/*.*") + "\r\n"; }

    TSimpleBackupDialog dialog;
    bool stillOpen = false;
};

TEST_F(BackupDialogTest, ARestoreBringsBackTheNetworkAndTheSettingsFilesOfTheBackup)
{
    const QString backup = work.file("ORVANE.bkp");
    const QStringList before = deviceNames();
    QString name = backup;
    ASSERT_TRUE(run(name, [](TFormBackup *form) { form->BtnBackup->click(); }));
    EXPECT_EQ(boxes, QStringList {"Network backed up to " + backup});
    EXPECT_EQ(name, backup);
    EXPECT_TRUE(log.isEmpty()) << "a backup leaves the logger connection alone";

    // The branch is deleted in the server's own state, not through the dialog. The edit names the
    // network version it is based on, read just before.
    ASSERT_EQ(
        server.state().editNetwork(server.state().network().version(),
            [](commserver::TSimNetwork &network) { return network.deleteBranch(9, "ComPort_1"); }),
        commserver::TSimNetwork::Done);
    // Without a real change here, finding the old device names after the restore would prove
    // nothing.
    ASSERT_NE(deviceNames(), before);
    writeIni("[Main]\ncurrLgr=\n");

    boxes.clear();
    ASSERT_TRUE(run(name, [](TFormBackup *form) { form->BtnRestore->click(); }));
    EXPECT_EQ(boxes, QStringList {"Network loaded"});
    // The logged text is the changed file, with nothing after "currLgr=", so the callback ran
    // before the old file was put back.
    EXPECT_EQ(log, QStringList {"before restore: [Main]\ncurrLgr=\n"})
        << "the owner leaves its logger before the server restores";
    EXPECT_EQ(deviceNames(), before);
    EXPECT_EQ(ini(), "[Main]\ncurrLgr=QL5_Weir\n");
}

// In each case one box appears and execute() returns false. The cases differ in what follows: a
// refused backup leaves the form open for another try, a failed restore closes it.
TEST_F(BackupDialogTest, ARefusedBackupKeepsTheDialogOpenAndAFailedRestoreClosesIt)
{
    struct Case
    {
        const char *name;
        QString file;
        bool restore;
        QString message;
    };
    QFile damaged(work.file("damaged.bkp"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("no backup");
    // QFile buffers what is written; closing puts the bytes on disk before the server reads the
    // file.
    damaged.close();
    const Case cases[] = {
        {"a backup into a missing folder", work.file("none/ORVANE.bkp"), false,
            "Error backing up Network.\r\nAn invalid filename was specified"},
        {"a backup without a name", QString(), false,
            "Error backing up Network.\r\nAn invalid filename was specified"},
        {"a restore of a missing file", work.file("missing.bkp"), true,
            "Error restoring Network.\r\nAn invalid file name was specified."},
        {"a restore of a damaged file", damaged.fileName(), true,
            "Error restoring Network.\r\nThe snapshot file appears to be corrupt."},
    };
    for (const Case &c : cases) {
        boxes.clear();
        QString name = c.file;
        const auto press = [&c](TFormBackup *form) {
            (c.restore ? form->BtnRestore : form->BtnBackup)->click();
        };
        // One box is expected, after which run() cancels a form that is still open. The result is
        // false either way, so only stillOpen tells the two endings apart.
        EXPECT_FALSE(run(name, press, 1)) << c.name;
        EXPECT_EQ(boxes, QStringList {c.message}) << c.name;
        EXPECT_EQ(stillOpen, !c.restore) << c.name;
        EXPECT_EQ(name, c.file) << c.name << ": the name is kept only for a success";
    }
}

// Calls the message functions directly, without a dialog or server. One code can mean different
// things for the two: 3 is a lack of resources for a backup but a bad transaction number for a
// restore. A code without wording of its own leaves the bare heading, as 9 does for both, though a
// restore with 0 gives no text at all.
TEST_F(BackupDialogTest, OutcomesAreReportedInTheServersWords)
{
    struct Case
    {
        quint32 outcome;
        QString backup;
        QString restore;
    };
    const QString backupError = "Error backing up Network.\r\n";
    const QString restoreError = "Error restoring Network.\r\n";
    const Case cases[] = {
        {0, backupError, ""},
        {1, "Network backed up to /w/ORVANE.bkp", "Network loaded"},
        {3,
            backupError
                + "There are insufficient resources (generally disc space or rights) to create "
                  "the file.",
            restoreError + "An invalid transaction number was specified."},
        {5, backupError,
            restoreError + "The backup file\u2019s version is not supported by this server."},
        {7, backupError, restoreError + "There are other transactions modifying the network."},
        {8, backupError, restoreError + "The network is locked by another client."},
        {9, backupError, restoreError},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TFormBackup::backupMessage(c.outcome, "/w/ORVANE.bkp"), c.backup) << c.outcome;
        // The file list and the error text are passed for each outcome, yet none of these messages
        // contains them; outcome 2, checked below, does use them.
        EXPECT_EQ(TFormBackup::restoreMessage(c.outcome, "/w/a.ini", "refused"), c.restore)
            << c.outcome;
    }
    // Files the server restored have no error text and are left out; the rest keep its order.
    EXPECT_EQ(TFormBackup::restoreMessage(2, "/w/a.ini\r\n/w/b.ini\r\n/w/c.ini",
                  "outside the folder\r\n\r\nnot a plain name"),
        "The network was loaded, but the following files could not be restored.\r\n"
        "/w/a.ini: outside the folder\r\n/w/c.ini: not a plain name\r\n");
}

} // namespace
