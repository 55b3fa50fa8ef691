#pragma once
// What a stand-in logger holds, as the collection page must bring it into the user's file: the
// records of an array logger's table as array-format lines, and the three data tables of the
// product's table logger written as the server writes them and merged with each table's
// options. Lines are compared without their line feed.
#include "client/datafile/TableFileToArrayFile.h"
#include "stand-ins/commserver/datafiles/AreaDataFile.h"
#include "stand-ins/commserver/world/SimLogger.h"

#include <QFile>
#include <gtest/gtest.h>

namespace StandInRecords {

inline QList<QByteArray> fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> all = file.readAll().split('\n');
    all.removeLast();
    return all;
}

// Records first to newest of the table as array-format lines.
inline QList<QByteArray> arrayLines(
    const commserver::TSimLogger &logger, const QString &tableName, quint32 first, quint32 newest)
{
    const commserver::TSimTable &table = *logger.table(tableName);
    QList<QByteArray> lines;
    for (quint32 n = first; n <= newest; ++n)
        lines.append(
            commserver::AreaDataFile::recordLine(table, logger.record(table, n), false).chopped(1));
    return lines;
}

// Every record of the three tables the logger holds at the time, merged in time order into
// array-format lines; the table files and the merged file are made in folder.
inline QList<QByteArray> mergedTableLines(
    const commserver::TSimLogger &logger, qint64 now, const QString &folder)
{
    TTableFileToArrayFile converter;
    const struct
    {
        const char *table;
        quint32 id;
        bool times;
        int position;
    } tables[] = {{"Table5", 5, true, 0}, {"Table15", 15, false, 1}, {"Table25", 25, true, 2}};
    for (const auto &table : tables) {
        const commserver::TSimTable &simTable = *logger.table(table.table);
        commserver::TSimCollectArea area;
        area.table = table.table;
        const std::optional<quint32> newest = logger.newestRecord(simTable, now);
        const QString path = folder + '/' + table.table;
        QFile::remove(path);
        QString error;
        if (newest) {
            EXPECT_TRUE(
                commserver::AreaDataFile::write(logger, area, {0, *newest + 1}, path, true, error))
                << error.toStdString();
        }
        TCustomCSVOptions &options = converter.addDataFile(path, table.position)->CSVOptions;
        options.array_id_mask = table.id;
        options.timestamp_year = options.timestamp_julian_day = table.times;
        options.timestamp_hour_min = options.timestamp_seconds = table.times;
        options.embedded_hour_min = options.embedded_seconds = table.times;
        options.midnight_is_2400 = table.id == 25;
    }
    const QString merged = folder + QStringLiteral("/merged.dat");
    EXPECT_TRUE(converter.mergeFiles(merged, false));
    return fileLines(merged);
}

} // namespace StandInRecords
