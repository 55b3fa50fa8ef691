/*
 * Builds the table list afresh from the station's collect areas on each call and keeps no state.
 * The name lookup walks that same list, ignoring case, so a clone is found only while its area
 * exists.
 */
#include "stand-ins/commserver/protocol/CloneTables.h"

#include "stand-ins/commserver/ServerState.h"

namespace commserver::CloneTables {

QList<TAreaTable> of(TServerState &state, const QString &station)
{
    QList<TAreaTable> tables;
    state.collectAreas(station, [&](TSimCollectAreas &areas) {
        for (const TSimCollectArea &area : areas.areas())
            if (area.persistence == TSimCollectAreas::CloneArea && !area.table.isEmpty())
                tables.append({area.name, area.table, {}});
            else if (area.kind == TSimAreaKind::InputLocations)
                tables.append({area.name, area.name, QByteArray::number(area.listsSet)});
        // Nothing was changed, so there is no change to announce.
        return false;
    });
    return tables;
}

QString source(TServerState &state, const QString &station, const QString &name)
{
    for (const TAreaTable &table : of(state, station))
        if (table.name.compare(name, Qt::CaseInsensitive) == 0)
            return table.table;
    return name;
}

} // namespace commserver::CloneTables
