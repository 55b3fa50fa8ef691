#pragma once
// The data files the server writes for its collect areas. An area of a table-based logger gets a
// table-format text file: four header lines (file information, field names, units, processing),
// then one line per record: its time stamp in double quotes, its number and its values, all
// separated by commas. Areas of array-based loggers get array-format lines: the values alone.
#include "stand-ins/commserver/world/SimCollectAreas.h"

#include <QString>

namespace commserver {

namespace AreaDataFile {

// Writes the records of the range to the area's output file. With the area's data file option
// ReplaceFile the first records of a poll replace what the file held; otherwise records are
// appended (a table file gets its header when it is new or empty). The records are produced and
// written one at a time; nothing is written for an empty range. False, with the reason in error,
// when the file could not be written; the file then keeps what it held.
bool write(const TSimLogger &logger, const TSimCollectArea &area, const TSimRecordRange &range,
    bool startsPoll, QString &error);

// The text of a server time as the files carry it, such as 2007-06-30 14:05:00.
QString timeText(qint64 time);

} // namespace AreaDataFile

} // namespace commserver
