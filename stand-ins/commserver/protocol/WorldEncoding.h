#pragma once
// How the simulated world travels on the wire: the bodies that describe it to clients.
#include "stand-ins/commserver/protocol/Session.h"
#include "stand-ins/commserver/world/SimDataTypes.h"

#include <QByteArray>
#include <QList>
#include <QVariant>

class TVmrStream;

namespace commserver {

class TSimNetwork;
class TSimSettings;
struct TSimRecord;
struct TSimTable;

namespace WorldEncoding {

// Body of the network map notification: version, agent transaction, count, then per device
// type, id, name and level.
QByteArray networkMap(const TSimNetwork &network);
// The settings stream: a count, then per setting its id, the value's size and the value.
QByteArray settingsStream(const TSimSettings &settings);
// The relation description of the Describe Device Relations Ex acknowledgement (without its
// transaction number): per supported type, no disallowed descendants and its slots.
QByteArray deviceRelations();
// The Extended Table Definition Get acknowledgement's definition (after its transaction and
// outcome): interval, sizes, then per field its description, dimensions, one piece covering
// the whole array (a character array's pieces count strings) and no aliases.
QByteArray tableDefinition(const TSimTable &table);
// The advised elements as the advise start acknowledgement lists them: a count, then per element
// its field's name, type, units and process and the element's subscripts.
QByteArray adviseFields(const TSimTable &table, const QList<TAdvisedField> &selection);
// One record of an advise block: number, file mark, time stamp, the byte length of its values,
// then the advised elements' values in their fields' encodings.
QByteArray record(
    const TSimTable &table, const TSimRecord &record, const QList<TAdvisedField> &selection);
// One value as a record, a variable read or a variable write carries a value of the kind; values
// are held as the logger's records hold them (qint64 for integers and characters, double, bool).
void appendValue(TVmrStream &stream, TSimValueKind kind, const QVariant &value);
QVariant readValue(TVmrStream &stream, TSimValueKind kind);

} // namespace WorldEncoding

} // namespace commserver
