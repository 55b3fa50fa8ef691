/*
 * Passes what the server says on one device's session to the owning component's events: refused or
 * unhandled messages go to OnError, access levels to OnDeviceAccessLevel.
 */
#include "client/statistics/StatisticDevice.h"

#include "client/statistics/StatisticTools.h"
#include "messaging/wire/VmrMsg.h"

namespace Statistics {

namespace {
const QString NotHandledText
    = QStringLiteral("The server was unable to handle a message from the client.");
}

TDevice::TDevice(TStatisticTools *owner, TVmrTessaroProxy *server, TDeviceTypeId type,
    quint32 objId, const QString &name, quint32 level)
    : TVmrTessaroDeviceProxy(server, name, type)
    , FObjId(objId)
    , FLevel(level)
    , FDevType(type)
    , FName(name)
    , myOwner(owner)
{
}

void TDevice::VmrMsgWasNotHandled(TVmrMsg *msg)
{
    // Moves to the end, so that nothing of the message is left to read.
    msg->setPosition(msg->size());
    myOwner->OnError(myOwner, TStatisticTools::ecNotHandled, NotHandledText);
}

void TDevice::MessageRejectedNotification(quint32, const QString &, TVmrMsg *)
{
    myOwner->OnError(myOwner, TStatisticTools::ecMessageRejected, NotHandledText);
}

void TDevice::DeviceAnnounceAccessLevel(quint32 level)
{
    // Levels of devices other than loggers are dropped; FLevel keeps its constructor value either
    // way.
    if (TTessaroDevice::IsALogger(FDevType))
        myOwner->OnDeviceAccessLevel(myOwner, FName, level);
}

} // namespace Statistics
