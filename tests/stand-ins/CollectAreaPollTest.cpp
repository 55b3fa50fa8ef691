// Polls of the stand-in's collect areas: the records an area has not collected yet go to its
// output file, a table-format text file for table-based loggers, and then count as collected.
#include "platform/ServerTime.h"
#include "stand-ins/commserver/ServerState.h"
#include "stand-ins/commserver/datafiles/AreaDataFile.h"
#include "stand-ins/commserver/datafiles/AreaMarks.h"
#include "stand-ins/commserver/datafiles/AreaPolls.h"
#include "stand-ins/commserver/world/SimValues.h"
#include "tests/stand-ins/LoggersOnServerTime.h"
#include "tests/stand-ins/StandInClock.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace commserver;

namespace {

const QString Logger = QStringLiteral("QL95_Field");

// Splits at CR LF, so the ending after the last line leaves an empty piece, which is dropped: the
// size is then the number of lines. A file that cannot be opened gives an empty list.
QStringList lines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList read = QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"));
    if (!read.isEmpty() && read.last().isEmpty())
        read.removeLast();
    return read;
}

class CollectAreaPollTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(state.open(work.path(), true).isEmpty());
        // The records' times below are counted from the start.
        startClockShownByEveryLogger(state, startTime());
        // A minute gives the 5 s table 12 records (0 to 11), the 15 s table 4 and the 25 s table
        // 2; the counts below rest on this.
        state.advanceClock(60 * Second);
    }
    void TearDown() override { state.close(); }

    // Returns a snapshot: a later poll does not show in it, so the tests ask again after each
    // step. The area must exist, as the result of find is dereferenced. The callback returns false
    // because it only reads, while set below returns true after a change.
    TSimCollectArea area(const QString &station, const QString &name)
    {
        TSimCollectArea copy;
        state.collectAreas(station, [&](TSimCollectAreas &areas) {
            copy = *areas.find(name);
            return false;
        });
        return copy;
    }

    void set(const QString &station, const QString &name, quint32 id, const QByteArray &value)
    {
        state.collectAreas(station, [&](TSimCollectAreas &areas) {
            EXPECT_EQ(areas.set(*areas.find(name), id, value), TSimCollectAreas::SettingSet);
            return true;
        });
    }

    TempDir work;
    TServerState state;
};

TEST_F(CollectAreaPollTest, APollWritesTheRecordsNotYetCollectedAsATableFile)
{
    // Asked for as "data5s", the area still answers as "Data5s": the name is matched without
    // regard to case.
    const AreaPolls::TAreaPoll poll = AreaPolls::pollArea(state, Logger, QStringLiteral("data5s"));
    EXPECT_EQ(poll.outcome, AreaPolls::Collected);
    EXPECT_EQ(poll.area, "Data5s");
    // Records 0 to 11 (12:00:05 to 12:01:00), eight values each.
    EXPECT_EQ(poll.valuesExpected, 96u);
    EXPECT_EQ(poll.valuesStored, 96u);

    const QString path = area(Logger, "Data5s").outputPath();
    EXPECT_EQ(path, work.file("QL95_Field_Data5s.dat"));
    QStringList file = lines(path);
    // Four heading lines come before the 12 records.
    ASSERT_EQ(file.size(), 4 + 12);
    EXPECT_EQ(file[0], R"("Orvane table file","QL95_Field","QL95","Data5s")");
    EXPECT_EQ(file[1],
        R"("TIMESTAMP","RECORD","BattV","AirTC_Avg","RH","Counter","AirTC_Max",)"
        R"("AirTC_TMx","AirTC_Min","AirTC_TMn")");
    EXPECT_EQ(file[3], R"("","","Smp","Avg","Smp","Smp","Max","TMx","Min","TMn")");

    const std::shared_ptr<const TSimLogger> logger = state.logger(Logger);
    const TSimTable &table = *logger->table(QStringLiteral("Data5s"));
    // The last line is compared with the logger's own record 11. Stamp and number take the first
    // two tokens, so value i stands in token i + 2: token 5 is values[3], token 7 is values[5].
    const TSimRecord last = logger->record(table, 11);
    const QStringList tokens = file.last().split(QLatin1Char(','));
    ASSERT_EQ(tokens.size(), 10);
    EXPECT_EQ(tokens[0], "\"2026-06-01 12:01:00\"");
    EXPECT_EQ(tokens[1], "11");
    EXPECT_DOUBLE_EQ(tokens[2].toDouble(), last.values[0][0].toDouble());
    EXPECT_EQ(tokens[5], QString::number(last.values[3][0].toLongLong()));
    EXPECT_EQ(tokens[7], '"' + AreaDataFile::timeText(last.values[5][0].toLongLong()) + '"');
    EXPECT_EQ(area(Logger, "Data5s").numberSetting(TSimCollectArea::TableLastRecNo), 11u);

    // The next poll appends only what came since.
    state.advanceClock(10 * Second);
    // Ten seconds bring records 12 and 13, 2 × 8 = 16 values; the poll after it finds nothing new
    // and leaves the file as it is.
    EXPECT_EQ(AreaPolls::pollArea(state, Logger, QStringLiteral("Data5s")).valuesStored, 16u);
    file = lines(path);
    ASSERT_EQ(file.size(), 4 + 14);
    EXPECT_TRUE(file.last().startsWith("\"2026-06-01 12:01:10\",13,"));
    EXPECT_EQ(AreaPolls::pollArea(state, Logger, QStringLiteral("Data5s")).valuesStored, 0u);
    EXPECT_EQ(lines(path).size(), 4 + 14);
}

