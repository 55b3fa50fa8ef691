/*
 * Keeps the edits of several components in one list and steps through it: FIndex is the last edit
 * in force, the entries after it can be redone, and Cancel() sets it back to -1. With FAutoLocking
 * it also has the server lock the network, and when that lock is refused or ends, all edits are
 * taken back. Observers hear of changes by code.
 */
#include "client/undo/UndoRedoCoordinator.h"

#include "messaging/proxies/VmrTessaroProxy.h"
#include "messaging/wire/VmrMsg.h"

namespace {

// The stopped reason that names the client holding the lock.
constexpr quint32 HeldElsewhere = 4;

} // namespace

TUndoRedoCoordinator::TUndoRedoCoordinator(QObject *owner)
    : TVmrClientBase(owner)
{
}

void TUndoRedoCoordinator::RegisterAction(iUndoRedo *action)
{
    // A new edit discards those that were undone: with three entries and FIndex 0, one is kept,
    // and the new one becomes entry 1.
    if (CanRedo())
        ResizeUndoList();
    FUndoList.append(action);
    ++FIndex;
    notify(ucUndoRedoChanged);
}

void TUndoRedoCoordinator::ResizeUndoList()
{
    FUndoList.resize(FIndex + 1);
}

void TUndoRedoCoordinator::Undo()
{
    if (!CanUndo())
        return;
    // FIndex moves first, so it is already right while the action runs: from 2 it goes to 1, and
    // entry 2 is undone.
    --FIndex;
    FUndoList[FIndex + 1]->Undo();
    notify(ucUndoRedoChanged);
}

void TUndoRedoCoordinator::Redo()
{
    if (!CanRedo())
        return;
    ++FIndex;
    FUndoList[FIndex]->Redo();
    notify(ucUndoRedoChanged);
}

void TUndoRedoCoordinator::Apply()
{
    // Lets the lock go but leaves the list and FIndex as they are.
    SetLocked(false);
    FLockRejected = false;
}

void TUndoRedoCoordinator::Cancel()
{
    // The list is taken first: an action's undo may register or cancel again.
    const QList<iUndoRedo *> actions = std::exchange(FUndoList, {});
    FIndex = -1;
    // Runs backwards, so each edit is undone while the older ones still stand.
    for (qsizetype i = actions.size() - 1; i >= 0; --i)
        actions[i]->Undo();
    SetLocked(false);
    notify(ucCancelled);
}

void TUndoRedoCoordinator::SetLocked(bool value)
{
    if (value == FLocked)
        return;
    FLocked = value;
    // FLocked is updated even when no command is sent.
    if (!FAutoLocking || !Server())
        return;
    if (value) {
        FLockTransactionNumber = GetTransNum();
        Server()->LockNetworkStartCmd(FLockTransactionNumber);
    } else {
        Server()->LockNetworkStopCmd(FLockTransactionNumber);
    }
}

void TUndoRedoCoordinator::LockNetworkStartAck(quint32 tran)
{
    FLocked = tran == FLockTransactionNumber;
    notify(ucLockAnswered);
}

void TUndoRedoCoordinator::LockNetworkStoppedNotification(quint32, quint32 reason, TVmrMsg *msg)
{
    // Cleared before Cancel(), whose SetLocked(false) then finds no change and sends no stop
    // command for a lock already gone.
    FLockTransactionNumber = 0;
    FLocked = false;
    if (reason == HeldElsewhere) {
        // Read only to get past it; the application's name is the second string.
        msg->readUnicodeString();
        const QString application = msg->readUnicodeString();
        auto notice = std::make_shared<TNotification>();
        notice->SetCaption(QStringLiteral("Network locked"));
        notice->SetNoticeText(
            QStringLiteral("Editing is not allowed, the network is locked by ") + application);
        notice->SetNotificationType(mtWarning);
        notice->SetButtonSet(buttonSet(mbOK));
        FLockRejected = true;
        // Told at once, before the edits are taken back: an observer hears it even when the
        // coordinator is gone before the next pass of the event loop.
        notify(ucLockRejected, QVariant::fromValue(TNotificationPtr(notice)));
    }
    Cancel();
    notify(ucLockEnded);
}

void TUndoRedoCoordinator::Subscribe(iObserver *observer)
{
    // Keeps an observer from being told twice.
    if (!FObservers.contains(observer))
        FObservers.append(observer);
}

void TUndoRedoCoordinator::UnSubscribe(iObserver *observer)
{
    FObservers.removeAll(observer);
}

void TUndoRedoCoordinator::NotifySubscribers(QObject *sender, int code, const QVariant &data)
{
    // An observer may unsubscribe while it is told.
    const QList<iObserver *> observers = FObservers;
    // One removed earlier in this round is passed over; one added during it waits for the next.
    for (iObserver *observer : observers)
        if (FObservers.contains(observer))
            observer->ObserverNotify(sender, code, data);
}

void TUndoRedoCoordinator::notify(int code, const QVariant &data)
{
    NotifySubscribers(this, code, data);
}
