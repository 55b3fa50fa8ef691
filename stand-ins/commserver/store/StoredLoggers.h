#pragma once
// How the simulated loggers are written into the working folder, so that the world goes on
// across restarts: per logger (by device id) its program start, its seed, each data table's
// origin and the clock sets it logged through, then how far each of its own collect areas has
// collected (with, only while it has yet to take the collected file's place, the file of a poll
// that replaced it, and while a poll that replaces it is under way, the file it writes). Names and
// paths travel in hexadecimal so that any of them survives.
#include "stand-ins/commserver/world/SimCollectAreas.h"
#include "stand-ins/commserver/world/SimLogger.h"

#include <QByteArray>
#include <QIODevice>
#include <QMap>

#include <optional>

namespace commserver {

struct TStoredLogger
{
    TSimLoggerState state;
    QMap<QString, TSimAreaMark> areas;
};

using TStoredLoggers = QMap<quint32, TStoredLogger>;

namespace StoredLoggers {

QByteArray write(const TStoredLoggers &loggers);
// None for a text that is not a well-formed set of loggers.
std::optional<TStoredLoggers> read(QIODevice &file);

} // namespace StoredLoggers

} // namespace commserver
