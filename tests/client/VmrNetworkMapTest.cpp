// The network map component against the stand-in server: edits shown at once and sent on apply,
// undo and redo of what is not yet sent, and applies that end cleanly when the server refuses a
// step, with the view following the server's map again.
#include "OtherClient.h"
#include "StandInFixture.h"

#include "client/netmap/VmrNetworkMap.h"
#include "client/undo/UndoRedoCoordinator.h"

namespace {

// A device as the map shows it: name, type and level in pre-order.
using Shown = QList<std::tuple<QString, int, int>>;

// Reads the component's items in their own order. Two lists are equal only if the order matches
// too, so comparing them also finds a branch that is in the wrong place.
Shown shownBy(const TVmrNetworkMap &map)
{
    Shown shown;
    for (int i = 0; i < map.Count(); ++i)
        shown.append(
            {map.GetItem(i)->name, int(map.GetItem(i)->DeviceType), int(map.GetItem(i)->Level)});
    return shown;
}

Shown storedBy(const commserver::TServerState &state)
{
    Shown stored;
    // The network is held in a local of its own, so its device list stays alive for the whole
    // loop.
    const commserver::TSimNetwork network = state.network();
    for (const commserver::TSimDevice &device : network.devices())
        stored.append({device.name, int(device.type), int(device.level)});
    return stored;
}

class VmrNetworkMapTest : public StandInFixture
{
protected:
    void SetUp() override
    {
        StandInFixture::SetUp();
        coordinator.SetServerConnection(&*connection);
        // The callbacks are set before the connection is made, so an error during the first load
        // would reach the log as well.
        watch(map, "map");
        map.SetUndoRedoCoordinator(&coordinator);
        map.SetServerConnection(&*connection);
        connection->Connect();
        // The device list and the relation map are both awaited, as the edits in the tests need a
        // complete map to work on.
        ASSERT_TRUE(waitFor([&] { return map.DeviceList() && map.DeviceRelationMap(); }));
        // Loading the map writes entries too. Tests that compare the whole log need it to start
        // empty.
        log.clear();
    }
    void TearDown() override
    {
        // The map lets go first and the coordinator second, both while the base fixture still has
        // its connection.
        map.SetServerConnection(nullptr);
        coordinator.SetServerConnection(nullptr);
        StandInFixture::TearDown();
    }

    void watch(TVmrNetworkMap &component, const QString &name)
    {
        component.OnError = [this, name](QObject *, int code, const QString &text) {
            log.append(QStringLiteral("%1 error %2: %3").arg(name).arg(code).arg(text));
        };
        component.OnUpdated = [this, name](QObject *, int code) {
            // Other update codes are left out of the log, so that the exact lists in the tests
            // hold just the entries they are about.
            if (code == TVmrNetworkMap::nmMapCurrent)
                log.append(name + " current");
        };
        component.OnChangesDiscarded = [this, name](QObject *) { log.append(name + " discarded"); };
        component.OnApplyFinished = [this, name](QObject *) { log.append(name + " finished"); };
    }

    // Applies and waits for the end, whatever the outcome was. The log must not hold "map
    // finished" from an earlier apply, or the wait would be over at once; tests that apply twice
    // clear it in between.
    testing::AssertionResult applied()
    {
        map.Apply();
        return waitForLog("map finished");
    }

