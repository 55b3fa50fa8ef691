// The simulated world as a first start creates it and as it goes on across restarts of the
// server: the product's own dataloggers in the default network, the arrays an array-based
// logger's labels program lists (time fields included), and program starts, record numbers and
// collected records that continue on the same working folder.
#include "messaging/wire/VmrStream.h"
#include "messaging/wire/VmrTypes.h"
#include "platform/ServerTime.h"
#include "stand-ins/commserver/ServerState.h"
#include "stand-ins/commserver/datafiles/AreaDataFile.h"
#include "stand-ins/commserver/datafiles/AreaPolls.h"
#include "stand-ins/commserver/store/StoredLoggers.h"
#include "stand-ins/commserver/world/SimArrayProgram.h"
#include "tests/stand-ins/LoggersOnServerTime.h"
#include "tests/stand-ins/ShippedData.h"
#include "tests/stand-ins/StandInClock.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace commserver;

namespace {

const QString Weir = QStringLiteral("QL5_Weir");
const QString Meadow = QStringLiteral("QL40_Meadow");
const QString FinalStorage = QStringLiteral("final_storage_1");

qint64 at(int year, int month, int day, int hour, int minute, int second = 0)
{
    qint64 time = 0;
    vmrSetTimeComponents(&time, year, month, day, hour, minute, second, 0);
    return time;
}

QByteArray labelsProgram()
{
    QFile file(DataFolder + "/Orvane20Labels.dld");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

QList<QByteArray> fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    lines.removeLast();
    for (QByteArray &line : lines)
        line.chop(1);
    return lines;
}

QList<QByteArray> arrayLines(const TSimLogger &logger, quint32 first, quint32 count)
{
    const TSimTable &table = *logger.table(FinalStorage);
    QList<QByteArray> lines;
    for (quint32 n = first; n < first + count; ++n)
        lines.append(AreaDataFile::recordLine(table, logger.record(table, n), false).chopped(2));
    return lines;
}

QByteArray setting(const TSimStation &station, quint32 id)
{
    return station.settings.value(id);
}

TEST(DefaultNetwork, HoldsTheProductsOwnLoggersSetUpAsTheSetUpFormDoes)
{
    TServerState state;
    state.setAppDirectory(DataFolder);
    ASSERT_EQ(state.open(QString(), true), QString());
    const std::optional<TSimDevice> meadow = state.device(Meadow);
    ASSERT_TRUE(meadow);
    EXPECT_EQ(meadow->type, quint32(ldiQL40));
    // On a port of its own, behind a packet-network port of its own, as the form lays it out.
    const QList<TSimDevice> devices = state.network().devices();
    qsizetype index = 0;
    while (devices[index].name != Meadow)
        ++index;
    ASSERT_GE(index, 2);
    EXPECT_EQ(devices[index - 1].type, quint32(ldiZorvikPort));
    EXPECT_EQ(devices[index - 1].level + 1, devices[index].level);
    EXPECT_EQ(devices[index - 2].type, quint32(ldiComPort));
    EXPECT_EQ(devices[index - 2].name, "ComPort_2");
    EXPECT_EQ(devices[index - 2].level, 0u);
    EXPECT_TRUE(index + 1 == devices.size() || devices[index + 1].level == 0);

    QStringList tables;
    for (const TSimTable &table : state.logger(Meadow)->tables())
        tables.append(table.name);
    EXPECT_EQ(tables, QStringList({"Public", "Status", "Table5", "Table15", "Table25"}));
    EXPECT_EQ(state.device(Weir)->type, quint32(ldiQL5));

    const struct
    {
        QString station;
        quint32 baudRate;
        QString program;
    } cases[] = {{Meadow, 115200, "Default.dld"}, {Weir, 9600, "Orvane20Labels.dld"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.station.toStdString());
        state.station(c.station, [&](TSimStation &station, const TSimDevice &) {
            TVmrStream baud(setting(station, 70));
            EXPECT_EQ(baud.readUInt4(), c.baudRate);
            EXPECT_EQ(station.program.name, c.program);
            return false;
        });
    }
    state.station(Meadow, [&](TSimStation &station, const TSimDevice &) {
        TVmrStream address(setting(station, 55));
        EXPECT_EQ(address.readUint2(), 1);
        return false;
    });
    // The labels program names QL5_Weir's input locations for every window, and each measures
    // what its label says: the case temperature is the enclosure's.
    state.station(Weir, [&](TSimStation &station, const TSimDevice &) {
        TVmrStream labels(setting(station, 38));
        EXPECT_EQ(labels.readInt4(), 2);
        EXPECT_EQ(labels.readUint2(), 1);
        EXPECT_EQ(labels.readUnicodeString(), "Supply_V");
        EXPECT_EQ(labels.readUint2(), 2);
        EXPECT_EQ(labels.readUnicodeString(), "Case_C");
        return false;
    });
    EXPECT_EQ(state.station("ComPort_2",
                  [&](TSimStation &station, const TSimDevice &) {
                      TVmrStream port(setting(station, 15));
                      EXPECT_EQ(port.readByteArray(), "ttyS1");
                      return false;
                  }),
        TServerState::StationChange::Kept);
}

TEST(ArrayProgram, RecordsHoldTheArraysTheLabelsProgramListsWithTheirTimes)
{
    const std::optional<TSimProgramData> program = SimArrayProgram::read(labelsProgram());
    ASSERT_TRUE(program);
    // The program starts at 21:30; each array stores at its first boundary after it, over what
    // it measured since: hourly array 101 from 22:00, daily 102 at the end of that day.
    const TSimLogger logger(Weir, ldiQL5, 7, at(2026, 12, 13, 21, 30), program);
    const TSimTable &table = *logger.table(FinalStorage);
    const struct
    {
        quint32 number;
        qint64 time;
        QByteArray start;
    } cases[] = {
        {0, at(2026, 12, 13, 22, 0), "101,2026,347,2200,"},
        {1, at(2026, 12, 13, 23, 0), "101,2026,347,2300,"},
        {2, at(2026, 12, 14, 0, 0), "101,2026,347,2400,"},
        {3, at(2026, 12, 14, 0, 0), "102,347,2400,"},
        {4, at(2026, 12, 14, 1, 0), "101,2026,348,100,"},
        {27, at(2026, 12, 15, 0, 0), "101,2026,348,2400,"},
        {28, at(2026, 12, 15, 0, 0), "102,348,2400,"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(TSimLogger::recordTime(table, c.number), c.time);
        const QByteArray line = arrayLines(logger, c.number, 1).first();
        EXPECT_TRUE(line.startsWith(c.start)) << line.toStdString();
        // Array 101 holds two values after its three time fields, 102 two after its two.
        EXPECT_EQ(line.count(','), c.start.startsWith("101") ? 5 : 4) << line.toStdString();
    }
    EXPECT_EQ(logger.newestRecord(table, at(2026, 12, 14, 0, 30)), 3u);
    EXPECT_EQ(TSimLogger::firstRecordFrom(table, at(2026, 12, 14, 0, 0, 1)), 4u);
    EXPECT_FALSE(logger.newestRecord(table, at(2026, 12, 13, 21, 59)));

    const QList<QByteArray> day = arrayLines(logger, 4, 23);
    for (const QByteArray &line : day)
        EXPECT_TRUE(line.startsWith("101,2026,348,")) << line.toStdString();

    // Without a labels program the logger keeps its plain arrays.
    EXPECT_FALSE(SimArrayProgram::read("BEGIN\r\n  SCAN 60\r\nEND\r\n"));
    const TSimLogger plain(Weir, ldiQL5, 7, at(2026, 12, 13, 21, 30));
    EXPECT_TRUE(plain.table(FinalStorage)->arrays.isEmpty());
}

class WorldGoesOnTest : public ::testing::Test
{
protected:
    // A server opened on the work folder at the time, its clock standing there; on a first start
    // its loggers have logged for the time given.
    std::unique_ptr<TServerState> start(qint64 time, qint64 firstStartLogging = 0)
    {
        auto state = std::make_unique<TServerState>();
        state->setAppDirectory(DataFolder);
        state->moveClockTo(time);
        EXPECT_EQ(state->open(work.path(), true, firstStartLogging), QString());
        return state;
    }

    // The program, sent to the station, runs there from now on.
    static void send(TServerState &state, const QString &station, const QByteArray &program)
    {
        const QString name = station + ".dld";
        state.station(station, [&](TSimStation &kept, const TSimDevice &device) {
            return TSimStations::loadProgram(
                kept, device.type, name, program, VmrTimetoDateTime(state.clock().now()))
                .compiled;
        });
        state.programStarted(station, name, name + " compiled");
    }

    // Sets the area to collect into the file, added to it or in its place, and when asked
    // collects it and tells what the poll took.
    AreaPolls::TAreaRecords collect(TServerState &state, const QString &station,
        const QString &area, const QString &file, quint32 option = TSimCollectArea::AppendNewData,
        bool poll = true)
    {
        state.collectAreas(station, [&](TSimCollectAreas &areas) {
            TSimCollectArea *found = areas.find(area);
            areas.set(*found, TSimCollectArea::DataFileOutputName, [&] {
                TVmrStream name;
                name.appendAsciiString(file);
                return name.data();
            }());
            areas.set(*found, TSimCollectArea::DataFileOption, [&] {
                TVmrStream value;
                value.appendUInt4(option);
                return value.data();
            }());
            return true;
        });
        const AreaPolls::TAreaRecords records = *AreaPolls::pending(state, station, area);
        if (poll) {
            EXPECT_EQ(AreaPolls::pollArea(state, station, area).outcome, AreaPolls::Collected);
        }
        return records;
    }

    TempDir work;
};

TEST_F(WorldGoesOnTest, ProgramStartRecordNumbersAndRecordsContinueAcrossARestart)
{
    const qint64 opened = at(2026, 12, 13, 21, 30);
    const QString file = work.path() + "/weir.dat";
    TSimLoggerState before;
    {
        const auto state = start(opened);
        // The program starts when the server first opened; the logger is made on first ask.
        state->logger(Weir);
        state->advanceClock(5 * Hour);
        before = state->logger(Weir)->state();
        const AreaPolls::TAreaRecords first = collect(*state, Weir, FinalStorage, file);
        // 22:00 to 02:00 hourly, and the first day's array at midnight.
        EXPECT_EQ(first.first, 0u);
        EXPECT_EQ(first.count, 6u);
        state->close();
    }
    {
        // Three hours later the logger has logged three more records meanwhile.
        const auto state = start(opened + 8 * Hour);
        const std::shared_ptr<const TSimLogger> logger = state->logger(Weir);
        EXPECT_EQ(logger->state().start, before.start);
        EXPECT_EQ(logger->state().seed, before.seed);
        const AreaPolls::TAreaRecords next = collect(*state, Weir, FinalStorage, file);
        EXPECT_EQ(next.first, 6u);
        EXPECT_EQ(next.count, 3u);
        EXPECT_EQ(fileLines(file), arrayLines(*logger, 0, 9));

        // A table keeps only so many records: after a long while the oldest are gone.
        state->close();
    }
    {
        const auto state = start(opened + 2000 * 24 * Hour);
        const std::shared_ptr<const TSimLogger> logger = state->logger(Weir);
        const TSimTable &table = *logger->table(FinalStorage);
        const AreaPolls::TAreaRecords records = *AreaPolls::pending(*state, Weir, FinalStorage);
        EXPECT_EQ(records.count, table.size);
        EXPECT_EQ(records.first + records.count - 1,
            *logger->newestRecord(table, opened + 2000 * 24 * Hour));
        state->close();
    }
}

// A program that counts its scans ("Count = Count + 1", a scan a second) and totals a flow meter's
// pulses reads the scans since it was sent an hour on, and after the server was closed and opened
// again later reads what the logger counted meanwhile: it ran on while the server was away.
TEST_F(WorldGoesOnTest, ACounterReadsTheScansSinceItsProgramStartedAcrossARestart)
{
    const QString orchard = QStringLiteral("QL1_Orchard");
    const QByteArray program = "'QL1 Series\r\nPublic Count\r\nPublic Flow\r\nPublic FlowSum\r\n"
                               "Units Flow=l\r\nDataTable(Table1,1,-1)\r\n"
                               "\tDataInterval(0,1,Min,-1)\r\n\tTotalize(1,Flow,FP2,0)\r\n"
                               "\tSample(1,FlowSum,IEEE4)\r\nEndTable\r\nBeginProg\r\n"
                               "\tScan(1,Sec,1,0)\r\n\t\tPulseCount(1,Flow,0,0.500000,0)\r\n"
                               "\t\tCount = Count + 1\r\n\t\tFlowSum = FlowSum + Flow\r\n"
                               "\t\tCallTable(Table1)\r\n\tNextScan\r\nEndProg\r\n";
    const qint64 sent = at(2026, 12, 13, 21, 30);
    auto state = start(sent);
    startClockShownByEveryLogger(*state, sent);
    send(*state, orchard, program);
    const auto value = [&](const char *name, qint64 now) {
        return state->logger(orchard)
            ->read(QStringLiteral("Public"), QLatin1String(name), {}, 1, now)
            .values.value(0)
            .toDouble();
    };
    state->advanceClock(Hour);
    EXPECT_EQ(value("Count", sent + Hour), 3600);
    const double hoursTotal = value("FlowSum", sent + Hour);
    state->close();

    const qint64 later = sent + 2 * Hour + 17 * Second;
    state = start(later);
    EXPECT_EQ(value("Count", later), 7217);
    // The meter ran on: about ten pulses of half a litre a second.
    const double total = value("FlowSum", later);
    EXPECT_GT(total, hoursTotal + 0.5 * 3600);
    EXPECT_EQ(value("FlowSum", later + Second), total + value("Flow", later + Second));
    state->close();
}

// A program sent to the array-based station starts its final storage again: the records it held
// go, and the new program's are numbered from 0, the same program sent again as much as another;
// a restart numbers on. New data takes each record once all the same (see ResendTest).
TEST_F(WorldGoesOnTest, AnArrayLoggerNumbersItsRecordsFromZeroAfterASendAndOnAcrossARestart)
{
    QFile generated(QStringLiteral(ORVANE_SOURCE_DIR "/tests/library/golden/QL5TD.DLD"));
    ASSERT_TRUE(generated.open(QIODevice::ReadOnly));
    const QByteArray program = generated.readAll();
    qint64 now = at(2026, 12, 13, 12, 0);
    auto state = start(now);
    const auto newest = [&] {
        const std::shared_ptr<const TSimLogger> logger = state->logger(Weir);
        return logger->newestRecord(*logger->table(FinalStorage), now);
    };
    newest();
    now += 10 * Hour;
    state->moveClockTo(now);
    // The labels program's hourly arrays since noon.
    ASSERT_GE(newest().value_or(0), 9u);
    for (int sent = 1; sent <= 2; ++sent) {
        SCOPED_TRACE(sent);
        send(*state, Weir, program);
        // Half past the second hour after the send: two hourly arrays.
        now = now / Hour * Hour + 2 * Hour + 30 * Minute;
        state->moveClockTo(now);
        EXPECT_EQ(newest(), 1u);
        state->close();
        state = start(now += Hour);
        EXPECT_EQ(newest(), 2u);
    }
    state->close();
}

// The newest record of every table of every logger of the network at the server's time.
QMap<QString, quint32> newestRecords(const TServerState &state)
{
    QMap<QString, quint32> newest;
    // The network comes as a copy, which must outlive the walk over its devices.
    const TSimNetwork network = state.network();
    for (const TSimDevice &device : network.devices()) {
        const std::shared_ptr<const TSimLogger> logger = state.logger(device.name);
        if (logger)
            for (const TSimTable &table : logger->tables())
                if (const std::optional<quint32> number
                    = logger->newestRecord(table, state.clock().now()))
                    newest.insert(device.name + "/" + table.name, *number);
    }
    return newest;
}

TEST_F(WorldGoesOnTest, EveryTablesRecordNumbersGoOnAcrossARestartAfterAProgramWasSent)
{
    const QString pump = QStringLiteral("QL7XTD_Pump");
    const qint64 opened = at(2026, 12, 13, 12, 0);
    QMap<QString, quint32> before;
    {
        const auto state = start(opened, 7 * 24 * Hour);
        state->advanceClock(Hour / 2);
        QFile generated(QStringLiteral(ORVANE_SOURCE_DIR "/tests/library/golden/QL7X.DLD"));
        ASSERT_TRUE(generated.open(QIODevice::ReadOnly));
        send(*state, pump, generated.readAll());
        ASSERT_EQ(state->logger(pump)->program(), "QL7XTD_Pump.dld");
        state->advanceClock(2 * Hour);
        before = newestRecords(*state);
        state->close();
    }
    const auto again = start(opened + 5 * Hour);
    EXPECT_EQ(again->logger(pump)->program(), "QL7XTD_Pump.dld");
    const QMap<QString, quint32> after = newestRecords(*again);
    EXPECT_EQ(after.keys(), before.keys());
    // The program's hourly table and the status beside it.
    EXPECT_TRUE(before.contains(pump + "/Table1"));
    EXPECT_TRUE(before.contains(pump + "/Status"));
    // Every table logged on meanwhile, numbering on from where it was.
    for (auto table = before.cbegin(); table != before.cend(); ++table)
        EXPECT_GT(after.value(table.key()), *table) << table.key().toStdString();
}

TEST_F(WorldGoesOnTest, AnAddressWrittenToALoggerIsKeptAcrossARestart)
{
    const QString ridge = QStringLiteral("QL60_Ridge");
    {
        const auto state = start(at(2026, 12, 13, 12, 0));
        ASSERT_EQ(state->station(ridge,
                      [](TSimStation &station, const TSimDevice &) {
                          station.address = 9;
                          return true;
                      }),
            TServerState::StationChange::Stored);
        state->close();
    }
    const auto state = start(at(2026, 12, 13, 13, 0));
    const TSimVariableRead read
        = state->logger(ridge)->read("Status", "ZorvikAddress", {}, 1, state->clock().now());
    EXPECT_EQ(read.values, QVariantList {qint64(9)});
    state->station(ridge, [](TSimStation &station, const TSimDevice &device) {
        EXPECT_EQ(TSimStations::failureOnPath(station, TDeviceTypeId(device.type)),
            TSimFailure::Unreachable);
        return false;
    });
}

TEST_F(WorldGoesOnTest, AFirstStartFindsAWeekOfRecordsStampedByEachLoggersClock)
{
    const qint64 opened = at(2026, 12, 13, 9, 17, 42);
    auto state = std::make_unique<TServerState>();
    state->setAppDirectory(DataFolder);
    state->moveClockTo(opened);
    ASSERT_EQ(state->open(work.path(), true, 7 * 24 * Hour), QString());
    const struct
    {
        QString station;
        QString area;
        // What a week leaves: a full table, or a week of hourly and daily arrays (the first
        // from 10:00 and at the end of the first day on).
        quint32 records;
    } cases[] = {{Meadow, "Table5", 2000}, {Weir, FinalStorage, 168 + 7}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.station.toStdString());
        const std::shared_ptr<const TSimLogger> logger = state->logger(c.station);
        const TSimTable &table = *logger->table(c.area);
        // One clock: what the clock page shows stamps the records and the status.
        QDateTime shown;
        state->station(c.station, [&](TSimStation &station, const TSimDevice &) {
            shown = station.clock.loggerTime(VmrTimetoDateTime(opened));
            return false;
        });
        const qint64 loggerNow = logger->loggerTime(opened);
        EXPECT_EQ(VmrTimetoDateTime(loggerNow), shown);
        EXPECT_GT(loggerNow, opened);
        const AreaPolls::TAreaRecords all = *AreaPolls::pending(*state, c.station, c.area);
        EXPECT_EQ(all.count, c.records);
        const qint64 newest = TSimLogger::recordTime(table, all.first + all.count - 1);
        EXPECT_LE(newest, loggerNow);
        EXPECT_GT(newest, loggerNow - table.interval);
    }

    // Set Clock takes the logger back to the server's time: its records go on from there,
    // numbered on, and New data brings each once.
    const QString file = work.path() + "/meadow.dat";
    const AreaPolls::TAreaRecords first = collect(*state, Meadow, "Table5", file);
    state->station(Meadow, [&](TSimStation &station, const TSimDevice &) {
        station.clock.set(VmrTimetoDateTime(opened));
        return true;
    });
    state->advanceClock(60 * Second);
    const std::shared_ptr<const TSimLogger> logger = state->logger(Meadow);
    const TSimTable &table = *logger->table("Table5");
    const AreaPolls::TAreaRecords next = collect(*state, Meadow, "Table5", file);
    EXPECT_EQ(next.first, first.first + first.count);
    EXPECT_EQ(next.count, 12u);
    EXPECT_EQ(TSimLogger::recordTime(table, next.first), opened + 5 * Second - 2 * Second);
    EXPECT_EQ(TSimLogger::recordTime(table, next.first + next.count - 1), opened + 58 * Second);
    // The same after a restart.
    state->close();
    state.reset();
    const auto again = start(opened + 120 * Second);
    const AreaPolls::TAreaRecords later = collect(*again, Meadow, "Table5", file);
    EXPECT_EQ(later.first, next.first + next.count);
    EXPECT_EQ(later.count, 12u);
    EXPECT_EQ(TSimLogger::recordTime(*again->logger(Meadow)->table("Table5"), later.first),
        opened + 63 * Second);
}

TEST_F(WorldGoesOnTest, ALoggerAddedLaterStartsLoggingWhenAdded)
{
    const qint64 opened = at(2026, 12, 13, 15, 20, 20);
    const auto state = start(opened);
    state->advanceClock(215 * Second);
    ASSERT_EQ(state->editNetwork(state->network().version(),
                  [](TSimNetwork &network) {
                      return network.addDevice(
                          1, "ComPort_1", TSimNetwork::LastChildOfAnchor, ldiQL95, "QL95_Added");
                  }),
        TSimNetwork::Done);
    const std::shared_ptr<const TSimLogger> logger = state->logger("QL95_Added");
    const qint64 added = logger->loggerTime(opened + 215 * Second);
    EXPECT_EQ(logger->state().start, added);
    // Each table's first record comes at its first boundary after that.
    for (const TSimTable &table : logger->tables())
        if (table.size > 1) {
            EXPECT_GT(TSimLogger::recordTime(table, 0), added) << table.name.toStdString();
            EXPECT_LE(TSimLogger::recordTime(table, 0) - table.interval, added)
                << table.name.toStdString();
        }
}

// A station added under the name another had before it was renamed measures a world of its own,
// not the very values the other measures.
TEST_F(WorldGoesOnTest, AStationAddedUnderAnotherStationsFormerNameMeasuresApart)
{
    const QString renamed = QStringLiteral("QL95_First");
    const QString name = QStringLiteral("QL95_Twin");
    const qint64 opened = at(2026, 12, 13, 15, 0);
    const auto state = start(opened);
    const auto add = [&] {
        return state->editNetwork(state->network().version(), [&](TSimNetwork &network) {
            return network.addDevice(1, "ComPort_1", TSimNetwork::LastChildOfAnchor, ldiQL95, name);
        });
    };
    ASSERT_EQ(add(), TSimNetwork::Done);
    ASSERT_TRUE(state->logger(name));
    ASSERT_EQ(state->editNetwork(state->network().version(),
                  [&](TSimNetwork &network) { return network.renameDevice(110, name, renamed); }),
        TSimNetwork::Done);
    ASSERT_EQ(add(), TSimNetwork::Done);
    state->advanceClock(Hour);
    // Each measurement of the hour's records, as each station stored it.
    const auto measured = [&](const QString &station, const QString &field) {
        const std::shared_ptr<const TSimLogger> logger = state->logger(station);
        const TSimTable &table = *logger->table("Data5s");
        const qsizetype column = std::find_if(table.fields.begin(), table.fields.end(),
                                     [&](const TSimField &f) { return f.name == field; })
            - table.fields.begin();
        QVariantList values;
        for (quint32 n = 0; n <= *logger->newestRecord(table, state->clock().now()); ++n)
            values.append(logger->record(table, n).values[column].first());
        return values;
    };
    for (const QString field : {"BattV", "AirTC_Avg", "RH"}) {
        SCOPED_TRACE(field.toStdString());
        const QVariantList earlier = measured(renamed, field);
        ASSERT_EQ(earlier.size(), 720);
        EXPECT_NE(measured(name, field), earlier);
    }
}

TEST_F(WorldGoesOnTest, APollThatNeverEndedIsWrittenAgainWholeByTheNext)
{
    const qint64 opened = at(2026, 12, 13, 12, 0);
    const QString file = work.path() + "/meadow.dat";
    const auto state = start(opened);
    state->advanceClock(60 * Second);
    collect(*state, Meadow, "Table5", file);
    const QList<QByteArray> collected = fileLines(file);
    // What a server killed while writing leaves: more records and part of one.
    {
        QFile torn(file);
        ASSERT_TRUE(torn.open(QIODevice::Append));
        torn.write("\"2026-12-13 12:01:05\",12,12.5\r\n\"2026-12-13 12:0");
    }
    state->close();

    const auto again = start(opened + 90 * Second);
    const AreaPolls::TAreaRecords next = collect(*again, Meadow, "Table5", file);
    EXPECT_EQ(next.first, quint32(collected.size() - 4));
    const std::shared_ptr<const TSimLogger> logger = again->logger(Meadow);
    const TSimTable &table = *logger->table("Table5");
    QList<QByteArray> expected = collected;
    for (quint32 n = next.first; n < next.first + next.count; ++n)
        expected.append(AreaDataFile::recordLine(table, logger->record(table, n), true).chopped(2));
    EXPECT_EQ(fileLines(file), expected);
}

// A server stopped while a poll after a reset replaced the file: midway through the poll, once the
// poll's records were stored as collected but before its file took the old one's place, or just
// after. The next start leaves no file of the poll beside the user's, and a poll that adds to the
// file leaves every record in it once.
enum class Stopped { Midway, BeforeTheFileTookItsPlace, AfterTheFileTookItsPlace };

class StoppedRewriteTest : public WorldGoesOnTest, public ::testing::WithParamInterface<Stopped>
{
};

std::string stoppedName(const ::testing::TestParamInfo<Stopped> &stopped)
{
    const char *const names[] = {"Midway", "BeforeTheFileTookItsPlace", "AfterTheFileTookItsPlace"};
    return names[int(stopped.param)];
}

INSTANTIATE_TEST_SUITE_P(WorldGoesOn, StoppedRewriteTest,
    ::testing::Values(
        Stopped::Midway, Stopped::BeforeTheFileTookItsPlace, Stopped::AfterTheFileTookItsPlace),
    stoppedName);

TEST_P(StoppedRewriteTest, TheNextPollHoldsEveryRecordOnce)
{
    const qint64 opened = at(2026, 12, 13, 21, 30);
    // Outside the server's folder, where the server finds what a poll left beside the file only
    // by its store.
    ASSERT_TRUE(QDir().mkpath(work.path() + "/user"));
    const QString file = work.path() + "/user/weir.dat";
    const QString rewrite = AreaDataFile::rewriteFile(file);
    QByteArray older;
    {
        const auto state = start(opened);
        state->advanceClock(5 * Hour);
        collect(*state, Weir, FinalStorage, file);
        older = fileLines(file).join("\r\n") + "\r\n";
        state->advanceClock(3 * Hour);
        state->collectAreas(
            Weir, [](TSimCollectAreas &areas) { return areas.reset(FinalStorage); });
        if (GetParam() == Stopped::Midway) {
            // The first records of the poll are written beside the file, and no more.
            collect(*state, Weir, FinalStorage, file, TSimCollectArea::AllData, false);
            AreaPolls::TAreaRecords first = *AreaPolls::pending(*state, Weir, FinalStorage);
            first.count = 2;
            ASSERT_EQ(AreaPolls::store(*state, Weir, first), AreaPolls::Collected);
            ASSERT_TRUE(QFile::exists(rewrite));
        } else {
            collect(*state, Weir, FinalStorage, file, TSimCollectArea::AllData);
        }
        state->close();
    }
    if (GetParam() != Stopped::Midway) {
        // The store as it was between the two steps of the replacement.
        QFile store(work.path() + "/" + TServerState::LoggersFile);
        ASSERT_TRUE(store.open(QIODevice::ReadOnly));
        TStateStore::TDamage damage;
        TStoredLoggers loggers = StoredLoggers::read(store, damage);
        store.close();
        ASSERT_FALSE(damage.any);
        ASSERT_EQ(loggers.size(), 1);
        TSimAreaMark &mark = loggers.first().areas[FinalStorage];
        EXPECT_EQ(mark.nextRecord, 9u);
        mark.replacement = rewrite;
        ASSERT_TRUE(store.open(QIODevice::WriteOnly));
        store.write(StoredLoggers::write(loggers));
        store.close();
    }
    if (GetParam() == Stopped::BeforeTheFileTookItsPlace) {
        ASSERT_TRUE(QFile::rename(file, rewrite));
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(older);
    }

    const auto again = start(opened + 10 * Hour);
    EXPECT_FALSE(QFile::exists(rewrite));
    const AreaPolls::TAreaRecords next = collect(*again, Weir, FinalStorage, file);
    EXPECT_FALSE(QFile::exists(rewrite));
    EXPECT_EQ(next.first, GetParam() == Stopped::Midway ? 6u : 9u);
    EXPECT_EQ(fileLines(file), arrayLines(*again->logger(Weir), 0, next.first + next.count));
    again->close();
    QFile store(work.path() + "/" + TServerState::LoggersFile);
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    TStateStore::TDamage damage;
    const TSimAreaMark stored = StoredLoggers::read(store, damage).first().areas[FinalStorage];
    EXPECT_FALSE(damage.any);
    EXPECT_TRUE(stored.replacement.isEmpty());
    EXPECT_TRUE(stored.unfinished.isEmpty());
}

// A poll after a reset whose file cannot be written (below a plain file, which fails even as
// root) leaves the area where its last good poll left it: the next poll that adds to the good
// file adds what is new, nothing twice, and so does one after a restart.
TEST_F(WorldGoesOnTest, AFailedPollAfterAResetLeavesTheAreaWhereTheLastGoodPollLeftIt)
{
    const qint64 opened = at(2026, 12, 13, 21, 30);
    const QString file = work.path() + "/weir.dat";
    const QString plain = work.path() + "/plain";
    ASSERT_TRUE(QDir().mkpath(work.path()));
    {
        QFile blocker(plain);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    {
        const auto state = start(opened);
        state->advanceClock(5 * Hour);
        // The hourly arrays from 22:00, the first hour's end after the start, to 02:00, and the
        // first day's array at midnight.
        EXPECT_EQ(collect(*state, Weir, FinalStorage, file).count, 6u);
        state->advanceClock(Hour);
        state->collectAreas(
            Weir, [](TSimCollectAreas &areas) { return areas.reset(FinalStorage); });
        collect(*state, Weir, FinalStorage, plain + "/weir.dat", TSimCollectArea::AllData, false);
        EXPECT_EQ(AreaPolls::pollArea(*state, Weir, FinalStorage).outcome, AreaPolls::FileFailure);
        const AreaPolls::TAreaRecords next = collect(*state, Weir, FinalStorage, file);
        EXPECT_EQ(next.first, 6u);
        EXPECT_EQ(next.count, 1u);
        EXPECT_EQ(fileLines(file), arrayLines(*state->logger(Weir), 0, 7));

        state->advanceClock(Hour);
        state->collectAreas(
            Weir, [](TSimCollectAreas &areas) { return areas.reset(FinalStorage); });
        collect(*state, Weir, FinalStorage, plain + "/weir.dat", TSimCollectArea::AllData, false);
        EXPECT_EQ(AreaPolls::pollArea(*state, Weir, FinalStorage).outcome, AreaPolls::FileFailure);
        state->close();
    }
    const auto again = start(opened + 8 * Hour);
    const AreaPolls::TAreaRecords next = collect(*again, Weir, FinalStorage, file);
    EXPECT_EQ(next.first, 7u);
    EXPECT_EQ(fileLines(file), arrayLines(*again->logger(Weir), 0, next.first + next.count));
}

// What polls stopped midway left beside the server's own files goes when the server starts.
TEST_F(WorldGoesOnTest, UnfinishedFilesInTheServersFolderGoAtStart)
{
    ASSERT_TRUE(QDir().mkpath(work.path()));
    const QString left = AreaDataFile::rewriteFile(work.path() + "/QL40_Meadow_Table5.dat");
    {
        QFile part(left);
        ASSERT_TRUE(part.open(QIODevice::WriteOnly));
        part.write("\"2026-12-13 12:0");
    }
    const auto state = start(at(2026, 12, 13, 12, 0));
    EXPECT_FALSE(QFile::exists(left));
    state->close();
}

TEST_F(WorldGoesOnTest, ADamagedStoreOfTheLoggersIsSetAsideAndTheWorldStartsAfresh)
{
    {
        QDir().mkpath(work.path());
        QFile damaged(work.path() + "/" + TServerState::LoggersFile);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("logger x\n");
    }
    const auto state = start(at(2026, 12, 13, 12, 0));
    const std::shared_ptr<const TSimLogger> logger = state->logger(Weir);
    EXPECT_EQ(logger->state().start, logger->loggerTime(at(2026, 12, 13, 12, 0)));
    EXPECT_EQ(QDir(work.path()).entryList({QStringLiteral("Loggers.txt.damaged-*")}).size(), 1);
    EXPECT_FALSE(state->notices().isEmpty());
    state->close();
}

// A line of the stored loggers that cannot be read costs its own logger only: every other one
// goes on with its records and their numbers, and collects on from where it had collected. The
// damaged file is set aside as it was, and the notice names the station that starts afresh, once.
TEST_F(WorldGoesOnTest, ADamagedLineOfTheStoredLoggersCostsItsOwnLoggerOnly)
{
    const qint64 opened = at(2026, 12, 13, 12, 0);
    const QString file = work.path() + "/meadow.dat";
    // What the newest record of QL40_Meadow's Table5 holds.
    const auto newestOfMeadow = [](const TServerState &state) {
        const std::shared_ptr<const TSimLogger> logger = state.logger(Meadow);
        const TSimTable &table = *logger->table("Table5");
        const quint32 newest = newestRecords(state).value(Meadow + "/Table5");
        return AreaDataFile::recordLine(table, logger->record(table, newest), true).toStdString();
    };
    QMap<QString, quint32> before;
    std::string newestBefore;
    AreaPolls::TAreaRecords collected;
    quint32 weir = 0;
    {
        const auto state = start(opened, 7 * 24 * Hour);
        collected = collect(*state, Meadow, "Table5", file);
        state->advanceClock(Hour);
        before = newestRecords(*state);
        newestBefore = newestOfMeadow(*state);
        weir = state->device(Weir)->id;
        state->close();
    }
    QFile stored(work.path() + "/" + TServerState::LoggersFile);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray good = stored.readAll();
    stored.close();
    const QByteArray weirLine = "\nlogger " + QByteArray::number(weir) + ' ';
    const qsizetype weirAt = good.indexOf(weirLine) + 1;
    ASSERT_GT(weirAt, 0);
    const qsizetype weirEnd = good.indexOf('\n', weirAt) + 1;
    const qsizetype lastAt = good.lastIndexOf("\nlogger ") + 1;
    const quint32 last = good.mid(lastAt).split(' ').value(1).toUInt();

    const struct
    {
        const char *what;
        QByteArray damaged;
        quint32 lost;
    } cases[] = {
        {"a line that is none of the store's",
            good.left(weirEnd) + "\x01\x02 ?\n" + good.mid(weirEnd), weir},
        {"its logger's line",
            good.left(weirAt) + "logger " + QByteArray::number(weir) + " x\n" + good.mid(weirEnd),
            weir},
        {"a table line of a field that is no number",
            good.left(weirEnd) + "table 5461626c6535 x 0\n" + good.mid(weirEnd), weir},
        {"a table name of no hexadecimal",
            good.left(weirEnd) + "table zz!!garbage## 0 0\n" + good.mid(weirEnd), weir},
        {"an area's file of an odd count of digits",
            good.left(weirEnd) + "area 6d 1 abc 0\n" + good.mid(weirEnd), weir},
        {"two of its lines",
            good.left(weirEnd) + "datafile 6d!\nbreak zz 1 2 3\n" + good.mid(weirEnd), weir},
        {"the last line cut short", good.chopped(3), last},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
        ASSERT_EQ(stored.write(c.damaged), c.damaged.size());
        stored.close();
        const QStringList asideBefore
            = QDir(work.path()).entryList({QStringLiteral("Loggers.txt.damaged-*")});

        const auto again = start(opened + Hour);
        QString lostName;
        const TSimNetwork network = again->network();
        for (const TSimDevice &device : network.devices())
            if (device.id == c.lost)
                lostName = device.name;
        ASSERT_FALSE(lostName.isEmpty());
        ASSERT_NE(lostName, Meadow);
        const QString lost = lostName + "/";
        const QMap<QString, quint32> after = newestRecords(*again);
        const auto others = [&](QMap<QString, quint32> records) {
            records.removeIf([&](const auto &table) { return table.key().startsWith(lost); });
            return records;
        };
        EXPECT_EQ(others(after), others(before));
        EXPECT_EQ(newestOfMeadow(*again), newestBefore);
        EXPECT_EQ(
            AreaPolls::pending(*again, Meadow, "Table5")->first, collected.first + collected.count);

        ASSERT_EQ(again->notices().size(), 1);
        EXPECT_EQ(again->notices().first().stations, QStringList {lostName});
        QStringList aside = QDir(work.path()).entryList({QStringLiteral("Loggers.txt.damaged-*")});
        for (const QString &name : asideBefore)
            aside.removeOne(name);
        ASSERT_EQ(aside.size(), 1);
        QFile kept(work.path() + "/" + aside.first());
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), c.damaged);
        again->close();
    }
}

