/*
 * Holds the network map as a flat list in tree order, where a device is followed directly by its
 * descendants at higher levels. A branch is therefore a run of neighbours, which can be copied,
 * moved or deleted as a block. FDevices shares ownership of the entries while FIdIndex holds raw
 * pointers to them by id, so both must change together. Parent ids, parent names and child lists
 * describe the same tree and are updated along with the levels. The Can methods judge an edit
 * beforehand; the editing methods rely on that and check little themselves. Changes are reported
 * to the owner, if there is one.
 */
#include "client/netmap/NetmapDeviceList.h"

#include "client/netmap/DeviceRelationMap.h"
#include "messaging/wire/VmrStream.h"
#include "platform/StationNames.h"

#include <QDeadlineTimer>

namespace {

// Type, id, name count and level: the least a device record takes.
constexpr qsizetype MinRecordSize = 16;

// Names become file names (datalogger settings files), so they hold no character that a file
// name may not hold and do not start or end with a blank.
bool validName(const QString &name)
{
    // Control characters below 32 are refused too. A dot passes here; CanAddDevice refuses it on
    // its own.
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    if (name.isEmpty() || name.front().isSpace() || name.back().isSpace())
        return false;
    for (QChar c : name)
        if (forbidden.contains(c) || c.unicode() < 32)
            return false;
    return true;
}

} // namespace

// Ids made locally count up from the low 32 bits of the timer's current millisecond value.
TNetmapDeviceList::TNetmapDeviceList(iNetMapListOwner *owner)
    : FOwner(owner)
    , FNextDeviceId(quint32(QDeadlineTimer::current().deadline()))
{
}

// Rebuilds the list, deriving each parent from the order of the levels, since a record names no
// parent. True means that the body was read exactly to its end; after a short body the devices
// read completely stay in the list.
bool TNetmapDeviceList::ReadFromMessage(TVmrStream &body)
{
    Clear();
    FNetMapVersion = body.readUInt4();
    FAgentTranID = body.readUInt4();
    FNumDevices = body.readUInt4();
    // The count comes from the message, so the memory reserved is limited by the data: 160 bytes
    // left reserve at most 10 entries.
    FDevices.reserve(qMin<qsizetype>(FNumDevices, body.remaining() / MinRecordSize));

    // The path from a root device down to the device read last.
    QList<TNetMapDevice *> ancestors;
    qint64 previousLevel = -1;
    for (quint32 i = 0; i < FNumDevices && !body.overrun(); ++i) {
        auto entry = std::make_shared<TNetMapDevice>();
        entry->DeviceType = TTessaroDevice::IntToDevType(body.readUInt31());
        entry->DevObjID = body.readUInt4();
        entry->name = body.readUnicodeString();
        entry->Level = body.readUInt31();
        entry->InServer = true;
        // Leaves before the incomplete entry is linked to a parent or added.
        if (body.overrun())
            break;
        const qint64 level = entry->Level;
        // Cuts the path back to the new device's parent. For levels 0, 1, 2, 1 the last device
        // removes 2 - 1 + 1 = 2 entries, which leaves the level 0 device as its parent. The bounds
        // keep the removal within the path when levels were skipped.
        if (level == previousLevel && !ancestors.isEmpty())
            ancestors.removeLast();
        else if (level < previousLevel)
            ancestors.remove(qMax<qsizetype>(0, ancestors.size() - (previousLevel - level + 1)),
                qMin<qint64>(ancestors.size(), previousLevel - level + 1));
        ancestors.append(entry.get());
        // The parent stands just before the new entry. A device alone on the path is a root and
        // keeps ParentID 0.
        if (ancestors.size() >= 2) {
            TNetMapDevice *parent = ancestors[ancestors.size() - 2];
            entry->ParentID = parent->DevObjID;
            entry->ParentName = parent->name;
            parent->ChildList.append(entry->DevObjID);
        }
        previousLevel = level;
        Add(entry);
    }
    // The selection is carried over by name, because an index of the old map may mean another
    // device in the new one. Clear leaves the remembered name alone.
    if (FLastSelectedDeviceName.isEmpty())
        SetSelectedDeviceIndex(0);
    SelectDevice(FLastSelectedDeviceName);
    return body.allRead();
}

