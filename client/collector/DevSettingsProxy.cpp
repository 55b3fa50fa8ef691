#include "client/collector/DevSettingsProxy.h"

#include "client/collector/CollectorEntries.h"
#include "client/collector/DataCollector.h"
#include "messaging/wire/VmrMsg.h"

TDevSettingsProxy::TDevSettingsProxy(
    TStation *owner, TVmrTessaroProxy *server, const QString &name, TDeviceTypeId type)
    : TVmrTessaroDeviceProxy(server, name, type)
    , myOwner(owner)
    , stationName(name)
{
}

void TDevSettingsProxy::VmrMsgWasNotHandled(TVmrMsg *msg)
{
    msg->setPosition(msg->size());
    if (myOwner)
        myOwner->myOwner->OnError(myOwner->myOwner, TDataCollector::ecNotHandled,
            QStringLiteral("The message could not be handled."));
}

void TDevSettingsProxy::MessageRejectedNotification(quint32, const QString &, TVmrMsg *)
{
    if (myOwner)
        myOwner->myOwner->OnError(myOwner->myOwner, TDataCollector::ecMessageRejected,
            QStringLiteral("The message has been rejected."));
}

void TDevSettingsProxy::SessionClosedNotification(quint32, const QString &)
{
    if (myOwner && !myOwner->myOwner->DeletedStations.contains(stationName))
        myOwner->myOwner->DeletedStations.append(stationName);
}

void TDevSettingsProxy::DeviceAnnounceAccessLevel(quint32 level)
{
    if (myOwner)
        myOwner->myOwner->OnDeviceAccessLevel(myOwner->myOwner, stationName, level);
}