    TUndoRedoCoordinator coordinator;
    TVmrNetworkMap map;
};

TEST_F(VmrNetworkMapTest, EditsAreShownAtOnceAndTheServerStoresWhatWasShown)
{
    const Shown before = storedBy(server.state());
    ASSERT_TRUE(map.AddDevice("Field_2", 1, "ComPort_1", ldiQL5));
    ASSERT_TRUE(map.RenameDevice("QL95_Field", "North Field"));
    ASSERT_TRUE(map.DeleteBranch("QL7XTD_Pump"));
    ASSERT_TRUE(map.MoveBranch("QL5_Weir", "IPPort_1", 1));
    EXPECT_EQ(map.CommandCount(), 4);
    // Automatic locking is not switched on here, so the edits set the coordinator's flag without
    // asking the server for its lock.
    EXPECT_TRUE(coordinator.Locked());
    EXPECT_TRUE(map.GetDevice("Field_2"));
    EXPECT_FALSE(map.GetDevice("QL7XTD_Pump"));
    EXPECT_EQ(storedBy(server.state()), before) << "nothing is sent before the apply";

    // Taken before the apply, because the server's map replaces the view afterwards. Comparing it
    // with the stored map shows that the edits on screen predicted the server's result.
    const Shown shown = shownBy(map);
    ASSERT_TRUE(applied());
    EXPECT_EQ(storedBy(server.state()), shown);
    // The server's map arrives first, then the pending edits are dropped, and the end of the apply
    // is reported last.
    EXPECT_EQ(log, QStringList({"map current", "map discarded", "map finished"}));
    EXPECT_EQ(map.LastApplyOutcome(), 0u);
    EXPECT_EQ(map.CommandCount(), 0);
    EXPECT_FALSE(coordinator.Locked());
    EXPECT_EQ(map.NetMapVersion(), server.state().network().version());
}

TEST_F(VmrNetworkMapTest, UndoneEditsAreNeverSent)
{
    ASSERT_TRUE(map.RenameDevice("QL95_Field", "First"));
    ASSERT_TRUE(map.RenameDevice("QL5_Weir", "Second"));
    ASSERT_TRUE(map.AddDevice("Third", 1, "IPPort_1", ldiQL40));
    // The two undos take back the added Third and then the name Second, which leaves the rename to
    // First in force.
    coordinator.Undo();
    coordinator.Undo();
    EXPECT_FALSE(map.GetDevice("Third"));
    EXPECT_TRUE(map.GetDevice("QL5_Weir"));
    coordinator.Redo();
    EXPECT_TRUE(map.GetDevice("Second"));
    // Undone once more, the rename to Second is waiting to be redone when the next edit arrives.
    coordinator.Undo();
    ASSERT_TRUE(map.DeleteBranch("QL60_Ridge"));
    // The two commands left are the rename to First and this delete.
    EXPECT_EQ(map.CommandCount(), 2) << "the new edit drops the undone ones";
    EXPECT_FALSE(coordinator.CanRedo());
    // The coordinator and the map each keep their own record of what can be redone, so both have
    // to drop it.
    EXPECT_FALSE(map.CanRedo());

    const Shown shown = shownBy(map);
    ASSERT_TRUE(applied());
    EXPECT_EQ(storedBy(server.state()), shown);
    EXPECT_TRUE(server.state().device("First"));
    EXPECT_TRUE(server.state().device("QL5_Weir"));
    EXPECT_FALSE(server.state().device("Third"));
}

TEST_F(VmrNetworkMapTest, RedoShowsAnAddedDeviceAgainUnderItsId)
{
    ASSERT_TRUE(map.AddDevice("Spare", 1, "ComPort_1", ldiQL40));
    // The id is noted while the device is shown, to tell a redo that restores the device from one
    // that adds it under a new id.
    const quint32 id = map.GetDevice("Spare")->DevObjID;
    map.Undo();
    EXPECT_FALSE(map.GetDevice("Spare"));
    map.Redo();
    ASSERT_TRUE(map.GetDevice("Spare"));
    EXPECT_EQ(map.GetDevice("Spare")->DevObjID, id);
    // Redoing an add also makes the device the selected one.
    EXPECT_EQ(map.GetSelectedDevice()->name, "Spare");
}

TEST_F(VmrNetworkMapTest, MovingBackPutsTheBranchWhereItWas)
{
    const Shown before = shownBy(map);
    ASSERT_TRUE(map.MoveBranch("ZorvikBase_1", "IPPort_1", 1));
    EXPECT_EQ(map.GetDevice("ZorvikBase_1")->ParentName, "IPPort_1");
    // The device below the moved root has to be given its level along with it: 0 for the port, 1
    // for the root and 2 here.
    EXPECT_EQ(map.GetDevice("QL60_Ridge")->Level, 2);
    map.Undo();
    EXPECT_EQ(shownBy(map), before);
    const TNetMapDevice *root = map.GetDevice("ZorvikBase_1");
    // The shown list holds name, type and level but no links, so the way up to the parent and the
    // child lists of both ports are checked on their own.
    EXPECT_EQ(root->ParentName, "ComPort_1");
    EXPECT_EQ(root->ParentID, map.GetDevice("ComPort_1")->DevObjID);
    EXPECT_TRUE(map.GetDevice("ComPort_1")->ChildList.contains(root->DevObjID));
    EXPECT_FALSE(map.GetDevice("IPPort_1")->ChildList.contains(root->DevObjID));
}

// Taking back everything takes back only what is still shown: an edit undone already is not
// undone a second time.
TEST_F(VmrNetworkMapTest, CancelTakesBackOnlyWhatIsShown)
{
    const Shown before = shownBy(map);
    // The device is followed by its id, since its name changes during the test.
    const quint32 weir = map.GetDevice("QL5_Weir")->DevObjID;
    const std::pair<const char *, std::function<void()>> cancels[] = {
        {"the component", [&] { map.Cancel(); }},
        {"the coordinator", [&] { coordinator.Cancel(); }},
    };
    // The first way of cancelling must restore the map completely, as the second starts from the
    // same fixture and is compared with the same list.
    for (const auto &[by, cancel] : cancels) {
        SCOPED_TRACE(by);
        ASSERT_TRUE(map.RenameDevice(weir, "Weir"));
        ASSERT_TRUE(map.RenameDevice(weir, "Dam"));
        ASSERT_TRUE(map.DeleteBranch("IPPort_1"));
        // The two undos take back the delete and the name Dam. Only the rename to Weir is still in
        // force when the cancel comes.
        coordinator.Undo();
        coordinator.Undo();
        EXPECT_EQ(map.GetDevice(weir)->name, "Weir");
        cancel();
        EXPECT_EQ(shownBy(map), before);
        // The count of renames must return to 0 with the name, so that the device no longer passes
        // for a renamed one.
        EXPECT_EQ(map.GetDevice(weir)->FRenameCount, 0);
        EXPECT_FALSE(map.CanUndo());
    }
}

TEST_F(VmrNetworkMapTest, EditsRefusedByTheChecksReportAndChangeNothing)
{
    const quint32 weir = map.GetDevice("QL5_Weir")->DevObjID;
    // A code of 0 means that the edit returns false without calling OnError.
    struct Case
    {
        const char *what;
        std::function<bool()> edit;
        int code;
    };
    // Similar mistakes get different codes: a name in use is 102 for an add but 110 for a rename,
    // and a missing device is 103 for a delete but 102 as the root of a move. Names are compared
    // without regard to case, so ql5_weir counts as taken.
    const Case cases[] = {
        {"name with a full stop", [&] { return map.AddDevice("a.b", 1, "ComPort_1", ldiQL5); },
            102},
        {"name in use", [&] { return map.AddDevice("ql5_weir", 1, "ComPort_1", ldiQL5); }, 102},
        {"anchor missing", [&] { return map.AddDevice("New", 1, "Nowhere", ldiQL5); }, 108},
        {"no room", [&] { return map.AddDevice("New", 1, "QL5_Weir", ldiQL5); }, 108},
        {"type unknown", [&] { return map.AddDevice("New", 1, "", TDeviceTypeId(60)); }, 109},
        {"delete missing", [&] { return map.DeleteBranch("Nowhere"); }, 103},
        {"rename blank", [&] { return map.RenameDevice(weir, " Weir"); }, 102},
        {"rename missing", [&] { return map.RenameDevice(quint32(99999), "X"); }, 103},
        {"rename taken", [&] { return map.RenameDevice(weir, "QL60_Ridge"); }, 110},
        {"rename same", [&] { return map.RenameDevice(weir, "QL5_Weir"); }, 0},
        {"move root missing", [&] { return map.MoveBranch("Nowhere", "IPPort_1", 1); }, 102},
        {"move anchor missing", [&] { return map.MoveBranch("QL5_Weir", "Nowhere", 1); }, 103},
        {"move below itself", [&] { return map.MoveBranch("ComPort_1", "QL60_Ridge", 1); }, 0},
    };
    const Shown before = shownBy(map);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        EXPECT_FALSE(c.edit());
        if (c.code) {
            // Exactly one entry is expected, so an edit that failed two checks may report only one
            // of them.
            ASSERT_EQ(log.size(), 1) << log.join(", ").toStdString();
            EXPECT_TRUE(log[0].startsWith(QStringLiteral("map error %1: ").arg(c.code)));
        } else {
            EXPECT_TRUE(log.isEmpty()) << log.join(", ").toStdString();
        }
        // A refused edit must leave no command behind, or the next apply would send it.
        EXPECT_EQ(map.CommandCount(), 0);
        EXPECT_EQ(shownBy(map), before);
    }
    map.AddDevice("a.b", 1, "ComPort_1", ldiQL5);
    EXPECT_EQ(
        log.last(), "map error 102: The device name supplied is either a duplicate or is invalid.");
}