// A stored value that is no hexadecimal damages its line as any other damage does: it costs its
// own station only, which the notice names, and the file is set aside as it was.
TEST_F(WorldGoesOnTest, AStoredValueOfNoHexadecimalCostsItsStationOnly)
{
    const QString ridge = QStringLiteral("QL60_Ridge");
    const auto baudRate = [](TServerState &state, const QString &station) {
        quint32 rate = 0;
        state.station(station, [&](TSimStation &kept, const TSimDevice &) {
            TVmrStream baud(setting(kept, 70));
            rate = baud.readUInt4();
            return false;
        });
        return rate;
    };
    QByteArray ridgeLine;
    {
        const auto state = start(at(2026, 12, 13, 12, 0));
        for (const auto &stored : {std::pair {Meadow, 9600u}, std::pair {ridge, 38400u}})
            state->station(stored.first, [&](TSimStation &kept, const TSimDevice &) {
                TVmrStream baud;
                baud.appendUInt4(stored.second);
                kept.settings[70] = baud.data();
                return true;
            });
        ridgeLine = "station " + QByteArray::number(state->device(ridge)->id) + ' ';
        state->close();
    }
    QFile stored(work.path() + "/" + TServerState::StationsFile);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    QByteArray damaged = stored.readAll();
    stored.close();
    const qsizetype ridgeAt = damaged.indexOf(ridgeLine);
    ASSERT_GE(ridgeAt, 0);
    damaged.insert(damaged.indexOf('\n', ridgeAt) + 1, "setting 70 zz!!garbage##\n");
    ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
    ASSERT_EQ(stored.write(damaged), damaged.size());
    stored.close();

    const auto again = start(at(2026, 12, 13, 13, 0));
    EXPECT_EQ(baudRate(*again, Meadow), 9600u);
    // A logger's own rate, not what the garbage would have been taken for.
    EXPECT_EQ(baudRate(*again, ridge), 115200u);
    ASSERT_EQ(again->notices().size(), 1);
    EXPECT_EQ(again->notices().first().file.file, TServerState::StationsFile);
    EXPECT_EQ(again->notices().first().stations, QStringList {ridge});
    const QStringList aside
        = QDir(work.path()).entryList({QStringLiteral("Stations.txt.damaged-*")});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(work.path() + "/" + aside.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged);
    again->close();
}