// Clamps the position to the list and updates the id index. Level, parent fields and the parent's
// ChildList are the caller's work.
void TNetmapDeviceList::Insert(int index, const TNetMapDevicePtr &entry)
{
    FDevices.insert(qBound(0, index, Count()), entry);
    FIdIndex.insert(entry->DevObjID, entry.get());
}

TNetMapDevice *TNetmapDeviceList::GetItem(int index) const
{
    return ItemPtr(index).get();
}

// An index outside the list gives null, so the -1 of a failed IndexOf can be passed straight in.
TNetMapDevicePtr TNetmapDeviceList::ItemPtr(int index) const
{
    return index >= 0 && index < Count() ? FDevices[index] : nullptr;
}

void TNetmapDeviceList::SetItem(int index, const TNetMapDevicePtr &entry)
{
    if (index < 0 || index >= Count())
        return;
    // The old id must go before the new one is entered: if both entries have the same id, the
    // reverse order would remove the new entry from the index.
    FIdIndex.remove(FDevices[index]->DevObjID);
    FDevices[index] = entry;
    FIdIndex.insert(entry->DevObjID, entry.get());
}

void TNetmapDeviceList::Clear()
{
    // The index holds raw pointers, so it must be emptied together with the list.
    FDevices.clear();
    FIdIndex.clear();
}

int TNetmapDeviceList::IndexOf(const QString &name) const
{
    for (int i = 0; i < Count(); ++i)
        if (sameStationName(FDevices[i]->name, name))
            return i;
    return -1;
}

int TNetmapDeviceList::IndexOf(const TNetMapDevice *entry) const
{
    for (int i = 0; i < Count(); ++i)
        if (FDevices[i].get() == entry)
            return i;
    return -1;
}

// Gives the index of the last descendant, or the index itself for a device without children. For
// levels 0, 1, 2, 1 the branch at 1 ends at 2 and the branch at 0 ends at 3. The index must be
// valid.
int TNetmapDeviceList::branchEnd(int index) const
{
    int last = index;
    while (last + 1 < Count() && FDevices[last + 1]->Level > FDevices[index]->Level)
        ++last;
    return last;
}

// The result may be a grandchild or deeper, since it is the end of the whole branch. An empty name
// means the end of the list, an unknown name gives -1.
int TNetmapDeviceList::IndexOfLastChild(const QString &name) const
{
    if (name.isEmpty())
        return Count() - 1;
    const int index = IndexOf(name);
    return index < 0 ? -1 : branchEnd(index);
}

// The search uses the station name comparison; with exact set, the name found must also be equal
// character by character.
TNetMapDevice *TNetmapDeviceList::GetDevice(const QString &name, bool exact) const
{
    TNetMapDevice *entry = GetItem(IndexOf(name));
    return entry && (!exact || entry->name == name) ? entry : nullptr;
}

TNetMapDevice *TNetmapDeviceList::GetDevice(quint32 id) const
{
    return FIdIndex.value(id);
}

TNetMapDevice *TNetmapDeviceList::GetDeviceParent(const QString &name) const
{
    const TNetMapDevice *entry = GetDevice(name);
    return entry && entry->ParentID != 0 ? GetDevice(entry->ParentID) : nullptr;
}

// Finds the children by their ParentName and adds them in list order, so it depends on
// RenameDevice keeping those names current.
void TNetmapDeviceList::GetChildList(const QString &name, TNetmapDeviceList &target) const
{
    for (const TNetMapDevicePtr &entry : FDevices)
        if (sameStationName(entry->ParentName, name))
            target.Add(entry);
}