// Another client changed the map after this one's last map message: the first edit carries a
// stale version and is refused, the rest is dropped, and the view follows the server's map.
TEST_F(VmrNetworkMapTest, AStaleVersionEndsTheApplyAndTheViewFollowsTheServer)
{
    ASSERT_TRUE(map.AddDevice("Spare", 1, "ComPort_1", ldiQL40));
    ASSERT_TRUE(map.RenameDevice("QL95_Field", "Mine"));
    OtherClient other(server.state());
    TVmrStream rename;
    // The body of a rename holds a number, the map version, the old name and the new name. The
    // version is the server's current one, so this rename is accepted and makes the version our
    // map holds out of date.
    rename.appendUInt4(5);
    rename.appendUInt4(server.state().network().version());
    rename.appendUnicodeString(QStringLiteral("QL60_Ridge"));
    rename.appendUnicodeString(QStringLiteral("Theirs"));
    other.send(110, rename);
    ASSERT_TRUE(server.state().device("Theirs"));

    // The test does not wait for events before this, so the first edit still goes out with the old
    // version.
    map.Apply();
    ASSERT_TRUE(waitForLog("map finished"));
    EXPECT_EQ(log.first(), "map error 101: The network map version supplied is invalid.");
    EXPECT_EQ(map.LastApplyOutcome(), 101u);
    EXPECT_FALSE(map.Applying());
    EXPECT_EQ(map.CommandCount(), 0);
    EXPECT_FALSE(coordinator.Locked());
    // Spare was refused and the rename to Mine was not sent, so the server has neither.
    EXPECT_FALSE(server.state().device("Spare"));
    EXPECT_FALSE(server.state().device("Mine"));
    // The end of the apply may be reported before the new map has arrived, so the view is waited
    // for.
    ASSERT_TRUE(waitFor([&] { return shownBy(map) == storedBy(server.state()); }));
    EXPECT_TRUE(map.GetDevice("Theirs"));
    EXPECT_EQ(map.NetMapVersion(), server.state().network().version());

    // The same rename is made again on the new map. The log is cleared next because it still holds
    // the end of the refused apply.
    ASSERT_TRUE(map.RenameDevice("QL95_Field", "Mine"));
    log.clear();
    ASSERT_TRUE(applied());
    EXPECT_TRUE(server.state().device("Mine")) << "the next apply goes through";
}

