/*
 * Turns a failed link into messages for the devices concerned and hands them back by device.
 * linkFailed() finds the station in the network's list, walks back to the port above it and passes
 * each message to add(), which appends it and trims the list. Lists are keyed by lower-case name,
 * so storing and reading must fold case alike.
 */
#include "stand-ins/commserver/world/SimLinkLog.h"

#include "stand-ins/commserver/world/SimNetwork.h"

namespace commserver {

void TSimLinkLog::linkFailed(const TSimNetwork &network, const QString &station, qint64 time)
{
    const QList<TSimDevice> &devices = network.devices();
    qsizetype at = -1;
    for (qsizetype i = 0; i < devices.size() && at < 0; ++i)
        if (devices[i].name.compare(station, Qt::CaseInsensitive) == 0)
            at = i;
    if (at < 0)
        return;
    const QString name = devices[at].name;
    add(name,
        {name, time, TSimLinkMessage::Warning,
            QStringLiteral("No answer from %1; the server tries again").arg(name)});
    add(name,
        {name, time, TSimLinkMessage::Failure,
            QStringLiteral("Communication with %1 failed").arg(name)});
    // The port is the device at level 0 that the station's path starts from.
    qsizetype port = at;
    // This relies on a device being listed somewhere after its port: with levels 0, 1, 2 and the
    // station last, it steps back twice.
    while (port > 0 && devices[port].level > 0)
        --port;
    if (port != at)
        add(devices[port].name,
            {devices[port].name, time, TSimLinkMessage::Failure,
                QStringLiteral("The link through %1 to %2 failed").arg(devices[port].name, name)});
}

QList<TSimLinkMessage> TSimLinkLog::messages(const QString &device) const
{
    return m_messages.value(device.toLower());
}

void TSimLinkLog::add(const QString &device, const TSimLinkMessage &message)
{
    QList<TSimLinkMessage> &kept = m_messages[device.toLower()];
    kept.append(message);
    if (kept.size() > MaxPerDevice)
        kept.remove(0, kept.size() - MaxPerDevice);
}

} // namespace commserver
