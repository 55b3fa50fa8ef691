// The main window's application settings file, its language menu and translated texts, the
// first-run actions, the component wiring, help and the about box.
#include "app/FormMain.h"

#include "app/MainTexts.h"
#include "app/dialogs/FormOptions.h"
#include "app/dialogs/FormPaths.h"
#include "app/launcher/Launcher.h"
#include "client/collector/DataCollector.h"
#include "client/compath/NetMapManipulator.h"
#include "client/netmap/VmrNetworkMap.h"
#include "client/server/ServerSettings.h"
#include "client/settings/DeviceSettings.h"
#include "client/station/StationTools.h"
#include "client/statistics/StatisticTools.h"
#include "controls/Help.h"
#include "controls/StringLoader.h"
#include "controls/TimedMessage.h"
#include "controls/VmrAboutBox.h"
#include "controls/VmrAppInfo.h"
#include "controls/VmrForm.h"
#include "controls/VmrIntervalPicker.h"
#include "messaging/core/Trace.h"
#include "messaging/server/ServerConnection.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "tools/commfailed/CommFailedDialog.h"
#include "tools/wizard/ZephWizardDialog.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTabWidget>

namespace {

// These values go to the server only from ServerConnectionConnected, and only while FirstLoad is
// still set, so a server that has been used before keeps its own settings.
constexpr quint16 FirstRunZorvikComputerID = 4093;
constexpr quint32 FirstRunSystemClock = 2;
// LogToDisk puts this count and the size below into one TLogCtrl and hands the same record to four
// server logs, so a change here alters all four together.
constexpr quint32 LogFileCount = 5;
constexpr quint32 LogFileSize = 1440000;

} // namespace

