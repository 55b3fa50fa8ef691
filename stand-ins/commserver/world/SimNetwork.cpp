/*
 * Edits and checks a forest of devices held as one flat list in pre-order, where a device's level
 * alone says what it hangs under. branchEnd and parentOf read the tree out of those levels, and
 * the edits rely on them, so every insertion or removal must keep a branch contiguous. An add or a
 * move asks placeFor for an index and level, which in turn asks hasRoomFor whether the parent
 * takes the type. An edit that succeeds ends in changed, which advances the version; one that
 * fails returns before it touches the list.
 */
#include "stand-ins/commserver/world/SimNetwork.h"

#include "stand-ins/commserver/world/DeviceRelations.h"

#include "platform/StationNames.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <numeric>
#include <tuple>

namespace commserver {

TSimNetwork TSimNetwork::defaultNetwork()
{
    TSimNetwork network;
    network.append(ldiIPComPort, QStringLiteral("IPPort_1"), 0);
    network.append(ldiQL95, QStringLiteral("QL95_Field"), 1);
    network.append(ldiQL7XT, QStringLiteral("QL7XTD_Pump"), 1);
    network.append(ldiComPort, QStringLiteral("ComPort_1"), 0);
    network.append(ldiQL5, QStringLiteral("QL5_Weir"), 1);
    network.append(ldiZorvikPort, QStringLiteral("ZorvikBase_1"), 1);
    network.append(ldiQL60, QStringLiteral("QL60_Ridge"), 2);
    network.append(ldiComPort, QStringLiteral("ComPort_2"), 0);
    network.append(ldiQL40, QStringLiteral("QL40_Meadow"), 1);
    // The program generator's first model on a serial port of its own, as the set-up form sets up
    // a new packet-network logger: one that shares its port with others has no path to it.
    network.append(ldiComPort, QStringLiteral("ComPort_3"), 0);
    network.append(ldiQL1, QStringLiteral("QL1_Orchard"), 1);
    // The product's own packet-network logger behind a packet-network port of its own, as the
    // set-up form lays out a new one, so that the form edits it without moving it. The port comes
    // last, so that every other device keeps the id earlier versions gave it.
    const QString port = TTessaroDevice::GetDeviceTypeName(ldiZorvikPort);
    // Goes in at the end of ComPort_2's branch, after QL40_Meadow, with id 12; the appends above
    // gave 1 to 11. The move then takes QL40_Meadow from level 1 to level 2, below the new port.
    network.addDevice(0, QStringLiteral("ComPort_2"), LastChildOfAnchor, ldiZorvikPort, port);
    network.moveBranch(0, QStringLiteral("QL40_Meadow"), port, LastChildOfAnchor);
    // The two edits above advanced the version to 3; a fresh map starts at 1 again.
    network.m_version = 1;
    return network;
}

// Puts the device at the end of the list without asking for room, so the caller must pass levels
// that keep the pre-order. Ids start at 1, since the counter is raised before use.
void TSimNetwork::append(TDeviceTypeId type, const QString &name, quint32 level)
{
    m_devices.append({type, ++m_lastId, name, level});
}

std::optional<TSimNetwork> TSimNetwork::restore(
    quint32 version, quint32 lastId, const QList<TSimDevice> &devices)
{
    TSimNetwork network;
    network.m_version = version;
    network.m_lastId = lastId;
    // Starting at -1 forces the first device to level 0. Levels 0, 1, 2, 1 are accepted; 0, 2 is
    // refused because 2 is more than one deeper than 0. The signed 64-bit type lets -1 be compared
    // with the unsigned levels.
    qint64 previousLevel = -1;
    for (const TSimDevice &device : devices) {
        if (qint64(device.level) > previousLevel + 1
            || int(device.type) >= TTessaroDevice::DeviceTypeCount || int(device.type) < 0)
            return std::nullopt;
        previousLevel = device.level;
        // A kept lastId lower than an id in the list is raised, so that the next device added
        // cannot receive an id already in use.
        network.m_lastId = qMax(network.m_lastId, device.id);
        network.m_devices.append(device);
    }
    return network;
}

QList<TSimRenamed> TSimNetwork::nameApart()
{
    // Holds positions in m_devices sorted by id. The list itself stays in pre-order, and the
    // positions stay valid because only names change below.
    QList<qsizetype> byId(m_devices.size());
    std::iota(byId.begin(), byId.end(), 0);
    std::sort(byId.begin(), byId.end(),
        [this](qsizetype a, qsizetype b) { return m_devices[a].id < m_devices[b].id; });
    QList<TSimRenamed> renamed;
    for (qsizetype i = 0; i < byId.size(); ++i) {
        TSimDevice &device = m_devices[byId[i]];
        // Compares only with devices of lower id, whose names are final by now, so the oldest
        // holder of a name keeps it.
        const bool clashes = std::any_of(byId.cbegin(), byId.cbegin() + i, [&](qsizetype earlier) {
            return sameStationName(m_devices[earlier].name, device.name);
        });
        if (!clashes)
            continue;
        QString free;
        // Searches the whole map, later devices included. With "Weir", "weir" and "Weir_2" at ids
        // 1, 2 and 3, the second becomes "weir_3", and the third keeps its name.
        for (int n = 2; free.isEmpty() || indexOf(free) >= 0; ++n)
            free = device.name + QLatin1Char('_') + QString::number(n);
        renamed.append({device.id, device.name, free});
        device.name = free;
    }
    return renamed;
}

namespace {

// Characters that cannot stand in a device name: the server names files after its devices and
// stores names as UTF-8, which a lone surrogate does not survive.
bool hasForbiddenCharacter(const QString &name)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    for (QChar c : name)
        if (forbidden.contains(c) || c.unicode() < 32)
            return true;
    return !name.isValidUtf16();
}

} // namespace