// Follows the parent's ChildList instead, so the order is that of attachment. Ids without an entry
// are skipped.
void TNetmapDeviceList::GetChildList(quint32 id, TNetmapDeviceList &target) const
{
    const TNetMapDevice *parent = GetDevice(id);
    if (!parent)
        return;
    for (quint32 child : parent->ChildList)
        if (TNetMapDevice *entry = GetDevice(child))
            target.Add(ItemPtr(IndexOf(entry)));
}

// Begins with the device's own type and ends with that of its root; an unknown id gives an empty
// list.
QList<TDeviceTypeId> TNetmapDeviceList::GetDeviceParentArray(quint32 id) const
{
    QList<TDeviceTypeId> types;
    // Bounded by the count, so that ids pointing at each other cannot loop.
    for (const TNetMapDevice *entry = GetDevice(id); entry && types.size() < Count();
         entry = entry->ParentID ? GetDevice(entry->ParentID) : nullptr)
        types.append(entry->DeviceType);
    return types;
}

std::unique_ptr<TNetmapDeviceList> TNetmapDeviceList::GetSubTree(
    quint32 id, TDeviceTypeId type) const
{
    // Without a type the first device is the root and the id is ignored. Otherwise the search
    // climbs from the device itself to the nearest ancestor of that type, in at most Count() steps
    // so that circular parent ids end it.
    const TNetMapDevice *root = type == ldiNull ? GetItem(0) : GetDevice(id);
    for (int steps = 0; root && type != ldiNull && root->DeviceType != type && steps < Count();
         ++steps)
        root = root->ParentID ? GetDevice(root->ParentID) : nullptr;
    if (!root || (type != ldiNull && root->DeviceType != type))
        return nullptr;
    return CopyBranch(IndexOf(root));
}

QString TNetmapDeviceList::GetDeviceNames() const
{
    QString names;
    for (const TNetMapDevicePtr &entry : FDevices)
        names += entry->name + QLatin1String("\r\n");
    return names;
}

QString TNetmapDeviceList::GetLoggerNames() const
{
    QString names;
    for (const TNetMapDevicePtr &entry : FDevices)
        if (TTessaroDevice::IsALogger(entry->DeviceType))
            names += entry->name + QLatin1String("\r\n");
    return names;
}

// An index past the end selects the last device, a negative one selects nothing, and in an empty
// list nothing changes. Clearing the selection keeps the remembered name.
void TNetmapDeviceList::SetSelectedDeviceIndex(int index)
{
    if (index >= Count()) {
        if (Count() == 0)
            return;
        index = Count() - 1;
    }
    FSelectedDeviceIndex = qMax(index, -1);
    const TNetMapDevice *selected = GetSelectedDevice();
    if (selected && !selected->name.isEmpty())
        FLastSelectedDeviceName = selected->name;
    report(nmcSelectionChanged, selected ? selected->DevObjID : 0u);
}

TNetMapDevice *TNetmapDeviceList::GetSelectedDevice() const
{
    return GetItem(FSelectedDeviceIndex);
}

// The copy shares its entries with this list, so changes to them show in both. An index outside
// the list gives an empty list, not null.
std::unique_ptr<TNetmapDeviceList> TNetmapDeviceList::CopyBranch(int index) const
{
    auto branch = std::make_unique<TNetmapDeviceList>();
    if (index < 0 || index >= Count())
        return branch;
    for (int i = index; i <= branchEnd(index); ++i)
        branch->Add(FDevices[i]);
    return branch;
}

// Inserts the branch behind the given index; -1 puts it at the front. Levels and parent links must
// already be right for the new place.
void TNetmapDeviceList::RestoreBranch(int index, const TNetmapDeviceList &branch)
{
    for (int i = 0; i < branch.Count(); ++i)
        Insert(index + 1 + i, branch.ItemPtr(i));
    if (FSelectedDeviceIndex < 0)
        FSelectedDeviceIndex = 0;
    report(nmcContentsChanged);
}

