#pragma once
// The tables that clones of a station's collect areas show to data brokers: a clone of a table's
// area is a table of the clone's name with the source table's fields and records, listed while
// the clone exists.
#include <QList>
#include <QString>

#include <utility>

namespace commserver {

class TServerState;

namespace CloneTables {

// The station's clones of table areas: each clone's name and the table it copies.
QList<std::pair<QString, QString>> of(TServerState &state, const QString &station);
// The logger table that a name stands for: a clone's source table, else the name itself.
QString source(TServerState &state, const QString &station, const QString &name);

} // namespace CloneTables

} // namespace commserver
