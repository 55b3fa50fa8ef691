// The table files that the stand-in server writes at a poll merge as the collection page merges
// them: every record once, in time order, the embedded maximum and minimum times converted.
#include "client/datafile/TableFileToArrayFile.h"
#include "platform/ServerTime.h"
#include "stand-ins/commserver/ServerState.h"
#include "stand-ins/commserver/datafiles/AreaPolls.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(TableMergeStandIn, APollsTableFilesMergeInTimeOrder)
{
    TempDir work;
    commserver::TServerState state;
    ASSERT_TRUE(state.open(work.path(), true).isEmpty());
    qint64 start = 0;
    vmrSetTimeComponents(&start, 2026, 6, 1, 23, 58, 0, 0);
    state.startClockAt(start);
    // Across midnight, so the 2400 of the first table's options shows.
    state.advanceClock(240 * commserver::TSimClock::Second);

    const QString station = QStringLiteral("QL95_Field");
    struct
    {
        const char *area;
        quint32 id;
        bool times;
        int position;
    } const tables[]
        = {{"Data25s", 25, true, 2}, {"Data5s", 5, true, 0}, {"Data15s", 15, false, 1}};
    TTableFileToArrayFile converter;
    qsizetype records = 0;
    for (const auto &table : tables) {
        const commserver::AreaPolls::TAreaPoll poll
            = commserver::AreaPolls::pollArea(state, station, table.area);
        ASSERT_EQ(poll.outcome, commserver::AreaPolls::Collected) << table.area;
        QString path;
        state.collectAreas(station, [&](commserver::TSimCollectAreas &areas) {
            path = areas.find(QString::fromLatin1(table.area))->outputPath();
            return false;
        });
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        records += file.readAll().count('\n') - 4;
        TCustomCSVOptions &options = converter.addDataFile(path, table.position)->CSVOptions;
        options.array_id_mask = table.id;
        options.timestamp_year = options.timestamp_julian_day = table.times;
        options.timestamp_hour_min = options.timestamp_seconds = table.times;
        options.embedded_hour_min = options.embedded_seconds = table.times;
        options.midnight_is_2400 = table.id == 25;
    }
    state.close();

    int errors = 0;
    converter.OnError = [&](QObject *) { ++errors; };
    const QString output = work.file("merged.dat");
    ASSERT_TRUE(converter.mergeFiles(output, false));
    EXPECT_EQ(errors, 0) << converter.lastError.toStdString();

    QFile merged(output);
    ASSERT_TRUE(merged.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = merged.readAll().split('\n');
    ASSERT_EQ(lines.size() - 1, records);
    bool midnight = false;
    long previous = 0;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].trimmed().split(',');
        ASSERT_GE(fields.size(), 2) << lines[i].constData();
        if (fields[0] == "15") {
            // Values only: the two embedded times give empty values.
            EXPECT_EQ(fields.size(), 1 + 8);
            continue;
        }
        // Id, year, day, hour-minute, seconds and eight values, two of them times that became
        // hour-minute and seconds each.
        ASSERT_EQ(fields.size(), 5 + 10) << lines[i].constData();
        midnight = midnight || fields[3] == "2400";
        const long day = fields[3] == "2400" ? fields[2].toLong() + 1 : fields[2].toLong();
        const long hourMinute = fields[3] == "2400" ? 0 : fields[3].toLong();
        const long at = (day * 10000 + hourMinute) * 100 + fields[4].toLong();
        EXPECT_GE(at, previous) << lines[i].constData();
        previous = at;
    }
    EXPECT_TRUE(midnight);
}
