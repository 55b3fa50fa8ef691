// The undo and redo coordinator with a stub of an editing component, against the stand-in
// server's network lock: granted, refused because another client holds it, and lost while edits
// are pending.
#include "OtherClient.h"
#include "StandInFixture.h"

#include "client/undo/UndoRedoCoordinator.h"

namespace {

// An editing component that records what it was asked to do.
class StubEdit : public iUndoRedo
{
public:
    StubEdit(QStringList &log, const QString &name)
        : log(log)
        , name(name)
    {
    }
    // The stubs and the observer write to one log, so a single list shows the order of undos and
    // notifications.
    void Undo() override { log.append("undo " + name); }
    void Redo() override { log.append("redo " + name); }
    void Apply() override { }
    void Cancel() override { }
    bool GetCanUndo() const override { return true; }
    bool GetCanRedo() const override { return true; }

private:
    QStringList &log;
    QString name;
};

class Observer : public iObserver
{
public:
    explicit Observer(QStringList &log)
        : log(log)
    {
    }
    void ObserverNotify(QObject *, int code, const QVariant &data) override
    {
        // The code is written before the notice, so a rejection leaves two entries: code 24, then
        // the caption with its text.
        log.append(QStringLiteral("code %1").arg(code));
        if (code == TUndoRedoCoordinator::ucLockRejected) {
            const TNotificationPtr notice = data.value<TNotificationPtr>();
            log.append(notice->GetCaption() + ": " + notice->GetNoticeText());
            buttons = notice->GetButtonSet();
        }
    }
    // An empty set filters nothing out: the tests rely on codes such as 7, 22 and 39 arriving
    // here.
    TMessageSet GetSubscribedMessages() const override { return {}; }

    QStringList &log;
    TMsgDlgButtons buttons = 0;
};

class UndoRedoCoordinatorTest : public StandInFixture
{
protected:
    void SetUp() override
    {
        StandInFixture::SetUp();
        coordinator.Subscribe(&observer);
        coordinator.SetServerConnection(&*connection);
        connection->Connect();
        ASSERT_TRUE(waitFor([&] { return coordinator.Server() != nullptr; }));
        // Gives what follows the connection time to arrive, so that it does not land among the
        // entries a test compares.
        runEventsFor(50);
    }
    void TearDown() override
    {
        // The coordinator lets go of the connection before the base fixture is taken down, as it
        // lives on until after this method.
        coordinator.SetServerConnection(nullptr);
        StandInFixture::TearDown();
    }

    TUndoRedoCoordinator coordinator;
    Observer observer {log};
    StubEdit first {log, "first"};
    StubEdit second {log, "second"};
    StubEdit third {log, "third"};
};

TEST_F(UndoRedoCoordinatorTest, UndoAndRedoStepThroughTheRegistrations)
{
    coordinator.RegisterAction(&first);
    coordinator.RegisterAction(&second);
    coordinator.Undo();
    coordinator.Undo();
    log.clear();
    // Nothing left to undo: nothing happens, nobody is told.
    coordinator.Undo();
    EXPECT_TRUE(log.isEmpty());
    coordinator.Redo();
    // Both edits were undone, second before first, so the redo starts with the older one.
    EXPECT_EQ(log, QStringList({"redo first", "code 39"}));
    // A new edit drops what could have been redone.
    coordinator.RegisterAction(&third);
    // Undoing first and second and redoing first left second to be redone. It is dropped, and the
    // cancel below finds first and third.
    EXPECT_FALSE(coordinator.CanRedo());
    log.clear();
    coordinator.Cancel();
    EXPECT_EQ(log, QStringList({"undo third", "undo first", "code 7"}));
    EXPECT_FALSE(coordinator.CanUndo());
}

TEST_F(UndoRedoCoordinatorTest, WithoutAutomaticLockingTheLockIsOnlyAFlag)
{
    coordinator.SetLocked(true);
    EXPECT_TRUE(coordinator.Locked());
    OtherClient other(server.state());
    other.lock();
    // Locked reads true on this side, yet the server's lock is still free for another client.
    EXPECT_TRUE(other.granted());
}

TEST_F(UndoRedoCoordinatorTest, TheLockIsTakenWithTheFirstEditAndReleasedByApply)
{
    coordinator.SetAutoLocking(true);
    coordinator.RegisterAction(&first);
    coordinator.SetLocked(true);
    // With automatic locking SetLocked asks the server, so the test waits for code 22 before it
    // looks at the lock.
    ASSERT_TRUE(waitForLog("code 22"));
    EXPECT_TRUE(coordinator.Locked());
    {
        OtherClient other(server.state());
        other.lock();
        EXPECT_FALSE(other.granted());
    }
    coordinator.Apply();
    EXPECT_FALSE(coordinator.Locked());
    OtherClient other(server.state());
    // Apply clears the local flag at once, but the server may hear of the release later, so the
    // other client asks again until it succeeds.
    ASSERT_TRUE(waitFor([&] {
        other.lock();
        return other.granted();
    }));
}

TEST_F(UndoRedoCoordinatorTest, ALockHeldByAnotherClientTakesBackThePendingEdits)
{
    OtherClient other(server.state());
    other.lock();
    ASSERT_TRUE(other.granted());
    coordinator.SetAutoLocking(true);
    coordinator.RegisterAction(&first);
    coordinator.RegisterAction(&second);
    log.clear();
    coordinator.SetLocked(true);
    // Code 23 is the last entry expected, so once it is there the whole list can be compared.
    ASSERT_TRUE(waitForLog("code 23"));
    // The notice comes first, then the edits are taken back, then the end of the lock.
    EXPECT_EQ(log,
        QStringList({"code 24",
            "Network locked: Editing is not allowed, the network is locked by StatusMonitor",
            "undo second", "undo first", "code 7", "code 23"}));
    EXPECT_EQ(observer.buttons, buttonSet(mbOK));
    EXPECT_TRUE(coordinator.LockRejected());
    EXPECT_FALSE(coordinator.Locked());
    // The rejection is remembered apart from the lock, and Apply clears it even with no edits
    // left.
    coordinator.Apply();
    EXPECT_FALSE(coordinator.LockRejected());
}

TEST_F(UndoRedoCoordinatorTest, ALockLostWhileEditsArePendingTakesThemBack)
{
    coordinator.SetAutoLocking(true);
    coordinator.RegisterAction(&first);
    coordinator.SetLocked(true);
    ASSERT_TRUE(waitForLog("code 22"));
    coordinator.RegisterAction(&second);
    log.clear();
    // The server ends a lock it had granted. This is no rejection, so the list below has neither
    // code 24 nor a notice.
    server.state().endNetworkLock();
    ASSERT_TRUE(waitForLog("code 23"));
    // Events run on after code 23, so that a second round of undos or a late notice would still
    // show in the list.
    runEventsFor(50);
    EXPECT_EQ(log, QStringList({"undo second", "undo first", "code 7", "code 23"}));
    EXPECT_FALSE(coordinator.LockRejected());
    EXPECT_FALSE(coordinator.Locked());
}

} // namespace
