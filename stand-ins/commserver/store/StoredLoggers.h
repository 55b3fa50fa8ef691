#pragma once
// How the simulated loggers are written into the working folder, so that the world goes on
// across restarts: per logger (by device id) its program start, its seed, each data table's
// origin and the clock sets it logged through, how far its program's run had got and the values
// users wrote to its variables, then how far each of its own collect areas has
// collected (with, only while it has yet to take the collected file's place, the file of a poll
// that replaced it, and while a poll that replaces it is under way, the file it writes), and the
// areas, its own and those sessions made, whose data files go by the station's name (those of the
// areas sessions made marked apart). Names and paths travel in hexadecimal so that any of them
// survives.
#include "stand-ins/commserver/store/StateStore.h"
#include "stand-ins/commserver/world/SimCollectAreas.h"
#include "stand-ins/commserver/world/SimLogger.h"

#include <QByteArray>
#include <QIODevice>
#include <QMap>
#include <QSet>

#include <optional>

namespace commserver {

struct TStoredLogger
{
    TSimLoggerState state;
    QMap<QString, TSimAreaMark> areas;
    // By area name: known before the area writes its file, so that the file follows the station's
    // name and goes with the station even when the area is long gone.
    QSet<QString> dataFiles;
    // Those of them that areas a session made (a clone, an input-locations area) write: such a
    // file goes with its area, and one a stopped server left goes at its next start.
    QSet<QString> sessionFiles;
};

using TStoredLoggers = QMap<quint32, TStoredLogger>;

namespace StoredLoggers {

QByteArray write(const TStoredLoggers &loggers);
// The loggers stored in the text, but none of whose lines one could not be read (told in
// damage).
TStoredLoggers read(QIODevice &file, TStateStore::TDamage &damage);

} // namespace StoredLoggers

} // namespace commserver
