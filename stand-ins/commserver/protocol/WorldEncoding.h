#pragma once
// How the simulated world travels on the wire: the bodies that describe it to clients.
#include <QByteArray>

namespace commserver {

class TSimNetwork;
class TSimSettings;

namespace WorldEncoding {

// Body of the network map notification: version, agent transaction, count, then per device
// type, id, name and level.
QByteArray networkMap(const TSimNetwork &network);
// The settings stream: a count, then per setting its id, the value's size and the value.
QByteArray settingsStream(const TSimSettings &settings);
// The relation description of the Describe Device Relations Ex acknowledgement (without its
// transaction number): per supported type, no disallowed descendants and its slots.
QByteArray deviceRelations();

} // namespace WorldEncoding

} // namespace commserver