// Gives the components the one shared ServerConnection and routes their callbacks to the window's
// handlers. A callback that fires before its assignment here is not seen by the window, so this
// has to run before the connection is opened. The lambdas capture the window itself and must not
// be called once it is gone.
void TFormMain::wireComponents()
{
    VmrAboutBox->ServerConnection = ServerConnection;
    CommFailedDialog->SetServerConnection(ServerConnection);
    ServerConnection->OnConnected = [this](QObject *) { ServerConnectionConnected(); };

    VmrNetworkMap->SetServerConnection(ServerConnection);
    VmrNetworkMap->SetImmediateApply(true);
    VmrNetworkMap->OnUpdated = [this](QObject *, int message) { VmrNetworkMapUpdated(message); };
    DeviceSettings->SetServerConnection(ServerConnection);
    DeviceSettings->OnDeviceSettings
        = [this](QObject *, const QString &device, bool) { DeviceSettingsDeviceSettings(device); };
    DeviceSettings->OnDefaultSettings
        = [this](QObject *, TDeviceTypeId, quint32 outcome, TVmrMsg *msg) {
              DeviceSettingsDefaultSettings(outcome, msg);
          };
    // The manipulator is given the network map and the device settings instead of the connection.
    // Both received the connection above, so its work goes through objects that are already wired.
    NetMapManipulator->SetVmrNetworkMap(VmrNetworkMap);
    NetMapManipulator->SetDeviceSettings(DeviceSettings);
    NetMapManipulator->OnUpdated = [this](QObject *) { NetMapManipulatorUpdated(); };
    // A delete the server refused leaves the datalogger, and the window must not stay locked.
    NetMapManipulator->OnUpdateFailed = [this](QObject *) {
        setEnabled(true);
        unsetCursor();
        UpdateLgrListShown();
    };

    StationTools->SetServerConnection(ServerConnection);
    StationTools->OnMapChanged = [this](QObject *, int) { StationToolsMapChanged(); };
    StationTools->OnConnected = [this](QObject *, const QString &station, int outcome) {
        StationToolsConnected(station, outcome);
    };
    // One handler serves both a clock check and a clock set, because either answer carries the
    // datalogger's time and an outcome code. StnToolClockChecked therefore cannot tell from its
    // arguments which request was answered.
    const auto clockAnswer
        = [this](QObject *, const QString &station, qint64, qint64 loggerTime, qint64, int code) {
              StnToolClockChecked(station, loggerTime, code);
          };
    StationTools->OnClockChecked = clockAnswer;
    StationTools->OnClockSet = clockAnswer;
    StationTools->OnTablesUpdated = [this](QObject *, const QString &station, int outcome) {
        StationToolsTablesUpdated(station, outcome);
    };
    StationTools->OnManageCommStopped
        = [this](QObject *, int code) { StationToolsManageCommStopped(code); };
    StationTools->OnError
        = [this](QObject *, int code, const QString &text) { StationToolsError(code, text); };
    StatisticTools->SetServerConnection(ServerConnection);
    StatisticTools->OnStatistic
        = [this](QObject *, const QString &device, bool) { StatisticToolsStatistic(device); };
    // A connect made before the server announced the datalogger's statistics follows them once
    // they are there.
    StatisticTools->OnDeviceReady = [this](QObject *, const QString &device, bool historical) {
        // Three conditions must hold: the statistics are not the historical ones, they belong to
        // the datalogger currently selected, and the window is not disconnected. Without the
        // device test, an announcement for another station would start monitoring for a datalogger
        // the window is not showing.
        if (!historical && device == FCurrLgr && FConnState != csDisconnected)
            StatisticTools->MonitorStatistics(device, true);
    };
    DataCollector->SetServerConnection(ServerConnection);
    DataCollector->OnVariableGotten
        = [this](QObject *, quint32 outcome, const QString &station, const QString &,
              const QString &, const QString &, const QVariantList &values) {
              DataCollectorVariableGotten(outcome, station, values);
          };
    // A changed map can make loaded table definitions out of date, so they are requested again for
    // the current datalogger. An empty FCurrLgr means that none is selected and there is nothing
    // to request.
    DataCollector->OnMapChanged = [this](QObject *, int) {
        if (!FCurrLgr.isEmpty())
            DataCollector->LoadTableDefinitions(FCurrLgr);
    };
    ServerSettings->SetServerConnection(ServerConnection);
    ZephWizardDialog->SetServerConnection(ServerConnection);
    // The window checks the table definitions itself once connected.
    ZephWizardDialog->SetAutoUpdateTableDefs(false);
    ZephWizardDialog->OnWizardClose
        = [this](QObject *, const QString &name, TZephCloseAction action) {
              ZephWizardDialogWizardClose(name, action);
          };

    wireProgramComponents();
    wireStatusComponents();
    wireToolDialogs();
    // These two are real Qt signals with the window as receiver or context, so Qt drops the
    // connections when the window is destroyed. The callback members assigned above have no such
    // automatic release.
    QObject::connect(
        TimedMessage, &TTimedMessage::messageClose, this, &TFormMain::waitMessageClosed);
    // The same message box serves more than one kind of wait, so its button cancels a connection
    // attempt only while FWaitPurpose is wpConnect. For any other purpose the click does nothing
    // here.
    QObject::connect(TimedMessage, &TTimedMessage::buttonClicked, this, [this] {
        if (FWaitPurpose == wpConnect)
            ConnectCancelClick();
    });
}

// What the installation would have entered: the shared files (the status summary's description
// files among them) ship in a folder beside the program. A folder named already stays, and so
// does a value that cannot be stored: the status summary then says that it finds no folder.
void TFormMain::registerSharedAppLib()
{
    const QString key = QStringLiteral("SOFTWARE\\Velmorr");
    const QString name = QStringLiteral("SharedAppLib");
    // The value is trimmed first, so an entry holding only spaces counts as missing and is
    // replaced.
    if (!Registry::readString(Registry::LocalMachine, key, name).trimmed().isEmpty())
        return;
    // The folder name is appended without a separator, so FProgDir must already end in one:
    // "C:/App/" gives "C:/App/SharedAppLib", while "C:/App" would give "C:/AppSharedAppLib".
    if (!Registry::writeString(
            Registry::LocalMachine, key, name, FProgDir + QStringLiteral("SharedAppLib")))
        CustomTrace(QStringLiteral("PX700"), "Unable to register " + name);
}

