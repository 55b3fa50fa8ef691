#pragma once
// The component through which a form reads and edits the server's network map. It keeps the
// device list current from the server's map messages, and carries out every edit as a command:
// checked and shown locally at once, sent later in order (at once with ImmediateApply, else when
// the form calls Apply), and undoable, redoable and cancellable until it is sent.
//
// An apply sends one command at a time and the next only once the server accepted the one
// before. However it ends (all accepted, a step refused, the session lost) the apply ends the
// same way: the unsent commands are dropped, the coordinator is unlocked and observers hear
// code 3. After a refused step the map as shown is no longer the server's, so the component asks
// for the map again; LastApplyOutcome tells observers of code 3 whether the apply went through.
#include "client/netmap/DeviceRelationMap.h"
#include "client/netmap/NetmapDeviceList.h"
#include "client/netmap/NetworkMapCommands.h"
#include "client/undo/UndoRedo.h"
#include "messaging/server/VmrClientBase.h"

#include <bitset>
#include <memory>
#include <vector>

class TUndoRedoCoordinator;

Q_DECLARE_METATYPE(TNetMapDevice *)

class TVmrNetworkMap : public TVmrClientBase, public iUndoRedo, private iNetMapListOwner
{
    Q_OBJECT
public:
    // Codes the component sends its observers.
    enum Change {
        nmContentsChanged = 2,
        // A map message was taken in, or an apply ended; data: the map's agent transaction.
        nmMapCurrent = 3,
        nmSelectionChanged = 4,
        nmAccessLevel = 19,
        nmDeviceAdded = 36,
        nmDeleteSent = 37,
        nmDeviceRenamed = 38,
        nmBranchRemoving = 42,
        nmBranchRestored = 43,
        nmBranchMoved = 53,
    };
    // The access level assumed until the server announces one.
    static constexpr quint32 DefaultAccessLevel = 5000;

    explicit TVmrNetworkMap(QObject *owner = nullptr);
    ~TVmrNetworkMap() override;

    // The component follows the connection's state whether or not it connects automatically.
    void SetServerConnection(TServerConnection *value);

    // Each edit returns true when it was accepted locally; a refused one reports its error (when
    // the check's outcome has a text for that edit) and changes nothing. Anchor codes: 0 before
    // the anchor, 1 as its last child (an empty anchor name: a new root), 2 after its sub-tree.
    bool AddDevice(
        const QString &newName, quint32 anchorCode, const QString &anchorName, TDeviceTypeId type);
    bool DeleteBranch(const QString &name);
    bool RenameDevice(quint32 id, const QString &newName);
    // False when no device has the name.
    bool RenameDevice(const QString &name, const QString &newName);
    bool MoveBranch(const QString &rootName, const QString &anchorName, quint32 anchorCode);

    void Apply() override;
    void Cancel() override;
    void Undo() override;
    void Redo() override;
    bool GetCanUndo() const override { return FCommandIndex >= 0; }
    bool GetCanRedo() const override { return FCommandIndex < int(FCommandList.size()) - 1; }
    bool CanUndo() const { return GetCanUndo(); }
    bool CanRedo() const { return GetCanRedo(); }

    // Change reports are suppressed (and lost) while the count is above 0.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate() { FUpdateCount = qMax(0, FUpdateCount - 1); }

    // The type's name, or it followed by "_2", "_3", ... until no device has it.
    QString GetUniqueName(TDeviceTypeId type) const;
    QString GetUniqueName(const QString &name) const;
    // The name with "_" and the number after it, whatever the name holds ("Pump%2" gives
    // "Pump%2_2").
    static QString NumberedName(const QString &name, int n);

    // None until the first map message.
    TNetmapDeviceList *DeviceList() const { return FDeviceList.get(); }
    const TDeviceRelationMap *DeviceRelationMap() const { return FDeviceRelationMap.get(); }
    // The version the next edit is sent with.
    quint32 NetMapVersion() const { return FNetMapVersion; }
    bool Applying() const { return FApplying; }
    // 0 when the last apply went through; else the outcome of the step that was refused (or
    // the session that ended it was lost: 1).
    quint32 LastApplyOutcome() const { return FLastApplyOutcome; }
    quint32 AccessLevel() const { return FAccessLevel; }
    bool FirstLoad() const { return FFirstLoad; }
    int CommandCount() const { return int(FCommandList.size()); }