// The pointer leads into m_devices, so it must not be kept across an edit, which can move or
// remove the elements.
const TSimDevice *TSimNetwork::find(const QString &name) const
{
    const qsizetype index = indexOf(name);
    return index < 0 ? nullptr : &m_devices[index];
}

const TSimDevice *TSimNetwork::find(quint32 id) const
{
    for (const TSimDevice &device : m_devices)
        if (device.id == id)
            return &device;
    return nullptr;
}

// Compares the two maps by id, so list order counts for nothing: siblings that merely swap places
// are not reported. When a branch moves to another parent at the same level, only its root is,
// since the devices below keep their parent and level.
QSet<quint32> TSimNetwork::changedSince(const TSimNetwork &before) const
{
    // Each device's id with its name, level and parent: what an edit can change.
    const auto places = [](const TSimNetwork &network) {
        QHash<quint32, std::tuple<QString, quint32, quint32>> places;
        for (qsizetype i = 0; i < network.m_devices.size(); ++i) {
            const qsizetype parent = network.parentOf(i);
            const TSimDevice &device = network.m_devices[i];
            places.insert(device.id,
                {device.name, device.level, parent < 0 ? 0 : network.m_devices[parent].id});
        }
        return places;
    };
    const auto then = places(before);
    const auto now = places(*this);
    QSet<quint32> changed;
    // value() gives an empty name, level 0 and parent 0 for an id it lacks, which a new device
    // could equal; the contains test settles that case.
    for (auto device = now.begin(); device != now.end(); ++device)
        if (then.value(device.key()) != device.value() || !then.contains(device.key()))
            changed.insert(device.key());
    for (auto device = then.begin(); device != then.end(); ++device)
        if (!now.contains(device.key()))
            changed.insert(device.key());
    return changed;
}

qsizetype TSimNetwork::indexOf(const QString &name) const
{
    for (qsizetype i = 0; i < m_devices.size(); ++i)
        if (sameStationName(m_devices[i].name, name))
            return i;
    return -1;
}

// One past the last descendant. With levels 0, 1, 2, 1, 0 the branch at index 1 ends at 3, and the
// one at index 0 ends at 4.
qsizetype TSimNetwork::branchEnd(qsizetype index) const
{
    qsizetype end = index + 1;
    while (end < m_devices.size() && m_devices[end].level > m_devices[index].level)
        ++end;
    return end;
}

// In pre-order the nearest earlier device with a lower level is the parent; -1 means a root.
qsizetype TSimNetwork::parentOf(qsizetype index) const
{
    for (qsizetype i = index - 1; i >= 0; --i)
        if (m_devices[i].level < m_devices[index].level)
            return i;
    return -1;
}

// Looks for one relation slot of the parent's type that admits the child type, is not too deep and
// is not yet full. A device of any type may be a root.
bool TSimNetwork::hasRoomFor(qsizetype parent, TDeviceTypeId type) const
{
    if (parent < 0)
        return true;
    const TDeviceTypeId parentType = m_devices[parent].type;
    quint32 depth = 0;
    // Counts the unbroken run of ancestors of the parent's own type, the parent included. A parent
    // directly below one of its own type has depth 2, so a slot with maxDepth 1 is passed over.
    for (qsizetype i = parent; i >= 0 && m_devices[i].type == parentType; i = parentOf(i))
        ++depth;
    for (const TRelationSlot &slot : DeviceRelations::slotsOf(parentType)) {
        if (!slot.children.contains(type) || depth > slot.maxDepth)
            continue;
        quint32 children = 0;
        // Only direct children count, and only those of types this slot admits; children that fit
        // none of its types take up no room in it.
        for (qsizetype i = parent + 1; i < branchEnd(parent); ++i)
            if (m_devices[i].level == m_devices[parent].level + 1
                && slot.children.contains(m_devices[i].type))
                ++children;
        if (children < slot.numberAllowed)
            return true;
    }
    return false;
}

