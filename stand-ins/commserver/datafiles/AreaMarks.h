#pragma once
// How far a logger's own collect area has collected, as a client's change of its settings moves
// it. A client that could not keep what a collection took puts the area back to the last record
// it holds (setting 13 of a table area), so that its next collection adds the records after it
// again. An area told to add what is new to its file (data-file option 2) after a reset that no
// poll followed goes back to what that file holds: adding all the logger holds would write again
// what the file has.
#include "stand-ins/commserver/world/SimCollectAreas.h"

#include <QByteArray>

namespace commserver::AreaMarks {

// Sets one setting of the area, as TSimCollectAreas::set does, with the marks following as above.
TSimCollectAreas::SetOutcome changeSetting(
    TSimCollectAreas &areas, TSimCollectArea &area, quint32 id, const QByteArray &value);

} // namespace commserver::AreaMarks