TEST_F(CollectAreaPollTest, TwoPollsPlannedAtOnceStoreEachRecordOnce)
{
    const QString name = QStringLiteral("Data5s");
    // pending only plans: it moves no mark, so both plans begin at record 0, the first with 12
    // records and the second with 14.
    const AreaPolls::TAreaRecords first = *AreaPolls::pending(state, Logger, name);
    state.advanceClock(10 * Second);
    const AreaPolls::TAreaRecords second = *AreaPolls::pending(state, Logger, name);
    ASSERT_EQ(second.first, first.first);
    ASSERT_EQ(second.count, first.count + 2);

    // The longer plan is stored first and brings records 0 to 13. The shorter one then holds
    // nothing new, and store must skip its 12 records instead of appending them again.
    EXPECT_EQ(AreaPolls::store(state, Logger, second), AreaPolls::Collected);
    EXPECT_EQ(AreaPolls::store(state, Logger, first), AreaPolls::Collected)
        << "records another poll stored are not an error";
    const QStringList file = lines(area(Logger, name).outputPath());
    ASSERT_EQ(file.size(), 4 + 14);
    EXPECT_TRUE(file.last().startsWith("\"2026-06-01 12:01:10\",13,"));
}

TEST_F(CollectAreaPollTest, FirstPollSettingsResetAndReplacingTheFile)
{
    // A clone takes only the newest record at its first poll.
    state.collectAreas(Logger, [](TSimCollectAreas &areas) {
        return areas.clone(QStringLiteral("Data15s"), QStringLiteral("Data15s_Cloned"), {1, 2})
            == TSimCollectAreas::Cloned;
    });
    AreaPolls::pollArea(state, Logger, QStringLiteral("Data15s_Cloned"));
    // Four records are there (12:00:15 to 12:01:00) and the poll takes number 3 alone, so the file
    // has 4 + 1 lines.
    QStringList file = lines(area(Logger, "Data15s_Cloned").outputPath());
    ASSERT_EQ(file.size(), 5);
    EXPECT_TRUE(file.last().startsWith("\"2026-06-01 12:01:00\",3,"));

    // At most two records a poll; the file replaced each time.
    set(Logger, "Data5s", TSimCollectArea::TableMaxRecordsToPoll, SimValues::uint4(2));
    set(Logger, "Data5s", TSimCollectArea::DataFileOption,
        SimValues::uint4(TSimCollectArea::ReplaceFile));
    const QString path = area(Logger, "Data5s").outputPath();
    // The first poll takes records 0 and 1, the second 2 and 3. As the second replaces the file,
    // it holds 4 + 2 lines and begins with record 2, stamped 3 × 5 s after the start.
    AreaPolls::pollArea(state, Logger, QStringLiteral("Data5s"));
    AreaPolls::pollArea(state, Logger, QStringLiteral("Data5s"));
    file = lines(path);
    ASSERT_EQ(file.size(), 6);
    EXPECT_TRUE(file[4].startsWith("\"2026-06-01 12:00:15\",2,"));

    // A reset collects from the oldest record again.
    state.collectAreas(
        Logger, [](TSimCollectAreas &areas) { return areas.reset(QStringLiteral("Data5s")); });
    AreaPolls::pollArea(state, Logger, QStringLiteral("Data5s"));
    EXPECT_TRUE(lines(path)[4].startsWith("\"2026-06-01 12:00:05\",0,"));
}

