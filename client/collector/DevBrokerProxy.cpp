/*
 * Passes what a station's data-broker session receives to the collector, which is reached through
 * the station as myOwner->myOwner. Most callbacks only add this session or its station name and
 * leave the work to the collector; the formatted-data stop and the data index answer first find
 * their table by transaction number. Each callback tests myOwner before using it, because messages
 * can still arrive after the station has let the session go.
 */
#include "client/collector/DevBrokerProxy.h"

#include "client/collector/CollectorEntries.h"
#include "client/collector/DataCollector.h"
#include "messaging/wire/VmrMsg.h"

// The owner is a plain pointer, so the station must clear it before going away while the session
// can still receive.
TDevBrokerProxy::TDevBrokerProxy(TStation *owner, TVmrTessaroProxy *server, const QString &name)
    : TVmrDataBrokerProxy(server, name)
    , myOwner(owner)
    , stationName(name)
{
}

void TDevBrokerProxy::VmrMsgWasNotHandled(TVmrMsg *msg)
{
    // Marks the message as read to its end, ahead of the owner test so that it also happens for a
    // released session.
    msg->setPosition(msg->size());
    if (myOwner)
        myOwner->myOwner->OnError(myOwner->myOwner, TDataCollector::ecNotHandled,
            QStringLiteral("The message could not be handled."));
}

void TDevBrokerProxy::MessageRejectedNotification(quint32 code, const QString &reason, TVmrMsg *)
{
    // OnError gets the collector's own error code; the server's code appears only in the text.
    if (myOwner)
        myOwner->myOwner->OnError(myOwner->myOwner, TDataCollector::ecMessageRejected,
            QStringLiteral("The message has been rejected because, %1. Code(%2)")
                .arg(reason)
                .arg(code));
}

void TDevBrokerProxy::SessionClosedNotification(quint32, const QString &)
{
    // Only notes the name, once however often the closing is reported; station and session stay
    // untouched inside the session's own callback.
    if (myOwner && !myOwner->myOwner->DeletedStations.contains(stationName))
        myOwner->myOwner->DeletedStations.append(stationName);
}

void TDevBrokerProxy::TableDefinitionsEnumerateNotification(quint32, quint32 outcome, TVmrMsg *msg)
{
    if (myOwner)
        myOwner->myOwner->tableDefinitionsEnumerated(*this, outcome, msg);
}

void TDevBrokerProxy::ExtendedTableDefinitionGetAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
{
    if (myOwner)
        myOwner->myOwner->tableDefinitionAnswered(*this, tran, outcome, msg);
}

void TDevBrokerProxy::DataAdviseStartAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
{
    if (myOwner)
        myOwner->myOwner->adviseStarted(*this, tran, outcome, msg);
}

void TDevBrokerProxy::DataAdviseNotification(quint32 tran, quint32 outcome, TVmrMsg *msg)
{
    if (myOwner)
        myOwner->myOwner->adviseNotified(*this, tran, outcome, msg);
}

void TDevBrokerProxy::FormattedDataAdviseStartAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
{
    // Header and data share one collector method, told apart by the last argument.
    if (myOwner)
        myOwner->myOwner->formattedMessage(*this, tran, outcome, msg, true);
}

void TDevBrokerProxy::FormattedDataAdviseNotification(quint32 tran, TVmrMsg *msg)
{
    // This notification carries no outcome, so 0 is passed in its place.
    if (myOwner)
        myOwner->myOwner->formattedMessage(*this, tran, 0, msg, false);
}

void TDevBrokerProxy::FormattedDataAdviseStoppedNotification(quint32 tran, quint32 outcome)
{
    // With no handler for the stop event, the method returns before the lookup, so an unmatched
    // transaction number is not reported either.
    if (!myOwner || !myOwner->myOwner->OnFormattedDataStopped)
        return;
    TDataCollector &collector = *myOwner->myOwner;
    // The shared pointer keeps the table, and the name passed by reference, alive even if the
    // handler drops the table from the station.
    const std::shared_ptr<TTable> table
        = collector.tableBy(*myOwner, &TTable::FormatTransNum, tran);
    if (table)
        collector.OnFormattedDataStopped(&collector, stationName, table->FName, int(outcome));
    else
        collector.OnError(&collector, TDataCollector::ecTableNotFound,
            QStringLiteral("Table was not found for \"FormattedDataAdviseStoppedNotification\""));
}

void TDevBrokerProxy::GetTableDataIndexAck(quint32 tran, quint32, TVmrMsg *msg)
{
    if (!myOwner)
        return;
    TDataCollector &collector = *myOwner->myOwner;
    const std::shared_ptr<TTable> table = collector.tableBy(*myOwner, &TTable::CacheTransNum, tran);
    // With no table, nobody else will read the message, so it is moved to its end here; otherwise
    // the event's handler gets it at its current position.
    if (!table) {
        msg->setPosition(msg->size());
        collector.OnError(&collector, TDataCollector::ecTableNotFound,
            QStringLiteral("Unable to find the table in GetTableDataIndexAck"));
        return;
    }
    collector.OnCacheInfo(&collector, stationName, table->FName, msg);
}

void TDevBrokerProxy::DataBrokerException(quint32 tran, TVmrMsg *msg)
{
    // The exception code is the field the session read first.
    msg->setPosition(msg->size());
    // Here tran holds that code, not a transaction number, so no table is looked up and the event
    // names only the station.
    if (myOwner)
        myOwner->myOwner->OnDataBrokerException(myOwner->myOwner, stationName, int(tran));
}