// The index and level may be written even when the result is false, so callers must use them only
// on true.
bool TSimNetwork::placeFor(qsizetype anchor, quint32 anchorCode, TDeviceTypeId type,
    qsizetype &index, quint32 &level) const
{
    if (anchor < 0) {
        index = m_devices.size();
        level = 0;
        return true;
    }
    qsizetype parent = -1;
    switch (anchorCode) {
    case BeforeAnchor:
        parent = parentOf(anchor);
        index = anchor;
        level = m_devices[anchor].level;
        break;
    case LastChildOfAnchor:
        parent = anchor;
        // The branch end lies behind all descendants of the anchor, not just its direct children,
        // so the new child splits no other branch.
        index = branchEnd(anchor);
        level = m_devices[anchor].level + 1;
        break;
    case AfterAnchor:
        parent = parentOf(anchor);
        index = branchEnd(anchor);
        level = m_devices[anchor].level;
        break;
    default:
        return false;
    }
    return hasRoomFor(parent, type);
}

void TSimNetwork::changed(quint32 reason)
{
    ++m_version;
    m_agentTransaction = reason;
}

TSimNetwork::Outcome TSimNetwork::addDevice(
    quint32 reason, const QString &anchor, quint32 anchorCode, quint32 type, const QString &name)
{
    // The cap keeps a huge number from turning negative in the cast to int.
    const TDeviceTypeId deviceType = TTessaroDevice::IntToDevType(int(qMin(type, 1000u)));
    if (TTessaroDevice::GetDeviceTypeName(deviceType).isEmpty()
        || TTessaroDevice::GetDeviceTypeName(deviceType) == QLatin1String("Null"))
        return UnknownDeviceType;
    if (name.trimmed() != name || name.isEmpty() || hasForbiddenCharacter(name)
        || name.contains(QLatin1Char('.')) || indexOf(name) >= 0)
        return NameInvalid;
    // An empty anchor asks for a new root at the end of the map, in which case placeFor ignores
    // the anchor code.
    const qsizetype anchorIndex = anchor.isEmpty() ? -1 : indexOf(anchor);
    if (!anchor.isEmpty() && anchorIndex < 0)
        return UnableToAttach;
    qsizetype index = 0;
    quint32 level = 0;
    if (!placeFor(anchorIndex, anchorCode, deviceType, index, level))
        return UnableToAttach;
    // The id is drawn only here, after every check, so a refused add uses none up.
    m_devices.insert(index, {deviceType, ++m_lastId, name, level});
    changed(reason);
    return Done;
}

TSimNetwork::Outcome TSimNetwork::renameDevice(
    quint32 reason, const QString &name, const QString &newName)
{
    const qsizetype index = indexOf(name);
    if (index < 0)
        return UnknownDevice;
    // The name may be held by the device itself, which allows a change of letter case alone, such
    // as "ql5_weir" to "QL5_Weir".
    const qsizetype holder = indexOf(newName);
    if (newName.trimmed() != newName || newName.isEmpty() || hasForbiddenCharacter(newName)
        || (holder >= 0 && holder != index))
        return NameInvalid;
    m_devices[index].name = newName;
    changed(reason);
    return Done;
}

TSimNetwork::Outcome TSimNetwork::deleteBranch(quint32 reason, const QString &name)
{
    const qsizetype index = indexOf(name);
    if (index < 0)
        return UnknownDevice;
    // Everything below the device goes with it. m_lastId stays as it is, so none of the removed
    // ids is given again.
    m_devices.remove(index, branchEnd(index) - index);
    changed(reason);
    return Done;
}

TSimNetwork::Outcome TSimNetwork::moveBranch(
    quint32 reason, const QString &root, const QString &anchor, quint32 anchorCode)
{
    const qsizetype rootIndex = indexOf(root);
    if (rootIndex < 0)
        return NameInvalid;
    // An empty anchor does not mean a new root here as it does in addDevice. A branch becomes a
    // root by going before or after one.
    if (indexOf(anchor) < 0)
        return UnknownDevice;
    const qsizetype rootEnd = branchEnd(rootIndex);
    const qsizetype anchorIndex = indexOf(anchor);
    // A branch cannot hang on itself or on one of its own descendants.
    if (anchorIndex >= rootIndex && anchorIndex < rootEnd)
        return UnableToAttach;

    // Room is judged on the map without the branch, so a move within one parent never counts
    // the moved device twice.
    TSimNetwork rest = *this;
    QList<TSimDevice> branch = m_devices.mid(rootIndex, rootEnd - rootIndex);
    rest.m_devices.remove(rootIndex, branch.size());
    qsizetype index = 0;
    quint32 level = 0;
    // The anchor is looked up again because its index drops when the branch removed stood before
    // it.
    if (!rest.placeFor(rest.indexOf(anchor), anchorCode, branch.first().type, index, level))
        return UnableToAttach;
    const quint32 rootLevel = branch.first().level;
    // Shifts the whole branch by the same amount: levels 1, 2, 2 moved to level 2 become 2, 3, 3.
    // No device in the branch is above its root, so the unsigned subtraction cannot wrap.
    for (TSimDevice &device : branch)
        device.level = device.level - rootLevel + level;
    for (qsizetype i = 0; i < branch.size(); ++i)
        rest.m_devices.insert(index + i, branch[i]);
    // Only the device list is taken over from the copy; up to here every return leaves this map as
    // it was.
    m_devices = rest.m_devices;
    changed(reason);
    return Done;
}

} // namespace commserver