// Two editors at once: the second hears of the first's changes through the server's map
// messages, which throw away what it showed but had not sent.
TEST_F(VmrNetworkMapTest, ASecondEditorFollowsTheFirst)
{
    TVmrNetworkMap second;
    watch(second, "second");
    second.SetServerConnection(&*connection);
    // The fixture's map was attached before the connection was made. This one joins a connection
    // that is already up and connects by a call of its own.
    second.Connect();
    ASSERT_TRUE(waitFor([&] { return second.DeviceList() && second.DeviceRelationMap(); }));
    // This edit is shown in the second map and is not applied, so it is what the other's change
    // will throw away.
    ASSERT_TRUE(second.RenameDevice("QL5_Weir", "Pending"));
    log.clear();

    ASSERT_TRUE(map.AddDevice("Spare", 1, "ComPort_1", ldiQL40));
    ASSERT_TRUE(applied());
    ASSERT_TRUE(waitFor([&] { return second.GetDevice("Spare") != nullptr; }));
    EXPECT_TRUE(second.GetDevice("QL5_Weir"));
    EXPECT_EQ(second.CommandCount(), 0);
    // Counted rather than just looked for, as the pending edit must be reported as discarded once
    // and not with every map message.
    EXPECT_EQ(log.count("second discarded"), 1);
    EXPECT_EQ(shownBy(second), storedBy(server.state()));
    // The component is local to the test while the connection belongs to the fixture, so it is
    // detached before it goes out of scope.
    second.SetServerConnection(nullptr);
}

TEST_F(VmrNetworkMapTest, ImmediateApplySendsEachEditAtOnce)
{
    map.SetImmediateApply(true);
    // Batch mode is on as well, to show that it does not hold an edit back until Apply is called.
    map.SetUseBatchMode(true);
    ASSERT_TRUE(map.AddDevice("Spare", 1, "ComPort_1", ldiQL40));
    ASSERT_TRUE(waitForLog("map finished"));
    EXPECT_TRUE(server.state().device("Spare"));
    // Without this the second wait would find the end of the first apply and return too early.
    log.clear();
    ASSERT_TRUE(map.RenameDevice("Spare", "Spare Two"));
    ASSERT_TRUE(waitForLog("map finished"));
    EXPECT_TRUE(server.state().device("Spare Two"));
    EXPECT_EQ(shownBy(map), storedBy(server.state()));
}

TEST_F(VmrNetworkMapTest, UniqueNamesIgnoreCase)
{
    ASSERT_TRUE(map.AddDevice("comport", 1, "", ldiComPort));
    ASSERT_TRUE(map.AddDevice("ComPort_4", 1, "", ldiComPort));
    // The bare name comport has no number and must not upset the count, which goes on from
    // ComPort_4.
    EXPECT_EQ(map.GetUniqueName(ldiComPort), "ComPort_5");
    // The name is taken by ComPort_1 in other letters. The caller's spelling is kept and a number
    // is added at the end.
    EXPECT_EQ(map.GetUniqueName(QStringLiteral("COMPORT_1")), "COMPORT_1_2");
    EXPECT_EQ(map.GetUniqueName(QStringLiteral("Free")), "Free");
    // A name may hold what a format would take for a place of its own.
    for (const QString name : {"Pump%2", "Tank%1", "Flow%1%2"}) {
        ASSERT_TRUE(map.AddDevice(name, 1, "", ldiComPort));
        // If the name were put into a format such as %1_%2 one step at a time, Pump%2 would give
        // Pump%2_%2 and the number would then replace both places, ending as Pump2_2.
        EXPECT_EQ(map.GetUniqueName(name), name + "_2");
    }
}

} // namespace
