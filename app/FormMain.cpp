#include "app/FormMain.h"

#include "app/MainTexts.h"
#include "app/collect/FormOrvaneCollect.h"
#include "app/dialogs/FormMaxTime.h"
#include "app/dialogs/FormPaths.h"
#include "app/dialogs/NameEdit.h"
#include "app/launcher/Launcher.h"
#include "app/monitor/FormMonitor.h"
#include "app/setup/FormOrvaneSetup.h"
#include "app/status/FormStatus.h"
#include "app/status/StatusDialog.h"
#include "client/collector/DataCollector.h"
#include "client/compath/NetMapManipulator.h"
#include "client/files/FileManager.h"
#include "client/netmap/VmrNetworkMap.h"
#include "client/server/ServerSettings.h"
#include "client/settings/DeviceSettings.h"
#include "client/station/StationTools.h"
#include "client/statistics/StatisticTools.h"
#include "controls/ProgressDialog.h"
#include "controls/StringLoader.h"
#include "controls/TimedMessage.h"
#include "controls/VmrAboutBox.h"
#include "controls/VmrAppInfo.h"
#include "messaging/core/Trace.h"
#include "messaging/ipc/VmrSocketIPCClient.h"
#include "messaging/ipc/VmrSocketIPCServer.h"
#include "messaging/server/KelmServer.h"
#include "messaging/server/ServerConnection.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/SettingsFolder.h"
#include "tools/commfailed/CommFailedDialog.h"
#include "tools/download/DownloadDialog.h"
#include "tools/download/DownloadForm.h"
#include "tools/filecontrol/FileControlDialog.h"
#include "tools/filecontrol/FileControlForm.h"
#include "tools/terminal/TerminalEmulatorDialog.h"
#include "tools/wizard/ZephWizardDialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QLayout>
#include <QTcpServer>
#include <QTimer>

namespace {

constexpr int DefaultToolbarPort = 8005;

// Whether something else listens on the port, which is what keeps a second server from
// starting there.
bool portTaken(quint32 port)
{
    QTcpServer probe;
    return !probe.listen(QHostAddress::LocalHost, quint16(port))
        && probe.serverError() == QAbstractSocket::AddressInUseError;
}

// A port option as a decimal number; none when it is missing or not a number.
std::optional<qlonglong> portOption(const QString &name, const QStringList &arguments)
{
    bool isNumber = false;
    const qlonglong port = getCommandLineOptionValue(name, arguments).toLongLong(&isNumber);
    return isNumber ? std::optional<qlonglong>(port) : std::nullopt;
}

} // namespace

const QStringList TFormMain::DisplayClients {QStringLiteral("Monteq_Development"),
    QStringLiteral("Monteq_Pro_Development_Demo"), QStringLiteral("Monteq_Pro_Development"),
    QStringLiteral("Monteq_Run-time")};

TFormMain::TFormMain(const QStringList &arguments, QWidget *parent)
    : QMainWindow(parent)
    , ServerConnection(new TServerConnection(this))
    , SocketServer(new TVmrSocketIPCServer(this))
    , SocketClient(new TVmrSocketIPCClient(this))
    , VmrNetworkMap(new TVmrNetworkMap(this))
    , DeviceSettings(new TDeviceSettings(this))
    , NetMapManipulator(new TNetMapManipulator(this))
    , StationTools(new TStationTools(this))
    , StatisticTools(new TStatisticTools(this))
    , DataCollector(new TDataCollector(this))
    , ServerSettings(new TServerSettings(this))
    , FileManager(new TFileManager(this))
    , DownloadDialog(new TDownloadDialog(this))
    , StatusDialog(new TStatusDialog(this))
    , FileControlDialog(new TFileControlDialog(this))
    , TerminalDialog(new TTerminalEmulatorDialog(this))
    , ProgressDialog(new TProgressDialog(this))
    , StatusCheckTimer(new QTimer(this))
    , CommFailedDialog(new TCommFailedDialog(this))
    , TimedMessage(new TTimedMessage(this))
    , ZephWizardDialog(new TZephWizardDialog(this))
    , VmrAppInfo(new TVmrAppInfo(this))
    , KelmServer(new TKelmServer(this))
    , VmrAboutBox(new TVmrAboutBox(this))
    , ConnectTimer(new QTimer(this))
    , StnClkTimer(new QTimer(this))
    , DblClickTimer(new QTimer(this))
    , CloseAnswerTimer(new QTimer(this))
{
    setObjectName("Main");
    FormCreate(arguments);
}

TFormMain::~TFormMain()
{
    FObservers.clear();
    KelmServer->setOnServerStopped(nullptr);
    // A window that goes without its close still leaves the server stopped in order.
    if (KelmServer->ServerRunning() && !KelmServer->Stopping()) {
        ServerConnection->Disconnect();
        KelmServer->StopServer();
    }
    if (StringLoader)
        StringLoader->release();
}

