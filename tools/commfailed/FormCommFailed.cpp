/*
 * Shows a failure text and collects the warnings and faults that the server logged along a
 * station's path. The log monitor drives it: its network map makes the form ready, GetLogs then
 * asks device by device, and the answers come back through messagesArrived into the read-only
 * text. Map and window may come in either order, so both showEvent and networkMap can start the
 * requests. The station has to be set before the window is shown, because showEvent already uses
 * it. The Diagnostor button either messages a running Diagnostor over the client socket or starts
 * one.
 */
#include "tools/commfailed/FormCommFailed.h"

#include "client/logs/LogMonitor.h"
#include "client/netmap/NetmapDeviceList.h"
#include "controls/StringLoader.h"
#include "messaging/ipc/VmrSocketIPCClient.h"
#include "messaging/server/ServerConnection.h"
#include "messaging/wire/VmrMsg.h"
#include "messaging/wire/VmrTypes.h"
#include "platform/MessageBox.h"
#include "tools/Diagnostor.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

const QString CommFailedGroup = QStringLiteral("FormCommFailed");

// Looks a text up by key in this form's group, with the English default handed along.
QString commFailedText(const char *key, const char *def)
{
    return getStr(QLatin1String(key), CommFailedGroup, QString::fromLatin1(def));
}

} // namespace

TFormCommFailed::TFormCommFailed(QWidget *parent)
    : TVmrForm(parent)
    , FLogMonitor(new TLogMonitor(this))
    , FClientSocket(new TVmrSocketIPCClient(this))
{
    setObjectName(QStringLiteral("FormCommFailed"));
    setWindowTitle(QStringLiteral("Communication Failure"));
    stErrMsg = new QLabel(
        QStringLiteral("Communciation failure. Unable to send the program to the logger."), this);
    stErrMsg->setObjectName(QStringLiteral("stErrMsg"));
    stErrMsg->setAlignment(Qt::AlignCenter);
    stErrMsg->setWordWrap(true);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(15);
    stErrMsg->setFont(font);
    auto *label = new QLabel(QStringLiteral("Log Error Messages"), this);
    label->setObjectName(QStringLiteral("Label2"));
    reMessages = new QTextEdit(this);
    reMessages->setObjectName(QStringLiteral("reMessages"));
    reMessages->setReadOnly(true);
    // Without wrapping, a long message stays on one line and scrolls sideways.
    reMessages->setLineWrapMode(QTextEdit::NoWrap);
    reMessages->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    QAction *copy = PopupMenu->addAction(QStringLiteral("Copy"), reMessages, &QTextEdit::copy);
    copy->setObjectName(QStringLiteral("miCopy"));
    QAction *print
        = PopupMenu->addAction(QStringLiteral("Print..."), this, &TFormCommFailed::Print);
    print->setObjectName(QStringLiteral("miPrint"));
    connect(reMessages, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &at) { PopupMenu->popup(reMessages->viewport()->mapToGlobal(at)); });
    DiagnostorButton = new QPushButton(QStringLiteral("Diagnostor..."), this);
    DiagnostorButton->setObjectName(QStringLiteral("DiagnostorButton"));
    // With autoDefault off, Enter goes to OK even while this button has the focus.
    DiagnostorButton->setAutoDefault(false);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(DiagnostorButton);
    buttons->addStretch();
    buttons->addWidget(OKButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(stErrMsg);
    layout->addWidget(label);
    layout->addWidget(reMessages, 1);
    layout->addLayout(buttons);
    resize(497, 300);
    connect(OKButton, &QPushButton::clicked, this, &QWidget::close);
    connect(DiagnostorButton, &QPushButton::clicked, this, &TFormCommFailed::DiagnostorClick);

    FClientSocket->SetClientName(QStringLiteral(" "));
    // Both handlers have to be in place before SetServerConnection can call Connect.
    FLogMonitor->OnNetworkMap = [this](QObject *, quint32) { networkMap(); };
    FLogMonitor->OnWarningFaultMessages
        = [this](QObject *, const QString &device, TVmrMsg *msg) { messagesArrived(device, msg); };
    fillForm(this);
}

TFormCommFailed::~TFormCommFailed() = default;

void TFormCommFailed::SetServerConnection(TServerConnection *connection)
{
    FServerConn = connection;
    // A new connection brings its own map, so readiness starts over and GetLogs waits for
    // networkMap.
    NetMapReady = false;
    LogMonReady = false;
    FLogMonitor->SetServerConnection(connection);
    if (connection && connection->GetConnected())
        FLogMonitor->Connect();
}

void TFormCommFailed::SetErrMsg(const QString &message)
{
    FErrMsg = message;
    stErrMsg->setText(message);
}

void TFormCommFailed::SetShowDiagnostor(bool show)
{
    FShowDiagnostor = show;
    DiagnostorButton->setVisible(show);
}

