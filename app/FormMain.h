#pragma once
// The main window of the main application. Its creation starts the hosted communication server,
// connects to it as the product and starts the inter-application channel; it shows one button
// per datalogger of the server's network map, keeps one datalogger connection at a time with
// its state in the status bar, and closes only once every registered client program agreed (or
// the user chose to stop waiting for one that does not answer) and the server has stopped.
//
// The code is spread by concern: FormMain.cpp (creation, close, destruction), FormMainUi.cpp
// (widgets, menus, tool bar), FormMainLoggers.cpp (datalogger bar, selection, edits, summary),
// FormMainConnection.cpp (connection and its state), FormMainClock.cpp (the clocks),
// FormMainProgram.cpp (program send, associate, retrieve), FormMainStatus.cpp (status checks),
// FormMainTools.cpp (file control and terminal),
// FormMainSettings.cpp (settings file, language, first run, help), FormMainLauncher.cpp
// (sibling programs), FormMainHiddenCommands.cpp (network backup and restore, calibration
// wizard).
#include "app/ConnectionState.h"
#include "messaging/core/Observer.h"

#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <memory>

class QAction;
class QActionGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollBar;
class QTabWidget;
class QTextEdit;
class QTimer;
class QToolBar;
class QToolButton;
class TCalibrationWizard;
class TCommFailedDialog;
class TConnectionStatusPanel;
class TDataCollector;
class TDeviceSettings;
class TDownloadDialog;
class TFileControlDialog;
class TFileManager;
class TFormMaxTime;
class TFormMonitor;
class TFormOrvaneCollect;
class TFormOrvaneSetup;
class TFormPaths;
class TIniFile;
class TKelmServer;
class TLauncher;
class TLgrBtn;
class TNameEdit;
class TNetMapManipulator;
class TProgressDialog;
class TServerConnection;
class TServerSettings;
class TSimpleBackupDialog;
class TStationTools;
class TStatisticTools;
class TStatusDialog;
class TStringLoader;
class TTerminalEmulatorDialog;
class TTimedMessage;
class TVmrAboutBox;
class TVmrMsg;
class TVmrAppInfo;
class TVmrIntervalPicker;
class TVmrNetworkMap;
class TVmrSocketIPCClient;
class TVmrSocketIPCServer;
class TZephWizardDialog;

class TFormMain : public QMainWindow, public iSubject
{
    Q_OBJECT
public:
    // The pages of the tab control.
    enum Page { pgClockProgram = 0, pgMonitor = 1, pgCollect = 2 };
    // The display programs that hear of every change of the connection state.
    static const QStringList DisplayClients;
    // The failure of a first attempt, or of a reconnection once this many attempts were made,
    // shows the communication-failure window.
    static constexpr int MaxReconnects = 5;

    // The arguments are the program's command-line options (without the program's name).
    explicit TFormMain(const QStringList &arguments, QWidget *parent = nullptr);
    ~TFormMain() override;

    // Set only when the hosted server started; the program ends when it is false.
    bool ServerStarted() const { return FServerStarted; }
    QString WorkDir() const { return FWorkDir; }
    QString ProgDir() const { return FProgDir; }
    QString TitleBarText() const { return FTitleBarText; }
    TVmrAboutBox *aboutBox() const { return VmrAboutBox; }
    QWidget *collectSheet() const { return tsCollect; }
    QWidget *monitorSheet() const { return tsMonitor; }
    TFormMonitor *monitorPage() const { return FormMonitor; }

    // Current datalogger.
    QString CurrLgr() const { return FCurrLgr; }
    int CurrLgrType() const { return FCurrLgrType; }
    QList<TLgrBtn *> loggerButtons() const;
    void RenameStn(const QString &oldName, const QString &newName);
    void Summarize();