QString TFormMain::productName() const
{
    // A program without version information still names itself.
    const QString product = VmrAppInfo->ProductName();
    return product.isEmpty() ? QCoreApplication::applicationName() : product;
}

void TFormMain::FormCreate(const QStringList &arguments)
{
    Launcher = new TLauncher(this, SocketServer);
    createWidgets();
    CustomTrace(kTraceChannel, "FormCreate_Begin");
    const QString product = productName();
    const QString unableToStart = mainStr("STR_UnableToStart", "Unable to start %s.", product);

    SocketServer->SetProductName(product);
    if (!SocketServer->isMapOwner()) {
        TMessageBox::critical(this, product,
            unableToStart + "\r\n"
                + mainStr("STR_ServerRunning", "The communications server is already running."));
        CustomTrace(kTraceChannel, "FormCreate_End");
        return;
    }
    FormOrvaneSetup = new TFormOrvaneSetup(this);
    FormOrvaneSetup->OnSetupClose
        = [this](QObject *, const QString &name, TSetupCloseAction action) {
              OrvaneSetupClose(name, action);
          };
    wireComponents();
    KelmServer->setDLLFilename("vidirud3d.dll");
    ServerConnection->setApplicationName(product);
    ServerConnection->setUsername(product);
    ServerConnection->setAutoReconnect(true);
    ServerConnection->setAutoReconnectInterval(500);

    VmrAppInfo->setArguments(arguments);
    FWorkDir = VmrAppInfo->getWorkDir(product, VmrAppInfo->ProductVersion());
    FProgDir = Paths::programFolder();
    CustomTrace(kTraceChannel, "WorkDir = " + FWorkDir);
    CustomTrace(kTraceChannel, "ProgDir = " + FProgDir);
    registerSharedAppLib();
    loadPictures();

    setupLanguageOptions();
    setWindowTitle(FTitleBarText);
    InifileApp = std::make_unique<TIniFile>(
        VmrAppInfo->getIniDir(product, VmrAppInfo->ProductVersion()) + product + ".ini");
    LoadInifileApp();

    if (StartServer(arguments, unableToStart)) {
        StartInterApplicationChannel(arguments);
        createForms();
    }
    CustomTrace(kTraceChannel, "FormCreate_End");
}

bool TFormMain::StartServer(const QStringList &arguments, const QString &unableToStart)
{
    const QString product = productName();
    const QString sysBin = FWorkDir + "sys/bin";
    Paths::ensurePrivateFolder(sysBin);
    KelmServer->setWorkingDirectory(sysBin);
    KelmServer->setApplicationDirectory(FWorkDir);
    KelmServer->setSupportIPOnStartup(true);
    KelmServer->setIPBindAddress("127.0.0.1");
    // A port given as a number that no port can have is the user's mistake, not a wish for the
    // default: the program says so and ends rather than listening somewhere else.
    const struct
    {
        const char *option;
        const char *key;
        const char *text;
    } portOptions[] = {
        {"ipPort", "STR_PortOutOfRange",
            "The option ipPort must be a port number from 1 to 65535, not %s."},
        {"toolbarport", "STR_ToolbarPortOutOfRange",
            "The option toolbarport must be a port number from 1 to 65535, not %s."},
    };
    for (const auto &option : portOptions) {
        const std::optional<qlonglong> given = portOption(option.option, arguments);
        if (given && (*given < 1 || *given > 65535)) {
            TMessageBox::critical(this, product,
                unableToStart + "\r\n"
                    + mainStr(option.key, option.text,
                        getCommandLineOptionValue(option.option, arguments)));
            return false;
        }
    }
    const std::optional<qlonglong> port = portOption("ipPort", arguments);
    KelmServer->setIpPort(port ? quint32(*port) : quint32(ServerConnection->Port()));
    KelmServer->setOnServerStopped([this](TServerDLL *) { KelmServerServerStopped(); });

    if (!KelmServer->StartServerPaused()) {
        // The line that blames a running server only stands when one holds the port; the
        // server's own error text always says what went wrong.
        QStringList lines {unableToStart};
        if (portTaken(KelmServer->ipPort()))
            lines << mainStr("STR_ServerRunning", "The communications server is already running.");
        lines << mainStr("STR_ServerError", "Server Error: %s", KelmServer->startError());
        TMessageBox::critical(this, product, lines.join("\r\n"));
        return false;
    }
    // A start that went well may still have something to tell once, such as a damaged stored
    // file that the server set aside.
    if (const QString text = followServerNotices(KelmServer->startNotices()); !text.isEmpty())
        TMessageBox::warning(this, product, text);
    KelmServer->EnableServer();
    FServerStarted = true;
    ServerConnection->setPort(int(KelmServer->ipPort()));
    ServerConnection->Connect();
    return true;
}

