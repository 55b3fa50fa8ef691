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
#include <QCoreApplication>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QTcpServer>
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

// Whether something else listens on the port, which is what keeps a second server from
// starting there.
bool portTaken(quint32 port)
{
    QTcpServer probe;
    return !probe.listen(QHostAddress::LocalHost, quint16(port))
        && probe.serverError() == QAbstractSocket::AddressInUseError;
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
    ServerConnection->UnSubscribe(this);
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
    // A program without version information still names itself in its start errors.
    const QString programName = product.isEmpty() ? QCoreApplication::applicationName() : product;
    const QString unableToStart
        = getStr("STR_UnableToStart", kGroup, "Unable to start %s.").replace("%s", programName);
    const QString sysBin = FWorkDir + "sys/bin";
    Paths::ensureFolder(sysBin);
    KelmServer->setWorkingDirectory(sysBin);
    KelmServer->setApplicationDirectory(FWorkDir);
    KelmServer->setSupportIPOnStartup(true);
    KelmServer->setIPBindAddress("127.0.0.1");
    const QString portOption = getCommandLineOptionValue("ipPort", arguments);
    bool isNumber = false;
    const qlonglong port = portOption.toLongLong(&isNumber);
    if (isNumber && (port < 1 || port > 65535)) {
        TMessageBox::critical(this, programName,
            unableToStart + "\r\n"
                + getStr("STR_PortOutOfRange", kGroup,
                    "The option ipPort must be a port number from 1 to 65535, not %s.")
                      .replace("%s", portOption));
        return;
    }
    KelmServer->setIpPort(isNumber ? quint32(port) : quint32(ServerConnection->Port()));
    KelmServer->setOnServerStopped([this](TServerDLL *) { KelmServerServerStopped(); });

    if (!KelmServer->StartServerPaused()) {
        QStringList lines {unableToStart};
        if (portTaken(KelmServer->ipPort()))
            lines << getStr(
                "STR_ServerRunning", kGroup, "The communications server is already running.");
        lines << getStr("STR_ServerError", kGroup, "Server Error: %s")
                     .replace("%s", KelmServer->startError());
        TMessageBox::critical(this, programName, lines.join("\r\n"));
        return;
    }
    // A start that went well may still have something to tell once, such as a damaged stored
    // file that the server set aside.
    if (const QString notice = KelmServer->startError(); !notice.isEmpty())
        TMessageBox::warning(this, programName, notice);
    KelmServer->EnableServer();
    FServerStarted = true;

    ServerConnection->OnConnected = [this](QObject *) {
        FConnectionEndReason.clear();
        ShowConnectionStatus();
    };
    const auto connectionEnded = [this](QObject *, quint32, const QString &reason) {
        FConnectionEndReason = reason;
        ShowConnectionStatus();
    };
    ServerConnection->OnConnectionClosed = connectionEnded;
    ServerConnection->OnConnectionFailed = connectionEnded;
    ServerConnection->OnAttemptingConnection = [this](QObject *) { ShowConnectionStatus(); };
    ServerConnection->Subscribe(this);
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
    // Until the connection is back, the status says why it ended.
    const QString status = statusText(ServerConnection->GetConnectionStatus());
    StatusLabel->setText(connected || FConnectionEndReason.isEmpty()
            ? status
            : status + ": " + FConnectionEndReason);
}

void TFormMain::ObserverNotify(QObject *, int, const QVariant &)
{
    ShowConnectionStatus();
}

TMessageSet TFormMain::GetSubscribedMessages() const
{
    TMessageSet codes;
    codes.set(sccConnectionStatus);
    return codes;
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
