#pragma once
// One logger as the collect area manager sees it: its device session, its collect areas in the
// server's order, the transactions of its outstanding commands and its input-location labels.
// Everything the session receives goes to the manager.
#include "client/areas/CollectArea.h"
#include "messaging/proxies/VmrTessaroDeviceProxy.h"

#include <memory>
#include <vector>

class TCollectAreaManager;

class TLoggerProxy : public TVmrTessaroDeviceProxy
{
public:
    TLoggerProxy(TCollectAreaManager *owner, TVmrTessaroProxy *server, const QString &name,
        TDeviceTypeId type);

    TCollectAreaManager *myOwner;
    std::vector<std::unique_ptr<TCollectArea>> CollectAreas;
    // Resets and deletes awaiting their acknowledgement: transaction and area.
    QList<TGenericRec> TransList;
    // Area polls running, kept apart so that stopping a poll finds only a poll.
    QList<TGenericRec> PollTransList;
    // Settings changes awaiting their acknowledgement, kept apart so that a poll stop never
    // takes one for a poll.
    QList<TGenericRec> SetTransList;
    QList<TGenericRec> InLocList;
    bool FIsClosing = false;
    QString FName;
    TDeviceTypeId FLgrType;

    // The area of that name, compared without regard to case; none when not listed.
    TCollectArea *Area(const QString &name) const;
    // The area whose settings enumeration or latest clone has the transaction (never 0).
    TCollectArea *AreaOfTransaction(quint32 tran) const;
    // Takes the record of the transaction out of the list; none when there is none.
    std::optional<TGenericRec> TakeTransaction(QList<TGenericRec> &list, quint32 tran);

    void VmrMsgWasNotHandled(TVmrMsg *msg) override;
    void MessageRejectedNotification(
        quint32 code, const QString &reason, TVmrMsg *rejected) override;
    void SessionClosedNotification(quint32 code, const QString &reason) override;
    void SettingsEnumerateNotification(quint32 tran, TVmrMsg *msg) override;
    void SettingsEnumerateStoppedNotification(quint32, quint32) override { }
    void SettingsEnumerateOverrideStopNotification(quint32) override { }
    void CollectAreasEnumerateAddedNotification(quint32 tran, TVmrMsg *msg) override;
    void CollectAreasEnumerateDeletedNotification(quint32 tran, TVmrMsg *msg) override;
    void CollectAreasEnumerateStoppedNotification(quint32, quint32) override { }
    void CollectAreaSettingsEnumerateNotification(quint32 tran, TVmrMsg *msg) override;
    void CollectAreaSettingsEnumerateStoppedNotification(quint32 tran, quint32 outcome) override;
    void CollectAreaSettingsSetAck(quint32 tran, quint32 outcome, TVmrMsg *msg) override;
    void InputLocationsAreaCreateAck(quint32 tran, quint32 outcome, TVmrMsg *msg) override;
    void FinalStorageAreaCreateAck(quint32 tran, quint32 outcome, TVmrMsg *msg) override;
    void CollectAreaDeleteAck(quint32 tran, quint32 outcome) override;
    void SelectiveManualPollAck(quint32 tran, quint32 outcome) override;
    void SelectiveManualPollStatusNotification(quint32 tran, TVmrMsg *msg) override;
    void CollectAreaResetAck(quint32 tran, quint32 outcome) override;
    void TableAreaCloneAck(quint32 tran, quint32 outcome, TVmrMsg *msg) override;
    void DeviceAnnounceAccessLevel(quint32 level) override;
};
