#include "stand-ins/commserver/protocol/CloneTables.h"

#include "stand-ins/commserver/ServerState.h"

namespace commserver::CloneTables {

QList<std::pair<QString, QString>> of(TServerState &state, const QString &station)
{
    QList<std::pair<QString, QString>> clones;
    state.collectAreas(station, [&](TSimCollectAreas &areas) {
        for (const TSimCollectArea &area : areas.areas())
            if (area.persistence == TSimCollectAreas::CloneArea && !area.table.isEmpty())
                clones.append({area.name, area.table});
        return false;
    });
    return clones;
}

QString source(TServerState &state, const QString &station, const QString &name)
{
    for (const auto &[clone, table] : of(state, station))
        if (clone.compare(name, Qt::CaseInsensitive) == 0)
            return table;
    return name;
}

} // namespace commserver::CloneTables