TEST_F(CollectAreaPollTest, OutcomesOfPollsThatCollectNothing)
{
    EXPECT_EQ(AreaPolls::pollArea(state, Logger, QStringLiteral("Nowhere")).outcome,
        AreaPolls::NoSuchArea);
    // A port without collect areas gives the same outcome as an unknown area name.
    EXPECT_EQ(
        AreaPolls::pollArea(state, QStringLiteral("ComPort_1"), QStringLiteral("Public")).outcome,
        AreaPolls::NoSuchArea);

    state.station(Logger, [](TSimStation &station, const TSimDevice &) {
        station.failure = TSimFailure::Busy;
        return false;
    });
    EXPECT_EQ(AreaPolls::pollArea(state, Logger, QStringLiteral("Data5s")).outcome,
        AreaPolls::LoggerBusy);
    // The failure is taken back first, or the poll below would stop at LoggerBusy and never reach
    // the file.
    state.station(Logger, [](TSimStation &station, const TSimDevice &) {
        station.failure = TSimFailure::None;
        return false;
    });

    // A file the server cannot write: nothing counts as collected.
    set(Logger, "Data5s", TSimCollectArea::DataFileOutputName,
        SimValues::ascii(work.file("missing/folder/data.dat")));
    EXPECT_EQ(AreaPolls::pollArea(state, Logger, QStringLiteral("Data5s")).outcome,
        AreaPolls::FileFailure);
    // Twelve records were due, so a mark moved in spite of the failure would show 11 here.
    EXPECT_EQ(area(Logger, "Data5s").numberSetting(TSimCollectArea::TableLastRecNo), 0u);
}

TEST_F(CollectAreaPollTest, AStationPollCollectsEveryScheduledArea)
{
    const QList<AreaPolls::TAreaPoll> polls = AreaPolls::pollStation(state, Logger);
    QStringList names;
    for (const AreaPolls::TAreaPoll &poll : polls) {
        names.append(poll.area);
        EXPECT_EQ(poll.outcome, AreaPolls::Collected);
    }
    // The comparison fixes the order of the polls as well as the set of areas.
    EXPECT_EQ(names, (QStringList {"Public", "Status", "Data5s", "Data15s", "Data25s"}));
    // Records come at 25 s and 50 s of the minute, hence two.
    EXPECT_EQ(lines(work.file("QL95_Field_Data25s.dat")).size(), 4 + 2);
    // Public keeps only its newest record; Status's texts are written as texts.
    EXPECT_EQ(lines(work.file("QL95_Field_Public.dat")).size(), 4 + 1);
    EXPECT_TRUE(lines(work.file("QL95_Field_Status.dat"))
                    .last()
                    .contains(R"("QL95_Field","CPU:Default.dld","Compiled without errors.")"));

    // An array-based logger's final-storage area gets array-format lines: the values alone.
    AreaPolls::pollArea(state, QStringLiteral("QL5_Weir"), QStringLiteral("final_storage_1"));
    // No heading lines here: the first line already holds values, and so the 4 lines are 4 arrays.
    const QStringList array = lines(work.file("QL5_Weir_final_storage_1.dat"));
    ASSERT_EQ(array.size(), 4);
    EXPECT_TRUE(array[0].startsWith("101,")) << array[0].toStdString();
}

} // namespace

