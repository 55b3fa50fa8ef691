/*
 * Gives the stations of a new network their first settings in one pass over the device list. The
 * pass relies on the list's order, since serial ports are numbered as they come and a logger's
 * parent port is looked for directly before it.
 */
#include "stand-ins/commserver/world/SimDefaultStations.h"

#include "stand-ins/commserver/world/SimValues.h"

namespace commserver {

namespace {
enum : quint32 { ZorvikBeaconInterval = 71, ZorvikPortIsDialed = 72 };
}

void SimDefaultStations::seed(
    TSimStations &stations, const TSimNetwork &network, const QByteArray &labelsProgram)
{
    using namespace SimValues;
    // Counts only the serial ports met so far, so the first one becomes ttyS0 whatever devices
    // stand before it.
    quint32 serialPorts = 0;
    const QList<TSimDevice> &devices = network.devices();
    for (qsizetype i = 0; i < devices.size(); ++i) {
        const TSimDevice &device = devices[i];
        if (device.type == ldiComPort) {
            stations.station(device).settings[TSimStations::ComPortId]
                = ascii(QStringLiteral("ttyS%1").arg(serialPorts++));
            continue;
        }
        if (device.type != ldiQL40 && device.type != ldiQL5)
            continue;
        const quint32 baudRate = device.type == ldiQL40 ? 115200 : 9600;
        // The packet-network port the form puts in front of its packet-network logger, set up as
        // the form sets one up: dialled, without beacons, at the logger's rate.
        const TSimDevice *parent = i > 0 ? &devices[i - 1] : nullptr;
        // The list is flat and carries depth as a level, so the entry before is the parent only if
        // it is exactly one level higher, as with a port on level 1 followed by a logger on level
        // 2.
        if (parent && parent->type == ldiZorvikPort && parent->level + 1 == device.level) {
            QMap<quint32, QByteArray> &port = stations.station(*parent).settings;
            port[ZorvikPortIsDialed] = boolean(true);
            port[ZorvikBeaconInterval] = uint2(0);
            // Port and logger get the same rate from one variable, so the two cannot disagree.
            port[TSimStations::MaxBaudRate] = uint4(baudRate);
        }
        TSimStation &station = stations.station(device);
        station.settings[TSimStations::MaxBaudRate] = uint4(baudRate);
        if (TTessaroDevice::IsZorvikLogger(device.type))
            station.settings[TSimStations::PacketAddress] = uint2(1);
        if (device.type == ldiQL5 && !labelsProgram.isEmpty())
            TSimStations::associateProgram(
                station, QString::fromLatin1(LabelsProgram), labelsProgram);
    }
}

} // namespace commserver
