/*
 * Starts the sibling programs from the Tools menu and the tool bar and keeps track of them. The
 * launcher works on its own copy of the table, where setupPaths fills in the paths and
 * launchApplication keeps the processes. A command runs through runCommand to launchApplication,
 * which starts the program, brings a registered client back or asks for a missing file. setupPaths
 * has to come before commands run, and also before clients are saved or loaded, since it supplies
 * the settings. The IPC server tells which clients are registered, and it hides or shows them
 * along with the main window.
 */
#include "app/launcher/Launcher.h"

#include "app/MainTexts.h"
#include "app/dialogs/FormPaths.h"
#include "app/launcher/SiblingProcess.h"
#include "controls/VmrAppInfo.h"
#include "messaging/ipc/VmrSocketIPCServer.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QMenu>
#include <QToolBar>
#include <QWidget>

namespace {

using E = TLauncherEntry;

// The Tools menu in its order; the commands without a tool button have none in the tool bar.
const QList<TLauncherEntry> LauncherTable {
    {"miMonteq", "BtnMonteq", "Monteq Development", "Monteq Development", E::CommonApplication,
        "Monteq", "Monteq_Development", 0, false, {}, {}},
    {"miMonteqPro", "BtnMonteqPro", "Monteq Development Pro", "Monteq Development Pro",
        E::CommonApplication, "Monteq Pro", "Monteq_Pro_Development", 0, false, {}, {}},
    {"miMonteqRunTime", "BtnMonteqRunTime", "Monteq Runtime", "Monteq Run-time",
        E::CommonApplication, "Monteq RT", "Monteq_Run-time", 0, false, {}, {}},
    {"miView", "BtnView", "View", "&View", E::ProgramFolder, "peruse.exe", "Viewer", 0, false, {},
        {}},
    {"miPerusePro", "BtnPerusePro", "Peruse Pro", "&Peruse Pro", E::NotSet, {}, "PeruserPro", 0,
        false, {}, {}},
    {"miGlassine", "BtnGlassine", "Glassine", "&Glassine", E::PathsKey, "Glassine.exe", {}, 0, true,
        {}, {}},
    {"miCalvent", "BtnCalvent", "Calvent", "&Calvent", E::PathsKey, "Calvent.exe", {}, 0, true, {},
        {}},
    {"miCleave", {}, "Cleave", "C&leave", E::Inert, "cleavw.exe", "Cleave", 0, false, {}, {}},
    {"miTessfold", "BtnTessfold", "Tessfold", "&Tessfold", E::ProgramFolder, "Tessfold.exe",
        "Tessfold", 0, false, {}, {}},
    {"miBrisklet", "BtnBrisklet", "Brisklet", "&Brisklet", E::ProgramFolder, "OrvaneKZWin.exe",
        "KZWin", 1, true, {}, {}},
    {"miPelmic", "BtnPelmic", "Pelmic", "&Pelmic", E::ProgramFolder, "pelmicw.exe", "Pelmic", 1,
        false, {}, {}},
    {"miTarbasic", "BtnTarbasic", "Tarbasic Editor", "&Tarbasic Editor", E::ProgramFolder,
        "TarbasicEditor.exe", "BasicEditor", 1, false, {}, {}},
    {"miQL95PG", "BtnQL95PG", "Kestrav Program Generator", "QL85/QL95X Program &Generator...",
        E::NotSet, {}, {}, 1, false, {}, {}},
    {"miJarrow", {}, "Jarrow", "&Jarrow", E::ProgramFolder, "Jarrow.exe", "Jarrow", 2, true, {},
        {}},
    {"miZorvikGraph", {}, "ZorvikGraph", "&Zorvik Graph", E::CommonApplication, "ZorvikGraph",
        "ZorvikGraph", 2, false, {}, {}},
};

// The client names noted at exit, in the order their programs start again, with the program of
// each.
const std::pair<const char *, const char *> SavedClientCommands[] {{"Viewer", "View"},
    {"Cleave", "Cleave"}, {"BasicEditor", "Tarbasic Editor"}, {"Pelmic", "Pelmic"},
    {"Jarrow", "Jarrow"}, {"KZWin", "Brisklet"}, {"Monteq_Development", "Monteq Development"},
    {"Monteq_Run-time", "Monteq Runtime"}, {"ZorvikGraph", "ZorvikGraph"},
    {"Tessfold", "Tessfold"}};

// Must equal the name of an entry in LauncherTable, because SaveRunningClients relies on entry
// finding it.
const QString ModularGenerator = QStringLiteral("Kestrav Program Generator");
const QString SavedClients = QStringLiteral("RegisteredClients");

// A text with each "%s" replaced by the next argument.
QString filled(QString text, const QStringList &arguments)
{
    // Each search starts at the front and finds the first placeholder still left. Surplus
    // arguments are ignored, and surplus placeholders stay in the text.
    for (const QString &argument : arguments) {
        const qsizetype at = text.indexOf(QLatin1String("%s"));
        if (at < 0)
            break;
        text.replace(at, 2, argument);
    }
    return text;
}

} // namespace

