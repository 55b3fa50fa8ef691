#pragma once
// The station set-up wizard's window: 24 pages behind one another, the section headings on the
// left, Previous, Next, help, Finish and Cancel below, and the client components that read and
// change the station through the server. A run starts with initializeWizard and ends when the
// window closes: Finish keeps what was applied, anything else puts the network map back.
//
// The window's work is spread over four files: this one's source keeps the run, the pages'
// order and the headings; WizardPathPages.cpp the pages of the communication path and the
// datalogger settings; WizardLinkPages.cpp the pages that talk to the datalogger;
// WizardDataFiles.cpp the data files that scheduled collection writes.
#include "client/compath/NetMapManipulator.h"
#include "controls/VmrForm.h"
#include "messaging/core/Observer.h"

#include <QMap>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>

class QButtonGroup;
class QDateTimeEdit;
class TCollectAreaManager;
class TCommFailedDialog;
class TDataCollector;
class TFormZorvikFound;
class TProgressDialog;
class TRemoteFileDialog;
class TStationTools;
class TStatisticTools;
class TTimedMessage;
class TVmrMomentPicker;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class QTextEdit;
class QTimer;
class TDeviceSettings;
class TIniFile;
class TModemSettings;
class TServerConnection;
class TServerSettings;
class TVmrBaudRatePicker;
class TVmrIntervalPicker;
class TVmrNetworkMap;
class TVmrNumberEdit;
class TZorvikTool;

class TFormZephWizard : public TVmrForm, public iObserver
{
    Q_OBJECT
public:
    enum TWizardCloseAction : int {
        WCANone = 0,
        WCAcancel = 1,
        WCAfinishDisconnected = 2,
        WCAfinishConnected = 3,
    };
    enum TConnectTask : int {
        ctNone = 0,
        ctConnect = 1,
        ctCheckClock = 2,
        ctSetClock = 3,
        ctSendProgram = 4,
        ctUpdateTableDefs = 5,
        ctGetStationName = 6,
    };
    // How the last attempt to open the link ended, besides the server's outcomes.
    enum : int {
        WaitingForServer = -1,
        CancelledByUser = 9999,
        FoundAddressesShown = 9998,
        OtherLoggerFound = 9997,
    };
    enum Page : int {
        pgIntro = 0,
        pgTypeAndName = 1,
        pgConnection = 2,
        pgComPort = 3,
        pgPhoneModem = 4,
        pgTapiLine = 5,
        pgTapiSettings = 6,
        pgVmrPhone = 7,
        pgIPPort = 8,
        pgRW2 = 9,
        pgRW7 = 10,
        pgMX4 = 11,
        pgSettings = 12,
        pgSummary = 13,
        pgConnect = 14,
        pgCommTestSucceed = 15,
        pgConnectFailed = 16,
        pgClock = 17,
        pgProgram = 18,
        pgTables = 19,
        pgFinalStorage = 20,
        pgSchedule = 21,
        pgRetries = 22,
        pgComplete = 23,
    };
    static constexpr int FirstPage = pgIntro;
    static constexpr int LastPage = pgComplete;

    explicit TFormZephWizard(QWidget *parent = nullptr);
    ~TFormZephWizard() override;

    void SetServerConnection(TServerConnection *connection);
    TServerSettings *ServerSettings() const { return FServerSettings; }
    TVmrNetworkMap *NetworkMap() const { return FNetworkMap; }
    TNetMapManipulator *NetMapManipulator() const { return FNetMapManipulator; }
    TDeviceSettings *DeviceSettings() const { return FDeviceSettings; }
    TStationTools *StationTools() const { return FStationTools; }
    TStatisticTools *StatisticTools() const { return FStatisticTools; }
    TDataCollector *DataCollector() const { return FDataCollector; }
    TCollectAreaManager *CollectAreaManager() const { return FCollectAreaManager; }
    TTimedMessage *TimedMessage() const { return FTimedMessage; }
    TCommFailedDialog *CommFailedDialog() const { return FCommFailedDialog; }
    TRemoteFileDialog *RemoteFileDialog() const { return FRemoteFileDialog; }
    TZorvikTool *ZVTool() const { return FZVTool; }
    TFormZorvikFound *FormZorvikFound() const { return FFormZorvikFound; }

    // A collect area of the station as the data file pages show it.
    struct TAreaInfo
    {
        QString areaName;
        QString OutputFileName;
        bool scheduled = false;
        // The data file option: 1 no file, 2 append, 3 overwrite.
        quint32 OutputOption = 1;
    };
    // By area name.
    QMap<QString, TAreaInfo> Areas;