// Shifts the whole branch by one amount, so its inner structure stays: a root going from level 1
// to 3 adds 2 to each entry. Entries are shared, so other lists holding them see the new levels.
void TNetmapDeviceList::AdjustBranchLevel(TNetmapDeviceList &branch, int level)
{
    if (branch.Count() == 0)
        return;
    const int shift = level - branch.GetItem(0)->Level;
    for (int i = 0; i < branch.Count(); ++i)
        branch.GetItem(i)->Level += shift;
}

void TNetmapDeviceList::DeleteBranch(int index)
{
    if (index < 0 || index >= Count())
        return;
    const TNetMapDevice *root = GetItem(index);
    // The parent is looked up and unlinked while the root entry is certain to exist; removal below
    // may free it.
    if (TNetMapDevice *parent = root->ParentID ? GetDevice(root->ParentID) : nullptr)
        parent->ChildList.removeOne(root->DevObjID);
    // Fixed before the loop, because branchEnd needs the root still in place.
    const int last = branchEnd(index);
    // From the end backwards, so the remaining indexes of the branch stay valid.
    for (int i = last; i >= index; --i) {
        FIdIndex.remove(FDevices[i]->DevObjID);
        FDevices.removeAt(i);
    }
    report(nmcContentsChanged);
    // The selected index itself is not changed, so a different device may stand there now. Its id
    // is reported, or 0 when the index no longer meets a device.
    const TNetMapDevice *selected = GetSelectedDevice();
    report(nmcSelectionChanged, selected ? selected->DevObjID : 0u);
}

// Beside the anchor means below the anchor's parent, so that parent needs the room. At the top
// level there is no parent to set limits.
bool TNetmapDeviceList::hasRoomBeside(const TNetMapDevice &anchor, TDeviceTypeId type) const
{
    return anchor.ParentID == 0 || RoomForDevice(anchor.ParentID, type);
}

// Later checks override earlier ones: an unknown type outranks a missing place, which outranks a
// bad or used name. An empty anchor name with no matching device skips the room check.
int TNetmapDeviceList::CanAddDevice(
    const QString &anchorName, quint32 anchorCode, TDeviceTypeId type, const QString &newName) const
{
    int outcome = nmoAllowed;
    if (!validName(newName) || newName.contains(QLatin1Char('.')) || IndexOf(newName) >= 0)
        outcome = nmoNameInvalid;
    if (const TNetMapDevice *anchor = GetDevice(anchorName)) {
        const bool room = anchorCode == acLastChild ? RoomForDevice(anchor->DevObjID, type)
            : anchorCode == acBefore || anchorCode == acAfter ? hasRoomBeside(*anchor, type)
                                                              : false;
        if (!room)
            outcome = nmoCannotAttach;
    } else if (!anchorName.isEmpty()) {
        outcome = nmoCannotAttach;
    }
    if (quint32(type) >= quint32(TTessaroDevice::DeviceTypeCount))
        outcome = nmoUnknownType;
    return outcome;
}

// Adds without asking CanAddDevice, so callers check first. An id of 0 requests a local one.
// Returns null, adding nothing, for an unknown anchor code or for a place beside an anchor that
// does not exist.
TNetMapDevice *TNetmapDeviceList::AddDevice(const QString &anchorName, quint32 anchorCode,
    quint32 id, const QString &newName, TDeviceTypeId type)
{
    auto entry = std::make_shared<TNetMapDevice>();
    entry->name = newName;
    entry->DeviceType = type;
    entry->DevObjID = id ? id : GetNextDeviceId();
    TNetMapDevice *anchor = GetDevice(anchorName);
    // Stays at the end for a last child without an anchor, which becomes a new root at level 0.
    int index = Count();
    if (anchorCode == acLastChild && anchor) {
        entry->Level = anchor->Level + 1;
        entry->ParentID = anchor->DevObjID;
        entry->ParentName = anchor->name;
        anchor->ChildList.append(entry->DevObjID);
        // Behind the anchor's whole branch, so that no existing branch is split.
        index = branchEnd(IndexOf(anchor)) + 1;
    } else if (anchorCode == acBefore || anchorCode == acAfter) {
        if (!anchor)
            return nullptr;
        entry->Level = anchor->Level;
        entry->ParentID = anchor->ParentID;
        entry->ParentName = anchor->ParentName;
        // The id goes to the end of ChildList even when the device is placed before its anchor,
        // since that list keeps the order of attachment.
        if (TNetMapDevice *parent = anchor->ParentID ? GetDevice(anchor->ParentID) : nullptr)
            parent->ChildList.append(entry->DevObjID);
        index = anchorCode == acBefore ? IndexOf(anchor) : branchEnd(IndexOf(anchor)) + 1;
    } else if (anchorCode != acLastChild) {
        return nullptr;
    }
    Insert(index, entry);
    report(nmcContentsChanged);
    return entry.get();
}

