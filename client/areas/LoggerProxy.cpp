/*
 * Looks up a logger's areas and outstanding transactions, and routes what its device session
 * receives. Most handlers pass the call to the manager with this logger as context, so the manager
 * can search the lists kept here. The end of a settings enumeration and the closing of the session
 * are handled here, by changing this object's own state.
 */
#include "client/areas/LoggerProxy.h"

#include "client/areas/CollectAreaManager.h"
#include "messaging/wire/VmrMsg.h"

// The handlers use myOwner without a null check, so the manager must exist for as long as the
// session can call back.
TLoggerProxy::TLoggerProxy(
    TCollectAreaManager *owner, TVmrTessaroProxy *server, const QString &name, TDeviceTypeId type)
    : TVmrTessaroDeviceProxy(server, name, type)
    , myOwner(owner)
    , FName(name)
    , FLgrType(type)
{
}

// The pointer returned still belongs to CollectAreas and dies with its entry there.
TCollectArea *TLoggerProxy::Area(const QString &name) const
{
    for (const auto &area : CollectAreas)
        if (area->FName.compare(name, Qt::CaseInsensitive) == 0)
            return area.get();
    return nullptr;
}

TCollectArea *TLoggerProxy::AreaOfTransaction(quint32 tran) const
{
    // An area's FTransNum goes back to 0 when its enumeration stops, so 0 would otherwise match an
    // idle area.
    if (tran == 0)
        return nullptr;
    for (const auto &area : CollectAreas)
        if (area->FTransNum == tran || area->FClonedTransNum == tran)
            return area.get();
    return nullptr;
}

// Taking the record out means a second acknowledgement with the same transaction finds nothing.
std::optional<TGenericRec> TLoggerProxy::TakeTransaction(QList<TGenericRec> &list, quint32 tran)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (quint32(list[i].Number) == tran)
            return list.takeAt(i);
    return std::nullopt;
}

void TLoggerProxy::VmrMsgWasNotHandled(TVmrMsg *msg)
{
    myOwner->LoggerNotHandled(msg);
}

void TLoggerProxy::MessageRejectedNotification(quint32 code, const QString &reason, TVmrMsg *)
{
    myOwner->LoggerRejected(code, reason);
}

void TLoggerProxy::SessionClosedNotification(quint32, const QString &)
{
    FIsClosing = true;
}

void TLoggerProxy::SettingsEnumerateNotification(quint32, TVmrMsg *msg)
{
    myOwner->LabelsReceived(*this, msg);
}

void TLoggerProxy::CollectAreasEnumerateAddedNotification(quint32, TVmrMsg *msg)
{
    myOwner->AreasAdded(*this, msg);
}

void TLoggerProxy::CollectAreasEnumerateDeletedNotification(quint32, TVmrMsg *msg)
{
    myOwner->AreaDeleted(*this, msg);
}

void TLoggerProxy::CollectAreaSettingsEnumerateNotification(quint32 tran, TVmrMsg *msg)
{
    myOwner->AreaSettings(*this, tran, msg);
}

void TLoggerProxy::CollectAreaSettingsEnumerateStoppedNotification(quint32 tran, quint32)
{
    // The lookup also matches clone transactions, hence the second test: with FTransNum 7 and
    // FClonedTransNum 9, a stop for 9 finds the area but leaves 7 in place.
    if (TCollectArea *area = AreaOfTransaction(tran); area && area->FTransNum == tran)
        area->FTransNum = 0;
}

void TLoggerProxy::CollectAreaSettingsSetAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
{
    myOwner->SettingsSetAck(*this, tran, outcome, msg);
}

void TLoggerProxy::InputLocationsAreaCreateAck(quint32, quint32 outcome, TVmrMsg *msg)
{
    myOwner->AreaCreated(*this, true, outcome, msg);
}

void TLoggerProxy::FinalStorageAreaCreateAck(quint32, quint32 outcome, TVmrMsg *msg)
{
    myOwner->AreaCreated(*this, false, outcome, msg);
}

void TLoggerProxy::CollectAreaDeleteAck(quint32 tran, quint32 outcome)
{
    // Deletes, polls and resets share one manager method, which tells them apart by this type.
    myOwner->TransactionAck(*this, TCollectAreaManager::DeleteAckType, tran, outcome);
}

void TLoggerProxy::SelectiveManualPollAck(quint32 tran, quint32 outcome)
{
    myOwner->TransactionAck(*this, TCollectAreaManager::PollAckType, tran, outcome);
}

void TLoggerProxy::SelectiveManualPollStatusNotification(quint32 tran, TVmrMsg *msg)
{
    myOwner->PollUpdate(*this, tran, msg);
}

void TLoggerProxy::CollectAreaResetAck(quint32 tran, quint32 outcome)
{
    myOwner->TransactionAck(*this, TCollectAreaManager::ResetAckType, tran, outcome);
}

void TLoggerProxy::TableAreaCloneAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
{
    myOwner->AreaCloned(*this, tran, outcome, msg);
}

void TLoggerProxy::DeviceAnnounceAccessLevel(quint32 level)
{
    myOwner->OnDeviceAccessLevel(myOwner, FName, level);
}
