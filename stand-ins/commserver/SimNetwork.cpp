/*
 * Keeps a network's device tree as a flat list in pre-order, where each device carries only its
 * level, so parents and branches are worked out from the levels around an entry. Edits look
 * devices up by name whatever the case, and those that place a device ask placeFor, and through it
 * hasRoomFor, whether the device relations leave room. The list changes only once the checks pass,
 * and then changed moves the version on; a refused edit leaves the network as it was. The same
 * list is also turned into a notification body, and into stored text that parse reads back.
 */
#include "stand-ins/commserver/SimNetwork.h"

#include "messaging/wire/VmrStream.h"
#include "stand-ins/commserver/DeviceRelations.h"

#include <QList>

namespace commserver {

// The order of the calls makes the tree: a device hangs below the nearest earlier one of a lower
// level, so QL60_Ridge at level 2 belongs to ZorvikBase_1, and that to ComPort_1.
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
    return network;
}

// Checks neither name nor level and leaves the version alone, so the caller must append in
// pre-order with names that differ.
void TSimNetwork::append(TDeviceTypeId type, const QString &name, quint32 level)
{
    m_devices.append({type, ++m_lastId, name, level});
}

QByteArray TSimNetwork::encodeNotification() const
{
    TVmrStream body;
    body.appendUInt4(m_version);
    body.appendUInt4(m_agentTransaction);
    body.appendUInt4(quint32(m_devices.size()));
    for (const TSimDevice &device : m_devices) {
        body.appendUInt4(quint32(device.type));
        body.appendUInt4(device.id);
        body.appendUnicodeString(device.name);
        body.appendUInt4(device.level);
    }
    return body.data();
}

QByteArray TSimNetwork::serialize() const
{
    QByteArray text = "version " + QByteArray::number(m_version) + "\nlastid "
        + QByteArray::number(m_lastId) + "\n";
    // Percent-encoding turns a space in a name into %20, so each device line splits into exactly
    // the five fields parse expects.
    for (const TSimDevice &device : m_devices)
        text += "device " + QByteArray::number(device.level) + ' '
            + QByteArray::number(int(device.type)) + ' ' + QByteArray::number(device.id) + ' '
            + device.name.toUtf8().toPercentEncoding() + '\n';
    return text;
}

namespace {

bool toNumber(const QByteArray &field, quint32 &value)
{
    bool ok = false;
    value = field.toUInt(&ok);
    return ok;
}

} // namespace

// Reads into a separate network and takes it over only at the end, so text refused halfway leaves
// this one untouched. An unknown line or a wrong field count refuses the whole text.
bool TSimNetwork::parse(const QByteArray &text)
{
    TSimNetwork parsed;
    bool haveVersion = false;
    // Starting at -1 forces the first device to level 0; after a device at level 0, level 1 is
    // accepted and level 2 refused. It is signed and wider than a level so that the comparison
    // holds for -1.
    qint64 previousLevel = -1;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (line.isEmpty())
            continue;
        if (fields.size() == 2 && fields[0] == "version") {
            haveVersion = toNumber(fields[1], parsed.m_version);
            if (!haveVersion)
                return false;
        } else if (fields.size() == 2 && fields[0] == "lastid") {
            if (!toNumber(fields[1], parsed.m_lastId))
                return false;
        } else if (fields.size() == 5 && fields[0] == "device") {
            TSimDevice device;
            quint32 type = 0;
            if (!toNumber(fields[1], device.level) || !toNumber(fields[2], type)
                || !toNumber(fields[3], device.id)
                || type >= quint32(TTessaroDevice::DeviceTypeCount))
                return false;
            // Pre-order: a device is at most one level deeper than the one before it.
            if (qint64(device.level) > previousLevel + 1)
                return false;
            previousLevel = device.level;
            device.type = TTessaroDevice::IntToDevType(int(type));
            device.name = QString::fromUtf8(QByteArray::fromPercentEncoding(fields[4]));
            // Keeps the id counter from falling behind an id in use when the stored lastid is
            // missing or too low, since the next device gets the counter plus one.
            parsed.m_lastId = qMax(parsed.m_lastId, device.id);
            parsed.m_devices.append(device);
        } else {
            return false;
        }
    }
    if (!haveVersion)
        return false;
    *this = parsed;
    return true;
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

// The pointer leads into the device list, so it must not be kept across an edit. Null when no
// device has the name.
const TSimDevice *TSimNetwork::find(const QString &name) const
{
    const qsizetype index = indexOf(name);
    return index < 0 ? nullptr : &m_devices[index];
}