int TNetmapDeviceList::CanMoveBranch(
    const QString &rootName, const QString &anchorName, quint32 anchorCode) const
{
    const int rootIndex = IndexOf(rootName);
    if (rootIndex < 0)
        return nmoNameInvalid;
    const int anchorIndex = IndexOf(anchorName);
    if (anchorIndex < 0)
        return nmoNotFound;
    // A branch cannot be attached to itself or to one of its own descendants.
    if (anchorIndex >= rootIndex && anchorIndex <= branchEnd(rootIndex))
        return nmoCannotAttach;
    const TNetMapDevice &root = *GetItem(rootIndex);
    const TNetMapDevice &anchor = *GetItem(anchorIndex);
    const bool room = anchorCode == acLastChild ? RoomForDevice(anchor.DevObjID, root.DeviceType)
        : anchorCode == acBefore || anchorCode == acAfter ? hasRoomBeside(anchor, root.DeviceType)
                                                          : false;
    return room ? nmoAllowed : nmoCannotAttach;
}

// The anchor must lie outside the moved branch, as CanMoveBranch ensures, because it is looked up
// again after the branch has been taken out.
void TNetmapDeviceList::MoveBranch(
    const QString &rootName, const QString &anchorName, quint32 anchorCode)
{
    const int rootIndex = IndexOf(rootName);
    if (rootIndex < 0 || IndexOf(anchorName) < 0 || anchorCode > acAfter)
        return;
    // Deleting and restoring would each report a half-finished map; the owner gets a single
    // contents report at the end instead.
    FReportsSuppressed = true;
    // The copy shares the entries and so keeps them alive through the deletion. The deletion also
    // unlinks the root from its old parent, which needs the old ParentID, so the new one is set
    // only afterwards.
    std::unique_ptr<TNetmapDeviceList> branch = CopyBranch(rootIndex);
    DeleteBranch(rootIndex);
    TNetMapDevice &root = *branch->GetItem(0);
    TNetMapDevice *anchor = GetDevice(anchorName);
    TNetMapDevice *parent = nullptr;
    int after = 0;
    if (anchorCode == acLastChild) {
        AdjustBranchLevel(*branch, anchor->Level + 1);
        parent = anchor;
        after = branchEnd(IndexOf(anchor));
    } else {
        AdjustBranchLevel(*branch, anchor->Level);
        parent = anchor->ParentID ? GetDevice(anchor->ParentID) : nullptr;
        // Positions are taken after the removal. With A at level 0 and B and C below it, moving C
        // before B gives index 1 - 1 = 0, and C is inserted at 1.
        after = anchorCode == acBefore ? IndexOf(anchor) - 1 : branchEnd(IndexOf(anchor));
    }
    root.ParentID = parent ? parent->DevObjID : 0;
    root.ParentName = parent ? parent->name : QString();
    // Only the root changes parent; links inside the branch stay as they are.
    if (parent)
        parent->ChildList.append(root.DevObjID);
    RestoreBranch(after, *branch);
    FReportsSuppressed = false;
    report(nmcContentsChanged);
}

