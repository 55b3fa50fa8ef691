// The main window's part in starting the sibling programs.
#include "app/FormMain.h"

#include "app/launcher/Launcher.h"
#include "controls/VmrAboutBox.h"

void TFormMain::SetupClients()
{
    Launcher->setupPaths(FProgDir, InifileApp.get());
    Launcher->CurrentDeviceType = [this] { return FCurrLgrType; };
    // The about box names the versions of the programs found in these folders.
    VmrAboutBox->AdvPaths = Launcher->aboutBoxFolders();
    VmrAboutBox->AdvFileNames.clear();
}

void TFormMain::LoadSavedClients()
{
    Launcher->LoadSavedClients();
}