    void setIncludeSchedColl(bool value);
    void setIncludeDiagnostor(bool value) { FIncludeDiagnostor = value; }
    bool FDirectConnectOnly = false;
    bool FIncludeMaxTimeOnline = false;
    bool FAutoUpdateTableDefs = true;
    bool FincludeInternalStationName = false;

    // A run: the lock is held, the window is about to show.
    void initializeWizard(const QString &workDir, TComPathTask task, const QString &station);
    void resetWizard();
    void setStationName(const QString &name);
    QString stationName() const { return FStationName; }
    void SetLgrType(TDeviceTypeId type);
    TDeviceTypeId lgrType() const { return FLgrType; }
    void setTask(TComPathTask task);
    TComPathTask task() const { return FTask; }
    void SetPageControlIndex(int page);
    void JumpToPage(int page, bool checking);
    int GetNextPage(int page) const;
    bool isOkayToLeavePage(int page, bool showMessages);
    int activePage() const;
    // The pages of the history, the shown one last.
    QList<int> visitedPages() const;
    bool stationApplied() const { return FStationApplied; }
    TWizardCloseAction closeAction() const { return ZephCloseAction; }
    quint32 connectTime() const { return FConnectTime; }
    const QList<QPixmap> &loggerPictures() const { return LgrList; }

    // The communication path (WizardPathPages.cpp).
    TComType GetGUIComType() const;
    void ComPathToGUI(const TComPath &path);
    void GUItoComPath(TComPath &path) const;
    void ApplyNewConnection();
    // The name check of the type and name page: the message key and text of the first fault,
    // empty when the name passes. inUse: the network map holds the name.
    static QPair<QString, QString> stationNameFault(
        const QString &name, bool checkInUse, bool inUse);

    // The link to the datalogger (WizardLinkPages.cpp).
    void Connect(TConnectTask task);
    void Disconnect();
    void SetConnected(bool connected);
    bool connected() const { return FConnected; }
    int closeCode() const { return CloseCode; }
    QString failureText() const { return commFailedMsg; }
    void ApplySchedule();
    void ServerScheduleToGUI();
    // How long a wait on the server may last before the wizard gives up on it with a message.
    int WaitLimitMs = 120000;

    // How the run ended, with the station; set by the dialog.
    std::function<void(const QString &, int)> OnWizardClose;
    std::function<void()> OnFileControlClick;

    void ObserverNotify(QObject *sender, int code, const QVariant &data) override;
    TMessageSet GetSubscribedMessages() const override;

    // Buttons and progress column.
    QPushButton *BtnPrevious;
    QPushButton *BtnNext;
    QPushButton *BtnHelp;
    QPushButton *BtnFinish;
    QPushButton *BtnCancel;
    QGroupBox *GroupBoxProgress;
    QLabel *ImageArrow;
    QList<QLabel *> Headings;
    QStackedWidget *PageControl;
    QLabel *LblWelcome;
    QLabel *LblEditMode;