int TNetmapDeviceList::CanRenameDevice(quint32 id, const QString &newName) const
{
    if (!validName(newName))
        return nmoNameInvalid;
    const TNetMapDevice *entry = GetDevice(id);
    if (!entry)
        return nmoNotFound;
    // The lookup may find the device itself when the new name counts as the same station name.
    // That is allowed, unless the name is unchanged character by character.
    const TNetMapDevice *holder = GetDevice(newName);
    if (holder && holder != entry)
        return nmoNameUsed;
    return entry->name == newName ? nmoSameName : nmoAllowed;
}

void TNetmapDeviceList::RenameDevice(quint32 id, const QString &newName)
{
    TNetMapDevice *entry = GetDevice(id);
    if (!entry)
        return;
    entry->name = newName;
    // Children carry a copy of the parent's name, which the child search by name depends on. The
    // id index needs no change, as the id stays.
    for (quint32 child : entry->ChildList)
        if (TNetMapDevice *childEntry = GetDevice(child))
            childEntry->ParentName = newName;
    report(nmcContentsChanged);
    if (FOwner)
        FOwner->deviceRenamed({newName, id});
}

// Tells whether a slot of the parent's type takes another device of this type, within the slot's
// limits on number and depth. Without a relation map, or for an unknown parent or an unsupported
// type, the answer is no.
bool TNetmapDeviceList::RoomForDevice(quint32 parentId, TDeviceTypeId type) const
{
    const TNetMapDevice *parent = GetDevice(parentId);
    TSupportedDevice *supported
        = parent && FRelationMap ? FRelationMap->GetChildDeviceList(parent->DeviceType) : nullptr;
    if (!supported)
        return false;

    const int parentIndex = IndexOf(parent);
    const int parentEnd = branchEnd(parentIndex);
    // Devices of the parent's own type, from the parent up through its ancestors.
    quint32 depth = 0;
    // The count ends at the first ancestor of another type. A parent whose own parent has the same
    // type, under a root of another type, gives depth 2. The comparison with Count() ends circular
    // parent ids.
    for (const TNetMapDevice *d = parent;
         d && d->DeviceType == parent->DeviceType && depth <= quint32(Count());
         d = d->ParentID ? GetDevice(d->ParentID) : nullptr)
        ++depth;

    bool accepted = false;
    // The cursor belongs to the shared relation map, so its position is saved here and put back
    // before returning.
    supported->BeginAccess();
    supported->Reset();
    while (!accepted && supported->HasNext()) {
        const TChildList *slot = supported->Next();
        quint32 numAllowed = 0;
        quint32 maxDepth = 0;
        if (!slot->Find(type, numAllowed, maxDepth))
            continue;
        bool roomForNumber = true;
        // The number applies to the slot as a whole: direct children of each type it takes are
        // counted together, deeper descendants are not. With 1 allowed and one such child present,
        // 1 < 1 fails and the slot is full.
        if (numAllowed < TSupportedDevice::Unlimited) {
            quint32 children = 0;
            for (int i = parentIndex + 1; i <= parentEnd; ++i)
                if (FDevices[i]->Level == parent->Level + 1
                    && slot->Includes(FDevices[i]->DeviceType))
                    ++children;
            roomForNumber = children < numAllowed;
        }
        // A slot that takes the type but has no room does not decide the answer; the loop goes on
        // to the next one.
        accepted = roomForNumber && maxDepth >= depth;
    }
    supported->EndAccess();
    return accepted;
}

// Skips 0, which means no parent in ParentID and a request for a new id in AddDevice, and ids
// already in this list. The counter may wrap around.
quint32 TNetmapDeviceList::GetNextDeviceId()
{
    do
        ++FNextDeviceId;
    while (FNextDeviceId == 0 || FIdIndex.contains(FNextDeviceId));
    return FNextDeviceId;
}

TNetMapDevice *TNetmapDeviceList::Next()
{
    // At the end the cursor stays where it is.
    if (!HasNext())
        return nullptr;
    ++FIndex;
    return Current();
}

// Reports are dropped, not queued, while MoveBranch suppresses them.
void TNetmapDeviceList::report(int code, const QVariant &data)
{
    if (FOwner && !FReportsSuppressed)
        FOwner->update(code, data);
}
