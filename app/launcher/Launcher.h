#pragma once
// The main window's launcher of the maker's other programs (the program generator among them):
// one command per program in the Tools menu, and a tool button for the programs that have one.
// A command starts its program unless the process it started last still runs; a running program
// that is registered on the inter-application channel gets its window restored instead. A
// missing program file is asked for and its place kept in the settings file's "Paths". At exit
// the registered client programs are noted, and the next start runs them again.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QMenu;
class QToolBar;
class QWidget;
class TIniFile;
class TSiblingProcess;
class TVmrSocketIPCServer;

struct TLauncherEntry
{
    // Where the program's file is looked for; an inert command is kept for the saved clients
    // but runs nothing.
    enum Place { ProgramFolder, PathsKey, CommonApplication, NotSet, Inert };

    QString command; // menu item name
    QString button; // tool button name; empty without one
    QString name; // display name, used in messages and the locate dialog
    QString caption; // menu caption
    Place place;
    QString file; // the Windows program name, or the common application's name
    QString client; // inter-application client name; empty when the program does not register
    int menuGroup; // the Tools menu's separators come between groups
    bool shown;
    QString path;
    QPointer<TSiblingProcess> process; // the process started last
};

class TLauncher : public QObject
{
public:
    TLauncher(QWidget *window, TVmrSocketIPCServer *server);

    // The Tools menu items and tool buttons of the programs, hidden as this edition hides them.
    void createCommands(QMenu *tools, QToolBar *bar);
    // The program paths: below the program folder, from "Paths", or the common applications'.
    void setupPaths(const QString &progDir, TIniFile *settings);
    // The folders of the programs whose file exists that the about box names.
    QStringList aboutBoxFolders() const;

    TLauncherEntry *entry(const QString &name);
    // The name the user knows a client program by, its tool button's as the tool bar shows it
    // (the program generator's window bears it too); the channel name of a client of no entry.
    QString programName(const QString &client) const;
    const QList<TLauncherEntry> &entries() const { return FEntries; }
    void launchApplication(TLauncherEntry &entry, const QStringList &arguments = {});

    // The registered clients (and "ProgGen" for a modular-logger program generator still
    // running, which is ended) go into "RegisteredClients".
    void SaveRunningClients();
    // Runs the command of each client noted at the last exit, in a fixed order.
    void LoadSavedClients();

    // The modular-logger program generator's argument follows the current datalogger's type.
    std::function<int()> CurrentDeviceType;

protected:
    // The client programs follow the main window when it is minimised and restored.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void runCommand(TLauncherEntry &entry);
    TSiblingProcess *ExecuteFile(const TLauncherEntry &entry, const QStringList &arguments);
    bool askForPlace(TLauncherEntry &entry);

    QWidget *FWindow;
    TVmrSocketIPCServer *FServer;
    TIniFile *FSettings = nullptr;
    QList<TLauncherEntry> FEntries;
    bool FMinimised = false;
};
