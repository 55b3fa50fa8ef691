// The main window's part in starting the sibling programs and in what they forward to it.
#include "app/FormMain.h"

#include "app/launcher/Launcher.h"
#include "controls/VmrAboutBox.h"
#include "messaging/core/Trace.h"
#include "messaging/ipc/VmrSocketIPCClient.h"
#include "messaging/ipc/VmrSocketIPCServer.h"
#include "messaging/wire/VmrMsg.h"

namespace {

// Kinds of the messages the program generator forwards to this window's own client.
enum ForwardedKind : quint32 { fkSendProgram = 1, fkText = 4, fkSendStarted = 5, fkSendEnded = 6 };

// A client's send shows on the window's channel as it holds back the line-state handling.
void traceSendInProgress(const QString &client, bool sending)
{
    CustomTrace(QStringLiteral("PX700"),
        QStringLiteral("Send in progress %1 by %2")
            .arg(QLatin1String(sending ? "set" : "cleared"), client));
}

} // namespace

void TFormMain::SetupClients()
{
    Launcher->setupPaths(FProgDir, InifileApp.get());
    Launcher->CurrentDeviceType = [this] { return FCurrLgrType; };
    // The about box names the versions of the programs found in these folders.
    VmrAboutBox->AdvPaths = Launcher->aboutBoxFolders();
    VmrAboutBox->AdvFileNames.clear();
    SocketClient->OnForwardedMsg = [this](TVmrSocketIPCClient *, const QString &source,
                                       TVmrMsg *msg) { SocketClientForwardedMsg(source, msg); };
    // A generator that ends between the start and the end of its send would leave the send in
    // progress for good.
    SocketServer->OnConnectionCountChanged = [this](bool connected, const QString &client) {
        if (connected || SendFlagClient.isEmpty() || client != SendFlagClient)
            return;
        SendFlagClient.clear();
        setSendingProgram(false);
    };
}

void TFormMain::LoadSavedClients()
{
    Launcher->LoadSavedClients();
}

void TFormMain::SocketClientForwardedMsg(const QString &source, TVmrMsg *msg)
{
    switch (msg->readUInt4()) {
    case fkSendProgram: {
        const QString file = msg->readAsciiString();
        if (!msg->overrun())
            doAdvancedFileSend(file);
        break;
    }
    case fkSendStarted:
        setSendingProgram(true);
        SendFlagClient = source;
        traceSendInProgress(source, true);
        break;
    case fkSendEnded:
        setSendingProgram(false);
        SendFlagClient.clear();
        traceSendInProgress(source, false);
        break;
    case fkText:
        // A text the generator tells for no use of ours.
    default:
        break;
    }
}