    // Page 1.
    QListWidget *ListBoxLgrType;
    QLineEdit *EditName;
    // Page 2.
    QListWidget *ListBoxConnection;
    QLabel *LblConnectionExplain;
    // Page 3.
    QGroupBox *GroupBoxComPort;
    QLabel *LblComPortText;
    QComboBox *cbComports;
    QWidget *DelayRow;
    TVmrIntervalPicker *intpickDelayComms;
    // Page 4.
    QRadioButton *RBTapi;
    QRadioButton *RbVmrModem;
    // Page 5.
    QListWidget *ListBoxTapiLines;
    // Page 6.
    QLineEdit *EditTapiNumber;
    QCheckBox *ChkBoxTapiDialing;
    QComboBox *CbCountries;
    QLineEdit *EditAreaCode;
    QLineEdit *EditDialString;
    TVmrIntervalPicker *intpickTapiExtraResp;
    // Page 7.
    QListWidget *ListBoxModems;
    QLineEdit *EditVMRNumber;
    TVmrIntervalPicker *IntPickModemExtraResp;
    QPushButton *BtnEditModems;
    // Page 8.
    QLineEdit *EditIPAddress;
    // Page 9.
    QTableWidget *StringGridRepeaters;
    QPushButton *BtnAddRepeater;
    QPushButton *BtnDeleteRepeater;
    // Page 10.
    TVmrNumberEdit *NumEditNetworkAddr;
    TVmrNumberEdit *NumEditRadioAddr;
    // Page 11.
    TVmrNumberEdit *NumEditMx4Addr;
    // Page 12: one row per setting, each a label, its control and a help text.
    QGroupBox *GroupBoxSettings;
    TVmrBaudRatePicker *VmrBaudRatePicker;
    TVmrNumberEdit *NumEditZorvikID;
    TVmrNumberEdit *NumEditSecurityCode;
    TVmrIntervalPicker *VmrIntPickExtraRespTime;
    TVmrIntervalPicker *VmrIntPickMaxTime;
    QLabel *LblBaudRateHelp;
    // Page 13.
    QTextEdit *RichEditSummary;
    // Pages 14 and 16.
    QRadioButton *RBYesTest;
    QRadioButton *RBNoTest;
    QLabel *LblConnectFailed;
    QRadioButton *RBYesTestAgain;
    QRadioButton *RBNoTestAgain;
    QPushButton *BtnDiagnostor;
    QLabel *LblDiagnostor;
    // Page 17.
    TVmrIntervalPicker *IntPickClockOffset;
    QPushButton *BtnSetClock;
    QPushButton *BtnCheckClock;
    QLineEdit *EditStationTime;
    QLineEdit *EditPCTime;
    // Page 18.
    QLabel *stProgram;
    QPushButton *BtnSendProgram;
    QPushButton *BtnAssociate;
    QWidget *StationNameRow;
    QLineEdit *EditStationName;
    QPushButton *BtnStationName;
    QLabel *LblStationNameHelp;
    // Page 19.
    QListWidget *clbTables;
    QLineEdit *EditTableFile;
    QPushButton *BtnTableBrowse;
    QComboBox *cbTableOption;
    QCheckBox *cbTableScheduled;
    QPushButton *BtnGetTableDefs;
    QLabel *LblTableDefsOld;
    // Page 20: final storage areas 1 and 2.
    QGroupBox *GroupFS[2];
    QLineEdit *EditFSFile[2];
    QPushButton *BtnFSBrowse[2];
    QComboBox *cbFSOption[2];
    QCheckBox *cbFSScheduled[2];
    // Page 21.
    QCheckBox *ChkBoxSchedule;
    TVmrIntervalPicker *NormalIntervalPicker;
    TVmrMomentPicker *BasePicker;
    // Page 22.
    TVmrIntervalPicker *PrimaryIntervalPicker;
    TVmrNumberEdit *NumEditRetries;
    TVmrIntervalPicker *SecondaryIntervalPicker;
    QCheckBox *ChkBoxSecondary;
    // Bottom panel.
    QLabel *LblConnectTime;

    // The setting ids the server's defaults name for the station's chain.
    QSet<int> ApplicableSettingSet;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPages();
    QWidget *buildPathPages(int page);
    QWidget *buildLinkPages(int page);
    void buildHeadings();
    void updateCaption();
    void setupButtons();
    void setupPage(int page);
    void redrawHeadings();
    void headingClicked(int page);
    bool JumpToPageChecking(int target);
    void JumpToPageNotChecking(int target);
    void showPage(int page);
    void nextClick();
    void previousClick();
    void finishClick();
    bool isOkayToFinish();
    void helpClick();
    void netMapUpdated();
    void netMapUpdateFailed();
    void fillLoggerTypes();
    void lgrTypeClicked();
    void nameEdited(const QString &text);
    void openStationFile();
    void closeAndReport();
    void restoreNetworkMap();
    bool settingRowVisible(QWidget *control) const;

    // Path pages (WizardPathPages.cpp).
    void setupPathPage(int page);
    void resetPathControls();
    void rebuildConnectionList();
    void loadDefaultSettings();
    void setBaudMask(quint16 mask);
    void defaultSettingsArrived(TDeviceTypeId type, quint32 outcome, TVmrMsg *msg);
    void layoutSettingRows();
    bool checkPathPage(int page, bool showMessages);
    bool checkZorvikAddress(bool showMessages);
    bool checkRepeaters(bool showMessages);
    bool checkRW7(bool showMessages);
    bool checkMX4(bool showMessages);
    bool duplicateWarning(const QString &key, const QString &text, bool showMessages);
    void writeSummary();
    void markSet(QObject *control);
    static bool isSet(const QObject *control);
    void setupTapiControls();
    void addRepeater();
    void deleteRepeater();
    void labelRepeaterRows();
    void setPathControlsEnabled();
    void wirePathPages();