// The log monitor's map serves both: it has taken in the map, and it knows each device's parent.
void TFormCommFailed::networkMap()
{
    // The inter-application channel is opened only where the Diagnostor button is offered and
    // ToolbarPort is set. A value that is no number, such as "abc", leaves ok false and gives port
    // 8001.
    if (FShowDiagnostor && !FClientSocket->Active() && qEnvironmentVariableIsSet("ToolbarPort")) {
        bool ok = false;
        const int port = qEnvironmentVariable("ToolbarPort").toInt(&ok);
        FClientSocket->SetIpPort(ok ? port : 8001);
        FClientSocket->SetActive(true);
    }
    // Later maps find the form ready and ask nothing, so the messages are not listed twice. A
    // hidden form asks in showEvent instead.
    const bool wasReady = Ready();
    NetMapReady = true;
    LogMonReady = true;
    if (!wasReady && isVisible())
        GetLogs();
}

void TFormCommFailed::showEvent(QShowEvent *event)
{
    TVmrForm::showEvent(event);
    // DiagnostorClick leaves the button disabled; each new showing offers it again, with an empty
    // message list.
    DiagnostorButton->setEnabled(true);
    reMessages->clear();
    if (Ready())
        GetLogs();
}

void TFormCommFailed::GetLogs()
{
    const TNetmapDeviceList &map = FLogMonitor->NetworkMap();
    if (!map.GetDevice(FCurrStation)) {
        addLine(commFailedText("UNKNOWNSTATION", "The station \"%1\" is not in the network map.")
                    .arg(FCurrStation),
            palette().color(QPalette::WindowText));
        return;
    }
    // Climbs from the station to its parent and onward until a device has none. For a station
    // behind a modem on a port, that makes three requests, each answered separately.
    for (const TNetMapDevice *device = map.GetDevice(FCurrStation); device;
         device = map.GetDeviceParent(device->name))
        FLogMonitor->GetWarningFaultMessages(device->name);
}

void TFormCommFailed::addLine(const QString &line, const QColor &color)
{
    // A cursor of its own appends at the end and leaves the user's selection in the text alone.
    QTextCursor cursor(reMessages->document());
    cursor.movePosition(QTextCursor::End);
    // The first line goes into the empty document's existing block; a new block there would leave
    // a blank line on top.
    if (!reMessages->document()->isEmpty())
        cursor.insertBlock();
    QTextCharFormat format;
    format.setForeground(color);
    cursor.insertText(line, format);
}

void TFormCommFailed::messagesArrived(const QString &device, TVmrMsg *msg)
{
    QList<TLinkMessage> messages;
    // When the answer breaks off, the messages read so far are still listed, and a red line at the
    // end says that it was not whole.
    const bool whole = TLogMonitor::ReadMessages(*msg, messages);
    const QString format
        = QLocale::system().dateFormat(QLocale::ShortFormat) + QStringLiteral(" hh:mm:ss.zzz");
    const QColor plain = palette().color(QPalette::WindowText);
    for (const TLinkMessage &message : std::as_const(messages)) {
        // Entries that name another device are skipped.
        if (message.device != device)
            continue;
        // Kind 1 is a warning, shown in blue; every other kind is headed as a failure in red. The
        // time is converted to local time, and the message text follows on an indented line.
        const bool warning = message.kind == 1;
        addLine((warning ? QStringLiteral("Warning: ") : QStringLiteral("Failure: "))
                + VmrTimetoDateTime(message.time).toLocalTime().toString(format),
            warning ? QColor(Qt::blue) : QColor(Qt::red));
        addLine(QStringLiteral("   ") + message.text, plain);
    }
    if (!whole)
        addLine(
            commFailedText("BADANSWER", "The server's answer for \"%1\" could not be read whole.")
                .arg(device),
            QColor(Qt::red));
}

void TFormCommFailed::DiagnostorClick()
{
    // A second click while this one is handled starts nothing more.
    DiagnostorButton->setEnabled(false);
    // A Diagnostor already on the channel is sent the station and restored, and the remembered
    // process id is dropped, as the channel now shows that it runs.
    if (FClientSocket->RegisteredClients().contains(Diagnostor)) {
        startedDiagnostor = 0;
        TVmrMsg *msg = TVmrMsg::createMsg(0);
        msg->appendUInt4(1);
        msg->appendAsciiString(FCurrStation);
        FClientSocket->SendClientMessage(Diagnostor, msg);
        // Sending leaves this method its hold on the message, so it is given up here.
        msg->release();
        FClientSocket->RestoreClient(Diagnostor);
    } else if (!stillRunning(startedDiagnostor)) {
        const QString folder
            = FProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath() : FProgramFolder;
        const QString program = QDir(folder).filePath(Diagnostor);
        // The process is detached, so it outlives this program. Its id is kept to recognise a
        // Diagnostor that is still starting; a failed start resets the id, so that a later click
        // can try again.
        if (!QProcess::startDetached(
                program, {QStringLiteral("/device=") + FCurrStation}, folder, &startedDiagnostor)) {
            startedDiagnostor = 0;
            TMessageBox::warning(this, QString(),
                commFailedText("NODIAGNOSTOR", "Unable to start %1.")
                    .arg(QDir::toNativeSeparators(program)));
        }
    }
    close();
}

void TFormCommFailed::Print()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Station "North" gives the print job the name "North Error Messages".
    printer.setDocName(QStringLiteral("%1 Error Messages").arg(FCurrStation));
    reMessages->print(&printer);
}
