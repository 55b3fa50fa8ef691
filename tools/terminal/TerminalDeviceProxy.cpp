/*
 * Runs one device's session: a settings subscription for its baud rate and, on request, a
 * terminal. Each has its own transaction number, and replies are matched against it before they
 * reach the emulator's events. The settings start with the object, while startTerminal must come
 * before send and stopTerminal, which use the number it stores.
 */
#include "tools/terminal/TerminalDeviceProxy.h"

#include "client/settings/SettingsStream.h"
#include "messaging/wire/VmrMsg.h"
#include "platform/Windows1252.h"
#include "tools/terminal/Emulator.h"
#include "tools/terminal/ReceivedText.h"

TTerminalDeviceProxy::TTerminalDeviceProxy(
    TEmulator *owner, const QString &name, TDeviceTypeId type)
    : TVmrTessaroDeviceProxy(owner->Server(), name, type)
    , myOwner(owner)
    , FName(name)
{
    settingsTransNum = owner->GetTransNum();
    SettingsEnumerateStartCmd(settingsTransNum, false);
}

void TTerminalDeviceProxy::startTerminal(int rate)
{
    // A new number per start makes late replies to an earlier terminal fail the comparison in the
    // handlers.
    terminalTransNum = myOwner->GetTransNum();
    TerminalEmulationStartCmd(terminalTransNum, rate);
}

void TTerminalDeviceProxy::send(QChar character)
{
    TerminalEmulationSendCmd(terminalTransNum, Windows1252::fromUnicode(QString(character)));
}

void TTerminalDeviceProxy::stopTerminal()
{
    TerminalEmulationStopCmd(terminalTransNum);
}

void TTerminalDeviceProxy::stopSettings()
{
    // A closed session gets no stop command.
    if (!FToDelete)
        SettingsEnumerateStopCmd(settingsTransNum);
}

void TTerminalDeviceProxy::VmrMsgWasNotHandled(TVmrMsg *)
{
    if (!myOwner)
        return;
    myOwner->OnError(myOwner, TEmulator::ecNotHandled,
        QStringLiteral("The message was not handled by the server."));
}

void TTerminalDeviceProxy::MessageRejectedNotification(
    quint32 code, const QString &reason, TVmrMsg *)
{
    if (!myOwner)
        return;
    myOwner->OnError(myOwner, int(code), reason);
}

void TTerminalDeviceProxy::SessionClosedNotification(quint32, const QString &)
{
    // Only marks the proxy; the emulator replaces or releases it when the next network map
    // arrives.
    FToDelete = true;
}

void TTerminalDeviceProxy::SettingsEnumerateNotification(quint32 tran, TVmrMsg *msg)
{
    if (!myOwner || tran != settingsTransNum)
        return;
    // The rate changes only if its setting is in the message; otherwise the earlier value stays.
    const bool whole = SettingsStream::read(*msg, [this](quint32 id, TVmrStream &value) {
        if (id == MaxBaudRateSetting)
            FBaudRate = int(value.readUInt4());
    });
    if (!whole || !msg->allRead())
        myOwner->reportNotAtEnd(TEmulator::ecNotAtEnd, "SettingsEnumerateNotification", msg);
}

void TTerminalDeviceProxy::SettingsEnumerateStoppedNotification(quint32 tran, quint32)
{
    if (!myOwner)
        return;
    if (tran == settingsTransNum)
        myOwner->OnEmulationStopped(myOwner, FName);
}

void TTerminalDeviceProxy::TerminalEmulationStartAck(quint32 tran, quint32 outcome)
{
    if (!myOwner || tran != terminalTransNum)
        return;
    // Outcome 1 is success; any other value is passed on as the failure code.
    if (outcome == 1)
        myOwner->OnEmulationStarted(myOwner, FName);
    else
        myOwner->OnEmulationFailed(myOwner, FName, outcome);
}

void TTerminalDeviceProxy::TerminalEmulationSendAck(quint32 tran, quint32 outcome)
{
    if (!myOwner)
        return;
    // A successful send raises no event, since one acknowledgement per typed character needs no
    // reaction.
    if (tran == terminalTransNum && outcome != 1)
        myOwner->OnEmulationFailed(myOwner, FName, outcome);
}

void TTerminalDeviceProxy::TerminalEmulationReceiveNotification(quint32 tran, TVmrMsg *msg)
{
    if (!myOwner)
        return;
    const bool more = msg->readBool();
    const qint32 count = msg->readInt4();
    // The count must equal the bytes left, so 5 announced with 3 present is reported and nothing
    // is shown. The check has to precede readRaw, which relies on the count.
    if (msg->overrun() || count < 0 || count != msg->remaining()) {
        myOwner->reportNotAtEnd(TEmulator::ecNotAtEnd, "TerminalEmulationReceiveNotification", msg);
        return;
    }
    const QByteArray bytes = msg->readRaw(count);
    // Compared after the length check, so a malformed block is reported whatever its transaction,
    // while a well-formed one from an earlier terminal is dropped silently.
    if (tran == terminalTransNum)
        myOwner->OnServerSend(myOwner, FName, ReceivedText::FromBytes(bytes), more);
}

void TTerminalDeviceProxy::DeviceAnnounceAccessLevel(quint32 level)
{
    if (!myOwner)
        return;
    myOwner->OnDeviceAccessLevel(myOwner, FName, level);
}
