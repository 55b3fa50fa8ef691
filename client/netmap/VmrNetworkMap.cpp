/*
 * Keeps the client's network map in step with the server and runs local edits through a check, a
 * command list and an apply. An accepted edit is appended to FCommandList and shown at once;
 * FCommandIndex marks the last command shown, and those behind it have been undone and can be
 * redone. Apply sends the shown commands one at a time, each waiting for the acknowledgement of
 * the one before, and endApply closes the run on success, refusal or lost session. A map from the
 * server replaces the list's contents and, outside an apply, drops the commands, because their
 * saved indexes belong to the old contents.
 */
#include "client/netmap/VmrNetworkMap.h"

#include "client/undo/UndoRedoCoordinator.h"
#include "controls/StringLoader.h"
#include "messaging/core/Trace.h"
#include "messaging/proxies/VmrTessaroProxy.h"
#include "messaging/wire/VmrMsg.h"

namespace {

const QString TextGroup = QStringLiteral("VmrNetworkMap");

// The outcome an apply ends with when the session went away before the server answered.
constexpr quint32 SessionLost = 1;

// The number alone does not identify a text: 102 is an invalid name for an add or rename but a
// missing root for a move. Texts are therefore looked up in a list chosen by edit.
struct TOutcomeText
{
    int outcome;
    const char *key;
    const char *text;
};

const TOutcomeText VersionInvalid
    = {101, "GXRS_NetmapVersionInvalid", "The network map version supplied is invalid."};
const TOutcomeText NameInvalid = {
    102, "GXRS_DeviceNameInvalid", "The device name supplied is either a duplicate or is invalid."};
const TOutcomeText UnknownDevice
    = {103, "GXRS_UnknownDevice", "The indicated station does not exist."};
const TOutcomeText BeingEdited = {104, "GXRS_DeviceIsBeingEdited",
    "The specified device is associate with another transaction that will modify the network "
    "map."};
const TOutcomeText UnableToAttach
    = {108, "GXRS_UnableToAttach", "The device cannot be attached where specified."};
const TOutcomeText UnknownType = {109, "GXRS_UnknownDeviceType", "Unknown device type."};
const TOutcomeText NameInUse = {110, "GXRS_NameInUse", "The name specified is already in use."};
const TOutcomeText RootNotFound
    = {102, "GXRS_MoveBranch_RootNotFound", "The specifed branch root could not be found."};
const TOutcomeText AnchorNotFound
    = {103, "GXRS_MoveBranch_AnchorNotFound", "The specified anchor device could not be found."};

// The outcomes each edit's check may report.
QList<TOutcomeText> checkTexts(TNetMapEdit edit)
{
    // An outcome missing from these lists, such as 111 for an unchanged name, makes accepted
    // refuse the edit without raising OnError.
    switch (edit) {
    case TNetMapEdit::Add:
        return {NameInvalid, UnableToAttach, UnknownType};
    case TNetMapEdit::Delete:
        return {UnknownDevice};
    case TNetMapEdit::Rename:
        return {NameInvalid, UnknownDevice, NameInUse};
    case TNetMapEdit::Move:
        return {RootNotFound, AnchorNotFound};
    }
    return {};
}

// The outcomes each edit's acknowledgement may carry.
QList<TOutcomeText> answerTexts(TNetMapEdit edit)
{
    switch (edit) {
    case TNetMapEdit::Add:
        return {VersionInvalid, NameInvalid, UnableToAttach, UnknownType};
    case TNetMapEdit::Delete:
        return {VersionInvalid, UnknownDevice, BeingEdited};
    case TNetMapEdit::Rename:
        return {VersionInvalid, NameInvalid, UnknownDevice, BeingEdited};
    case TNetMapEdit::Move:
        return {VersionInvalid, RootNotFound, AnchorNotFound, BeingEdited};
    }
    return {};
}

// An empty result leaves the choice to the caller: accepted stays silent, while stepAnswered falls
// back on unlistedText.
std::optional<QString> textFor(const QList<TOutcomeText> &texts, int outcome)
{
    for (const TOutcomeText &entry : texts)
        if (entry.outcome == outcome)
            return getStr(QLatin1String(entry.key), TextGroup, QLatin1String(entry.text));
    return std::nullopt;
}

// An outcome the acknowledgement should not carry still ends the apply, with the text the
// outcome has anywhere, or with its number.
QString unlistedText(int outcome)
{
    // The first match wins, in the order add, delete, rename, move, so 102 gives the invalid name
    // text. An outcome of 110 is in no answer list and ends up as the general text with its
    // number.
    for (TNetMapEdit edit :
        {TNetMapEdit::Add, TNetMapEdit::Delete, TNetMapEdit::Rename, TNetMapEdit::Move})
        if (std::optional<QString> text = textFor(answerTexts(edit), outcome))
            return *text;
    return getStr(QStringLiteral("GXRS_EditRefused"), TextGroup,
        QStringLiteral("The server refused the change of the network map (%1)."))
        .arg(outcome);
}

} // namespace

