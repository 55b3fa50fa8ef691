/*
 * Supplies the choices and defaults for setting up a path to a logger: modem lines, countries,
 * serial ports, dialing strings and device settings. Apart from comPorts, which reads the
 * machine's /dev directory, the results depend only on the arguments and fixed tables.
 */
#include "stand-ins/commserver/world/SimPathLists.h"

#include "messaging/wire/VmrStream.h"
#include "stand-ins/commserver/world/SimStations.h"
#include "stand-ins/commserver/world/SimValues.h"

#include <QDir>

namespace commserver::SimPathLists {

namespace {
constexpr quint32 LocalCountry = 1;
}

QStringList tapiLines()
{
    return {QStringLiteral("Standard 56000 bps Modem"), QStringLiteral("Field Radio Modem")};
}

QList<QPair<quint32, QString>> countries()
{
    return {{1, QStringLiteral("United States")}, {33, QStringLiteral("France")},
        {44, QStringLiteral("United Kingdom")}, {49, QStringLiteral("Germany")},
        {61, QStringLiteral("Australia")}};
}

QStringList comPorts(const QStringList &inUse)
{
    // QDir::System is needed because device nodes are not regular files and would otherwise be
    // left out.
    QStringList ports = QDir(QStringLiteral("/dev"))
                            .entryList({QStringLiteral("ttyS*"), QStringLiteral("ttyUSB*"),
                                           QStringLiteral("ttyACM*")},
                                QDir::System | QDir::Files, QDir::Name);
    // A port in use is offered even when /dev does not show it, so that a configured choice does
    // not vanish from the list.
    for (const QString &port : inUse)
        if (!port.isEmpty() && !ports.contains(port, Qt::CaseInsensitive))
            ports.append(port);
    return ports;
}

// Area code 12 and number 345 give "112345" for country 1 and "0114412345" for country 44. The
// first argument has no effect.
QString translateDialingString(
    const QString &, quint32 countryCode, const QString &areaCode, const QString &number)
{
    const QString local = areaCode.isEmpty() ? number : areaCode + number;
    return countryCode == LocalCountry ? QStringLiteral("1") + local
                                       : QStringLiteral("011%1%2").arg(countryCode).arg(local);
}

QMap<quint32, QByteArray> defaultSettings(TDeviceTypeId type)
{
    using namespace SimValues;
    // Begins with the station defaults for the type; id 0 is passed since no particular device is
    // meant. The assignments below replace any value already there under the same number.
    QMap<quint32, QByteArray> settings = TSimStations::defaultSettings(type, 0);
    // The fastest rate each kind of device takes on its link.
    quint32 rate = 115200;
    switch (type) {
    case ldiRW2:
    case ldiRW2Pass:
        rate = 9600;
        break;
    case ldiPHModem:
    case ldiTapiPort:
    case ldiTapiRemote:
    case ldiMX4:
    case ldiMX4Pass:
        rate = 38400;
        break;
    default:
        break;
    }
    settings[70] = uint4(rate);
    if (TTessaroDevice::IsALogger(type))
        settings[67] = boolean(true);
    switch (type) {
    case ldiComPort:
        settings[85] = uint4(2000);
        break;
    case ldiTapiPort:
        // Takes the first line that tapiLines offers, so the default is one of the listed choices.
        settings[15] = ascii(tapiLines().value(0));
        settings[4] = uint4(30000);
        break;
    case ldiPHModem:
        settings[4] = uint4(30000);
        break;
    case ldiMX4Pass:
        settings[12] = encode([](TVmrStream &s) { s.appendByte(1); });
        break;
    case ldiRW7Remote:
        settings[73] = encode([](TVmrStream &s) { s.appendByte(1); });
        settings[74] = uint2(1);
        break;
    default:
        break;
    }
    return settings;
}

} // namespace commserver::SimPathLists