    // Connection.
    TConnectionState ConnState() const { return FConnState; }
    int reconnectCount() const { return FReconnectCount; }
    quint32 ConnectTime() const { return FConnectTime; }
    QString ConnectTimeText() const { return FConnectTimeText; }
    // connect and disconnect of the design; QObject has its own of those names.
    void connectLogger(bool showWaitMessage);
    void userDisconnect();
    void GoToDisconnectState(bool showFailure, const QString &text = QString());
    bool doReconnect();
    void ShowPage(int index);
    int currentPage() const { return FPageIndex; }
    // A clock check has been asked and not answered yet.
    bool checkingClock() const { return CheckingClock; }
    // The clock fields show the short date and the long time of the user's locale, without the
    // zone's name that the long time format may add.
    static QString clockFormat();
    // The page events of the collection and monitor pages.
    void CollectEvent(QObject *sender, const QString &logger, int event);

    // Program. A send is in progress, this window's own or the program generator's (while it is,
    // line failures of some datalogger types are no communication failure).
    bool sendingProgram() const { return SendingProgram; }
    void setSendingProgram(bool sending) { SendingProgram = sending; }
    // The program download window for the file, with the download options kept last time.
    void doAdvancedFileSend(const QString &file);

    // Status checks: now (0), or after the delay in milliseconds.
    void checkLoggerStatus(int delayMs);
    int statusInterval() const { return StatusInterval; }
    // The status-check interval the settings may hold, made at least a second.
    static int boundedStatusInterval(qint64 interval);

    // iSubject
    void Subscribe(iObserver *observer) override;
    void UnSubscribe(iObserver *observer) override;
    void NotifySubscribers(QObject *sender, int message, const QVariant &tag) override;

    // How long a close waits for the registered client programs before it names the ones that
    // have not answered and lets the user choose between waiting on and exiting anyway.
    int CloseAnswerLimitMs = 10000;

    // The components, for the main block and for tests.
    TServerConnection *ServerConnection;
    TVmrSocketIPCServer *SocketServer;
    TVmrSocketIPCClient *SocketClient;
    TVmrNetworkMap *VmrNetworkMap;
    TDeviceSettings *DeviceSettings;
    TNetMapManipulator *NetMapManipulator;
    TStationTools *StationTools;
    TStatisticTools *StatisticTools;
    TDataCollector *DataCollector;
    TServerSettings *ServerSettings;
    TFileManager *FileManager;
    TDownloadDialog *DownloadDialog;
    TStatusDialog *StatusDialog;
    TFileControlDialog *FileControlDialog;
    TTerminalEmulatorDialog *TerminalDialog;
    TProgressDialog *ProgressDialog;
    QTimer *StatusCheckTimer;
    TCommFailedDialog *CommFailedDialog;
    TTimedMessage *TimedMessage;
    TZephWizardDialog *ZephWizardDialog;
    TSimpleBackupDialog *SimpleBackupDialog = nullptr;
    TCalibrationWizard *CalibrationWizard = nullptr;
    // The forms of the window; made once the server started.
    TFormOrvaneSetup *FormOrvaneSetup = nullptr;
    TFormOrvaneCollect *FormOrvaneCollect = nullptr;
    TFormMonitor *FormMonitor = nullptr;
    TNameEdit *NameEdit = nullptr;
    TFormMaxTime *FormMaxTime = nullptr;
    TFormPaths *FormPaths = nullptr;
    // The 75 x 75 pictures of the datalogger types, by the set-up form's image index.
    QList<QIcon> LgrListOrvane;
    // The sibling programs of the Tools menu and the tool bar.
    TLauncher *Launcher = nullptr;
    // Starts the sibling programs that were registered at the last exit.
    void LoadSavedClients();