TVmrNetworkMap::TVmrNetworkMap(QObject *owner)
    : TVmrClientBase(owner)
{
}

TVmrNetworkMap::~TVmrNetworkMap()
{
    // Commands reach the list, so they go first.
    FCommandList.clear();
}

void TVmrNetworkMap::SetServerConnection(TServerConnection *value)
{
    TVmrClientBase::SetServerConnection(value);
    if (value)
        value->Subscribe(this);
}

void TVmrNetworkMap::ServerConnectionNotification(TConnectionStatus status)
{
    switch (status) {
    case scConnected:
        Connect();
        break;
    case scDisconnected:
        disconnectMap();
        break;
    default:
        TVmrClientBase::ServerConnectionNotification(status);
    }
}

void TVmrNetworkMap::SessionClosedNotification(quint32 code, const QString &reason)
{
    TVmrClientBase::SessionClosedNotification(code, reason);
    disconnectMap();
}

// Both a closed session and a lost connection lead here. On a second call FApplying is false and
// the list is gone, so neither the end of an apply nor a change of contents is reported again.
void TVmrNetworkMap::disconnectMap()
{
    DisconnectFromServer();
    if (FApplying) {
        // Set before endApply, so that OnApplyFinished is raised with the failure already
        // recorded.
        FLastApplyOutcome = SessionLost;
        endApply();
    }
    // An index of -1 makes the resize empty the list. The commands must go before FDeviceList
    // does, since they dereference it without a test.
    FCommandIndex = -1;
    resizeCommandList();
    if (FDeviceList) {
        FDeviceList.reset();
        update(nmContentsChanged, {});
    }
}

// The two answers may be handled in either order: a new list is given the relation map known so
// far, and a relation map that comes later is handed to the existing list.
void TVmrNetworkMap::LogOnAck(quint32, bool, bool)
{
    Server()->EnumerateNetworkMapCmd();
    Server()->DescribeDeviceRelationsExCmd(GetTransNum());
}

void TVmrNetworkMap::NetworkMapNotification(TVmrMsg *msg)
{
    if (!FDeviceList) {
        FDeviceList = std::make_unique<TNetmapDeviceList>(static_cast<iNetMapListOwner *>(this));
        FDeviceList->SetRelationMap(FDeviceRelationMap);
    }
    // A body not read to its exact end is reported but still used, with the devices that were read
    // completely.
    if (!FDeviceList->ReadFromMessage(*msg))
        reportNotAtEnd(2, "NetworkMapNotification", msg);
    // The server's number replaces one that stepAnswered may have counted up locally.
    FNetMapVersion = FDeviceList->NetMapVersion();
    resetCommandList();
    // During an apply, maps can arrive between the steps; nmMapCurrent is then left to endApply,
    // which sends it once for the whole run.
    if (!FApplying) {
        update(nmMapCurrent, FDeviceList->AgentTranID());
        update(nmAccessLevel, FAccessLevel);
    }
    FFirstLoad = false;
}

void TVmrNetworkMap::DescribeDeviceRelationsExAck(quint32, TVmrMsg *msg)
{
    FDeviceRelationMap = std::make_shared<const TDeviceRelationMap>(*msg);
    if (FDeviceList)
        FDeviceList->SetRelationMap(FDeviceRelationMap);
    OnReceivedDeviceRelationMap(this);
}

// The level is stored because NetworkMapNotification announces it again after a map that arrives
// outside an apply.
void TVmrNetworkMap::AnnounceAccessLevel(quint32 level)
{
    FAccessLevel = level;
    update(nmAccessLevel, level);
}

