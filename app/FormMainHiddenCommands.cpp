// The commands this edition keeps out of the menus: backing up and restoring the server's
// network with the settings files, the computer's packet-network address, the server's logs to
// disk, and the field calibration wizard. They work as shown ones do; tests reach them through
// their menu items.
#include "app/FormMain.h"
#include "app/MainTexts.h"
#include "app/backup/SimpleBackupDialog.h"
#include "app/calibration/CalibrationWizard.h"
#include "client/server/ServerSettings.h"
#include "client/settings/DeviceSettings.h"
#include "platform/CommonDialogs.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <QAction>
#include <QDir>

namespace {

// The packet-network addresses a computer may take; 0 and 4095 are not addresses.
constexpr int LowestZorvikComputerID = 1;
constexpr int HighestZorvikComputerID = 4094;

} // namespace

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

    QAction *address = findChild<QAction *>("miComputerZVAddress");
    address->setEnabled(true);
    QObject::connect(address, &QAction::triggered, this, &TFormMain::miComputerZVAddressClick);
    // The tick shows what the server does with its low-level log; only the user's click sends.
    QAction *saveLogs = findChild<QAction *>("miSaveLogs");
    saveLogs->setEnabled(true);
    saveLogs->setCheckable(true);
    QObject::connect(saveLogs, &QAction::triggered, this, &TFormMain::LogToDisk);
    ServerSettings->OnSettingsChanged = [this, saveLogs](QObject *, const TServerSettingSet &) {
        saveLogs->setChecked(ServerSettings->LowSettings().toDisc);
    };
}

void TFormMain::miComputerZVAddressClick()
{
    TCommonDialogs::TextRequest request {
        mainStr("STR_ZorvikAddressCaption", "Change Computers Global Zorvik Address"),
        mainStr("STR_ZorvikAddressPrompt", "Enter a new global Zorvik address for the computer."),
        QString::number(ServerSettings->ZorvikComputerID())};
    for (;;) {
        const std::optional<QString> answer = TCommonDialogs::getText(this, request);
        if (!answer)
            return;
        bool number = false;
        const int id = answer->trimmed().toInt(&number);
        if (number && id >= LowestZorvikComputerID && id <= HighestZorvikComputerID) {
            ServerSettings->SetZorvikComputerID(quint16(id));
            for (const QString &device : DeviceSettings->DeviceNames())
                if (DeviceSettings->GetDevType(device) == ldiZorvikPort)
                    DeviceSettings->setZorvikComputerID(device, quint16(id));
            return;
        }
        inform(mainStr("STR_ZorvikAddressRange",
            "The Zorvik computer ID must fall in the range 0 < ID < 4095 ."));
        request.text = *answer;
    }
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
