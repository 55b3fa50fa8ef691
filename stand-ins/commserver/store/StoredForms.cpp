/*
 * Turns a network map, a set of settings and a list of device ids into lines of text and back. The
 * writers build the text in memory; the readers take lines from an open device through
 * TStateStore::readLine and return none at the first line they cannot accept, so a caller gets a
 * whole value or nothing. Damage met while reading shows in a flag that each reader checks once
 * its loop has ended.
 */
#include "stand-ins/commserver/store/StoredForms.h"

#include "stand-ins/commserver/store/StateStore.h"

#include <QList>
#include <QMap>

namespace commserver::StoredForms {

namespace {

// Tells a stored 0 from bad text, for which toUInt gives 0 as well. An empty field, a negative
// number or one above 4294967295 fails.
bool toNumber(const QByteArray &field, quint32 &value)
{
    bool ok = false;
    value = field.toUInt(&ok);
    return ok;
}

} // namespace

// Percent-encoding also escapes spaces and line breaks, so a name stays one field: "North Hill"
// becomes North%20Hill. An empty name still counts as a fifth, empty field when readNetwork splits
// the line.
QByteArray writeNetwork(const TSimNetwork &network)
{
    QByteArray text = "version " + QByteArray::number(network.version()) + "\nlastid "
        + QByteArray::number(network.lastId()) + "\n";
    for (const TSimDevice &device : network.devices())
        text += "device " + QByteArray::number(device.level) + ' '
            + QByteArray::number(int(device.type)) + ' ' + QByteArray::number(device.id) + ' '
            + device.name.toUtf8().toPercentEncoding() + '\n';
    return text;
}

std::optional<TSimNetwork> readNetwork(QIODevice &file)
{
    quint32 version = 0;
    quint32 lastId = 0;
    // The version line is required; without a "lastid" line the map is restored with 0.
    bool haveVersion = false;
    QList<TSimDevice> devices;
    QByteArray line;
    bool damaged = false;
    while (TStateStore::readLine(file, line, damaged)) {
        const QList<QByteArray> fields = line.split(' ');
        if (line.isEmpty())
            continue;
        if (fields.size() == 2 && fields[0] == "version") {
            haveVersion = toNumber(fields[1], version);
            if (!haveVersion)
                return std::nullopt;
        } else if (fields.size() == 2 && fields[0] == "lastid") {
            if (!toNumber(fields[1], lastId))
                return std::nullopt;
        } else if (fields.size() == 5 && fields[0] == "device") {
            TSimDevice device;
            quint32 type = 0;
            // The type must be checked before IntToDevType gets it, so that no number from
            // DeviceTypeCount upwards is converted.
            if (!toNumber(fields[1], device.level) || !toNumber(fields[2], type)
                || !toNumber(fields[3], device.id)
                || type >= quint32(TTessaroDevice::DeviceTypeCount))
                return std::nullopt;
            device.type = TTessaroDevice::IntToDevType(int(type));
            device.name = QString::fromUtf8(QByteArray::fromPercentEncoding(fields[4]));
            devices.append(device);
        } else {
            return std::nullopt;
        }
    }
    if (damaged || !haveVersion)
        return std::nullopt;
    return TSimNetwork::restore(version, lastId, devices);
}

QByteArray writeSettings(const TSimSettings &settings)
{
    // Known values are inserted over the unknown ones, so an id found in both would be written
    // once, with its known value. The map's order puts the lines in ascending order of id.
    QMap<quint32, QByteArray> all = settings.unknownValues();
    all.insert(settings.values());
    QByteArray text;
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        text += QByteArray::number(it.key()) + ' ' + it.value().toHex() + '\n';
    return text;
}

std::optional<TSimSettings> readSettings(QIODevice &file)
{
    // Settings the file does not name keep their defaults.
    TSimSettings settings = TSimSettings::defaults();
    QByteArray line;
    bool damaged = false;
    while (TStateStore::readLine(file, line, damaged)) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split(' ');
        bool ok = false;
        const quint32 id = fields.value(0).toUInt(&ok);
        // value() yields an empty field where the line has none, so both fields can be parsed
        // before their number is checked below.
        const std::optional<QByteArray> value = TStateStore::fromHex(fields.value(1));
        if (fields.size() != 2 || !ok || !value)
            return std::nullopt;
        switch (settings.set(id, *value)) {
        case TSimSettings::Changed:
            break;
        // Kept so that writeSettings writes the line out again; any result of set other than this
        // one and Changed rejects the whole file.
        case TSimSettings::UnknownSetting:
            settings.keepUnknown(id, *value);
            break;
        default:
            return std::nullopt;
        }
    }
    if (damaged)
        return std::nullopt;
    return settings;
}

QByteArray writeDeviceIds(const QList<quint32> &ids)
{
    QByteArray text;
    for (const quint32 id : ids)
        text += QByteArray::number(id) + '\n';
    return text;
}

std::optional<QList<quint32>> readDeviceIds(QIODevice &file)
{
    QList<quint32> ids;
    QByteArray line;
    bool damaged = false;
    while (TStateStore::readLine(file, line, damaged)) {
        quint32 id = 0;
        // A blank line is no number and rejects the file, while the two readers above pass over
        // blank lines.
        if (!toNumber(line, id))
            return std::nullopt;
        ids.append(id);
    }
    if (damaged)
        return std::nullopt;
    return ids;
}

} // namespace commserver::StoredForms
