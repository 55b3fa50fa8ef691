#include "stand-ins/commserver/world/SimPathLists.h"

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

QStringList comPorts()
{
    return QDir(QStringLiteral("/dev"))
        .entryList({QStringLiteral("ttyS*"), QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*")},
            QDir::System | QDir::Files, QDir::Name);
}

QString translateDialingString(
    const QString &, quint32 countryCode, const QString &areaCode, const QString &number)
{
    const QString local = areaCode.isEmpty() ? number : areaCode + number;
    return countryCode == LocalCountry ? QStringLiteral("1") + local
                                       : QStringLiteral("011%1%2").arg(countryCode).arg(local);
}

} // namespace commserver::SimPathLists