    // Link pages (WizardLinkPages.cpp).
    void wireLinkPages();
    void setupLinkPage(int page);
    void connectAnswered(const QString &station, int code);
    void manageCommStopped(int code);
    void identifyStopped(
        const QString &device, quint32 outcome, quint32 protocol, quint32 address, quint32 model);
    void startNeighbourSearch();
    void stopNeighbourSearch();
    void neighbourSearchEnded(const QString &found, const QString &port);
    void zorvikFoundClosed();
    bool identify(const QString &device);
    void ConnectMsgClosed();
    void doConnectTask();
    bool tableDefsOutOfDate() const;
    void updateTableDefs();
    void TableDefMsgClosed();
    void checkClock();
    void setClock();
    void clockAnswered(const QString &station, qint64 logger, int code);
    void clockTick();
    void fetchStationName();
    void setupStationNameControls();
    void stationNameButton();
    void changeStationName();
    void showCurrentProgram();
    void sendProgram();
    void sendFile(const QString &file);
    void fileSent(int code);
    void fileSendFailed(int code);
    void associateProgram();
    void runDiagnostor();
    void followStatistics();
    void statisticArrived(const QString &station);
    void startWait(const QString &what);
    void endApplyWait();
    void waitExpired();
    void showMessage(const QString &text);

    // Data file pages (WizardDataFiles.cpp).
    QWidget *buildDataFilePages(int page);
    void wireDataFilePages();
    void areaSettingsReceived(const QString &logger, const QString &area);
    void fillTablePage();
    void showSelectedArea();
    void tableAreaEdited();
    void fillFSPage();
    void fsAreaEdited();
    bool browseDataFile(QLineEdit *field);
    void applyAreas();
    TServerSettings *FServerSettings;
    TVmrNetworkMap *FNetworkMap;
    TDeviceSettings *FDeviceSettings;
    TModemSettings *FModemSettings;
    TNetMapManipulator *FNetMapManipulator;
    TStationTools *FStationTools;
    TStatisticTools *FStatisticTools;
    TDataCollector *FDataCollector;
    TCollectAreaManager *FCollectAreaManager;
    TTimedMessage *FTimedMessage;
    TProgressDialog *FProgressDialog;
    TCommFailedDialog *FCommFailedDialog;
    TRemoteFileDialog *FRemoteFileDialog;
    TZorvikTool *FZVTool;
    TFormZorvikFound *FFormZorvikFound;
    QTimer *TimerClock;
    QTimer *waitTimer;
    QPointer<TServerConnection> FServerConnection;

    QString FStationName;
    TComPathTask FTask = cpAdd;
    TDeviceTypeId FLgrType = ldiNull;
    QList<int> VisitedTabList;
    quint32 FConnectTime = 0;
    bool FConnected = false;
    bool StationNameEdited = false;
    bool FIncludeSchedColl = false;
    bool FIncludeDiagnostor = false;
    std::unique_ptr<TIniFile> IniFileLgr;
    std::unique_ptr<TIniFile> IniFileApp;
    TComPath StartComPath;
    int JumpPage = 0;
    TWizardCloseAction ZephCloseAction = WCANone;
    bool FStationApplied = false;
    QString FWorkDir;
    // The device types the default-settings requests of the present connection type asked
    // for; an answer for another type is late and changes nothing.
    QList<TDeviceTypeId> defaultTypesAsked;
    QList<QPixmap> LgrList;
    bool closing = false;

    TConnectTask connectTask = ctNone;
    int CloseCode = 0;
    int autoRetryConnectCount = 0;
    // The table definitions were updated once for the present request.
    bool tableDefsUpdated = false;
    bool CheckingClock = false;
    bool sendingProgram = false;
    bool identifyingProtocol = false;
    QString identifyProtocolDevice;
    bool findingNeighbors = false;
    QString findNeighborZorvikPort;
    // The task to connect for again once the server has taken an address from the found list.
    TConnectTask reconnectTask = ctNone;
    QString programToSend;
    QString monitoredStation;
    QString reportedStationName;
    QString commFailedMsg;
    // What the running wait is for: "apply", "link", "tables" or "program".
    QString waitingFor;
    // The running wait ended for want of an answer.
    bool waitTimedOut = false;
    qint64 HDiagnostor = 0;
};
