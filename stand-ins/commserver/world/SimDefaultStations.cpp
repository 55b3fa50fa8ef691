#include "stand-ins/commserver/world/SimDefaultStations.h"

#include "stand-ins/commserver/world/SimValues.h"

namespace commserver {

void SimDefaultStations::seed(
    TSimStations &stations, const TSimNetwork &network, const QByteArray &labelsProgram)
{
    using namespace SimValues;
    quint32 serialPorts = 0;
    for (const TSimDevice &device : network.devices()) {
        if (device.type == ldiComPort) {
            stations.station(device).settings[TSimStations::ComPortId]
                = ascii(QStringLiteral("ttyS%1").arg(serialPorts++));
            continue;
        }
        if (device.type != ldiQL40 && device.type != ldiQL5)
            continue;
        TSimStation &station = stations.station(device);
        station.settings[TSimStations::MaxBaudRate] = uint4(device.type == ldiQL40 ? 115200 : 9600);
        if (TTessaroDevice::IsZorvikLogger(device.type))
            station.settings[TSimStations::PacketAddress] = uint2(1);
        if (device.type == ldiQL5 && !labelsProgram.isEmpty())
            TSimStations::associateProgram(
                station, QString::fromLatin1(LabelsProgram), labelsProgram);
    }
}

} // namespace commserver