// Creates the string loader, fills the language menu from what it finds, then marks the current
// language and translates the window. StringLoader has to exist before languageChanged and
// initializeStrings run, since both read from it.
void TFormMain::setupLanguageOptions()
{
    StringLoader = TStringLoader::createForProduct(
        VmrAppInfo->ProductName(), VmrAppInfo->getFileVersionShort(), FProgDir + "languages/");
    const QStringList languages = StringLoader->getavailableLangs();
    // With fewer than two languages there is nothing to choose, so the whole View menu is hidden,
    // not just its language entries.
    mnuView->menuAction()->setVisible(languages.size() >= 2);
    for (const QString &language : languages) {
        // The action's text is the key to the language: changeLanguage passes it back to
        // setLanguage, and languageChanged compares it with the loader's current name. It must
        // stay exactly as the loader supplied it.
        QAction *item = mnuLanguages->addAction(language);
        item->setCheckable(true);
        LanguageItems->addAction(item);
    }
    QObject::connect(LanguageItems, &QActionGroup::triggered, this, &TFormMain::changeLanguage);
    languageChanged();
    initializeStrings();
}

// Only a successful load updates the language ID and the check marks. The texts are filled again
// in either case, from whatever the loader then holds.
void TFormMain::changeLanguage(QAction *item)
{
    if (StringLoader->setLanguage(item->text()))
        languageChanged();
    else
        inform("Unable to Load Language Files");
    initializeStrings();
}

void TFormMain::languageChanged()
{
    TVmrAppInfo::setLanguageID(StringLoader->languageID());
    const QString current = StringLoader->getLanguageName();
    for (QAction *item : LanguageItems->actions())
        item->setChecked(item->text() == current);
}

// Fills the form from the language file first and then sets the texts that are built at run time,
// such as those with the product name. Run the other way round, fillForm could overwrite them. It
// is called at start and after each language choice, so every step must bear repeating.
void TFormMain::initializeStrings()
{
    StringLoader->fillForm(this, "Main");
    const QString product = productName();
    findChild<QAction *>("miProductHelp")->setText(product + "...");
    // The %s in the translated title is replaced by the product name and version, so a translation
    // has to keep that placeholder for them to appear.
    FTitleBarText = mainStr("STR_Titlebar", "%s Datalogger Support Software",
        product + " " + VmrAppInfo->ProductVersion());
    setWindowTitle(FTitleBarText);
    PageControl->setTabText(pgCollect, mainStr("STR_DataDownload", "Data Download"));
    IntPickClockOffset->setCaptions(tuHour, mainStr("STR_Hours", "hours"));
    // The state texts are stored before the form set-up calls below, so that anything those calls
    // show can use the new language.
    DisconnectedString = mainStr("STR_Disconnected", "Disconnected");
    ConnectingString = mainStr("STR_Connecting", "Connecting");
    ReconnectingString = mainStr("STR_Reconnecting", "Reconnecting");
    ConnectTimeString = mainStr("STR_ConnectTime", "Connection Time ");
    // Runs the set-up for the present state again so that its texts follow the language. While
    // reconnecting neither branch runs and the form stays as it is; any other state that is not
    // connected gets the disconnected set-up.
    if (FConnState == csConnected)
        SetupFormConnected();
    else if (FConnState != csReconnecting)
        SetupFormDisconnected();
    showConnectTime();
    setupToolbar();
    UpdateLgrSettings();
}