    TUndoRedoCoordinator *UndoRedoCoordinator() const { return FUndoRedoCoordinator; }
    void SetUndoRedoCoordinator(TUndoRedoCoordinator *value) { FUndoRedoCoordinator = value; }
    bool UseBatchMode() const { return FUseBatchMode; }
    void SetUseBatchMode(bool value) { FUseBatchMode = value; }
    bool ImmediateApply() const { return FImmediateApply; }
    void SetImmediateApply(bool value) { FImmediateApply = value; }
    std::bitset<64> RestrictedDevices;

    // The device list's queries; empty answers while there is no map.
    int Count() const { return FDeviceList ? FDeviceList->Count() : 0; }
    TNetMapDevice *GetItem(int index) const;
    int IndexOf(const QString &name) const;
    TNetMapDevice *GetDevice(const QString &name, bool exact = false) const;
    TNetMapDevice *GetDevice(quint32 id) const;
    TNetMapDevice *GetDeviceParent(const QString &name) const;
    QString GetDeviceNames() const;
    QString GetLoggerNames() const;
    TNetMapDevice *GetSelectedDevice() const;
    void SelectDevice(const QString &name);

    TVmrEvent<QObject *, int> OnUpdated;
    TVmrEvent<QObject *, TNetMapDevice *> OnDeviceAdded;
    TVmrEvent<QObject *> OnChangesDiscarded;
    TVmrEvent<QObject *> OnApplyFinished;
    TVmrEvent<QObject *> OnReceivedDeviceRelationMap;

protected:
    void LogOnAck(quint32 tran, bool success, bool admin) override;
    void NetworkMapNotification(TVmrMsg *msg) override;
    void DescribeDeviceRelationsExAck(quint32 tran, TVmrMsg *msg) override;
    void AnnounceAccessLevel(quint32 level) override;
    void AddDeviceAck(quint32 tran, quint32 outcome) override;
    void DeleteBranchAck(quint32 tran, quint32 outcome) override;
    void RenameDeviceAck(quint32 tran, quint32 outcome) override;
    void MoveBranchAck(quint32 tran, quint32 outcome) override;
    void MessageRejectedNotification(TVmrMsg *rejected, quint32 code, const QString &text) override;
    void SessionClosedNotification(quint32 code, const QString &reason) override;
    void ServerConnectionNotification(TConnectionStatus status) override;

private:
    friend class TNetworkMapCommand;
    friend class TAddDeviceCommand;
    friend class TDeleteBranchCommand;
    friend class TRenameDeviceCommand;
    friend class TMoveBranchCommand;

    // iNetMapListOwner
    void update(int code, const QVariant &data) override;
    void deviceRenamed(const TNameHolder &holder) override;

    // Observers that are never suppressed and fire no OnUpdated.
    void notifyDirect(int code, const QVariant &data);
    // Checks an edit's outcome: true for 0; otherwise reports it when it has a text for the edit.
    bool accepted(TNetMapEdit edit, int outcome);
    // Makes the command the last one, shows it and hands it on (apply, or the coordinator).
    void addCommand(std::unique_ptr<TNetworkMapCommand> command);
    void resizeCommandList();
    void resetCommandList();
    void nextStep();
    void stepAnswered(TNetMapEdit edit, quint32 tran, quint32 outcome);
    void endApply();
    void reportError(int outcome, const QString &text);
    void disconnectMap();

    std::unique_ptr<TNetmapDeviceList> FDeviceList;
    std::shared_ptr<const TDeviceRelationMap> FDeviceRelationMap;
    TUndoRedoCoordinator *FUndoRedoCoordinator = nullptr;
    quint32 BatchTransNum = 0;
    quint32 FNetMapVersion = 0;
    std::vector<std::unique_ptr<TNetworkMapCommand>> FCommandList;
    int FCommandIndex = -1;
    int FApplyIndex = -1;
    // The step being sent: its transaction, and the version it went with.
    quint32 FStepTransaction = 0;
    quint32 FStepVersion = 0;
    bool FApplying = false;
    quint32 FLastApplyOutcome = 0;
    bool FImmediateApply = false;
    bool FUseBatchMode = false;
    quint32 FAccessLevel = DefaultAccessLevel;
    bool FFirstLoad = true;
    int FUpdateCount = 0;
};
