/*
 * Feeds hand-built map and relation bodies to the client's device list and checks the tree it
 * makes of them. Most tests start from one network of ten devices, with relation rules that decide
 * what may hang below what. The list is then queried or edited directly, without a server, and its
 * notifications are collected as short strings by a recording owner. The last tests read the
 * relation map by itself.
 */
#include "NetMapBodies.h"

#include "client/netmap/DeviceRelationMap.h"
#include "client/netmap/NetmapDeviceList.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Notes each notification as "code:value", so selecting device 6 reads "4:6". A notification
// without a value reads as 0, because an empty QVariant converts to 0. Renames get the prefix 38
// here, to stand apart from the updates.
class RecordingOwner : public iNetMapListOwner
{
public:
    QStringList log;
    void update(int code, const QVariant &data) override
    {
        log.append(QStringLiteral("%1:%2").arg(code).arg(data.toUInt()));
    }
    void deviceRenamed(const TNameHolder &holder) override
    {
        log.append(QStringLiteral("38:%1 %2").arg(holder.name).arg(holder.Id));
    }
};

// A serial port with a modem chain and a logger, an IP port with two loggers, and a packet
// network: port, router, logger.
const QList<MapRecord> kNetwork = {
    {ldiComPort, 1, "COM1", 0},
    {ldiPHModem, 2, "Modem", 1},
    {ldiPHModemPass, 3, "Remote", 2},
    {ldiQL95, 4, "Field", 3},
    {ldiIPComPort, 5, "IP", 0},
    {ldiQL80, 6, "Tower", 1},
    {ldiQL40, 7, "Barn", 1},
    {ldiZorvikPort, 8, "ZPort", 0},
    {ldizvRouter, 9, "Router", 1},
    {ldiQL95ZV, 10, "Remote1", 2},
};

// The rules leave little room on purpose: a remote modem takes a single logger, an IP port takes
// only loggers, and a router has one slot for further routers and another for its logger type.
// Tests that expect a refusal rely on these limits.
std::shared_ptr<const TDeviceRelationMap> relations()
{
    const QList<TDeviceTypeId> loggers = {ldiQL95, ldiQL80, ldiQL40, ldiQL1};
    TVmrStream body = relationBody({
        {ldiComPort, {{loggers + QList<TDeviceTypeId> {ldiPHModem}}}},
        {ldiPHModem, {{{ldiPHModemPass}}}},
        {ldiPHModemPass, {{loggers, 1}}},
        {ldiIPComPort, {{loggers}}},
        {ldiZorvikPort, {{{ldizvRouter, ldiQL95ZV}}}},
        {ldizvRouter, {{{ldizvRouter}, 2147483647, 2}, {{ldiQL95ZV}, 2147483647, 8}}},
    });
    return std::make_shared<TDeviceRelationMap>(body);
}

class NetmapDeviceListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TVmrStream body = networkMapBody(kNetwork);
        ASSERT_TRUE(list.ReadFromMessage(body));
        list.SetRelationMap(relations());
        // Reading the first map may notify the owner as well, so the log starts empty for the
        // test.
        owner.log.clear();
    }
    // The name must be in the list, as the result is used without a check.
    QString parentOf(const QString &name) const { return list.GetDevice(name)->ParentName; }

    // Declared before the list, which keeps its address, so that the owner is built first and
    // destroyed last.
    RecordingOwner owner;
    TNetmapDeviceList list {&owner};
};

