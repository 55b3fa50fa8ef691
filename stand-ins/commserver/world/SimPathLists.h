#pragma once
// What the server computer offers for building communication paths: its telephony lines, the
// countries of the dialling rules, its serial ports, and the dialling rules themselves.
#include "messaging/wire/TessaroDevice.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

namespace commserver::SimPathLists {

QStringList tapiLines();
// Country codes with their names.
QList<QPair<quint32, QString>> countries();
// The serial ports of this machine, by their plain device names, then those of inUse (the ports
// the network's paths name) that it lacks: a path's own port is always one a client can choose,
// so that a path read back and written again stays the same path.
QStringList comPorts(const QStringList &inUse);
// The number as the line would dial it from the server's location (country code 1).
QString translateDialingString(
    const QString &line, quint32 countryCode, const QString &areaCode, const QString &number);

// The default settings a device of the type starts with, as a client building a path is told
// them: the type's own settings with its link's baud rate (70) always, and the addresses,
// delays and lines of the path's devices.
QMap<quint32, QByteArray> defaultSettings(TDeviceTypeId type);

} // namespace commserver::SimPathLists