void TFormMain::LoadInifileApp()
{
    // 750 x 550 centred, as far as the screen allows; the stored place, when there is one, as the
    // form base keeps it.
    const QRect screen = QGuiApplication::primaryScreen()
        ? QGuiApplication::primaryScreen()->availableGeometry()
        : QRect(0, 0, 750, 550);
    // The size is cut to the screen first and raised to the window's minimum afterwards, so the
    // minimum wins. On a 700 x 500 area, 750 x 550 becomes 700 x 500, and a minimum width of 720
    // would then give 720 x 500.
    QRect centred(QPoint(), QSize(750, 550).boundedTo(screen.size()).expandedTo(minimumSize()));
    centred.moveCenter(screen.center());
    applyWindowPlacement(this,
        {centred.x(), centred.y(), centred.width(), centred.height(), TFormPlacement::Normal});
    LoadOptions();
    // The width key stands for the whole stored placement. If it is missing, as before the first
    // save, the centred default applied above remains.
    if (InifileApp->valueExists("WindowInfo", "width"))
        loadWindowPlacement(*InifileApp, "WindowInfo", this);
}

// Each read names the default used when the key is absent, so a missing file yields a first run
// with hints and the disconnect question on and the status options off. Sections and keys must
// match those in writeIniFileApp, or a setting is lost between runs.
void TFormMain::LoadOptions()
{
    FirstLoad = InifileApp->readBool("Main", "FirstLoad", true);
    // The stored name goes into LgrToSelect and not into FCurrLgr: it is a wish for later
    // selection, not yet the current datalogger.
    LgrToSelect = InifileApp->readString("Main", "currLgr");
    const bool hints = InifileApp->readBool("Options", "Hints", true);
    findChild<QAction *>("miShowHints")->setChecked(hints);
    setupToolbar();
    AskDisconnect = InifileApp->readBool("Options", "AskDisconnect", true);
    cbPauseClock->setChecked(InifileApp->readBool("Options", "ClockPaused", false));
    StatusOnConnect = InifileApp->readBool("Options", "StatusOnConnect", false);
    StatusOnProgram = InifileApp->readBool("Options", "StatusOnProgram", false);
    StatusOnInterval = InifileApp->readBool("Options", "StatusOnInterval", false);
    // The interval passes through boundedStatusInterval here and again after the options dialog,
    // so a value edited by hand in the file is held to the same limits as one entered by the user.
    StatusInterval
        = boundedStatusInterval(InifileApp->readInteger("Options", "StatusInterval", 60000));
}

void TFormMain::SaveIniFileApp()
{
    // One rewrite of the file for all of it: each is made safe against a crash on its own.
    InifileApp->update([this] { writeIniFileApp(); });
}

void TFormMain::writeIniFileApp()
{
    saveWindowPlacement(*InifileApp, "WindowInfo", this);
    // Written as false whatever the member holds, so the first save ends the first-run state for
    // later starts.
    InifileApp->writeBool("Main", "FirstLoad", false);
    InifileApp->writeString("Main", "currLgr", FCurrLgr);
    InifileApp->writeBool("Options", "Hints", findChild<QAction *>("miShowHints")->isChecked());
    InifileApp->writeBool("Options", "AskDisconnect", AskDisconnect);
    InifileApp->writeBool("Options", "ClockPaused", cbPauseClock->isChecked());
    InifileApp->writeBool("Options", "StatusOnConnect", StatusOnConnect);
    InifileApp->writeBool("Options", "StatusOnProgram", StatusOnProgram);
    InifileApp->writeBool("Options", "StatusOnInterval", StatusOnInterval);
    InifileApp->writeInteger("Options", "StatusInterval", StatusInterval);
}