TEST(NetmapDeviceList, ReadsTheTreeFromLevels)
{
    TNetmapDeviceList list;
    TVmrStream body = networkMapBody(
        {{ldiComPort, 1, "A", 0}, {ldiPHModem, 2, "B", 1}, {ldiPHModemPass, 3, "C", 2},
            {ldiQL95, 4, "D", 1}, {ldiIPComPort, 5, "E", 0}, {ldiQL80, 6, "F", 2}});
    ASSERT_TRUE(list.ReadFromMessage(body));
    EXPECT_EQ(list.NetMapVersion(), 7u);
    QStringList parents;
    for (int i = 0; i < list.Count(); ++i)
        parents.append(list.GetItem(i)->ParentName);
    // A level that falls back finds its parent further up; one that jumps by two is a child.
    EXPECT_EQ(parents, (QStringList {"", "A", "B", "A", "", "E"}));
    // Only direct children are listed: B and D, but not C, which hangs below B.
    EXPECT_EQ(list.GetDevice("a")->ChildList, (QList<quint32> {2, 4}));
    EXPECT_EQ(list.GetDevice(4)->ParentID, 1u);
    EXPECT_TRUE(list.GetItem(0)->InServer);
    // The first device is selected without being asked for; an empty map gives -1 instead.
    EXPECT_EQ(list.GetSelectedDeviceIndex(), 0);
}

TEST(NetmapDeviceList, AnEmptyMapSelectsNothing)
{
    TNetmapDeviceList list;
    TVmrStream body = networkMapBody({});
    ASSERT_TRUE(list.ReadFromMessage(body));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.GetSelectedDeviceIndex(), -1);
    EXPECT_EQ(list.GetSelectedDevice(), nullptr);
}

TEST(NetmapDeviceList, MalformedBodiesAreReportedAndKeepWholeRecords)
{
    TVmrStream trailing = networkMapBody(kNetwork.mid(0, 2));
    // The extra number goes behind the last record, where the announced count says the body is
    // over.
    trailing.setPosition(trailing.size());
    trailing.appendUInt4(0);
    trailing.rewind();
    // The first two bodies announce more records than they hold, and the next two leave bytes
    // unread. The last has 10 bytes, fewer than the 12 of the three leading numbers, so not even
    // the count can be read. Records that were complete stay in the list although the read returns
    // false.
    const struct
    {
        TVmrStream body;
        int devices;
    } cases[] = {
        {networkMapBody(kNetwork.mid(0, 2), 7, 1, 3), 2},
        {networkMapBody(kNetwork.mid(0, 2), 7, 1, 0x7FFFFFFF), 2},
        {networkMapBody(kNetwork.mid(0, 2), 7, 1, 1), 1},
        {trailing, 2},
        {TVmrStream(QByteArray(10, '\x01')), 0},
    };
    // Each case is copied because the array is const and reading moves the stream's position.
    for (auto c : cases) {
        TNetmapDeviceList list;
        EXPECT_FALSE(list.ReadFromMessage(c.body));
        EXPECT_EQ(list.Count(), c.devices);
    }
}

TEST_F(NetmapDeviceListTest, TheNextMapKeepsTheSelectionByName)
{
    list.SelectDevice("tower");
    // The value sent is the device id, 6, and not the index, which is 5.
    EXPECT_EQ(owner.log, (QStringList {"4:6"}));
    QList<MapRecord> moved = kNetwork;
    // Swaps Tower and Barn, both under the IP port. The selection has to follow Tower from index 5
    // to 6 instead of staying on the index, where Barn is now.
    moved.move(5, 6);
    TVmrStream body = networkMapBody(moved, 8);
    ASSERT_TRUE(list.ReadFromMessage(body));
    EXPECT_EQ(list.GetSelectedDevice()->name, "Tower");
    EXPECT_EQ(list.GetSelectedDeviceIndex(), 6);
}

TEST_F(NetmapDeviceListTest, SubListsOutliveTheMapTheyCameFrom)
{
    // Starts at Remote1 and climbs to the port of the given type, then takes that port's whole
    // branch: ZPort, Router and Remote1.
    std::unique_ptr<TNetmapDeviceList> branch = list.GetSubTree(10, ldiZorvikPort);
    ASSERT_TRUE(branch);
    TNetmapDeviceList children;
    list.GetChildList(QStringLiteral("ip"), children);
    // The empty map drops every device of the source list, so both sub-lists must hold devices of
    // their own.
    TVmrStream body = networkMapBody({});
    ASSERT_TRUE(list.ReadFromMessage(body));
    ASSERT_EQ(branch->Count(), 3);
    EXPECT_EQ(branch->GetItem(2)->name, "Remote1");
    ASSERT_EQ(children.Count(), 2);
    EXPECT_EQ(children.GetItem(1)->name, "Barn");
}