void TFormMain::StartInterApplicationChannel(const QStringList &arguments)
{
    const QString product = productName();
    const std::optional<qlonglong> port = portOption("toolbarport", arguments);
    SocketServer->SetServerName("toolbar");
    SocketServer->SetServerVersion("0.0.0.1");
    // A port out of range was refused before the server started.
    SocketServer->SetPort(port ? int(*port) : DefaultToolbarPort);
    SocketServer->SetMapOwner(product);
    SocketServer->SetServerWorkingDirectory(FWorkDir);
    SocketServer->SetHostIP("Localhost");
    SocketServer->SetHostPort(KelmServer->ipPort());
    SocketServer->SetUserName(QString());
    SocketServer->SetPassword(QString());
    SocketServer->SetOperationMode(omLocalOnly);
    SocketServer->OnError = [](quint32, const QString &reason) {
        CustomTrace(kTraceChannel, "Inter-application server: " + reason);
    };
    SocketServer->OnCloseApproved = [this](TVmrSocketIPCServer *) {
        CloseAnswerTimer->stop();
        SocketServerCloseApproved();
    };
    SocketServer->OnCloseAborted = [this](TVmrSocketIPCServer *) {
        CloseAnswerTimer->stop();
        // Told once the server's answer is handled, not from inside it.
        QMetaObject::invokeMethod(this, &TFormMain::closeRefused, Qt::QueuedConnection);
    };
    // The port is known, and clients can register, once the server listens.
    SocketServer->OnPortSet = [this](TVmrSocketIPCServer *) {
        qputenv("ToolbarPort", QByteArray::number(SocketServer->Port()));
        SocketClient->SetClientName(kTraceChannel);
        SocketClient->SetIpPort(SocketServer->Port());
        SocketClient->SetActive(true);
    };
    SocketServer->SetActive(true);
    SetupClients();
    CommFailedDialog->SetParentWindowHandle(this);
}

// The forms the main block makes once the server runs; the collection and monitor pages fill
// their tabs.
void TFormMain::createForms()
{
    NameEdit = new TNameEdit(this);
    NameEdit->OnRename
        = [this](const QString &oldName, const QString &newName) { RenameStn(oldName, newName); };
    FormMaxTime = new TFormMaxTime(this);
    FormMaxTime->OnDisconnectNow = [this](QObject *) { GoToDisconnectState(false); };
    FormMaxTime->OnStayConnected = [this](QObject *) { StayConnectTime += CurrMaxTimeOnline; };
    FormPaths = new TFormPaths(this);
    FormOrvaneCollect = new TFormOrvaneCollect(tsCollect);
    FormOrvaneCollect->setWindowFlags(Qt::Widget);
    tsCollect->layout()->addWidget(FormOrvaneCollect);
    FormOrvaneCollect->OnCollectEvent = [this](QObject *sender, const QString &logger, int event) {
        CollectEvent(sender, logger, event);
    };
    FormOrvaneCollect->show();
    FormMonitor = new TFormMonitor(tsMonitor);
    FormMonitor->setWindowFlags(Qt::Widget);
    tsMonitor->layout()->addWidget(FormMonitor);
    FormMonitor->ProgramFolder = QCoreApplication::applicationDirPath();
    FormMonitor->MainWindow = this;
    FormMonitor->OnCollectEvent = [this](QObject *sender, const QString &logger, int event) {
        CollectEvent(sender, logger, event);
    };
    Subscribe(FormMonitor);
    FormMonitor->show();
    createHiddenCommands();
}

