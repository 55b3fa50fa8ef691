/*
 * Hands the answers of one root device's or logger's session to the log monitor's events. Link
 * messages and closings go out with the device's name, errors with fixed texts in place of the
 * server's reason.
 */
#include "client/logs/LowLogDevice.h"

#include "client/logs/LogMonitor.h"

TLowLogDevice::TLowLogDevice(
    TLogMonitor *owner, TVmrTessaroProxy *server, const QString &name, TDeviceTypeId type)
    : TVmrTessaroDeviceProxy(server, name, type)
    , FDevName(name)
    , FDevType(type)
    , myOwner(owner)
{
}

void TLowLogDevice::GetLinkWFMsgsAck(quint32, TVmrMsg *msg)
{
    myOwner->OnWarningFaultMessages(myOwner, FDevName, msg);
}

void TLowLogDevice::VmrMsgWasNotHandled(TVmrMsg *)
{
    myOwner->OnError(myOwner, TLogMonitor::ecNotHandled,
        QStringLiteral("The message could not be handled by the server."));
}

void TLowLogDevice::MessageRejectedNotification(quint32, const QString &, TVmrMsg *)
{
    myOwner->OnError(myOwner, TLogMonitor::ecMessageRejected,
        QStringLiteral("The message was rejected by the server."));
}

void TLowLogDevice::SessionClosedNotification(quint32, const QString &)
{
    // The object stays in the monitor's list, only marked, until the next network map removes it.
    FHasBeenClosed = true;
    myOwner->OnLowLevelLogAdviseStopped(myOwner, FDevName);
}