qsizetype TSimNetwork::indexOf(const QString &name) const
{
    for (qsizetype i = 0; i < m_devices.size(); ++i)
        if (m_devices[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The index just past the device and all its descendants. In the default network ComPort_1 is at 3
// and its branch ends at 7, the list's size; QL95_Field has no children, so its branch ends right
// after it.
qsizetype TSimNetwork::branchEnd(qsizetype index) const
{
    qsizetype end = index + 1;
    while (end < m_devices.size() && m_devices[end].level > m_devices[index].level)
        ++end;
    return end;
}

// The nearest earlier device of a lower level is the parent; siblings and their descendants in
// between are passed over. -1 for a device at the top level.
qsizetype TSimNetwork::parentOf(qsizetype index) const
{
    for (qsizetype i = index - 1; i >= 0; --i)
        if (m_devices[i].level < m_devices[index].level)
            return i;
    return -1;
}

// Whether one more child of the type fits below the parent; the top level, given as a negative
// parent, takes any type.
bool TSimNetwork::hasRoomFor(qsizetype parent, TDeviceTypeId type) const
{
    if (parent < 0)
        return true;
    const TDeviceTypeId parentType = m_devices[parent].type;
    // Counts the unbroken run of devices of the parent's type going upwards, the parent included:
    // a parent whose own parent has the same type gives at least 2, and slots with a smaller
    // maxDepth are then closed.
    quint32 depth = 0;
    for (qsizetype i = parent; i >= 0 && m_devices[i].type == parentType; i = parentOf(i))
        ++depth;
    for (const TRelationSlot &slot : DeviceRelations::slotsOf(parentType)) {
        if (!slot.children.contains(type) || depth > slot.maxDepth)
            continue;
        // Only direct children count, but of every type the slot accepts, as these types share its
        // number. A full slot does not decide yet, since a later one may take the type too.
        quint32 children = 0;
        for (qsizetype i = parent + 1; i < branchEnd(parent); ++i)
            if (m_devices[i].level == m_devices[parent].level + 1
                && slot.children.contains(m_devices[i].type))
                ++children;
        if (children < slot.numberAllowed)
            return true;
    }
    return false;
}

// Works out where a device would go in the list and at which level. Without an anchor it goes to
// the end of the top level, whatever the code. The index and level may be set even when the answer
// is false.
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
        index = branchEnd(anchor);
        level = m_devices[anchor].level + 1;
        break;
    case AfterAnchor:
        parent = parentOf(anchor);
        // The new sibling goes behind the anchor's whole branch; directly behind the anchor it
        // would take over the anchor's children.
        index = branchEnd(anchor);
        level = m_devices[anchor].level;
        break;
    default:
        return false;
    }
    return hasRoomFor(parent, type);
}

void TSimNetwork::changed(quint32 transaction)
{
    ++m_version;
    m_agentTransaction = transaction;
}

TSimNetwork::Outcome TSimNetwork::addDevice(quint32 transaction, const QString &anchor,
    quint32 anchorCode, quint32 type, const QString &name)
{
    // The cap keeps a huge number from turning negative in the cast to int.
    const TDeviceTypeId deviceType = TTessaroDevice::IntToDevType(int(qMin(type, 1000u)));
    if (TTessaroDevice::GetDeviceTypeName(deviceType).isEmpty()
        || TTessaroDevice::GetDeviceTypeName(deviceType) == QLatin1String("Null"))
        return UnknownDeviceType;
    if (name.trimmed() != name || name.isEmpty() || hasForbiddenCharacter(name)
        || name.contains(QLatin1Char('.')) || indexOf(name) >= 0)
        return NameInvalid;
    const qsizetype anchorIndex = anchor.isEmpty() ? -1 : indexOf(anchor);
    if (!anchor.isEmpty() && anchorIndex < 0)
        return UnableToAttach;
    qsizetype index = 0;
    quint32 level = 0;
    if (!placeFor(anchorIndex, anchorCode, deviceType, index, level))
        return UnableToAttach;
    // The id is drawn only here, after all checks, so a refused device uses none up. Deleting
    // never lowers the counter, so ids are not given twice.
    m_devices.insert(index, {deviceType, ++m_lastId, name, level});
    changed(transaction);
    return Done;
}

TSimNetwork::Outcome TSimNetwork::renameDevice(
    quint32 transaction, const QString &name, const QString &newName)
{
    const qsizetype index = indexOf(name);
    if (index < 0)
        return UnknownDevice;
    // A name held by the device itself is allowed, so that QL5_Weir can become ql5_weir.
    const qsizetype holder = indexOf(newName);
    if (newName.trimmed() != newName || newName.isEmpty() || hasForbiddenCharacter(newName)
        || (holder >= 0 && holder != index))
        return NameInvalid;
    m_devices[index].name = newName;
    changed(transaction);
    return Done;
}

TSimNetwork::Outcome TSimNetwork::deleteBranch(quint32 transaction, const QString &name)
{
    const qsizetype index = indexOf(name);
    if (index < 0)
        return UnknownDevice;
    // Descendants go too: deleting ComPort_1 from the default network removes four devices.
    m_devices.remove(index, branchEnd(index) - index);
    changed(transaction);
    return Done;
}

TSimNetwork::Outcome TSimNetwork::moveBranch(
    quint32 transaction, const QString &root, const QString &anchor, quint32 anchorCode)
{
    const qsizetype rootIndex = indexOf(root);
    if (rootIndex < 0)
        return NameInvalid;
    if (indexOf(anchor) < 0)
        return UnknownDevice;
    const qsizetype rootEnd = branchEnd(rootIndex);
    const qsizetype anchorIndex = indexOf(anchor);
    // A branch cannot be attached to itself or to a device inside it.
    if (anchorIndex >= rootIndex && anchorIndex < rootEnd)
        return UnableToAttach;

    // Room is judged on the map without the branch, so a move within one parent never counts
    // the moved device twice.
    TSimNetwork rest = *this;
    QList<TSimDevice> branch = m_devices.mid(rootIndex, rootEnd - rootIndex);
    rest.m_devices.remove(rootIndex, branch.size());
    qsizetype index = 0;
    quint32 level = 0;
    // The anchor is looked up again because taking the branch out shifts the indexes behind it.
    if (!rest.placeFor(rest.indexOf(anchor), anchorCode, branch.first().type, index, level))
        return UnableToAttach;
    const quint32 rootLevel = branch.first().level;
    // Shifts the whole branch by the same amount: moving ZorvikBase_1 before IPPort_1 turns levels
    // 1 and 2 into 0 and 1.
    for (TSimDevice &device : branch)
        device.level = device.level - rootLevel + level;
    for (qsizetype i = 0; i < branch.size(); ++i)
        rest.m_devices.insert(index + i, branch[i]);
    m_devices = rest.m_devices;
    changed(transaction);
    return Done;
}

} // namespace commserver