TLauncher::TLauncher(QWidget *window, TVmrSocketIPCServer *server)
    : QObject(window)
    , FWindow(window)
    , FServer(server)
    , FEntries(LauncherTable)
{
    // Lets eventFilter see the window being minimised and restored. The window is also the
    // launcher's parent, so it deletes the launcher with itself.
    window->installEventFilter(this);
}

void TLauncher::createCommands(QMenu *tools, QToolBar *bar)
{
    int group = 0;
    for (TLauncherEntry &program : FEntries) {
        // A separator goes in where the group number changes, so entries of one group must stand
        // together in the table. Groups 0, 1 and 2 give two separators, before Brisklet and before
        // Jarrow.
        if (program.menuGroup != group) {
            tools->addSeparator();
            group = program.menuGroup;
        }
        const QString name = program.name;
        auto *item = tools->addAction(mainStr(program.command + ".Caption", program.caption));
        item->setObjectName(program.command);
        item->setVisible(program.shown);
        // The lambda keeps the name and looks the entry up when triggered, so it holds no pointer
        // into the list.
        connect(item, &QAction::triggered, this, [this, name] { runCommand(*entry(name)); });
        if (program.button.isEmpty())
            continue;
        auto *button = bar->addAction(mainStr(program.button + ".Caption", name));
        button->setObjectName(program.button);
        button->setToolTip(mainStr(program.button + ".Hint", name));
        button->setVisible(program.shown);
        // The button triggers the menu item instead of running the command itself, so both take
        // the same path.
        connect(button, &QAction::triggered, item, &QAction::trigger);
    }
}

void TLauncher::setupPaths(const QString &progDir, TIniFile *settings)
{
    FSettings = settings;
    for (TLauncherEntry &program : FEntries) {
        // Where the path comes from depends on the entry: the program folder, a saved setting that
        // falls back to that folder, or the lookup of common applications. A NotSet entry keeps
        // its path as it is; while that is empty, launching the program asks the user for the
        // file.
        switch (program.place) {
        case TLauncherEntry::ProgramFolder:
        case TLauncherEntry::Inert:
            program.path = Paths::programFile(program.file, progDir);
            break;
        case TLauncherEntry::PathsKey:
            program.path = settings->readString(
                "Paths", program.name, Paths::programFile(program.file, progDir));
            break;
        case TLauncherEntry::CommonApplication:
            program.path = TVmrAppInfo::getCommonAppExe(program.file);
            break;
        case TLauncherEntry::NotSet:
            break;
        }
    }
}

QStringList TLauncher::aboutBoxFolders() const
{
    QStringList folders;
    // The order of the result follows this list, not the table. Programs whose file does not exist
    // are left out, and a folder shared by two of them appears twice.
    for (const QString name : {"Jarrow", "View", "Brisklet", "Glassine", "Calvent"})
        for (const TLauncherEntry &program : FEntries)
            if (program.name == name && QFileInfo(program.path).isFile())
                folders << Paths::withTrailingDelimiter(QFileInfo(program.path).absolutePath());
    return folders;
}

// Compares the name exactly, including case, and gives null for an unknown one. The callers here
// use the result without a test, so they must pass names from the table. The pointer leads into
// FEntries, so changes made through it last.
TLauncherEntry *TLauncher::entry(const QString &name)
{
    for (TLauncherEntry &program : FEntries)
        if (program.name == name)
            return &program;
    return nullptr;
}

QString TLauncher::programName(const QString &client) const
{
    // The empty name is excluded because entries such as Glassine have no client name and would
    // match it. A client that matches no entry is shown under its own name.
    for (const TLauncherEntry &program : FEntries)
        if (!client.isEmpty() && program.client.compare(client, Qt::CaseInsensitive) == 0)
            return program.button.isEmpty() ? program.name
                                            : mainStr(program.button + ".Caption", program.name);
    return client;
}