    // Widgets, named as the language files name them.
    QTabWidget *PageControl;
    QWidget *pnlLoggers;
    QWidget *tbLoggers;
    QScrollBar *ScrollBar;
    QTextEdit *reSummary;
    TConnectionStatusPanel *StatusBar;
    QToolBar *MainToolBar;
    QAction *actConnect;
    QAction *actAdd;
    QAction *actDelete;
    QAction *actEdit;
    QAction *actRename;
    QAction *miUpdateTableDefs;
    QAction *miRetrieveProgram;
    QAction *miStatusTable;
    QAction *miFileControl;
    QAction *miTerminal;
    QMenu *mnuView;
    QMenu *mnuLanguages;
    QLineEdit *edLoggerTime;
    QLineEdit *edComputerTime;
    TVmrIntervalPicker *IntPickClockOffset;
    QCheckBox *cbPauseClock;
    QPushButton *btnSetClock;
    QLineEdit *edCurrentProgram;
    QPushButton *btnSendProgram;
    QPushButton *btnRetrieveProgram;
    QPushButton *btnAssociateProgram;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The channel the main window traces under, and the name it joins the inter-application server
    // with.
    static inline const QString kTraceChannel = QStringLiteral("PX700");
    // Creation, close and destruction.
    void FormCreate(const QStringList &arguments);
    bool StartServer(const QStringList &arguments, const QString &unableToStart);
    void StartInterApplicationChannel(const QStringList &arguments);
    void wireComponents();
    void createForms();
    bool FormCloseQuery();
    void askClientsToClose();
    void closeAnswerLimitReached();
    void closeRefused();
    void SocketServerCloseApproved();
    void KelmServerServerStopped();
    QString productName() const;

    // Widgets, menus and tool bar.
    void createWidgets();
    void createMenus();
    void createToolBar();
    QWidget *createClockProgramPage();
    QAction *menuItem(QMenu *menu, const QString &name, const QString &caption,
        void (TFormMain::*slot)() = nullptr);
    void AdjScrollBar();
    void AdjSetupControls();
    void setupToolbar();
    void loadPictures();

    // Datalogger bar.
    void setCurrLgr(const QString &name);
    void UpdateLgrListShown();
    void SelectLgr();
    void SelectButton(TLgrBtn *button);
    TLgrBtn *AddLgrBtn(const QString &name, int deviceType);
    void UpdateLgrSettings();
    void SetupLoggersExist();
    void openLoggerSettings();
    QString loggerSettingsFile(const QString &name) const;
    void removeLoggerSettings(const TLgrBtn *button);
    // Moves a datalogger's settings file to the one of its new name; a file there already is kept
    // under another name. What the user is to be told of it, empty when nothing.
    QString moveLoggerSettings(const QString &file, const QString &oldName, const QString &newName);
    // Sends a settings file to the trash; one the trash cannot take stays, and the user is told
    // that the settings of the name were kept.
    void trashSettings(const QString &file, const QString &name);
    // Does what the server's notices ask of the window (settings files follow stations given
    // free names, those of devices gone for good go); the notices worded for the user.
    QString followServerNotices(const QString &told);
    void VmrNetworkMapUpdated(int message);
    void NetMapManipulatorUpdated();
    void DeviceSettingsDeviceSettings(const QString &device);
    void DeviceSettingsDefaultSettings(quint32 outcome, TVmrMsg *msg);
    void LgrBtnClick(TLgrBtn *button);
    void LgrBtnDblClick(TLgrBtn *button);
    void DblClickTimerTimer();
    void switchToClicked();
    void restoreButtonStates();
    void puLgrBtnPopup(TLgrBtn *button, const QPoint &at);
    void miSubConnectClick();
    bool setupAvailable() const;
    // The set-up form's Edit, for the current datalogger while disconnected when the form
    // describes it.
    bool editOffered() const;
    bool wizardShowing() const;
    void AddClick();
    void EditClick();
    void DeleteClick();
    void RenameClick();
    void OrvaneSetupClose(const QString &name, int action);
    void ZephWizardDialogWizardClose(const QString &name, int action);
    bool askYesNo(const QString &text, bool warning = false);
    void inform(const QString &text);

