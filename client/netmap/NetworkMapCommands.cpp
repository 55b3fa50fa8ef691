/*
 * Makes the edits of the network map visible in the owner's local list at once and sends them to
 * the server later. Each command is built against the list as it stands, Redo changes that list,
 * Undo uses what was saved to change it back, and Perform passes names and codes to the server
 * proxy without touching the list. Saved indexes fit the list only as it was around the command's
 * own Redo, so commands must be undone in reverse order and redone in the original order.
 */
#include "client/netmap/NetworkMapCommands.h"

#include "client/netmap/VmrNetworkMap.h"
#include "client/undo/UndoRedoCoordinator.h"
#include "messaging/proxies/VmrTessaroProxy.h"

TNetmapDeviceList &TNetworkMapCommand::List() const
{
    // Commands exist only while the owner has a map: disconnecting drops them with it.
    return *Owner.DeviceList();
}

// The lock set here is released by the owner's endApply. The coordinator is optional, hence the
// test.
void TNetworkMapCommand::LockCoordinator() const
{
    if (Owner.UndoRedoCoordinator())
        Owner.UndoRedoCoordinator()->SetLocked(true);
}

TAddDeviceCommand::TAddDeviceCommand(TVmrNetworkMap &owner, const QString &name, TDeviceTypeId type,
    quint32 anchorCode, const QString &anchorName)
    : TNetworkMapCommand(owner)
    , FName(name)
    , FDeviceType(type)
    , FAnchorCode(anchorCode)
    , FAnchorName(anchorName)
    , FLastSelectedDeviceIndex(List().GetSelectedDeviceIndex())
{
}

void TAddDeviceCommand::Perform(quint32 transaction, quint32 version)
{
    Owner.Server()->AddDeviceCmd(transaction, version, FAnchorName, FAnchorCode,
        quint32(TTessaroDevice::DevTypeToInt(FDeviceType)), FName);
}

// FDevObjId is 0 on the first run, so the list assigns a temporary id, which is saved; a later
// redo passes the same id back in.
void TAddDeviceCommand::Redo()
{
    LockCoordinator();
    if (const TNetMapDevice *added
        = List().AddDevice(FAnchorName, FAnchorCode, FDevObjId, FName, FDeviceType))
        FDevObjId = added->DevObjID;
    List().SelectDevice(FName);
    Owner.OnDeviceAdded(&Owner, List().GetSelectedDevice());
}

void TAddDeviceCommand::Undo()
{
    List().DeleteBranch(FName);
    // This selection dates from the command's construction, before Redo selected the new device.
    List().SetSelectedDeviceIndex(FLastSelectedDeviceIndex);
}

TDeleteBranchCommand::TDeleteBranchCommand(TVmrNetworkMap &owner, const QString &name)
    : TNetworkMapCommand(owner)
    , FName(name)
    , FIndex(List().IndexOf(name))
    , FLastSelectedDeviceIndex(List().GetSelectedDeviceIndex())
{
    if (const TNetMapDevice *device = List().GetItem(FIndex))
        FDevObjId = device->DevObjID;
}

void TDeleteBranchCommand::Perform(quint32 transaction, quint32 version)
{
    Owner.Server()->DeleteBranchCmd(transaction, version, FName);
    Owner.notifyDirect(
        TVmrNetworkMap::nmDeleteSent, QVariant::fromValue(TNameHolder {FName, FDevObjId}));
}

void TDeleteBranchCommand::Redo()
{
    LockCoordinator();
    // The copy has to come before the delete, since it is what Undo puts back.
    Branch = List().CopyBranch(FIndex);
    // Sent while the branch is still listed, so subscribers can look the id up.
    Owner.notifyDirect(TVmrNetworkMap::nmBranchRemoving, FDevObjId);
    List().DeleteBranch(FIndex);
    // A selection at 5 moves to 4; a selection at 0 or -1 is not set here.
    if (List().Count() > 0 && FLastSelectedDeviceIndex > 0)
        List().SetSelectedDeviceIndex(FLastSelectedDeviceIndex - 1);
}

