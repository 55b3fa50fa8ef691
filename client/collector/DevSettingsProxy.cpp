/*
 * Carries each callback of a device session over two hops, from the proxy to its station and from
 * there to the station's collector. Errors and the access level go straight to the collector's
 * event handlers, while answers to polls, queries, variables and resets go to collector methods
 * that find the table or field concerned. Each callback tests myOwner first, since the link to the
 * station can be cleared while the session still delivers.
 */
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
    // Moving to the end counts the unknown message as read, and this happens even when no station
    // is attached.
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
    // The name is only noted here, and nothing is destroyed inside the proxy's own callback. The
    // test keeps a name from being listed twice.
    if (myOwner && !myOwner->myOwner->DeletedStations.contains(stationName))
        myOwner->myOwner->DeletedStations.append(stationName);
}

void TDevSettingsProxy::DeviceAnnounceAccessLevel(quint32 level)
{
    if (myOwner)
        myOwner->myOwner->OnDeviceAccessLevel(myOwner->myOwner, stationName, level);
}

void TDevSettingsProxy::ManualPollAck(quint32, quint32 outcome)
{
    // The transaction number can be dropped because PollStation allows one running poll per
    // station, so the station alone identifies it.
    if (myOwner)
        myOwner->myOwner->stationPolled(*myOwner, outcome);
}

void TDevSettingsProxy::ManualPollStatusNotification(quint32, TVmrMsg *msg)
{
    if (myOwner)
        myOwner->myOwner->stationPollUpdate(*myOwner, msg);
}

void TDevSettingsProxy::LoggerQueryStatusNotification(quint32 tran, quint32 outcome, TVmrMsg *msg)
{
    if (myOwner)
        myOwner->myOwner->tableQueried(*myOwner, tran, outcome, msg);
}

void TDevSettingsProxy::LoggerQueryStoppedNotification(quint32 tran, quint32 outcome)
{
    if (myOwner)
        myOwner->myOwner->tableQueryStopped(*myOwner, tran, outcome);
}

void TDevSettingsProxy::SetVariableAck(quint32 tran, quint32 outcome)
{
    if (myOwner)
        myOwner->myOwner->variableSet(*myOwner, tran, outcome);
}

void TDevSettingsProxy::GetVariableAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
{
    if (myOwner)
        myOwner->myOwner->variableGotten(*myOwner, tran, outcome, msg);
}

void TDevSettingsProxy::SelectiveManualPollAck(quint32 tran, quint32 outcome)
{
    if (myOwner)
        myOwner->myOwner->tablePolled(*myOwner, tran, outcome);
}

void TDevSettingsProxy::SelectiveManualPollStatusNotification(quint32 tran, TVmrMsg *msg)
{
    if (myOwner)
        myOwner->myOwner->tablePollUpdate(*myOwner, tran, msg);
}

void TDevSettingsProxy::TableResetAck(quint32 tran, quint32 outcome)
{
    if (myOwner)
        myOwner->myOwner->tableReset(*myOwner, tran, outcome);
}