// The dialog works on copies: the current settings are put in before it opens and taken back only
// on acceptance, so a cancel leaves the members untouched.
void TFormMain::miOptionsClick()
{
    TFormOptions options(this);
    QAction *hints = findChild<QAction *>("miShowHints");
    options.SetStatusOnConnect(StatusOnConnect);
    options.SetStatusOnProgram(StatusOnProgram);
    options.SetStatusOnInterval(StatusOnInterval);
    options.SetStatusInterval(quint32(StatusInterval));
    options.setDoShowHints(hints->isChecked());
    if (options.exec() == QDialog::Accepted) {
        StatusOnConnect = options.getStatusOnConnect();
        StatusOnProgram = options.getStatusOnProgram();
        StatusOnInterval = options.getStatusOnInterval();
        StatusInterval = boundedStatusInterval(options.getStatusInterval());
        hints->setChecked(options.getDoShowHints());
    }
    if (StatusOnInterval)
        checkLoggerStatus(StatusInterval);
}

void TFormMain::miPathsClick()
{
    // These are references to the launcher's own entries, so the assignments after the dialog
    // change what the launcher uses at once, without a restart. Both entries must exist, as the
    // pointers are not tested.
    QString &glassine = Launcher->entry("Glassine")->path;
    QString &calvent = Launcher->entry("Calvent")->path;
    FormPaths->GlassinePath = glassine;
    FormPaths->CalventPath = calvent;
    if (FormPaths->exec() != QDialog::Accepted)
        return;
    glassine = FormPaths->GlassinePath;
    calvent = FormPaths->CalventPath;
    // Both paths are written inside one update, which keeps them together in a single rewrite of
    // the file.
    InifileApp->update([&] {
        InifileApp->writeString("Paths", "Glassine", glassine);
        InifileApp->writeString("Paths", "Calvent", calvent);
    });
}

void TFormMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A negative page index marks a window that has not yet shown a page, so the opening page and
    // the first-run check belong to the first show and are not repeated when the window is
    // restored later.
    if (FPageIndex < 0) {
        ShowPage(pgClockProgram);
        checkFirstLoad();
    }
}

// On the first run, an empty network gets the set-up of a first datalogger; once per run.
void TFormMain::checkFirstLoad()
{
    // The check waits until the network map has a device list and the window is on screen. Without
    // a list, a count of zero would not yet mean an empty network. Returning here leaves FirstLoad
    // set, so a later call can still do the work.
    if (!FirstLoad || !VmrNetworkMap->DeviceList() || !isVisible())
        return;
    if (VmrNetworkMap->Count() == 0)
        AddClick();
    FirstLoad = false;
}

void TFormMain::ServerConnectionConnected()
{
    VmrAboutBox->UpdateServerName();
    if (!FirstLoad)
        return;
    // These settings depend on FirstLoad still being true, and checkFirstLoad clears it once the
    // device list is there. A reconnection later in the same run therefore leaves the server's
    // settings alone.
    ServerSettings->SetSystemClk(FirstRunSystemClock);
    ServerSettings->SetZorvikComputerID(FirstRunZorvikComputerID);
    LogToDisk(true);
}

void TFormMain::LogToDisk(bool on)
{
    const TLogCtrl control {on, LogFileCount, LogFileSize};
    ServerSettings->SetTranSettings(control);
    ServerSettings->SetCommsSettings(control);
    ServerSettings->SetStateSettings(control);
    ServerSettings->SetLowSettings(control);
}

void TFormMain::keyPressEvent(QKeyEvent *event)
{
    // F1 is handled here and not passed on; all other keys go to the base class, which keeps their
    // normal handling.
    if (event->key() == Qt::Key_F1) {
        WMHelp();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TFormMain::WMHelp()
{
    // The table is indexed by tab position: tab 0 opens context 400, tab 1 opens 300 and tab 2
    // opens 200. The index is clamped, so -1, which Qt returns when there is no current tab, also
    // gives 400. A new or moved tab needs the table and the upper bound adjusted.
    static constexpr int helpContexts[] = {400, 300, 200};
    THelp::showContext(this, helpContexts[qBound(0, PageControl->currentIndex(), 2)]);
}

void TFormMain::AboutClick()
{
    VmrAboutBox->Execute();
}
