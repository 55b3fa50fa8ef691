#pragma once
// The stand-in station the program benchmarks run: a QL1 Series whose program started some time
// before a fixed now, made as the server makes it on a start, and read as Monitor Data reads it.
#include "platform/ServerTime.h"
#include "stand-ins/commserver/world/SimLogger.h"

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <optional>

namespace commserver {

inline qint64 benchNow()
{
    qint64 time = 0;
    vmrSetTimeComponents(&time, 2026, 6, 2, 12, 0, 0, 0);
    return time;
}

inline TSimLogger benchStation(const std::optional<TSimProgramData> &data, qint64 ran)
{
    return TSimLogger(QStringLiteral("QL1_Orchard"), ldiQL1, 7, benchNow() - ran, data);
}

// The sum of the named public values at a time, so that none of the reads is optimized away.
inline double readPublic(
    const TSimLogger &station, std::initializer_list<const char *> names, qint64 at)
{
    double sum = 0;
    for (const char *name : names)
        sum += station.read(QStringLiteral("Public"), QLatin1String(name), {}, 1, at)
                   .values.value(0)
                   .toDouble();
    return sum;
}

// "All data" of a table: every record it holds, oldest first, as a collection reads them. Returns
// how many there were.
inline qint64 readAllRecords(const TSimLogger &station, const QString &tableName)
{
    const TSimTable &table = *station.table(tableName);
    const quint32 newest = station.newestRecord(table, benchNow()).value_or(0);
    const quint32 oldest = TSimLogger::oldestRecord(table, newest);
    for (quint32 number = oldest; number <= newest; ++number)
        benchmark::DoNotOptimize(station.record(table, number));
    return newest + 1 - oldest;
}

} // namespace commserver
