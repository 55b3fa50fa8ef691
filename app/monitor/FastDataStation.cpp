/*
 * Routes the answers of one station's two sessions to the TFastData that owns the station, and
 * keeps the station's list of tables. A handler that passes an answer on follows myOwner twice,
 * from session to station and from station to TFastData, and names the station or the broker the
 * answer concerns. Between being let go and being freed a session has a null myOwner; its handlers
 * then pass nothing on and move a message they were handed to its end. FreeDefinitions brings that
 * state about, and the destructor runs it too.
 */
#include "app/monitor/FastData.h"

#include "messaging/core/VmrAsynchronous.h"
#include "messaging/wire/VmrMsg.h"

#include <algorithm>

namespace FastData {

namespace {

// A session whose station let it go reads nothing more of what it is handed.
void skip(TVmrMsg *msg)
{
    msg->setPosition(msg->size());
}

template<typename Proxy> void release(std::unique_ptr<Proxy> &proxy)
{
    // A session may go from inside one of its own events.
    if (!proxy)
        return;
    // Cleared before closeSession, so that an event raised by the closing already finds no station
    // to report to.
    proxy->myOwner = nullptr;
    proxy->closeSession();
    // Ownership moves to the deferred deletion and the station's pointer becomes null, so a second
    // release does nothing.
    AsynchronousFree(proxy.release());
}

} // namespace

TDevBrokerProxy::TDevBrokerProxy(TStation *owner, TVmrTessaroProxy *server, const QString &name)
    : TVmrDataBrokerProxy(server, name)
    , myOwner(owner)
{
}

void TDevBrokerProxy::VmrMsgWasNotHandled(TVmrMsg *msg)
{
    skip(msg);
}

void TDevBrokerProxy::TableDefinitionsEnumerateNotification(quint32, quint32 outcome, TVmrMsg *msg)
{
    // The broker itself is passed, not the station, because the counts of definitions asked for
    // and answered are kept on it.
    if (myOwner)
        myOwner->myOwner->tablesEnumerated(*this, outcome, msg);
    else
        skip(msg);
}

void TDevBrokerProxy::ExtendedTableDefinitionGetAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
{
    if (myOwner)
        myOwner->myOwner->tableDefined(*this, tran, outcome, msg);
    else
        skip(msg);
}

void TDevBrokerProxy::DataAdviseStartAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
{
    if (myOwner)
        myOwner->myOwner->adviseStarted(*myOwner, tran, outcome, msg);
    else
        skip(msg);
}

void TDevBrokerProxy::DataAdviseNotification(quint32 tran, quint32 outcome, TVmrMsg *msg)
{
    if (myOwner)
        myOwner->myOwner->adviseNotified(*myOwner, tran, outcome, msg);
    else
        skip(msg);
}

void TDevBrokerProxy::TableResizeAck(quint32 tran, quint32 outcome)
{
    if (myOwner)
        myOwner->myOwner->tableResized(*myOwner, tran, outcome);
}

void TDevBrokerProxy::DataBrokerException(quint32, TVmrMsg *msg)
{
    skip(msg);
}

TDevDeviceProxy::TDevDeviceProxy(
    TStation *owner, TVmrTessaroProxy *server, const QString &name, TDeviceTypeId type)
    : TVmrTessaroDeviceProxy(server, name, type)
    , myOwner(owner)
    , stationName(name)
{
}

void TDevDeviceProxy::VmrMsgWasNotHandled(TVmrMsg *msg)
{
    skip(msg);
}

void TDevDeviceProxy::SetSettingsAck(quint32, TVmrMsg *msg)
{
    skip(msg);
}

void TDevDeviceProxy::SetVariableAck(quint32 tran, quint32 outcome)
{
    if (myOwner)
        myOwner->myOwner->variableSet(*myOwner, tran, outcome);
}

void TDevDeviceProxy::GetVariableAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
{
    if (myOwner)
        myOwner->myOwner->variableGotten(*myOwner, tran, outcome, msg);
    // Runs after variableGotten too, so whatever that left unread is passed over.
    skip(msg);
}

void TDevDeviceProxy::SelectiveManualPollAck(quint32 tran, quint32 outcome)
{
    if (myOwner)
        myOwner->myOwner->tablePolled(*myOwner, tran, outcome);
}

void TDevDeviceProxy::SelectiveManualPollStatusNotification(quint32 tran, TVmrMsg *msg)
{
    if (myOwner)
        myOwner->myOwner->tablePollUpdate(*myOwner, tran, msg);
    else
        skip(msg);
}

void TDevDeviceProxy::DataMonitorStartAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
{
    if (myOwner)
        myOwner->myOwner->monitorStarted(*myOwner, tran, outcome, msg);
    else
        skip(msg);
}

void TDevDeviceProxy::DataMonitorNotification(quint32 tran, TVmrMsg *msg)
{
    if (myOwner)
        myOwner->myOwner->monitorNotified(*myOwner, tran, msg);
    else
        skip(msg);
}

void TDevDeviceProxy::DataMonitorStopNotification(quint32 tran, quint32 outcome)
{
    if (myOwner)
        myOwner->myOwner->monitorStopped(*myOwner, tran, outcome);
}

TStation::TStation(TFastData *owner, const QString &name, quint32 id, TDeviceTypeId type)
    : myOwner(owner)
    , Name(name)
    , StnType(type)
    , StnId(id)
{
}

TStation::~TStation()
{
    FreeDefinitions();
}

// May be called repeatedly: without sessions and tables it changes nothing. The sessions go first,
// so none can report to this station once the tables are freed. Pointers obtained from Table or
// TableByTransaction are invalid afterwards.
void TStation::FreeDefinitions()
{
    release(DataBroker);
    release(DeviceProxy);
    TableList.clear();
}

TDataTable *TStation::Table(const QString &name) const
{
    for (const auto &table : TableList)
        if (table->Name.compare(name, Qt::CaseInsensitive) == 0)
            return table.get();
    return nullptr;
}

TDataTable *TStation::TableByTransaction(quint32 tran) const
{
    // No transaction of ours is 0, but a table's unused ones are.
    if (tran == 0)
        return nullptr;
    // A table keeps separate numbers for separate requests, and an answer may match any of the
    // four. With PollTransNum 7 and the rest 0, tran 7 finds the table.
    for (const auto &table : TableList)
        if (table->TransNum == tran || table->PollTransNum == tran || table->TempTransNum == tran
            || table->VarTransNum == tran)
            return table.get();
    return nullptr;
}

void TStation::RemoveTable(const QString &name)
{
    // Frees each table whose name matches without regard to case; when none matches the list stays
    // as it is.
    std::erase_if(TableList, [&](const std::unique_ptr<TDataTable> &table) {
        return table->Name.compare(name, Qt::CaseInsensitive) == 0;
    });
}

} // namespace FastData