TEST_F(NetmapDeviceListTest, Queries)
{
    EXPECT_EQ(list.IndexOfLastChild(""), 9);
    // The last child means the end of the whole branch, not of the direct children: below COM1
    // that is Field at index 3, three levels down. A device without children gives its own index,
    // and an empty name the end of the list.
    EXPECT_EQ(list.IndexOfLastChild("com1"), 3);
    EXPECT_EQ(list.IndexOfLastChild("Field"), 3);
    // The second argument asks for an exact match of upper and lower case.
    EXPECT_EQ(list.GetDevice("field", true), nullptr);
    EXPECT_EQ(list.GetDevice("Field", true)->DevObjID, 4u);
    EXPECT_EQ(list.GetDeviceParent("Remote")->name, "Modem");
    EXPECT_EQ(list.GetDeviceParent("COM1"), nullptr);
    // The chain begins with the device's own type and ends at the root.
    EXPECT_EQ(list.GetDeviceParentArray(4),
        (QList<TDeviceTypeId> {ldiQL95, ldiPHModemPass, ldiPHModem, ldiComPort}));
    EXPECT_EQ(list.GetLoggerNames(), "Field\r\nTower\r\nBarn\r\nRemote1\r\n");
    EXPECT_EQ(list.GetSubTree(0, ldiNull)->Count(), 4);
    // Field has only Remote, Modem and COM1 above it, so the climb finds no IP port.
    EXPECT_EQ(list.GetSubTree(4, ldiIPComPort), nullptr);
    TNetmapDeviceList children;
    list.GetChildList(5u, children);
    EXPECT_EQ(children.GetDeviceNames(), "Tower\r\nBarn\r\n");
}

TEST_F(NetmapDeviceListTest, AddChecks)
{
    // With acLastChild the anchor is the parent, while acBefore and acAfter make the new device
    // its sibling, so for "Tower" it is the IP port that must have room. An empty anchor stands
    // for the root. A name already taken counts as invalid here, whatever its case. The last case
    // breaks two rules and shows that the type is judged before the name.
    const struct
    {
        QString anchor;
        quint32 code;
        TDeviceTypeId type;
        QString name;
        int outcome;
    } cases[] = {
        {"IP", acLastChild, ldiQL95, "New", nmoAllowed},
        {"ip", acLastChild, ldiQL95, "tower", nmoNameInvalid},
        {"IP", acLastChild, ldiQL95, "", nmoNameInvalid},
        {"IP", acLastChild, ldiQL95, " New", nmoNameInvalid},
        {"IP", acLastChild, ldiQL95, "New.1", nmoNameInvalid},
        {"IP", acLastChild, ldiQL95, "a/b", nmoNameInvalid},
        {"IP", acLastChild, ldiQL95, "a|b", nmoNameInvalid},
        {"Nowhere", acLastChild, ldiQL95, "New", nmoCannotAttach},
        {"", acLastChild, ldiIPComPort, "New", nmoAllowed},
        {"IP", acLastChild, ldiPHModem, "New", nmoCannotAttach},
        // The modem's remote takes one logger, which it has.
        {"Remote", acLastChild, ldiQL1, "New", nmoCannotAttach},
        {"Tower", acAfter, ldiQL1, "New", nmoAllowed},
        {"COM1", acBefore, ldiZorvikPort, "New", nmoAllowed},
        {"IP", acLastChild, TTessaroDevice::IntToDevType(57), "New", nmoUnknownType},
        {"IP", acLastChild, TTessaroDevice::IntToDevType(57), "tower", nmoUnknownType},
    };
    for (const auto &c : cases)
        EXPECT_EQ(list.CanAddDevice(c.anchor, c.code, c.type, c.name), c.outcome)
            << c.anchor.toStdString() << " " << c.name.toStdString();
}

