#include "app/FormMain.h"

#include "app/DataloggerList.h"
#include "controls/StringLoader.h"
#include "controls/VmrAppInfo.h"
#include "messaging/core/Trace.h"
#include "messaging/server/KelmServer.h"
#include "messaging/server/ServerConnection.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

const QString kGroup = QStringLiteral("Main");
const QString kTraceChannel = QStringLiteral("PX700");

QString statusText(TConnectionStatus status)
{
    switch (status) {
    case scNotYetConnected:
        return getStr("STR_StatusNotYetConnected", kGroup, "Not yet connected");
    case sc_Connecting:
        return getStr("STR_StatusConnecting", kGroup, "Connecting");
    case scConnected:
        return getStr("STR_StatusConnected", kGroup, "Connected");
    case scDisconnected:
        return getStr("STR_StatusDisconnected", kGroup, "Disconnected");
    case scDestroying:
        break;
    }
    return QString();
}

} // namespace

TFormMain::TFormMain(const QStringList &arguments, QWidget *parent)
    : QMainWindow(parent)
    , VmrAppInfo(new TVmrAppInfo(this))
    , StringLoader(
          TStringLoader::createForProduct(VmrAppInfo->ProductName(), VmrAppInfo->ProductVersion()))
    , KelmServer(new TKelmServer(this))
    , ServerConnection(new TServerConnection(this))
    , DataloggerList(new TDataloggerList(this))
    , ServerLabel(new QLabel)
    , StatusLabel(new QLabel)
    , DataloggerView(new QListWidget)
{
    setObjectName("FormMain");
    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    auto *form = new QFormLayout;
    form->addRow(getStr("STR_Server", kGroup, "Server:"), ServerLabel);
    form->addRow(getStr("STR_Status", kGroup, "Status:"), StatusLabel);
    layout->addLayout(form);
    layout->addWidget(new QLabel(getStr("STR_Dataloggers", kGroup, "Dataloggers:")));
    StatusLabel->setObjectName("StatusLabel");
    DataloggerView->setObjectName("DataloggerView");
    layout->addWidget(DataloggerView);
    setCentralWidget(central);
    resize(640, 480);

    FormCreate(arguments);
}

TFormMain::~TFormMain()
{
    StringLoader->release();
}

void TFormMain::FormCreate(const QStringList &arguments)
{
    CustomTrace(kTraceChannel, "FormCreate_Begin");
    const QString product = VmrAppInfo->ProductName();
    const QString version = VmrAppInfo->ProductVersion();
    TitleBarText = product;
    setWindowTitle(TitleBarText);

    KelmServer->setDLLFilename("vidirud3d.dll");
    ServerConnection->setApplicationName(product);
    ServerConnection->setUsername(product);

    VmrAppInfo->setArguments(arguments);
    FWorkDir = VmrAppInfo->getWorkDir(product, version);
    FProgDir = Paths::programFolder();
    CustomTrace(kTraceChannel, "WorkDir = " + FWorkDir);
    CustomTrace(kTraceChannel, "ProgDir = " + FProgDir);

    StartServer(arguments);
    CustomTrace(kTraceChannel, "FormCreate_End");
}

void TFormMain::StartServer(const QStringList &arguments)
{
    const QString product = VmrAppInfo->ProductName();
    const QString sysBin = FWorkDir + "sys/bin";
    Paths::ensureFolder(sysBin);
    KelmServer->setWorkingDirectory(sysBin);
    KelmServer->setApplicationDirectory(FWorkDir);
    KelmServer->setSupportIPOnStartup(true);
    KelmServer->setIPBindAddress("127.0.0.1");
    bool isNumber = false;
    const uint port = getCommandLineOptionValue("ipPort", arguments).toUInt(&isNumber);
    KelmServer->setIpPort(isNumber ? port : quint32(ServerConnection->Port()));
    KelmServer->setOnServerStopped([this](TServerDLL *) { KelmServerServerStopped(); });

    const QString unableToStart
        = getStr("STR_UnableToStart", kGroup, "Unable to start %s.").replace("%s", product);
    const QString serverRunning
        = getStr("STR_ServerRunning", kGroup, "The communications server is already running.");
    if (!KelmServer->StartServerPaused()) {
        const QString serverError = getStr("STR_ServerError", kGroup, "Server Error: %s")
                                        .replace("%s", KelmServer->startError());
        TMessageBox::critical(
            this, product, unableToStart + "\r\n" + serverRunning + "\r\n" + serverError);
        return;
    }
    // A start that went well may still have something to tell once, such as a damaged stored
    // file that the server set aside.
    if (const QString notice = KelmServer->startError(); !notice.isEmpty())
        TMessageBox::warning(this, product, notice);
    KelmServer->EnableServer();
    FServerStarted = true;

    ServerConnection->OnConnected = [this](QObject *) { ShowConnectionStatus(); };
    ServerConnection->OnConnectionClosed
        = [this](QObject *, quint32, const QString &) { ShowConnectionStatus(); };
    ServerConnection->OnConnectionFailed
        = [this](QObject *, quint32, const QString &) { ShowConnectionStatus(); };
    ServerConnection->OnAttemptingConnection = [this](QObject *) { ShowConnectionStatus(); };
    DataloggerList->OnChanged = [this](TDataloggerList *) { ShowDataloggers(); };
    DataloggerList->OnError = [](QObject *, int, const QString &text) { trace(text); };
    DataloggerList->SetServerConnection(ServerConnection);
    ServerConnection->setPort(int(KelmServer->ipPort()));
    ServerConnection->Connect();
    ShowConnectionStatus();
}

void TFormMain::ShowConnectionStatus()
{
    const auto *controller = TServerController::instance();
    const bool connected = ServerConnection->GetConnectionStatus() == scConnected;
    ServerLabel->setText(connected && controller
            ? controller->serverName() + " " + controller->serverVersionString()
            : QString());
    StatusLabel->setText(statusText(ServerConnection->GetConnectionStatus()));
}

void TFormMain::ShowDataloggers()
{
    DataloggerView->clear();
    const TNetmapDeviceList &devices = DataloggerList->Devices();
    for (int i = 0; i < devices.Count(); ++i) {
        const TNetMapDevice *device = devices.GetItem(i);
        if (TTessaroDevice::IsALogger(device->DeviceType))
            DataloggerView->addItem(
                device->name + "  (" + TTessaroDevice::GetDeviceTypeName(device->DeviceType) + ")");
    }
}

// The hosted server is stopped before the window goes: the first close disconnects and stops
// it; its stop report closes the window again, and that close goes through.
void TFormMain::closeEvent(QCloseEvent *event)
{
    if (!KelmServer->ServerRunning()) {
        event->accept();
        return;
    }
    event->ignore();
    DataloggerList->DisconnectFromServer();
    ServerConnection->Disconnect();
    setWindowTitle(
        TitleBarText + getStr("STR_ClosingConnections", kGroup, " (Closing Connections...)"));
    KelmServer->StopServer();
}

void TFormMain::KelmServerServerStopped()
{
    setWindowTitle(TitleBarText + getStr("STR_ConnectionsClosed", kGroup, " (Connections Closed)"));
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}