TEST_F(WorldGoesOnTest, AProgramsTablesAndTheirRecordsContinueAcrossARestart)
{
    QFile generated(QStringLiteral(ORVANE_SOURCE_DIR "/tests/library/golden/QL5TD.DLD"));
    ASSERT_TRUE(generated.open(QIODevice::ReadOnly));
    const QByteArray program = generated.readAll();
    const QString file = work.path() + "/weir.dat";
    const qint64 opened = at(2026, 12, 13, 12, 0);
    {
        const auto state = start(opened);
        state->logger(Weir);
        // Sent at 12:30: its hourly table's first record comes at 13:00.
        state->advanceClock(Hour / 2);
        state->station(Weir, [&](TSimStation &station, const TSimDevice &device) {
            return TSimStations::loadProgram(
                station, device.type, "Weir.dld", program, VmrTimetoDateTime(state->clock().now()))
                .compiled;
        });
        state->programStarted(Weir, "Weir.dld", "Weir.dld compiled");
        state->advanceClock(3 * Hour);
        const AreaPolls::TAreaRecords first = collect(*state, Weir, FinalStorage, file);
        EXPECT_EQ(first.count, 3u);
        state->close();
    }
    // Three hours later the program still runs, and its table logged meanwhile.
    const auto again = start(opened + Hour / 2 + 6 * Hour);
    const std::shared_ptr<const TSimLogger> logger = again->logger(Weir);
    EXPECT_EQ(logger->program(), "Weir.dld");
    EXPECT_FALSE(logger->table("final_storage_2"));
    const AreaPolls::TAreaRecords next = collect(*again, Weir, FinalStorage, file);
    EXPECT_EQ(next.first, 3u);
    EXPECT_EQ(next.count, 3u);
    const QList<QByteArray> lines = fileLines(file);
    ASSERT_EQ(lines.size(), 6);
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].startsWith("101,2026,347," + QByteArray::number(1300 + 100 * i) + ","))
            << lines[i].toStdString();
}

} // namespace

