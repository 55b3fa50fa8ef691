// The commands this edition keeps out of the menus: backing up and restoring the server's
// network with the settings files, and the field calibration wizard. They work as shown ones
// do; tests reach them through their menu items.
#include "app/FormMain.h"
#include "app/backup/SimpleBackupDialog.h"
#include "app/calibration/CalibrationWizard.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <QAction>
#include <QDir>

void TFormMain::createHiddenCommands()
{
    SimpleBackupDialog = new TSimpleBackupDialog(this);
    SimpleBackupDialog->ServerConnection = ServerConnection;
    // The restored network and settings files replace what the connection stands on.
    SimpleBackupDialog->OnBeforeRestore = [this](QObject *) {
        GoToDisconnectState(false);
        restoreAsked = true;
    };
    CalibrationWizard = new TCalibrationWizard(this);
    CalibrationWizard->ServerConnection = ServerConnection;
    QAction *backup = findChild<QAction *>("miBackupRestore");
    backup->setEnabled(true);
    QObject::connect(backup, &QAction::triggered, this, &TFormMain::miBackupRestoreClick);
    QObject::connect(findChild<QAction *>("miCalibrate"), &QAction::triggered, this,
        [this] { CalibrationWizard->Execute(FCurrLgr); });
}

void TFormMain::miBackupRestoreClick()
{
    QString fileName = InifileApp->readString(QStringLiteral("Main"),
        QStringLiteral("backupfilename"), QDir(FWorkDir).filePath(productName() + ".bkp"));
    const QString files = Paths::settingsDir(FWorkDir) + QStringLiteral("*.*");
    restoreAsked = false;
    if (!SimpleBackupDialog->execute(files, fileName))
        return;
    // A restore put the settings files back as they were: the window takes their values again,
    // so that its next save does not write the old ones over them.
    if (restoreAsked)
        LoadOptions();
    InifileApp->writeString(QStringLiteral("Main"), QStringLiteral("backupfilename"), fileName);
}
