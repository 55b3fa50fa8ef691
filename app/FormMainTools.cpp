// The station tools the Datalogger menu opens for the current datalogger: file control (where a
// program compiled there asks for a status check) and the terminal emulator.
#include "app/FormMain.h"

#include "client/settings/DeviceSettings.h"
#include "messaging/wire/TessaroDevice.h"
#include "platform/IniFile.h"
#include "tools/filecontrol/FileControlDialog.h"
#include "tools/filecontrol/FileControlForm.h"
#include "tools/terminal/TerminalEmulatorDialog.h"
#include "tools/wizard/ZephWizardDialog.h"

#include <QAction>

namespace {

// Passed to checkLoggerStatus as its delay. If a check is already waiting and StatusInterval is
// 5000 or less, that one stands; with a longer interval the waiting check is restarted to come 5
// seconds after the compile.
constexpr int StatusAfterCompileMs = 5000;

} // namespace

void TFormMain::wireToolDialogs()
{
    FileControlDialog->SetServerConnection(ServerConnection);
    FileControlDialog->OnProgramCompiled
        = [this](QObject *) { checkLoggerStatus(StatusAfterCompileMs); };
    FileControlDialog->OnError = [this](QObject *, int, const QString &text) { inform(text); };
    // The wizard's button takes the menu item's way in, so it too does nothing while no datalogger
    // is current.
    ZephWizardDialog->OnFileControlClick = [this](QObject *) { miFileControlClick(); };
    TerminalDialog->SetServerConnection(ServerConnection);
}

bool TFormMain::changingRunOptions() const
{
    return FileControlDialog->ChangingRunOptions;
}

void TFormMain::miFileControlClick()
{
    if (FCurrLgr.isEmpty())
        return;
    FileControlDialog->SetWorkDir(FWorkDir);
    FileControlDialog->Execute(FCurrLgr, FCurrLgrType);
}

void TFormMain::miTerminalClick()
{
    TerminalDialog->SetIniFile(InifileApp.get());
    // The terminal also opens without a current datalogger; its device and baud rate are then left
    // as they were.
    if (!FCurrLgr.isEmpty()) {
        TerminalDialog->SetSelectedDevice(FCurrLgr);
        TerminalDialog->SetBaudRate(int(DeviceSettings->GetMaxBaudRate(FCurrLgr)));
    }
    TerminalDialog->Execute(false);
}