    // Connection.
    enum WaitPurpose { wpNone, wpConnect, wpTableDefinitions, wpRetrieve };
    void waitMessageClosed();
    void ConnectClick();
    void SetConnState(TConnectionState state);
    void SetupFormConnected();
    void SetupFormDisconnected();
    void SetupFormConnecting();
    void disconnectLogger();
    void ConnectMsgClosed();
    void ConnectCancelClick();
    void StationToolsConnected(const QString &station, int outcome);
    bool TableDefsValid() const;
    bool definitionsStateKnown() const;
    void checkTableDefinitions();
    void UpdateTableDefinitions();
    void StationToolsTablesUpdated(const QString &station, int outcome);
    void StationToolsManageCommStopped(int code);
    void StationToolsError(int code, const QString &text);
    void ServerConnectionLost();
    void StationToolsMapChanged();
    void StatisticToolsStatistic(const QString &device);
    void DataCollectorVariableGotten(
        quint32 outcome, const QString &station, const QVariantList &values);
    void ConnectTimerTimer();
    void showMaxTime();
    void showConnectTime();
    void ShowStatus();
    void enableDisableTabs();
    void sendConnectStateMsg();
    // The collection page's part.
    bool collecting() const;
    void AbortDataCollection();
    void initializeCollectPage();
    void finalizeCollectPage();
    void initializeMonitorPage();
    void finalizeMonitorPage();
    void closePages();
    void PageControlChange(int index);

    // Clock.
    void StnClkTimerTimer();
    void StnToolClockChecked(const QString &station, qint64 loggerTime, int code);
    void BtnSetClockClick();
    // The check runs while a connected datalogger's first page shows.
    void updateClockTimer();
    // A clock check has been asked and not answered yet.
    bool CheckingClock = false;

    // Program.
    void wireProgramComponents();
    void setProgramCommands(bool connected);
    QString getOrvaneFileName() const;
    QString lastProgramName() const;
    void storeProgramName(const QString &file);
    QString chooseProgram(const QString &fileName, const QString &folder);
    bool OkayToSendProgram();
    void BtnSendClick();
    void sendProgramNow();
    void FileManagerFilesUpdated(const QString &station);
    bool removingCpuFiles() const;
    void deleteNextCPUFile();
    bool deleteFirstCpuFile();
    void cpuFileStepDone(int code, const QString &failure, bool deleted);
    void StationToolsSendingUpdate(int sent, int total);
    void StationToolsFileSendFailed(int code);
    void StationToolsFileSent(int outcome);
    void showCompileError();
    void endSend(const QString &text);
    // Ends the send with "Unable to send the program." and the reason.
    void failSend(const QString &reason);
    void endSendOnServerLoss();
    bool endTransferOnFileError(const QString &text);
    void updateProgramShown();
    void BtnAssociateClick();
    void miRetrieveClick();
    QString retrieveHeading() const;
    void StationToolsReceivingUpdate(int bytes);
    void StationToolsFileReceived(int outcome);
    void ProgRetrieveComplete();
    void DownloadDialogSendStart();
    bool SendingProgram = false;
    // The program being sent by this window, and the files of the "CPU" device still to remove
    // before it goes.
    QString FileToSend;
    // All of the program has been written to the server's connection: the server may have it.
    bool ProgramHandedOver = false;
    QStringList FilesToDelete;
    bool FAwaitingFilesList = false;
    qint64 TotalBytesReceived = 0;
    // The retrieved program could not be stored; retrieveError says why.
    static constexpr int RetrieveNotStored = -1;
    int retrieveCloseCode = 0;
    QString retrieveError;

    // File control and terminal.
    void wireToolDialogs();
    bool changingRunOptions() const;
    void miFileControlClick();
    void miTerminalClick();

    // Status checks.
    void wireStatusComponents();
    bool statusAvailable() const;
    void StatusDialogClose();
    void miStatusTableClick();

