#pragma once
// The data files the server writes for its collect areas. An area of a table-based logger gets a
// table-format text file: four header lines (file information, field names, units, processing),
// then one line per record: its time stamp in double quotes, its number and its values, all
// separated by commas. Areas of array-based loggers get array-format lines: the values alone.
// A poll that replaces an area's file writes a file beside it, which replaces it when the poll
// succeeds, so a poll that fails or is stopped leaves the old file whole.
#include "stand-ins/commserver/world/SimCollectAreas.h"

#include <QString>

namespace commserver {

namespace AreaDataFile {

// Writes the records of the range to the file at path: appended, or in place of what it held
// when fresh (a table file gets its header when it is new or empty); appended to a file cut in
// its last line, they start on a line of their own. The records are produced and written one at
// a time; nothing is written for an empty range. A file under the name the server chose is the
// user's alone, one a client named is made as the umask says. False, with the reason in error,
// when the file could not be written; the file then keeps what it held.
bool write(const TSimLogger &logger, const TSimCollectArea &area, const TSimRecordRange &range,
    const QString &path, bool fresh, QString &error);

// One record's line as the data file carries it, with its end.
QByteArray recordLine(const TSimTable &table, const TSimRecord &record, bool tableFormat);

// The file beside path that a poll replacing path writes.
QString rewriteFile(const QString &path);
// The rewrite takes the place of path, when there is one; false, with the reason in error and
// the rewrite removed, when it cannot.
bool replace(const QString &path, const QString &rewrite, QString &error);

// The data file at from goes to to, in place of any file there; true when it went or there was
// none, else false with the reason in error and the file where it was.
bool move(const QString &from, const QString &to, QString &error);
// What the area knows of the file at from (the file it writes, has collected into or had collected
// into before a reset) it knows of the same file at to.
void follow(TSimCollectArea &area, const QString &from, const QString &to);

// The text of a server time as the files carry it, such as 2007-06-30 14:05:00.
QString timeText(qint64 time);

} // namespace AreaDataFile

} // namespace commserver
