#pragma once
// One undo and redo history across the editing components of a form, tied to the server's
// network lock. Each editing component registers itself after every edit it shows but has not
// sent; Undo and Redo step through the registrations. With AutoLocking on, the first edit takes
// the network lock and Apply or Cancel lets it go; when the server refuses or ends the lock, every
// pending edit is taken back and the observers are handed a notice to show.
//
// The notice goes out after the handler has finished (and the edits are taken back), so an
// observer that shows it in a modal box never runs the event loop inside the coordinator.
#include "client/undo/Notification.h"
#include "client/undo/UndoRedo.h"
#include "messaging/server/VmrClientBase.h"

#include <QList>

class TUndoRedoCoordinator : public TVmrClientBase, public iUndoRedo
{
    Q_OBJECT
public:
    // Codes the coordinator sends its observers.
    enum Code {
        ucCancelled = 7,
        ucLockAnswered = 22,
        ucLockEnded = 23,
        ucLockRejected = 24,
        ucUndoRedoChanged = 39,
    };

    explicit TUndoRedoCoordinator(QObject *owner = nullptr);

    void RegisterAction(iUndoRedo *action);
    // Drops every registration after the current one.
    void ResizeUndoList();

    void Undo() override;
    void Redo() override;
    void Apply() override;
    void Cancel() override;
    bool GetCanUndo() const override { return FIndex >= 0; }
    bool GetCanRedo() const override { return FIndex < FUndoList.size() - 1; }
    bool CanUndo() const { return GetCanUndo(); }
    bool CanRedo() const { return GetCanRedo(); }

    bool Locked() const { return FLocked; }
    void SetLocked(bool value);
    bool LockRejected() const { return FLockRejected; }
    bool AutoLocking() const { return FAutoLocking; }
    void SetAutoLocking(bool value) { FAutoLocking = value; }

    // Every observer hears every code, first subscribed first.
    void Subscribe(iObserver *observer) override;
    void UnSubscribe(iObserver *observer) override;
    void NotifySubscribers(QObject *sender, int code, const QVariant &data) override;

protected:
    void LockNetworkStartAck(quint32 tran) override;
    void LockNetworkStoppedNotification(quint32 tran, quint32 reason, TVmrMsg *msg) override;

private:
    void notify(int code, const QVariant &data = {});

    qsizetype FIndex = -1;
    QList<iUndoRedo *> FUndoList;
    quint32 FLockTransactionNumber = 0;
    bool FLocked = false;
    QList<iObserver *> FObservers;
    bool FLockRejected = false;
    bool FAutoLocking = false;
};
