/*
 * Parses the server's description into supported devices with the child types their slots take,
 * and answers which types fit below or above a given one. The first pass builds the devices in the
 * order of the description, the second derives each device's possible parents from the slots.
 * Slots are walked with a cursor kept in the device itself, so users of one map share it and a
 * nested walk needs BeginAccess and EndAccess around it.
 */
#include "client/netmap/DeviceRelationMap.h"

#include "messaging/wire/VmrStream.h"

namespace {

// Child types beyond the device-type table are ignored; the table's last type is 56.
constexpr quint32 LastChildType = 57;
// The highest type that a 64-bit set can hold; bitset::set throws for a position beyond its size.
constexpr quint32 LastSetType = 63;
// The same bound for the 256 bits of DisallowedDescendants.
constexpr quint32 LastDisallowedType = 255;

// A count that cannot exceed what the rest of the description holds, at four bytes an element.
qint32 boundedCount(TVmrStream &stream)
{
    // With 10 bytes left, a count of 1000 becomes 2.
    const qint32 count = stream.readUInt31();
    return qBound<qint32>(0, count, qint32(stream.remaining() / 4));
}

} // namespace

void TChildList::Add(TDeviceTypeId type, quint32 numAllowed, quint32 maxDepth)
{
    // The tree owns the new entry and frees it.
    FTree.Add(type, new TChildDevice {type, numAllowed, maxDepth});
}

// When the type is missing, both limits are left as the caller set them.
bool TChildList::Find(TDeviceTypeId type, quint32 &numAllowed, quint32 &maxDepth) const
{
    TChildDevice *child = nullptr;
    if (!FTree.Find(type, child))
        return false;
    numAllowed = child->NumAllowed;
    maxDepth = child->MaxDepth;
    return true;
}

bool TChildList::Includes(TDeviceTypeId type) const
{
    TChildDevice *child = nullptr;
    return FTree.Find(type, child);
}

TChildList *TSupportedDevice::Next()
{
    if (!HasNext())
        return nullptr;
    // The cursor starts at -1, so the first call gives slot 0.
    ++FCurrentSlot;
    return Current();
}

TChildList *TSupportedDevice::Current() const
{
    if (FCurrentSlot < 0 || FCurrentSlot >= qsizetype(Slot.size()))
        return nullptr;
    return Slot[size_t(FCurrentSlot)].get();
}

TDeviceRelationMap::TDeviceRelationMap(TVmrStream &description)
{
    nSupportedDevices = quint32(boundedCount(description));
    for (quint32 i = 0; i < nSupportedDevices && !description.overrun(); ++i) {
        auto device = std::make_unique<TSupportedDevice>();
        const quint32 type = description.readUInt4();
        device->DeviceTypeID = TTessaroDevice::IntToDevType(int(qMin(type, LastDisallowedType)));
        for (qint32 n = boundedCount(description); n > 0; --n) {
            const quint32 disallowed = description.readUInt4();
            if (disallowed <= LastDisallowedType)
                device->DisallowedDescendants.set(disallowed);
        }
        device->SlotsCount = description.readUInt4();
        for (quint32 s = 0; s < device->SlotsCount && !description.overrun(); ++s) {
            QList<quint32> children;
            for (qint32 m = boundedCount(description); m > 0; --m)
                children.append(description.readUInt4());
            // An empty slot has no limits in the description, and reading them here would consume
            // the fields that follow. SlotsCount still includes it, so Slot may be shorter than
            // SlotsCount.
            if (children.isEmpty())
                continue;
            const quint32 numAllowed = description.readUInt4();
            const quint32 maxDepth = description.readUInt4();
            auto slot = std::make_unique<TChildList>();
            for (quint32 child : children)
                if (child >= 1 && child <= LastChildType && child <= LastSetType)
                    slot->Add(TTessaroDevice::IntToDevType(int(child)), numAllowed, maxDepth);
            device->Slot.push_back(std::move(slot));
        }
        // A device cut off by the end of the data is dropped; the ones before it stay.
        if (description.overrun())
            break;
        if (type <= LastSetType)
            FSupportedDeviceTypes.set(type);
        SupportedDevices.push_back(std::move(device));
    }
    nSupportedDevices = quint32(SupportedDevices.size());
    // Runs only after the reading, because a parent may be described after its child.
    for (const auto &parent : SupportedDevices)
        for (const auto &child : SupportedDevices)
            for (const auto &slot : parent->Slot)
                if (slot->Includes(child->DeviceTypeID)
                    && quint32(parent->DeviceTypeID) <= LastSetType)
                    child->Parents.set(size_t(parent->DeviceTypeID));
}

TSupportedDevice *TDeviceRelationMap::GetChildDeviceList(TDeviceTypeId type) const
{
    for (const auto &device : SupportedDevices)
        if (device->DeviceTypeID == type)
            return device.get();
    return nullptr;
}

// Bit n stands for a type n that takes this type in one of its slots; parent types above 63 do not
// appear.
std::bitset<64> TDeviceRelationMap::GetParentDeviceList(TDeviceTypeId type) const
{
    const TSupportedDevice *device = GetChildDeviceList(type);
    return device ? device->Parents : std::bitset<64>();
}
