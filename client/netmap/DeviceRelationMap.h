#pragma once
// The server's device relation map: which device types may be attached below which, how many of
// them and how deep. Parsed from the body of the Describe Device Relations Ex acknowledgement.
#include "messaging/core/RBTree.h"
#include "messaging/wire/TessaroDevice.h"

#include <QList>
#include <bitset>
#include <memory>

class TVmrStream;

struct TChildDevice
{
    TDeviceTypeId DeviceTypeID = ldiNull;
    // 2147483647 or more means no limit.
    quint32 NumAllowed = 0;
    quint32 MaxDepth = 0;
};

// One slot of a supported device: the child types it takes, keyed by type.
class TChildList
{
public:
    TChildList() { FTree.setOwnsObjects(true); }

    void Add(TDeviceTypeId type, quint32 numAllowed, quint32 maxDepth);
    // Presence, with the entry's limits.
    bool Find(TDeviceTypeId type, quint32 &numAllowed, quint32 &maxDepth) const;
    bool Includes(TDeviceTypeId type) const;

private:
    TRBTree<TChildDevice> FTree;
};

class TSupportedDevice
{
public:
    static constexpr quint32 Unlimited = 2147483647;

    TDeviceTypeId DeviceTypeID = ldiNull;
    quint32 SlotsCount = 0;
    std::vector<std::unique_ptr<TChildList>> Slot;
    std::bitset<256> DisallowedDescendants;
    std::bitset<64> Parents;

    // A slot walk that may nest: BeginAccess saves the cursor, EndAccess restores it.
    void BeginAccess() { FAccessStack.append(FCurrentSlot); }
    void EndAccess() { FCurrentSlot = FAccessStack.isEmpty() ? -1 : FAccessStack.takeLast(); }
    void Reset() { FCurrentSlot = -1; }
    bool HasNext() const { return FCurrentSlot < qsizetype(Slot.size()) - 1; }
    TChildList *Next();
    TChildList *Current() const;

private:
    qsizetype FCurrentSlot = -1;
    QList<qsizetype> FAccessStack;
};

class TDeviceRelationMap
{
public:
    // Reads a description from the stream's position; a short or hostile description yields the
    // devices read completely before the fault.
    explicit TDeviceRelationMap(TVmrStream &description);

    TSupportedDevice *GetChildDeviceList(TDeviceTypeId type) const;
    // Empty when the type is not supported.
    std::bitset<64> GetParentDeviceList(TDeviceTypeId type) const;
    std::bitset<64> GetSupportedDevices() const { return FSupportedDeviceTypes; }
    quint32 nSupportedDevices = 0;
    std::vector<std::unique_ptr<TSupportedDevice>> SupportedDevices;

private:
    std::bitset<64> FSupportedDeviceTypes;
};
