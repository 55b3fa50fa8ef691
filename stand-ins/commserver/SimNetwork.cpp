#include "stand-ins/commserver/SimNetwork.h"

#include "messaging/VmrStream.h"

#include <QList>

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

void TSimNetwork::append(TDeviceTypeId type, const QString &name, quint32 level)
{
    m_devices.append({type, ++m_lastId, name, level});
}

QByteArray TSimNetwork::encodeNotification(quint32 agentTransaction) const
{
    TVmrStream body;
    body.appendUInt4(m_version);
    body.appendUInt4(agentTransaction);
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

bool TSimNetwork::parse(const QByteArray &text)
{
    TSimNetwork parsed;
    bool haveVersion = false;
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