void TFormMain::closeEvent(QCloseEvent *event)
{
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

bool TFormMain::FormCloseQuery()
{

    trace("FormCloseQuery_begin");
    bool canClose = true;
    if (FConnState == csConnected) {
        if (collecting()) {
            canClose = askYesNo(mainStr("STR_AbortCollectAndDisconnect",
                                    "You are currently collecting data from %s.\r\nAbort data "
                                    "collection and disconnect?",
                                    FCurrLgr),
                true);
            if (canClose)
                AbortDataCollection();
        } else {
            canClose = askYesNo(
                mainStr("STR_CurrentlyConnected", "You are currently connected to %s.", FCurrLgr)
                + "\r\n" + mainStr("STR_DisconnectExit", "Disconnect and exit?"));
        }
    }
    if (canClose) {
        // Its progress window would outlast the main window and keep the program running.
        if (!FileToSend.isEmpty())
            endSend(QString());
        GoToDisconnectState(false);
        if (!FServerStarted) {
            // Nothing was started, so there is nothing to ask or to stop.
        } else if (!FCloseApproved) {
            askClientsToClose();
            canClose = false;
        } else {
            if (ServerConnection->GetConnected())
                ServerConnection->Disconnect();
            if (KelmServer->Stopping()) {
                canClose = false;
            } else if (KelmServer->ServerRunning()) {
                setWindowTitle(
                    FTitleBarText + mainStr("STR_ClosingConnections", " (Closing Connections...)"));
                canClose = false;
                KelmServer->StopServerAsync();
            }
        }
    }
    trace(QStringLiteral("FormCloseQuery_end: CanClose = ") + (canClose ? "-1" : "0"));
    return canClose;
}

void TFormMain::askClientsToClose()
{
    // A close asked for again while the clients are being asked waits for the same answers.
    if (SocketServer->Closing())
        return;
    Launcher->SaveRunningClients();
    SocketServer->RestoreClients();
    CloseAnswerTimer->start(CloseAnswerLimitMs);
    SocketServer->CloseClients();
}

// The clients are asked without a time limit, but a client that never answers must not keep
// the program open against the user's will: after a while the user learns which ones are
// silent and chooses. A client that keeps telling it is still at the close (asking its own
// user) is waited for as long as it takes.
void TFormMain::closeAnswerLimitReached()
{
    CloseAnswerTimer->stop();
    if (FCloseApproved || !SocketServer->Closing())
        return;
    QStringList silent;
    for (const QString &client : SocketServer->SilentCloseClients())
        silent << Launcher->programName(client);
    if (silent.isEmpty()) {
        CloseAnswerTimer->start(CloseAnswerLimitMs);
        return;
    }
    const bool wait = askYesNo(
        mainStr("STR_ClientsSilent", "These programs have not answered the request to close: %s.",
            silent.join(", "))
            + "\r\n"
            + mainStr("STR_KeepWaiting", "Keep waiting for them? No closes the program anyway."),
        true);
    if (!SocketServer->Closing() || FCloseApproved)
        return;
    if (wait) {
        CloseAnswerTimer->start(CloseAnswerLimitMs);
        return;
    }
    trace("Close without the answers of: " + silent.join(", "));
    SocketServerCloseApproved();
}

// The user answered a client's own question with Cancel, or the client cannot close: the
// program stays open with it, and says why the close did not happen.
void TFormMain::closeRefused()
{
    inform(mainStr("STR_CloseRefused", "%s did not agree to close. The program stays open.",
        Launcher->programName(SocketServer->CloseRefusedBy())));
}

void TFormMain::SocketServerCloseApproved()
{
    trace("SocketServerCloseApproved_begin");
    FCloseApproved = true;
    SocketClient->SetActive(false);
    SocketServer->SetActive(false);
    ServerConnection->Disconnect();
    SaveIniFileApp();
    closePages();
    // The approval may come while a close is being handled; the next pass stops the server.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    trace("SocketServerCloseApproved_end");
}

void TFormMain::KelmServerServerStopped()
{
    setWindowTitle(FTitleBarText + mainStr("STR_ConnectionsClosed", " (Connections Closed)"));
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

bool TFormMain::collecting() const
{
    return FormOrvaneCollect && FormOrvaneCollect->CollectingData();
}

void TFormMain::AbortDataCollection()
{
    if (FormOrvaneCollect)
        FormOrvaneCollect->AbortDataCollection();
}

void TFormMain::initializeCollectPage()
{
    if (!FormOrvaneCollect)
        return;
    const TNetMapDevice *device = VmrNetworkMap->GetDevice(FCurrLgr);
    FormOrvaneCollect->Initialize(FCurrLgr, TDeviceTypeId(FCurrLgrType),
        device ? device->DevObjID : 0, FWorkDir,
        IniFileLgr ? IniFileLgr->fileName() : loggerSettingsFile(FCurrLgr));
}

void TFormMain::finalizeCollectPage()
{
    if (FormOrvaneCollect)
        FormOrvaneCollect->finalize();
}

void TFormMain::initializeMonitorPage()
{
    if (!FormMonitor || MonitorInitialized || FConnState != csConnected)
        return;
    MonitorInitialized = true;
    FormMonitor->Initialize(FCurrLgr, TDeviceTypeId(FCurrLgrType),
        IniFileLgr ? IniFileLgr->fileName() : loggerSettingsFile(FCurrLgr),
        QStringLiteral("MonInLocs"));
}

void TFormMain::finalizeMonitorPage()
{
    if (FormMonitor)
        FormMonitor->finalize();
}

void TFormMain::closePages()
{
    if (FormMonitor)
        FormMonitor->close();
    if (FormOrvaneCollect)
        FormOrvaneCollect->close();
}