void TVmrNetworkMap::MessageRejectedNotification(TVmrMsg *rejected, quint32, const QString &text)
{
    trace(QStringLiteral("Message Rejected: ") + text + QStringLiteral("   ")
        + (rejected ? rejected->toString() : QString()));
}

void TVmrNetworkMap::update(int code, const QVariant &data)
{
    // A change reported while updates are held is dropped here, not queued.
    if (FUpdateCount > 0)
        return;
    NotifySubscribers(this, code, data);
    OnUpdated(this, code);
}

void TVmrNetworkMap::deviceRenamed(const TNameHolder &holder)
{
    notifyDirect(nmDeviceRenamed, QVariant::fromValue(holder));
}

// Passes by the FUpdateCount test and does not raise OnUpdated, so these notices reach subscribers
// even while updates are held.
void TVmrNetworkMap::notifyDirect(int code, const QVariant &data)
{
    NotifySubscribers(this, code, data);
}

bool TVmrNetworkMap::accepted(TNetMapEdit edit, int outcome)
{
    if (outcome == nmoAllowed)
        return true;
    if (std::optional<QString> text = textFor(checkTexts(edit), outcome))
        reportError(outcome, *text);
    return false;
}

bool TVmrNetworkMap::AddDevice(
    const QString &newName, quint32 anchorCode, const QString &anchorName, TDeviceTypeId type)
{
    if (!FDeviceList
        || !accepted(
            TNetMapEdit::Add, FDeviceList->CanAddDevice(anchorName, anchorCode, type, newName)))
        return false;
    addCommand(std::make_unique<TAddDeviceCommand>(*this, newName, type, anchorCode, anchorName));
    // The list is tested again because addCommand can start an apply and raise events. The
    // selected device is the new one, as the command's Redo selects it.
    if (FDeviceList)
        notifyDirect(nmDeviceAdded, QVariant::fromValue(FDeviceList->GetSelectedDevice()));
    return true;
}

bool TVmrNetworkMap::DeleteBranch(const QString &name)
{
    if (!FDeviceList || !accepted(TNetMapEdit::Delete, FDeviceList->CanDeleteBranch(name)))
        return false;
    addCommand(std::make_unique<TDeleteBranchCommand>(*this, name));
    if (!FImmediateApply)
        update(nmContentsChanged, {});
    return true;
}

bool TVmrNetworkMap::RenameDevice(quint32 id, const QString &newName)
{
    if (!FDeviceList || !accepted(TNetMapEdit::Rename, FDeviceList->CanRenameDevice(id, newName)))
        return false;
    // The old name is copied first, because Redo overwrites it in the entry. The unguarded access
    // relies on CanRenameDevice having refused an unknown id.
    const QString oldName = FDeviceList->GetDevice(id)->name;
    addCommand(std::make_unique<TRenameDeviceCommand>(*this, id, newName));
    if (!FImmediateApply)
        update(nmContentsChanged, 2);
    // The holder carries both names joined by a comma: renaming Pump to Valve sends "Pump,Valve".
    notifyDirect(nmDeviceRenamed, QVariant::fromValue(TNameHolder {oldName + ',' + newName, id}));
    return true;
}

// An unknown name returns false without raising OnError, since the check that would report it is
// never reached.
bool TVmrNetworkMap::RenameDevice(const QString &name, const QString &newName)
{
    const TNetMapDevice *device = GetDevice(name);
    return device && RenameDevice(device->DevObjID, newName);
}

bool TVmrNetworkMap::MoveBranch(
    const QString &rootName, const QString &anchorName, quint32 anchorCode)
{
    if (!FDeviceList
        || !accepted(
            TNetMapEdit::Move, FDeviceList->CanMoveBranch(rootName, anchorName, anchorCode)))
        return false;
    addCommand(std::make_unique<TMoveBranchCommand>(*this, rootName, anchorName, anchorCode));
    return true;
}

// Commands that were undone are cut off first, so a new edit ends the chance to redo them. With
// three commands of which one is undone, the index is 1, the list shrinks to two, and the new
// command becomes number 2. The index is advanced before Redo runs, so the command already counts
// as shown during its notifications.
void TVmrNetworkMap::addCommand(std::unique_ptr<TNetworkMapCommand> command)
{
    resizeCommandList();
    FCommandList.push_back(std::move(command));
    ++FCommandIndex;
    FCommandList.back()->Redo();
    if (FImmediateApply)
        Apply();
    else if (FUndoRedoCoordinator)
        FUndoRedoCoordinator->RegisterAction(this);
}

