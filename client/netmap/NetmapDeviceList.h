#pragma once
// The program's local copy of the server's network map: the devices in pre-order (each device is
// followed by its whole sub-tree), an index from device object id to entry, the selection, and the
// checks and local edits that let screens show an edit before the server has carried it out.
// Names are compared without regard to case unless said otherwise.
#include "client/netmap/NetMapDevice.h"

#include <QHash>
#include <QVariant>

class TDeviceRelationMap;
class TVmrStream;

// Change codes that a list reports to its owner.
enum TNetMapChange : int {
    nmcContentsChanged = 2,
    nmcSelectionChanged = 4,
    nmcDeviceRenamed = 38,
};

// Outcome codes of the edit checks; 102, 103, 108 and 109 are also the server's outcomes.
enum TNetMapOutcome : int {
    nmoAllowed = 0,
    nmoNameInvalid = 102,
    nmoNotFound = 103,
    nmoCannotAttach = 108,
    nmoUnknownType = 109,
    nmoNameUsed = 110,
    nmoSameName = 111,
};

// Where an add or move puts a device relative to its anchor.
enum TAnchorCode : quint32 { acBefore = 0, acLastChild = 1, acAfter = 2 };

// The component that receives a list's change reports.
class iNetMapListOwner
{
public:
    virtual ~iNetMapListOwner() = default;
    // Changes 2 and 4.
    virtual void update(int code, const QVariant &data) = 0;
    // Change 38, which goes straight to the owner's observers.
    virtual void deviceRenamed(const TNameHolder &holder) = 0;
};

class TNetmapDeviceList
{
public:
    explicit TNetmapDeviceList(iNetMapListOwner *owner = nullptr);

    // Replaces the contents from a network map message body (read from its position). True when
    // the body was read to its end exactly; a short body keeps the devices read completely.
    bool ReadFromMessage(TVmrStream &body);

    quint32 NetMapVersion() const { return FNetMapVersion; }
    quint32 AgentTranID() const { return FAgentTranID; }
    quint32 NumDevices() const { return FNumDevices; }

    // The relation map that RoomForDevice consults; none until the server has described it.
    void SetRelationMap(std::shared_ptr<const TDeviceRelationMap> map) { FRelationMap = map; }

    void Add(const TNetMapDevicePtr &entry) { Insert(Count(), entry); }
    void Insert(int index, const TNetMapDevicePtr &entry);
    int Count() const { return int(FDevices.size()); }
    TNetMapDevice *GetItem(int index) const;
    // The shared entry, for callers that keep it beyond the next map.
    TNetMapDevicePtr ItemPtr(int index) const;
    void SetItem(int index, const TNetMapDevicePtr &entry);
    void Clear();

    int IndexOf(const QString &name) const;
    int IndexOf(const TNetMapDevice *entry) const;
    int IndexOfLastChild(const QString &name) const;
    TNetMapDevice *GetDevice(const QString &name, bool exact = false) const;
    TNetMapDevice *GetDevice(quint32 id) const;
    TNetMapDevice *GetDeviceParent(const QString &name) const;
    void GetChildList(const QString &name, TNetmapDeviceList &target) const;
    void GetChildList(quint32 id, TNetmapDeviceList &target) const;
    QList<TDeviceTypeId> GetDeviceParentArray(quint32 id) const;
    std::unique_ptr<TNetmapDeviceList> GetSubTree(quint32 id, TDeviceTypeId type) const;
    // Names each followed by CR LF.
    QString GetDeviceNames() const;
    QString GetLoggerNames() const;

    int GetSelectedDeviceIndex() const { return FSelectedDeviceIndex; }
    void SetSelectedDeviceIndex(int index);
    void SelectDevice(const QString &name) { SetSelectedDeviceIndex(IndexOf(name)); }
    TNetMapDevice *GetSelectedDevice() const;

    std::unique_ptr<TNetmapDeviceList> CopyBranch(int index) const;
    void RestoreBranch(int index, const TNetmapDeviceList &branch);
    static void AdjustBranchLevel(TNetmapDeviceList &branch, int level);
    void DeleteBranch(int index);
    void DeleteBranch(const QString &name) { DeleteBranch(IndexOf(name)); }

    int CanAddDevice(const QString &anchorName, quint32 anchorCode, TDeviceTypeId type,
        const QString &newName) const;
    // The new entry, or none when codes 0 and 2 name no existing anchor. An id of 0 takes a
    // temporary one.
    TNetMapDevice *AddDevice(const QString &anchorName, quint32 anchorCode, quint32 id,
        const QString &newName, TDeviceTypeId type);
    int CanDeleteBranch(const QString &name) const { return IndexOf(name) < 0 ? nmoNotFound : 0; }
    int CanMoveBranch(const QString &rootName, const QString &anchorName, quint32 anchorCode) const;
    void MoveBranch(const QString &rootName, const QString &anchorName, quint32 anchorCode);
    int CanRenameDevice(quint32 id, const QString &newName) const;
    void RenameDevice(quint32 id, const QString &newName);
    bool RoomForDevice(quint32 parentId, TDeviceTypeId type) const;

    quint32 GetNextDeviceId();

    void Reset() { FIndex = -1; }
    bool HasNext() const { return FIndex < Count() - 1; }
    TNetMapDevice *Next();
    TNetMapDevice *Current() const { return GetItem(FIndex); }

private:
    void report(int code, const QVariant &data = {});
    // The last index of the sub-tree of the entry at index.
    int branchEnd(int index) const;
    bool hasRoomBeside(const TNetMapDevice &anchor, TDeviceTypeId type) const;

    iNetMapListOwner *FOwner;
    QList<TNetMapDevicePtr> FDevices;
    QHash<quint32, TNetMapDevice *> FIdIndex;
    std::shared_ptr<const TDeviceRelationMap> FRelationMap;
    int FIndex = -1;
    quint32 FNetMapVersion = 0;
    quint32 FAgentTranID = 0;
    quint32 FNumDevices = 0;
    int FSelectedDeviceIndex = -1;
    quint32 FNextDeviceId;
    QString FLastSelectedDeviceName;
    bool FReportsSuppressed = false;
};