// New data after programs were sent again: each send starts the logger's tables again, and the
// records the tables held before were collected or are gone. Whatever the order of the
// collections, sends and restarts, New data brings every record the new tables hold, once.
enum class Step { Collect, Restart, SendFirst, SendOther };

struct ResendCase
{
    const char *name;
    QList<Step> steps;
};

class ResendTest : public WorldGoesOnTest, public ::testing::WithParamInterface<ResendCase>
{
};

INSTANTIATE_TEST_SUITE_P(WorldGoesOn, ResendTest,
    ::testing::Values(ResendCase {"RestartedThenSentThreeTimes",
                          {Step::Collect, Step::Restart, Step::Collect, Step::SendFirst,
                              Step::SendOther, Step::SendFirst}},
        ResendCase {"RestartedThenSentOnce",
            {Step::Collect, Step::Restart, Step::Collect, Step::SendFirst}},
        ResendCase {
            "SentThreeTimes", {Step::Collect, Step::SendFirst, Step::SendOther, Step::SendFirst}},
        ResendCase {"SentOnce", {Step::Collect, Step::SendFirst}},
        ResendCase {"SentThreeTimesThenRestarted",
            {Step::Collect, Step::SendFirst, Step::SendOther, Step::SendFirst, Step::Restart}},
        ResendCase {"SentRestartedAndSentAgain",
            {Step::Collect, Step::SendFirst, Step::Restart, Step::SendOther, Step::SendFirst}}),
    [](const ::testing::TestParamInfo<ResendCase> &info) { return std::string(info.param.name); });