void TVmrNetworkMap::resizeCommandList()
{
    if (FUndoRedoCoordinator)
        FUndoRedoCoordinator->ResizeUndoList();
    // Keeps the commands up to and including FCommandIndex: 1 keeps two, -1 keeps none. The index
    // must stay below the list's size, or the resize would add null commands.
    FCommandList.resize(size_t(FCommandIndex + 1));
}

void TVmrNetworkMap::resetCommandList()
{
    // nextStep still walks the list during an apply, so a map arriving between steps must not
    // empty it.
    if (FApplying)
        return;
    if (FCommandIndex >= 0)
        OnChangesDiscarded(this);
    // The commands are dropped without Undo, which would apply their old indexes to contents that
    // may have been replaced.
    FCommandIndex = -1;
    resizeCommandList();
}

void TVmrNetworkMap::Undo()
{
    if (FCommandIndex < 0 || FApplying)
        return;
    // The command stays in the list for Redo; only the index moves, from 2 to 1 when command 2 is
    // taken back.
    FCommandList[size_t(FCommandIndex--)]->Undo();
}

void TVmrNetworkMap::Redo()
{
    if (!GetCanRedo() || FApplying)
        return;
    FCommandList[size_t(++FCommandIndex)]->Redo();
}

void TVmrNetworkMap::Cancel()
{
    if (FApplying)
        return;
    // Only what is shown is taken back: commands undone already stay as they are.
    while (FCommandIndex >= 0)
        FCommandList[size_t(FCommandIndex--)]->Undo();
    // With the index at -1 this also removes the commands that had been undone before the cancel,
    // so nothing is left to redo.
    resizeCommandList();
    update(nmContentsChanged, {});
}

void TVmrNetworkMap::Apply()
{
    // Without a server the commands stay as they are and can be applied later.
    if (FApplying || !Server())
        return;
    FApplying = true;
    FLastApplyOutcome = 0;
    // Removes undone commands, which would otherwise be sent too, as nextStep runs to the end of
    // the list.
    resizeCommandList();
    FApplyIndex = -1;
    if (FUseBatchMode) {
        // Kept in a member because endApply must stop the batch with the same number.
        BatchTransNum = GetTransNum();
        Server()->BatchModeStartCmd(BatchTransNum);
    }
    nextStep();
}

// Starts from -1: with two commands, the calls send 0 and then 1, and the third reaches 2 and ends
// the apply. An empty list ends it on the first call.
void TVmrNetworkMap::nextStep()
{
    if (++FApplyIndex >= int(FCommandList.size())) {
        endApply();
        return;
    }
    // Transaction and version are stored before sending, because stepAnswered compares the answer
    // and the current version with them.
    FStepTransaction = GetTransNum();
    FStepVersion = FNetMapVersion;
    FCommandList[size_t(FApplyIndex)]->Perform(FStepTransaction, FStepVersion);
}

// Takes an answer only if it belongs to the one edit now outstanding; others are traced and
// dropped. A refusal ends the apply and leaves the remaining commands unsent. After a success, an
// edit sent with version 12 raises the version to 13 unless a map has already changed it, so the
// same edit is not counted twice.
void TVmrNetworkMap::stepAnswered(TNetMapEdit edit, quint32 tran, quint32 outcome)
{
    if (!FApplying || tran != FStepTransaction) {
        trace(QStringLiteral("VmrNetworkMap: answer to no edit being sent, transaction %1")
                  .arg(tran));
        return;
    }
    if (outcome != 0) {
        const std::optional<QString> text = textFor(answerTexts(edit), int(outcome));
        // Recorded before reportError, which calls endApply, where a nonzero outcome leads to a
        // fresh request for the map.
        FLastApplyOutcome = outcome;
        reportError(int(outcome), text ? *text : unlistedText(int(outcome)));
        return;
    }
    // A server that holds its map messages back until a batch ends has still advanced the map
    // by this edit: the next edit goes with the version that follows.
    if (FNetMapVersion == FStepVersion)
        ++FNetMapVersion;
    nextStep();
}