void TDeleteBranchCommand::Undo()
{
    if (!Branch)
        return;
    // Passes the index of the entry in front of the root: 4 for a root that stood at 5, -1 for one
    // that stood first.
    List().RestoreBranch(FIndex - 1, *Branch);
    // The root is its parent's child again, so queries by child list find it.
    const TNetMapDevice *root = Branch->GetItem(0);
    if (TNetMapDevice *parent = root && root->ParentID ? List().GetDevice(root->ParentID) : nullptr)
        if (!parent->ChildList.contains(root->DevObjID))
            parent->ChildList.append(root->DevObjID);
    Owner.notifyDirect(TVmrNetworkMap::nmBranchRestored, FDevObjId);
    // Released only after root's last use; a repeated Undo then stops at the first test.
    Branch.reset();
    List().SetSelectedDeviceIndex(FLastSelectedDeviceIndex);
}

TRenameDeviceCommand::TRenameDeviceCommand(
    TVmrNetworkMap &owner, quint32 id, const QString &newName)
    : TNetworkMapCommand(owner)
    , FNewName(newName)
    , FDeviceID(id)
{
    if (const TNetMapDevice *device = List().GetDevice(id))
        FName = device->name;
}

// Sends the name from before Redo, which is the one the server still has for the device.
void TRenameDeviceCommand::Perform(quint32 transaction, quint32 version)
{
    Owner.Server()->RenameDeviceCmd(transaction, version, FName, FNewName);
}

// Finds the device by id because its name differs between Redo and Undo. Steps of 1 and -1 cancel
// out over a redo and its undo.
void TRenameDeviceCommand::renameTo(const QString &name, int countStep)
{
    List().RenameDevice(FDeviceID, name);
    if (TNetMapDevice *device = List().GetDevice(FDeviceID))
        device->FRenameCount += countStep;
}

void TRenameDeviceCommand::Redo()
{
    LockCoordinator();
    renameTo(FNewName, 1);
}

void TRenameDeviceCommand::Undo()
{
    renameTo(FName, -1);
}

TMoveBranchCommand::TMoveBranchCommand(
    TVmrNetworkMap &owner, const QString &rootName, const QString &anchorName, quint32 anchorCode)
    : TNetworkMapCommand(owner)
    , FDeviceName(rootName)
    , FAnchorName(anchorName)
    , FAnchorCode(anchorCode)
{
}

void TMoveBranchCommand::Perform(quint32 transaction, quint32 version)
{
    Owner.Server()->MoveBranchCmd(transaction, version, FDeviceName, FAnchorName, FAnchorCode);
}

void TMoveBranchCommand::Redo()
{
    LockCoordinator();
    const TNetMapDevice *root = List().GetDevice(FDeviceName);
    if (!root)
        return;
    const quint32 id = root->DevObjID;
    FOldAnchorName = root->ParentName;
    // With the root at 7 this saves 6. Undo removes the branch before using it, so entries 0 to 6
    // are again those that stood in front of the root.
    OldIndex = List().IndexOf(root) - 1;
    OldLevel = root->Level;
    List().MoveBranch(FDeviceName, FAnchorName, FAnchorCode);
    Owner.notifyDirect(TVmrNetworkMap::nmBranchMoved, id);
}

void TMoveBranchCommand::Undo()
{
    TNetmapDeviceList &list = List();
    const int index = list.IndexOf(FDeviceName);
    if (index < 0)
        return;
    // Brackets the stage in which the branch is in neither place; it ends before the restore.
    Owner.BeginUpdate();
    std::unique_ptr<TNetmapDeviceList> branch = list.CopyBranch(index);
    list.DeleteBranch(index);
    TNetmapDeviceList::AdjustBranchLevel(*branch, OldLevel);
    Owner.EndUpdate();
    list.RestoreBranch(OldIndex, *branch);
    TNetMapDevice &root = *branch->GetItem(0);
    // An empty old parent name means the root was at top level, which gives it a ParentID of 0.
    TNetMapDevice *parent = FOldAnchorName.isEmpty() ? nullptr : list.GetDevice(FOldAnchorName);
    root.ParentName = FOldAnchorName;
    root.ParentID = parent ? parent->DevObjID : 0;
    if (parent && !parent->ChildList.contains(root.DevObjID))
        parent->ChildList.append(root.DevObjID);
    Owner.notifyDirect(TVmrNetworkMap::nmBranchMoved, root.DevObjID);
}