void TLauncher::runCommand(TLauncherEntry &program)
{
    // An inert entry, here Cleave, has a menu command that starts nothing. LoadSavedClients comes
    // through here too, so the same holds at startup.
    if (program.place == TLauncherEntry::Inert)
        return;
    QStringList arguments;
    // The generator gets an argument that depends on the current device type: 8 gives "5", 7 and
    // 53 give "9", and other types give none. The callback may be unset, hence the test before the
    // call.
    if (program.name == ModularGenerator && CurrentDeviceType) {
        const int type = CurrentDeviceType();
        if (type == 8)
            arguments << "5";
        else if (type == 7 || type == 53)
            arguments << "9";
    }
    launchApplication(program, arguments);
}

void TLauncher::launchApplication(TLauncherEntry &program, const QStringList &arguments)
{
    // The file is checked at each launch, as it may have gone since the paths were set. A newly
    // chosen file passes through the same check, so the question repeats until a file exists or
    // the user cancels.
    if (!QFileInfo(program.path).isFile()) {
        if (askForPlace(program))
            launchApplication(program);
        return;
    }
    // A program that has ended, or was not started yet, gets a new process in place of the old
    // object. One still running is not started twice: it is restored if its client has registered,
    // and otherwise left alone.
    if (!program.process || !program.process->running()) {
        delete program.process;
        program.process = ExecuteFile(program, arguments);
    } else if (!program.client.isEmpty() && FServer->ClientIsRegistered(program.client)) {
        FServer->RestoreClient(program.client);
    }
}

// The program is started with its own file as the first argument and the others as they are,
// so blanks in its path or arguments need no quotes.
TSiblingProcess *TLauncher::ExecuteFile(const TLauncherEntry &program, const QStringList &arguments)
{
    auto *process = new TSiblingProcess(program.path, arguments, this);
    if (process->running())
        return process;
    // The error text must be read before the process is deleted. The null returned is stored in
    // the entry, so the next command tries to start the program again.
    TMessageBox::critical(FWindow, FWindow->windowTitle(),
        mainStr("STR_UnableToStart", "Unable to start %s.", program.name) + "\r\n"
            + process->errorString());
    delete process;
    return nullptr;
}

bool TLauncher::askForPlace(TLauncherEntry &program)
{
    TMessageBox::warning(FWindow, FWindow->windowTitle(),
        filled(
            mainStr("STR_ErrorExecuting", "Error executing %s.\r\nThe file \"%s\" does not exist."),
            {program.name, program.path})
            + "\r\n"
            + mainStr(
                "STR_SelectLocation", "You will need to select the location of the application"));
    // The entry's path is both the starting point and the result, so cancelling leaves it
    // unchanged.
    if (!TFormPaths::selectApplicationPath(FWindow, program.name, program.path))
        return false;
    // Saved under the program's name, the key that setupPaths reads for PathsKey entries. Without
    // settings the choice lasts for this run.
    if (FSettings)
        FSettings->update([&] { FSettings->writeString("Paths", program.name, program.path); });
    return true;
}

void TLauncher::SaveRunningClients()
{
    if (!FSettings)
        return;
    TLauncherEntry *modular = entry(ModularGenerator);
    FSettings->update([&] {
        // Clearing the section first drops clients noted at an earlier exit that are no longer
        // registered.
        FSettings->eraseSection(SavedClients);
        for (const QString &client : FServer->RegisteredClients())
            FSettings->writeBool(SavedClients, client, true);
        // The generator has no client name in the table, so its process shows whether it is
        // running. This has to be noted before the process is terminated below.
        if (modular->process && modular->process->running())
            FSettings->writeBool(SavedClients, "ProgGen", true);
    });
    if (modular->process)
        modular->process->terminate();
}

void TLauncher::LoadSavedClients()
{
    if (!FSettings)
        return;
    // The fixed list sets the starting order, whatever the order in the settings. What counts is
    // that the key exists, not its value: a "BasicEditor" key, for example, starts Tarbasic
    // Editor.
    for (const auto &[client, program] : SavedClientCommands)
        if (FSettings->valueExists(SavedClients, client))
            runCommand(*entry(program));
}

bool TLauncher::eventFilter(QObject *watched, QEvent *event)
{
    // A window state change also arrives for maximising, so the comparison with FMinimised lets
    // through just a real switch to or from minimised. The flag is updated even while the server
    // is inactive, which keeps the next comparison right.
    if (watched == FWindow && event->type() == QEvent::WindowStateChange
        && FWindow->isMinimized() != FMinimised) {
        FMinimised = FWindow->isMinimized();
        if (FServer->Active()) {
            if (FMinimised)
                FServer->HideClients();
            else
                FServer->ShowClients();
        }
    }
    return QObject::eventFilter(watched, event);
}
