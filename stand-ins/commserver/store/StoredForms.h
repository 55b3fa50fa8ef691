#pragma once
// How the simulated world is written into the working folder: plain text, one line per item, so
// that a person can read a stored network and a newer server can add lines an older one skips.
#include "stand-ins/commserver/world/SimNetwork.h"
#include "stand-ins/commserver/world/SimSettings.h"

#include <QByteArray>
#include <QIODevice>

#include <optional>

namespace commserver::StoredForms {

// "version N", "lastid N", then per device "device level type id name", the name
// percent-encoded so that any text survives.
QByteArray writeNetwork(const TSimNetwork &network);
// None for a file that is not a well-formed map.
std::optional<TSimNetwork> readNetwork(QIODevice &file);

// One line per setting, "id hex-value", the unknown ones among them.
QByteArray writeSettings(const TSimSettings &settings);
// None for a file that holds a malformed line or a known setting with a wrong value; a line of
// an unknown id is kept as it is.
std::optional<TSimSettings> readSettings(QIODevice &file);

// One line per device id.
QByteArray writeDeviceIds(const QList<quint32> &ids);
// None for a file that holds a line that is no id.
std::optional<QList<quint32>> readDeviceIds(QIODevice &file);

} // namespace commserver::StoredForms