    // Settings, language, first run.
    void registerSharedAppLib();
    void setupLanguageOptions();
    void changeLanguage(QAction *item);
    void languageChanged();
    void initializeStrings();
    void LoadInifileApp();
    // The settings beside the window's placement.
    void LoadOptions();
    void SaveIniFileApp();
    void writeIniFileApp();
    void checkFirstLoad();
    void ServerConnectionConnected();
    void LogToDisk(bool on);
    void miOptionsClick();

    // The commands this edition keeps hidden.
    void createHiddenCommands();
    void miBackupRestoreClick();
    // Asks for the computer's packet-network address until it is valid or the user cancels, and
    // gives it to the server and to every packet-network port of the map.
    void miComputerZVAddressClick();
    // A restore was asked for while the backup dialog ran.
    bool restoreAsked = false;

    void miPathsClick();
    void WMHelp();
    void AboutClick();

    // Sibling programs.
    void SetupClients();
    void SocketClientForwardedMsg(const QString &source, TVmrMsg *msg);
    // The client whose forwarded message set the send in progress, while it is set.
    QString SendFlagClient;

    TVmrAppInfo *VmrAppInfo;
    TStringLoader *StringLoader = nullptr;
    TKelmServer *KelmServer;
    TVmrAboutBox *VmrAboutBox;
    std::unique_ptr<TIniFile> InifileApp;
    std::unique_ptr<TIniFile> IniFileLgr;
    TObserverList FObservers;
    QTimer *ConnectTimer;
    QTimer *StnClkTimer;
    QTimer *DblClickTimer;
    QTimer *CloseAnswerTimer;
    QActionGroup *LanguageItems;
    QMenu *puLgrBtn;
    QAction *miSubConnect;
    QWidget *tsClock;
    QWidget *tsMonitor;
    QWidget *tsCollect;
    QWidget *pnlMain;
    QGroupBox *gbClocks;
    QGroupBox *gbProgram;
    QList<QAction *> laterActions;
    // The Connect command's pictures: to connect, and to disconnect.
    QIcon ConnectImage;
    QIcon DisconnectImage;

    QString FWorkDir;
    // The devices of a default network the server loaded in place of a missing map.
    QSet<quint32> FStandingIn;
    QString FProgDir;
    QString FTitleBarText;
    QString DisconnectedString;
    QString ConnectingString;
    QString ReconnectingString;
    QString ConnectTimeString;
    bool FServerStarted = false;
    // Every client agreed to the close, or the user chose to close without the answers of
    // those that stayed silent.
    bool FCloseApproved = false;

    QString FCurrLgr;
    int FCurrLgrType = 0;
    QPointer<TLgrBtn> CurrLgrBtn;
    QPointer<TLgrBtn> ClickedBtn;
    QString LgrToSelect;
    QSet<int> SettingSet;
    QString reportedStationName;
    bool reportedStationNameValid = false;

    TConnectionState FConnState = csDisconnected;
    bool silentConnect = false;
    int FReconnectCount = 0;
    // The monitor page was initialized for the datalogger since it connected.
    bool MonitorInitialized = false;
    int jumpToPage = -1;
    int FPageIndex = -1;
    int connectCloseCode = 0;
    // What the shown wait message stands for.
    WaitPurpose FWaitPurpose = wpNone;
    bool FAwaitingDefinitionsState = false;
    // The server connection was lost while connected: the datalogger is connected again once the
    // server's map is back.
    bool FAwaitingServerMap = false;
    quint32 FConnectTime = 0;
    quint32 CurrMaxTimeOnline = 0;
    quint32 StayConnectTime = 0;
    QString FConnectTimeText;

    bool FirstLoad = true;
    bool AskDisconnect = true;
    bool StatusOnConnect = false;
    bool StatusOnProgram = false;
    bool StatusOnInterval = false;
    int StatusInterval = 60000;
};