TEST_F(NetmapDeviceListTest, AddPlacesTheDeviceByAnchorCode)
{
    // An id of 0 lets the list choose one, which is read back below through DevObjID.
    list.AddDevice("IP", acLastChild, 0, "Last", ldiQL1);
    list.AddDevice("Tower", acBefore, 50, "Before", ldiQL1);
    list.AddDevice("Tower", acAfter, 51, "After", ldiQL1);
    list.AddDevice("", acLastChild, 52, "Root", ldiComPort);
    EXPECT_EQ(list.AddDevice("Nowhere", acAfter, 53, "Lost", ldiQL1), nullptr);
    // The first four names belong to COM1's branch. Last was appended after Barn, and the other
    // two were then put on either side of Tower.
    EXPECT_EQ(list.GetDeviceNames().split("\r\n").mid(4, 6),
        (QStringList {"IP", "Before", "Tower", "After", "Barn", "Last"}));
    EXPECT_EQ(list.GetItem(list.Count() - 1)->name, "Root");
    const TNetMapDevice *last = list.GetDevice("Last");
    // Devices from a server map have this flag set; one added locally does not.
    EXPECT_FALSE(last->InServer);
    EXPECT_EQ(last->Level, 1);
    EXPECT_NE(list.GetDevice(last->DevObjID), nullptr);
    // The child ids stand in the order they were added, which differs from the order of the
    // devices in the list.
    EXPECT_EQ(list.GetDevice("IP")->ChildList, (QList<quint32> {6, 7, last->DevObjID, 50, 51}));
    // One notification for each of the four devices added; the refused one causes none.
    EXPECT_EQ(owner.log.count("2:0"), 4);
    // Asking for an id uses it up, so two calls in a row differ.
    EXPECT_NE(list.GetNextDeviceId(), list.GetNextDeviceId());
}

TEST_F(NetmapDeviceListTest, RenameChecks)
{
    // Device 6 is Tower. Changing only the case of its own name is allowed, the identical name has
    // an outcome of its own, and "barn" collides with another device despite its case. A dot is
    // accepted here, though it is refused when adding.
    const struct
    {
        quint32 id;
        QString name;
        int outcome;
    } cases[] = {
        {6, "Tower.2", nmoAllowed},
        {6, "TOWER", nmoAllowed},
        {6, "Tower", nmoSameName},
        {6, "barn", nmoNameUsed},
        {6, "", nmoNameInvalid},
        {6, "Tower ", nmoNameInvalid},
        {6, "a:b", nmoNameInvalid},
        {99, "New", nmoNotFound},
    };
    for (const auto &c : cases)
        EXPECT_EQ(list.CanRenameDevice(c.id, c.name), c.outcome) << c.name.toStdString();
}