// A client that could not keep what a collection took puts the area back to the last record it
// holds; an area told to add new data to its file after a reset no poll followed goes back to
// what its file holds.
TEST_F(CollectAreaPollTest, AClientMovesAMarkBackAndAddingNewDataUndoesAnUnpolledReset)
{
    const QString name = QStringLiteral("Data5s");
    const auto change
        = [&](const QString &station, const QString &areaName, quint32 id, quint32 value) {
              // Starts as a failure, so an outcome that the callback never sets cannot pass for
              // SettingSet.
              TSimCollectAreas::SetOutcome outcome = TSimCollectAreas::UnknownSetting;
              state.collectAreas(station, [&](TSimCollectAreas &areas) {
                  // changeSetting is what this test looks at: besides storing the value it must
                  // move nextRecord, the place where the next poll begins.
                  outcome = AreaMarks::changeSetting(
                      areas, *areas.find(areaName), id, SimValues::uint4(value));
                  return true;
              });
              return outcome;
          };
    const auto reset = [&] {
        state.collectAreas(Logger, [&](TSimCollectAreas &areas) { return areas.reset(name); });
    };
    ASSERT_EQ(AreaPolls::pollArea(state, Logger, name).outcome, AreaPolls::Collected);
    ASSERT_EQ(area(Logger, name).nextRecord, 12u);

    // Record 5 as the last one held makes 6 the next to collect, and pending starts there.
    EXPECT_EQ(
        change(Logger, name, TSimCollectArea::TableLastRecNo, 5), TSimCollectAreas::SettingSet);
    EXPECT_EQ(area(Logger, name).nextRecord, 6u);
    EXPECT_EQ(area(Logger, name).numberSetting(TSimCollectArea::TableLastRecNo), 5u);
    EXPECT_EQ(AreaPolls::pending(state, Logger, name)->first, 6u);
    // 0, as a reset leaves it: nothing collected.
    EXPECT_EQ(
        change(Logger, name, TSimCollectArea::TableLastRecNo, 0), TSimCollectAreas::SettingSet);
    EXPECT_FALSE(area(Logger, name).nextRecord.has_value());
    // A final-storage area's place is the server's own.
    EXPECT_NE(change(QStringLiteral("QL5_Weir"), QStringLiteral("final_storage_1"),
                  TSimCollectArea::TableLastRecNo, 5),
        TSimCollectAreas::SettingSet);

    // With no next record the poll starts over at record 0 and ends with 12 as the next, the value
    // that the options below give back or not.
    ASSERT_EQ(AreaPolls::pollArea(state, Logger, name).outcome, AreaPolls::Collected);
    // Collecting everything again into the file keeps the reset; adding new data undoes it.
    const struct
    {
        quint32 option;
        std::optional<quint32> next;
    } options[] = {{TSimCollectArea::AllData, std::nullopt}, {TSimCollectArea::AppendNewData, 12u}};
    // Each round resets the area anew. After AllData nextRecord must still be empty; the second
    // reset then finds it empty, and AppendNewData must all the same bring back 12, which two
    // resets in a row have not lost.
    for (const auto &option : options) {
        reset();
        EXPECT_EQ(change(Logger, name, TSimCollectArea::DataFileOption, option.option),
            TSimCollectAreas::SettingSet);
        EXPECT_EQ(area(Logger, name).nextRecord, option.next) << option.option;
    }
    // Once a poll followed the reset, its records are what the file holds.
    reset();
    ASSERT_EQ(AreaPolls::pollArea(state, Logger, name).outcome, AreaPolls::Collected);
    EXPECT_EQ(change(Logger, name, TSimCollectArea::DataFileOption, TSimCollectArea::AppendNewData),
        TSimCollectAreas::SettingSet);
    EXPECT_EQ(area(Logger, name).nextRecord, 12u);
}