TEST_P(ResendTest, NewDataBringsEveryRecordOfTheTablesStartedAgainOnce)
{
    QFile generated(QStringLiteral(ORVANE_SOURCE_DIR "/tests/library/golden/QL5TD.DLD"));
    ASSERT_TRUE(generated.open(QIODevice::ReadOnly));
    const QByteArray first = generated.readAll();
    const QString file = work.path() + "/weir.dat";
    qint64 now = at(2026, 12, 13, 12, 0);
    auto state = start(now);
    send(*state, Weir, first);
    // Its hourly table holds six records when first collected.
    now += 6 * Hour + 30 * Minute;
    state->moveClockTo(now);
    for (const Step step : GetParam().steps) {
        switch (step) {
        case Step::Collect:
            collect(*state, Weir, FinalStorage, file);
            break;
        case Step::Restart:
            state->close();
            state = start(now);
            break;
        case Step::SendFirst:
            send(*state, Weir, first);
            break;
        case Step::SendOther:
            send(*state, Weir, labelsProgram());
            break;
        }
        now += 20 * Minute;
        state->moveClockTo(now);
    }
    const QList<QByteArray> before = fileLines(file);
    ASSERT_FALSE(before.isEmpty());
    now += 10 * Hour;
    state->moveClockTo(now);
    const std::shared_ptr<const TSimLogger> logger = state->logger(Weir);
    const std::optional<quint32> newest
        = logger->newestRecord(*logger->table(FinalStorage), state->clock().now());
    ASSERT_TRUE(newest);
    collect(*state, Weir, FinalStorage, file);
    EXPECT_EQ(fileLines(file), before + arrayLines(*logger, 0, *newest + 1));
    state->close();
}