// Names that read the same are one name, however their accented letters were written: the second
// is refused as the name already used, and finds the first.
TEST_F(NetmapDeviceListTest, NamesThatReadTheSameAreOne)
{
    list.AddDevice("IP", acLastChild, 60, QStringLiteral("Caf\u00E9"), ldiQL1);
    list.AddDevice("IP", acLastChild, 61, QStringLiteral("\u00C5sa"), ldiQL1);
    // The accented letters come as one character, as a letter with a combining mark, and as the
    // Angstrom sign U+212B, which is equivalent to U+00C5. Case is ignored on top of that. Accents
    // still count, so "Cafe" and "Asa" are free names, marked by an id of 0.
    const struct
    {
        QString name;
        quint32 id;
    } cases[] = {
        {QStringLiteral("Cafe\u0301"), 60},
        {QStringLiteral("CAFE\u0301"), 60},
        {QStringLiteral("Caf\u00C9"), 60},
        {QStringLiteral("\u212Bsa"), 61},
        {QStringLiteral("A\u030Asa"), 61},
        {QStringLiteral("Cafe"), 0},
        {QStringLiteral("Asa"), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const TNetMapDevice *found = list.GetDevice(c.name);
        EXPECT_EQ(found ? found->DevObjID : 0, c.id);
        // The same clash has two outcomes: an invalid name when adding, a used name when renaming.
        EXPECT_EQ(list.CanAddDevice("IP", acLastChild, ldiQL95, c.name),
            c.id ? nmoNameInvalid : nmoAllowed);
        EXPECT_EQ(list.CanRenameDevice(6, c.name), c.id ? nmoNameUsed : nmoAllowed);
    }
}

TEST_F(NetmapDeviceListTest, RenameReachesTheChildrenAndTheOwner)
{
    list.RenameDevice(2, "Dialer");
    // Each device stores its parent's name as well as the id, so a rename has to be carried to the
    // children.
    EXPECT_EQ(parentOf("Remote"), "Dialer");
    EXPECT_EQ(owner.log, (QStringList {"2:0", "38:Dialer 2"}));
}

TEST_F(NetmapDeviceListTest, DeleteRemovesTheBranch)
{
    // Selects Remote1, the last of the ten devices, so that deleting three devices ahead of it
    // affects the selection.
    list.SetSelectedDeviceIndex(9);
    owner.log.clear();
    ASSERT_EQ(list.CanDeleteBranch("modem"), 0);
    EXPECT_EQ(list.CanDeleteBranch("Nowhere"), nmoNotFound);
    list.DeleteBranch("modem");
    EXPECT_EQ(list.Count(), 7);
    // Remote went along with its parent Modem, as did Field below it.
    EXPECT_EQ(list.GetDevice(3), nullptr);
    EXPECT_TRUE(list.GetDevice("COM1")->ChildList.isEmpty());
    // The selected index stays and now points past the end.
    EXPECT_EQ(owner.log, (QStringList {"2:0", "4:0"}));
}

TEST_F(NetmapDeviceListTest, MoveChecksAndMoves)
{
    // An unknown branch and an unknown anchor have different outcomes. Modem cannot go below
    // Field, which is a logger in its own branch, nor below the IP port, whose slot lists only
    // loggers.
    EXPECT_EQ(list.CanMoveBranch("Nowhere", "IP", acLastChild), nmoNameInvalid);
    EXPECT_EQ(list.CanMoveBranch("Modem", "Nowhere", acLastChild), nmoNotFound);
    EXPECT_EQ(list.CanMoveBranch("Modem", "Field", acLastChild), nmoCannotAttach);
    EXPECT_EQ(list.CanMoveBranch("Modem", "IP", acLastChild), nmoCannotAttach);
    ASSERT_EQ(list.CanMoveBranch("Field", "IP", acLastChild), nmoAllowed);

    list.MoveBranch("Field", "IP", acLastChild);
    EXPECT_EQ(owner.log, (QStringList {"2:0"}));
    EXPECT_EQ(parentOf("Field"), "IP");
    EXPECT_EQ(list.GetDevice("Field")->Level, 1);
    // Field left index 3, so the IP port moved up to 3 and its children now take 4 to 6, with
    // Field last.
    EXPECT_EQ(list.IndexOfLastChild("IP"), 6);
    EXPECT_TRUE(list.GetDevice("Remote")->ChildList.isEmpty());

    // The port takes its router and logger along. It stays at the root, so the levels below it do
    // not change.
    list.MoveBranch("ZPort", "COM1", acBefore);
    EXPECT_EQ(list.GetDeviceNames().split("\r\n").mid(0, 4),
        (QStringList {"ZPort", "Router", "Remote1", "COM1"}));
    EXPECT_EQ(list.GetDevice("Remote1")->Level, 2);
}

TEST_F(NetmapDeviceListTest, RoomCountsChildrenAndDepth)
{
    // Routers repeat for one another: a chain of two may take a third, not a fourth.
    EXPECT_TRUE(list.RoomForDevice(9, ldizvRouter));
    list.AddDevice("Router", acLastChild, 20, "Router2", ldizvRouter);
    EXPECT_TRUE(list.RoomForDevice(20, ldizvRouter));
    list.AddDevice("Router2", acLastChild, 21, "Router3", ldizvRouter);
    EXPECT_FALSE(list.RoomForDevice(21, ldizvRouter));
    // The logger type has a slot of its own with a depth of 8, so the full chain of routers does
    // not block it.
    EXPECT_TRUE(list.RoomForDevice(21, ldiQL95ZV));
    // Remote already has its one logger, Field's type has no slots in the rules, and 99 is no
    // device. Without a relation map there is no room anywhere, even under a port that would
    // otherwise accept the logger.
    EXPECT_FALSE(list.RoomForDevice(3, ldiQL1));
    EXPECT_FALSE(list.RoomForDevice(4, ldiQL1));
    EXPECT_FALSE(list.RoomForDevice(99, ldiQL1));
    TNetmapDeviceList withoutRelations;
    TVmrStream body = networkMapBody(kNetwork);
    withoutRelations.ReadFromMessage(body);
    EXPECT_FALSE(withoutRelations.RoomForDevice(5, ldiQL1));
}

TEST(DeviceRelationMap, ParsesSlotsAndParents)
{
    // The first slot names one type the client knows and one it does not; the second slot is
    // empty.
    TVmrStream body = relationBody({
        {ldiComPort, {{{ldiQL95, TTessaroDevice::IntToDevType(58)}, 3, 1}, {{}}}},
        {ldiQL95, {}},
    });
    TDeviceRelationMap map(body);
    EXPECT_TRUE(body.allRead());
    ASSERT_EQ(map.nSupportedDevices, 2u);
    TSupportedDevice *port = map.GetChildDeviceList(ldiComPort);
    ASSERT_NE(port, nullptr);
    // The empty slot is counted but not stored, so the count is 2 while Slot holds one entry. The
    // unknown type is left out of its slot without spoiling the rest.
    EXPECT_EQ(port->SlotsCount, 2u);
    ASSERT_EQ(port->Slot.size(), 1u);
    quint32 allowed = 0;
    quint32 depth = 0;
    EXPECT_TRUE(port->Slot[0]->Find(ldiQL95, allowed, depth));
    EXPECT_EQ(allowed, 3u);
    EXPECT_FALSE(port->Slot[0]->Includes(TTessaroDevice::IntToDevType(58)));
    // The lookup from child to parents is derived from the slots, as the body only lists children.
    EXPECT_TRUE(map.GetParentDeviceList(ldiQL95).test(ldiComPort));
    EXPECT_TRUE(map.GetParentDeviceList(ldiPHModem).none());
    EXPECT_TRUE(map.GetSupportedDevices().test(ldiQL95));

    // Walks nest: an inner walk leaves the outer cursor where it was.
    port->Reset();
    port->Next();
    // The outer walk has passed the only slot by now. BeginAccess puts that position aside, the
    // inner Reset makes a slot available again, and EndAccess brings back the finished outer walk.
    port->BeginAccess();
    port->Reset();
    EXPECT_TRUE(port->HasNext());
    port->EndAccess();
    EXPECT_FALSE(port->HasNext());
}

TEST(DeviceRelationMap, AShortDescriptionKeepsWholeDevices)
{
    TVmrStream full = relationBody({{ldiComPort, {{{ldiQL95}}}}, {ldiIPComPort, {{{ldiQL95}}}}});
    // The missing four bytes are the depth of the IP port's slot. That device is incomplete and is
    // dropped, while the serial port before it stays.
    TVmrStream cut(full.data().left(full.size() - 4));
    TDeviceRelationMap map(cut);
    EXPECT_FALSE(cut.allRead());
    EXPECT_EQ(map.nSupportedDevices, 1u);
    TVmrStream hostile;
    // The count announces over two billion devices, but the body ends before the first one is
    // complete. The reader has to stop at the end of the data and keep none.
    hostile.appendUInt4(0x7FFFFFFF);
    hostile.appendUInt4(ldiComPort);
    hostile.appendUInt4(0x7FFFFFFF);
    hostile.rewind();
    EXPECT_EQ(TDeviceRelationMap(hostile).nSupportedDevices, 0u);
}

} // namespace