// The acknowledgement handlers differ only in the edit they name, which selects the texts for the
// outcome.
void TVmrNetworkMap::AddDeviceAck(quint32 tran, quint32 outcome)
{
    stepAnswered(TNetMapEdit::Add, tran, outcome);
}

void TVmrNetworkMap::DeleteBranchAck(quint32 tran, quint32 outcome)
{
    stepAnswered(TNetMapEdit::Delete, tran, outcome);
}

void TVmrNetworkMap::RenameDeviceAck(quint32 tran, quint32 outcome)
{
    stepAnswered(TNetMapEdit::Rename, tran, outcome);
}

void TVmrNetworkMap::MoveBranchAck(quint32 tran, quint32 outcome)
{
    stepAnswered(TNetMapEdit::Move, tran, outcome);
}

void TVmrNetworkMap::reportError(int outcome, const QString &text)
{
    // Raised before endApply, so during an apply the handler hears of the error ahead of
    // OnApplyFinished.
    OnError(this, outcome, text);
    if (FApplying)
        endApply();
}

void TVmrNetworkMap::endApply()
{
    // Cleared first, because resetCommandList does nothing while it is set.
    FApplying = false;
    FStepTransaction = 0;
    if (FUseBatchMode && Server())
        Server()->BatchModeStopCmd(BatchTransNum);
    update(nmMapCurrent, FDeviceList ? FDeviceList->AgentTranID() : 0u);
    resetCommandList();
    if (FUndoRedoCoordinator)
        FUndoRedoCoordinator->SetLocked(false);
    // The map as shown holds edits the server did not make: the server's own map replaces it.
    if (FLastApplyOutcome != 0 && Server())
        Server()->EnumerateNetworkMapCmd();
    // Comes last, when the command list is empty and the coordinator unlocked, so a handler finds
    // the state ready for new edits.
    OnApplyFinished(this);
}

QString TVmrNetworkMap::GetUniqueName(TDeviceTypeId type) const
{
    return GetUniqueName(TTessaroDevice::GetDeviceTypeName(type));
}

QString TVmrNetworkMap::GetUniqueName(const QString &name) const
{
    QString unique = name;
    // Numbering starts at 2: if Pump and Pump_2 are taken, the result is Pump_3. With no map
    // loaded, IndexOf gives -1 and the name comes back unchanged.
    for (int n = 2; IndexOf(unique) >= 0; ++n)
        unique = NumberedName(name, n);
    return unique;
}

QString TVmrNetworkMap::NumberedName(const QString &name, int n)
{
    // Not QString::arg: a name holding "%2" would take the number in its place.
    return name + QLatin1Char('_') + QString::number(n);
}

// Like the lookups that follow, answers as if nothing was found while there is no map. The pointer
// belongs to the list and should not be kept beyond the next map.
TNetMapDevice *TVmrNetworkMap::GetItem(int index) const
{
    return FDeviceList ? FDeviceList->GetItem(index) : nullptr;
}

int TVmrNetworkMap::IndexOf(const QString &name) const
{
    return FDeviceList ? FDeviceList->IndexOf(name) : -1;
}

TNetMapDevice *TVmrNetworkMap::GetDevice(const QString &name, bool exact) const
{
    return FDeviceList ? FDeviceList->GetDevice(name, exact) : nullptr;
}

TNetMapDevice *TVmrNetworkMap::GetDevice(quint32 id) const
{
    return FDeviceList ? FDeviceList->GetDevice(id) : nullptr;
}

TNetMapDevice *TVmrNetworkMap::GetDeviceParent(const QString &name) const
{
    return FDeviceList ? FDeviceList->GetDeviceParent(name) : nullptr;
}

QString TVmrNetworkMap::GetDeviceNames() const
{
    return FDeviceList ? FDeviceList->GetDeviceNames() : QString();
}

QString TVmrNetworkMap::GetLoggerNames() const
{
    return FDeviceList ? FDeviceList->GetLoggerNames() : QString();
}

TNetMapDevice *TVmrNetworkMap::GetSelectedDevice() const
{
    return FDeviceList ? FDeviceList->GetSelectedDevice() : nullptr;
}

// A name that is not in the list passes -1 on as the selection; with no map the call has no
// effect.
void TVmrNetworkMap::SelectDevice(const QString &name)
{
    if (FDeviceList)
        FDeviceList->SelectDevice(name);
}
