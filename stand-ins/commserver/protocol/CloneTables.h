#pragma once
// The tables that a station's temporary collect areas show to data brokers, listed while the area
// exists: a clone of a table's area is a table of the clone's name with the source table's fields
// and records; an input-locations area is a table of its own name with a field per location it
// lists.
#include <QByteArray>
#include <QList>
#include <QString>

namespace commserver {

class TServerState;

namespace CloneTables {

struct TAreaTable
{
    QString name;
    // The logger table that shows the area's records.
    QString table;
    // Changes when the table is defined anew (an input-locations area given a list).
    QByteArray layout;
};

QList<TAreaTable> of(TServerState &state, const QString &station);
// The logger table that a name stands for: a clone's source table, else the name itself.
QString source(TServerState &state, const QString &station, const QString &name);

} // namespace CloneTables

} // namespace commserver
