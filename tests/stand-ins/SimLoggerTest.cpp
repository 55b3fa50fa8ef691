// The simulated loggers' tables: records accrue with the stand-in's clock, their values follow
// from the seed alone and look like a weather station's.
#include "stand-ins/commserver/world/SimLogger.h"
#include "messaging/wire/VmrTypes.h"
#include "platform/ServerTime.h"
#include "stand-ins/commserver/world/SimClock.h"
#include "stand-ins/commserver/world/SimDataTypes.h"
#include "stand-ins/commserver/world/SimProgramTables.h"
#include "tests/stand-ins/RecordFields.h"
#include "tests/stand-ins/StandInClock.h"

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

using namespace commserver;

namespace {

constexpr quint64 Seed = 20261212;

QStringList tableNames(const TSimLogger &logger)
{
    QStringList names;
    for (const TSimTable &table : logger.tables())
        names.append(table.name);
    return names;
}

QVariant value(
    const TSimTable &table, const TSimRecord &record, const QString &field, qint32 element = 0)
{
    const QVariantList values = recordField(table, record, field);
    EXPECT_LT(element, values.size()) << field.toStdString();
    return values.value(element);
}

QString characters(const TSimTable &table, const TSimRecord &record, const QString &field,
    qint32 from, qint32 count)
{
    QString text;
    for (qint32 i = from; i < from + count; ++i) {
        const qint64 byte = value(table, record, field, i).toLongLong();
        if (byte == 0)
            break;
        text.append(QChar(char16_t(byte)));
    }
    return text;
}

// The labels program QL5_Weir runs as it ships.
std::optional<TSimProgramData> labelsProgram()
{
    QFile file(QStringLiteral(ORVANE_SOURCE_DIR "/data/Orvane20Labels.dld"));
    return file.open(QIODevice::ReadOnly) ? SimProgramTables::read(file.readAll()) : std::nullopt;
}

} // namespace

TEST(SimLogger, TableBasedLoggerHasPublicStatusAndThreeDataTables)
{
    const TSimLogger logger(QStringLiteral("QL95_Field"), ldiQL95, Seed, startTime());
    EXPECT_EQ(
        tableNames(logger), QStringList({"Public", "Status", "Data5s", "Data15s", "Data25s"}));
    EXPECT_EQ(logger.table(QStringLiteral("data15S"))->interval, 15 * Second);
    EXPECT_EQ(logger.table(QStringLiteral("Data25s"))->interval, 25 * Second);
    EXPECT_EQ(logger.table(QStringLiteral("Nope")), nullptr);
}

TEST(SimLogger, ArrayBasedLoggerHasItsAreas)
{
    const TSimLogger logger(QStringLiteral("QL5_Weir"), ldiQL5, Seed, startTime());
    EXPECT_EQ(
        tableNames(logger), QStringList({"final_storage_1", "final_storage_2", "ports_and_flags"}));
    const TSimTable &ports = *logger.table(QStringLiteral("ports_and_flags"));
    // The pump on port 1 runs in the first ten seconds of each minute.
    const TSimRecord running = logger.record(ports, 4);
    EXPECT_TRUE(value(ports, running, QStringLiteral("ports"), 0).toBool());
    EXPECT_FALSE(value(ports, running, QStringLiteral("ports"), 1).toBool());
    EXPECT_FALSE(value(ports, logger.record(ports, 30), QStringLiteral("ports"), 0).toBool());
}

TEST(SimLogger, RecordsAccrueWithTimeAndTheTableKeepsItsSize)
{
    const TSimLogger logger(QStringLiteral("QL95_Field"), ldiQL95, Seed, startTime() + 2 * Second);
    const TSimTable &table = *logger.table(QStringLiteral("Data5s"));
    struct Case
    {
        qint64 after;
        std::optional<quint32> newest;
        quint32 oldest;
    };
    // The program started 2 s into a 5 s interval: the first record comes at the interval's end,
    // 3 s later, over what was measured since.
    const Case cases[] = {{0, std::nullopt, 0}, {2 * Second, std::nullopt, 0}, {3 * Second, 0, 0},
        {63 * Second, 12, 0}, {(5 * 2000 + 3) * Second, 2000, 1}};
    for (const Case &c : cases) {
        const qint64 now = startTime() + 2 * Second + c.after;
        EXPECT_EQ(logger.newestRecord(table, now), c.newest) << c.after;
        if (c.newest) {
            EXPECT_EQ(TSimLogger::oldestRecord(table, *c.newest), c.oldest) << c.after;
        }
    }
    EXPECT_EQ(logger.record(table, 12).timeStamp, startTime() + 65 * Second);
    EXPECT_EQ(TSimLogger::firstRecordFrom(table, startTime()), 0u);
    EXPECT_EQ(TSimLogger::firstRecordFrom(table, startTime() + 65 * Second), 12u);
    EXPECT_EQ(TSimLogger::firstRecordFrom(table, startTime() + 66 * Second), 13u);
    // Times and numbers beyond the table's life saturate instead of overflowing.
    EXPECT_EQ(TSimLogger::recordTime(table, std::numeric_limits<quint32>::max()),
        std::numeric_limits<qint64>::max());
    EXPECT_EQ(TSimLogger::firstRecordFrom(table, std::numeric_limits<qint64>::max()),
        quint32((std::numeric_limits<qint64>::max() - table.firstRecordTime) / table.interval + 1));
}

TEST(SimLogger, ValuesAreDeterministicAndBelievable)
{
    const TSimLogger logger(QStringLiteral("QL95_Field"), ldiQL95, Seed, startTime());
    const TSimLogger again(QStringLiteral("QL95_Field"), ldiQL95, Seed, startTime());
    const TSimLogger other(QStringLiteral("QL95_Field"), ldiQL95, Seed + 1, startTime());
    const TSimTable &table = *logger.table(QStringLiteral("Data25s"));
    bool differs = false;
    for (quint32 number = 0; number < 200; ++number) {
        const TSimRecord record = logger.record(table, number);
        EXPECT_EQ(record.values, again.record(table, number).values);
        differs = differs || record.values != other.record(table, number).values;

        const double average = value(table, record, QStringLiteral("AirTC_Avg")).toDouble();
        const double highest = value(table, record, QStringLiteral("AirTC_Max")).toDouble();
        const double lowest = value(table, record, QStringLiteral("AirTC_Min")).toDouble();
        EXPECT_LE(lowest, average);
        EXPECT_LE(average, highest);
        EXPECT_GT(lowest, -15.0);
        EXPECT_LT(highest, 40.0);
        const qint64 highTime = value(table, record, QStringLiteral("AirTC_TMx")).toLongLong();
        const qint64 lowTime = value(table, record, QStringLiteral("AirTC_TMn")).toLongLong();
        for (qint64 time : {highTime, lowTime}) {
            EXPECT_GT(time, record.timeStamp - table.interval);
            EXPECT_LE(time, record.timeStamp);
        }
        const double humidity = value(table, record, QStringLiteral("RH")).toDouble();
        EXPECT_GE(humidity, 5.0);
        EXPECT_LE(humidity, 100.0);
        const double battery = value(table, record, QStringLiteral("BattV")).toDouble();
        EXPECT_GT(battery, 11.5);
        EXPECT_LT(battery, 13.5);
        EXPECT_EQ(value(table, record, QStringLiteral("Counter")).toLongLong(),
            (record.timeStamp - startTime()) / Second);
    }
    EXPECT_TRUE(differs);
}

TEST(SimLogger, RecordsFollowTheLoggersClockAndItsSets)
{
    // The logger runs 40 s ahead of the server; its 5 s records are stamped by its clock.
    TSimLogger logger(QStringLiteral("QL95_Field"), ldiQL95, Seed, startTime() + 40 * Second);
    const TSimLoggerClock ahead(40000, 0);
    logger.setClock(ahead);
    const TSimTable *table = logger.table(QStringLiteral("Data5s"));
    // Server noon + 60 s is the logger's 12:01:40: records at 12:00:45 ... 12:01:40.
    const qint64 setAt = startTime() + 60 * Second;
    EXPECT_EQ(logger.newestRecord(*table, setAt), 11u);
    EXPECT_EQ(logger.record(*table, 11).timeStamp, startTime() + 100 * Second);

    struct Case
    {
        const char *name;
        // Where the set leaves the logger against the server.
        qint64 offsetMs;
        // The first record after the set, 5 s later on the server's clock.
        qint64 firstAfter;
        // The first record, by number, stamped with that time.
        quint32 firstStamped;
    };
    // Set to the server's time: 40 s of times come again. Set a minute ahead of where it was:
    // a minute of times never comes.
    const Case cases[] = {{"back", 0, startTime() + 65 * Second, 4},
        {"forward", 100000, startTime() + 165 * Second, 12}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TSimLogger set = logger;
        TSimLoggerClock after = ahead;
        after.set(VmrTimetoDateTime(setAt), c.offsetMs);
        set.clockWasSet(ahead, after, setAt);
        const TSimTable &sets = *set.table(QStringLiteral("Data5s"));
        EXPECT_EQ(set.newestRecord(sets, setAt), 11u);
        EXPECT_EQ(set.newestRecord(sets, setAt + 4 * Second), 11u);
        EXPECT_EQ(set.newestRecord(sets, setAt + 5 * Second), 12u);
        // Numbers keep rising while the times follow the clock as set.
        EXPECT_EQ(set.record(sets, 11).timeStamp, startTime() + 100 * Second);
        EXPECT_EQ(set.record(sets, 12).timeStamp, c.firstAfter);
        EXPECT_EQ(TSimLogger::recordTime(sets, 13), c.firstAfter + 5 * Second);
        EXPECT_EQ(TSimLogger::firstRecordFrom(sets, c.firstAfter), c.firstStamped);
        EXPECT_EQ(TSimLogger::firstRecordFrom(sets, startTime() + 100 * Second), 11u);
        // What the logger keeps of it goes on across a restart.
        TSimLogger restarted(QStringLiteral("QL95_Field"), ldiQL95, Seed, startTime());
        restarted.restore(set.state());
        restarted.setClock(after);
        const TSimTable &kept = *restarted.table(QStringLiteral("Data5s"));
        EXPECT_EQ(restarted.newestRecord(kept, setAt + 5 * Second), 12u);
        EXPECT_EQ(restarted.record(kept, 12).timeStamp, c.firstAfter);
    }
}

TEST(SimLogger, StatusReportsTheStationAndItsDataTables)
{
    TSimLogger logger(QStringLiteral("QL95_Field"), ldiQL95, Seed, startTime());
    // The station tells its logger the program it runs, and its files the card it has.
    logger.followStation(QStringLiteral("Default.dld"), {}, 115200);
    logger.setFreeBytes(QStringLiteral("CRD"), 8 * 1024 * 1024);
    const TSimTable &status = *logger.table(QStringLiteral("Status"));
    // One minute in: twelve 5 s records, four 15 s records and two 25 s records.
    const TSimRecord record = logger.record(status, 59);
    EXPECT_EQ(characters(status, record, QStringLiteral("StationName"), 0, 32),
        QStringLiteral("QL95_Field"));
    EXPECT_EQ(characters(status, record, QStringLiteral("ProgName"), 0, 64),
        QStringLiteral("CPU:Default.dld"));
    EXPECT_EQ(value(status, record, QStringLiteral("StartTime")).toLongLong(), startTime());
    const QString names[] = {"Data5s", "Data15s", "Data25s"};
    const qint64 stored[] = {12, 4, 2};
    for (qint32 table = 0; table < 3; ++table) {
        EXPECT_EQ(characters(status, record, QStringLiteral("DataTableName"), table * 24, 24),
            names[table]);
        // Indexed by table, then 1 memory / 2 card; only the first table is copied to the card.
        EXPECT_EQ(value(status, record, QStringLiteral("DataRecordSize"), table * 2).toLongLong(),
            stored[table]);
        EXPECT_EQ(
            value(status, record, QStringLiteral("DataRecordSize"), table * 2 + 1).toLongLong(),
            table == 0 ? stored[table] : 0);
    }
}

// A station's own texts are kept as a client writes one, in UTF-8, so that they read back with
// their letters; one longer than its field ends before the first letter that would not fit whole.
TEST(SimLogger, ItsOwnTextsAreKeptAsAClientWritesThem)
{
    const QString omegas(15, QChar(0x03A9));
    const QByteArray omegaBytes = QByteArray("\xCE\xA9").repeated(15);
    const struct
    {
        QString name;
        QByteArray bytes;
    } cases[] = {
        {u"\u0141\u00F3d\u017A_\u03A3"_qs,
            "\xC5\x81\xC3\xB3"
            "d\xC5\xBA_\xCE\xA3"},
        {omegas + "ab", omegaBytes + "ab"},
        {omegas + "a" + QChar(0x03A9), omegaBytes + "a"},
    };
    for (const auto &c : cases) {
        TSimLogger logger(c.name, ldiQL95, Seed, startTime());
        const TSimTable &status = *logger.table(QStringLiteral("Status"));
        QByteArray bytes;
        for (const QVariant &byte : recordField(status, logger.record(status, 0), "StationName"))
            if (byte.toLongLong() != 0)
                bytes += char(byte.toLongLong());
        EXPECT_EQ(bytes, c.bytes) << c.name.toStdString();
    }
}

// The status tells exactly how long each table takes to fill, in days of full precision: 1000
// records of 15 s fill in 4 h 10 min, not in the 4 h 10 min 33.6 s of a thousandth of a day.
TEST(SimLogger, StatusTellsExactlyWhenEachTableFills)
{
    const struct
    {
        const char *station;
        TDeviceTypeId type;
        QList<quint32> element;
        double seconds;
    } cases[] = {
        {"QL40_Meadow", ldiQL40, {2}, 1000 * 15},
        {"QL95_Field", ldiQL95, {1, 1}, 2000 * 5},
        // The card holds ten times as many.
        {"QL95_Field", ldiQL95, {1, 2}, 20000 * 5},
        {"QL95_Field", ldiQL95, {3, 1}, 500 * 25},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 DataFillDays(%2,%3)")
                         .arg(QLatin1String(c.station))
                         .arg(c.element.first())
                         .arg(c.element.value(1, 1))
                         .toStdString());
        TSimLogger logger(QLatin1String(c.station), c.type, Seed, startTime());
        logger.setFreeBytes(QStringLiteral("CRD"), 8 * 1024 * 1024);
        const TSimVariableRead read = logger.read(QStringLiteral("Status"),
            QStringLiteral("DataFillDays"), c.element, 1, startTime() + Minute);
        ASSERT_EQ(read.outcome, TSimVariableOutcome::Done);
        // Carried as it is held, as a double.
        EXPECT_EQ(SimDataTypes::of(read.dataType).stored, TSimValueKind::Float64);
        EXPECT_EQ(read.values.value(0).toDouble(), c.seconds / 86400);
    }
}

// The status of a logger without a card tells of no records on one, nor of when one fills.
TEST(SimLogger, ALoggerWithoutACardReportsNothingOnACard)
{
    const struct
    {
        const char *name;
        TDeviceTypeId type;
        std::optional<qint64> cardBytes;
    } cases[] = {{"QL95_Field", ldiQL95, 8 * 1024 * 1024}, {"QL7XTD_Pump", ldiQL7XT, std::nullopt}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TSimLogger logger(QLatin1String(c.name), c.type, Seed, startTime());
        if (c.cardBytes)
            logger.setFreeBytes(QStringLiteral("CRD"), *c.cardBytes);
        const auto status = [&](const char *field, quint32 table, quint32 copy) {
            const TSimVariableRead read = logger.read(QStringLiteral("Status"),
                QLatin1String(field), {table, copy}, 1, startTime() + Hour);
            EXPECT_EQ(read.outcome, TSimVariableOutcome::Done) << field;
            return read.values.value(0).toDouble();
        };
        for (quint32 table = 1; table <= 3; ++table) {
            SCOPED_TRACE(table);
            EXPECT_GT(status("DataRecordSize", table, 1), 0);
            EXPECT_GT(status("DataFillDays", table, 1), 0);
            // Only the first table is copied to a card.
            const bool onCard = c.cardBytes && table == 1;
            EXPECT_EQ(status("DataRecordSize", table, 2) > 0, onCard);
            EXPECT_EQ(status("DataFillDays", table, 2) > 0, c.cardBytes.has_value());
        }
        EXPECT_EQ(
            logger
                .read(QStringLiteral("Status"), QStringLiteral("CardBytesFree"), {}, 1, startTime())
                .values.value(0)
                .toLongLong(),
            c.cardBytes.value_or(-1));
    }
}

// The default program's pump switches port 1 ten seconds in every minute; another program leaves
// the ports as they are: off, or as a client switched them.
TEST(SimLogger, AProgramThatDrivesNoPortLeavesItsPortsAlone)
{
    QFile file(QStringLiteral(ORVANE_SOURCE_DIR "/tests/library/golden/QL7X.DLD"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<TSimProgramData> generated = SimProgramTables::read(file.readAll());
    ASSERT_TRUE(generated);
    const struct
    {
        const char *program;
        std::optional<TSimProgramData> data;
        bool pump;
    } cases[] = {
        {"Default.dld", std::nullopt, true},
        {"Generated.dld", generated, false},
        // A program the stand-in cannot read drives no pump either.
        {"ByHand.dld", std::nullopt, false},
    };
    const auto port = [](const TSimLogger &logger, quint32 number, qint64 now) {
        return logger.read(QStringLiteral("Inlocs"), QStringLiteral("Ports"), {number}, 1, now)
            .values.value(0)
            .toBool();
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.program);
        TSimLogger logger(QStringLiteral("QL7XTD_Pump"), ldiQL7XT, Seed, startTime(), c.data);
        logger.followStation(QLatin1String(c.program), {}, 115200);
        int on = 0;
        for (qint64 at = startTime(); at < startTime() + 2 * Minute; at += Second)
            on += port(logger, 1, at) ? 1 : 0;
        EXPECT_EQ(on, c.pump ? 20 : 0);
        if (c.pump)
            continue;
        // A port switched on stays on.
        ASSERT_EQ(logger.write(QStringLiteral("Inlocs"), QStringLiteral("Ports"), {1}, true,
                      startTime() + 2 * Minute),
            TSimVariableOutcome::Done);
        for (qint64 at = startTime() + 2 * Minute; at < startTime() + 4 * Minute; at += Second) {
            ASSERT_TRUE(port(logger, 1, at)) << (at - startTime()) / Second;
            ASSERT_FALSE(port(logger, 2, at)) << (at - startTime()) / Second;
        }
    }
}

// QL5_Weir's labels program measures its supply in location 1 and its case in location 2: those
// read what they measure, every other location 0, whatever a client calls each.
TEST(SimLogger, InputLocationsTheProgramDoesNotMeasureReadNothing)
{
    const std::optional<TSimProgramData> program = labelsProgram();
    ASSERT_TRUE(program);
    TSimLogger logger(QStringLiteral("QL5_Weir"), ldiQL5, Seed, startTime(), program);
    // One client names the locations by their labels, another by their numbers, with a name that
    // speaks of something else here and there.
    TSimInputLocationTable byLabel {QStringLiteral("ByLabel"), {}};
    TSimInputLocationTable byNumber {QStringLiteral("ByNumber"), {}};
    const QStringList misleading {"", "BattV", "AirTC", "RH", "Case_C", "WindSpd"};
    for (quint16 id = 1; id <= 28; ++id) {
        byLabel.locations.append({id,
            id == 1       ? QStringLiteral("Supply_V")
                : id == 2 ? QStringLiteral("Case_C")
                          : QStringLiteral("InputLocation_%1").arg(id)});
        byNumber.locations.append({id,
            id < misleading.size() ? misleading[id] : QStringLiteral("InputLocation_%1").arg(id)});
    }
    ASSERT_TRUE(logger.setInputLocationTables({byLabel, byNumber}));
    const auto read = [&](const TSimInputLocationTable &table, quint16 id, qint64 now) {
        const TSimVariableRead read
            = logger.read(table.name, table.locations[id - 1].label, {}, 1, now);
        EXPECT_EQ(read.outcome, TSimVariableOutcome::Done);
        return read.values.value(0).toDouble();
    };
    // Over the hour the labels program's first record covers, once a minute, at its scans.
    QList<double> supply;
    QList<double> caseTemperature;
    for (qint64 at = startTime() + Minute; at <= startTime() + Hour; at += Minute) {
        SCOPED_TRACE((at - startTime()) / Minute);
        for (quint16 id = 1; id <= 28; ++id) {
            const double value = read(byLabel, id, at);
            EXPECT_EQ(read(byNumber, id, at), value) << id;
            if (id > 2) {
                EXPECT_EQ(value, 0.0) << id;
            }
        }
        supply.append(read(byLabel, 1, at));
        caseTemperature.append(read(byLabel, 2, at));
    }
    // Each measured location follows what its program stores of it.
    const TSimTable &storage = *logger.table(QStringLiteral("final_storage_1"));
    const TSimRecord hourly
        = logger.record(storage, TSimLogger::firstRecordFrom(storage, startTime() + Hour));
    ASSERT_EQ(hourly.values[0].first(), qint64(101));
    ASSERT_EQ(hourly.timeStamp, startTime() + Hour);
    EXPECT_EQ(hourly.values[4].first().toDouble(), *std::min_element(supply.begin(), supply.end()));
    EXPECT_NEAR(hourly.values[5].first().toDouble(),
        std::accumulate(caseTemperature.begin(), caseTemperature.end(), 0.0) / 60, 0.0011);
    EXPECT_NE(supply, caseTemperature);
}

// QL5_Weir's labels program scans once a minute: its input locations hold what it measured at
// its latest scan, read at any second between two scans.
TEST(SimLogger, InputLocationsChangeOnlyAtTheProgramsScan)
{
    const std::optional<TSimProgramData> program = labelsProgram();
    ASSERT_TRUE(program);
    TSimLogger logger(QStringLiteral("QL5_Weir"), ldiQL5, Seed, startTime(), program);
    const TSimInputLocationTable locations {
        QStringLiteral("Locs"), {{1, QStringLiteral("Supply_V")}, {2, QStringLiteral("Case_C")}}};
    ASSERT_TRUE(logger.setInputLocationTables({locations}));
    const auto read = [&](const TSimInputLocation &location, qint64 now) {
        return logger.read(locations.name, location.label, {}, 1, now).values.value(0).toDouble();
    };
    for (const TSimInputLocation &location : locations.locations) {
        SCOPED_TRACE(location.label.toStdString());
        QSet<double> scans;
        for (qint64 scan = startTime() + Minute; scan <= startTime() + Hour; scan += Minute) {
            const double measured = read(location, scan);
            scans.insert(measured);
            for (qint64 at = scan + Second; at < scan + Minute; at += Second)
                ASSERT_EQ(read(location, at), measured) << (at - startTime()) / Second;
        }
        // And it is new at the scans.
        EXPECT_GT(scans.size(), 1);
    }
}

TEST(SimDataTypes, EachCodeIsHeldAndWrittenAsItsTableSays)
{
    using K = TSimValueKind;
    struct Case
    {
        quint32 code;
        K stored;
        K written;
        int bytes;
    };
    const Case cases[] = {{1, K::UInt8, K::UInt8, 1}, {4, K::UInt8, K::Float32, 1},
        {3, K::UInt32, K::UInt32, 4}, {7, K::Int16, K::Float32, 2}, {12, K::Int32, K::Float32, 4},
        {20, K::Int32, K::Int32, 4}, {9, K::Float32, K::Float32, 4},
        {18, K::Float64, K::Float32, 8}, {25, K::Float64, K::Float32, 8},
        {11, K::Char, K::Float32, 1}, {31, K::Bool, K::Float32, 1}, {32, K::Int64, K::Float32, 8},
        {16, K::None, K::Float32, 0}, {0, K::None, K::Float32, 0}, {34, K::None, K::Float32, 0}};
    for (const Case &c : cases) {
        const TSimDataType type = SimDataTypes::of(c.code);
        EXPECT_EQ(type.stored, c.stored) << c.code;
        EXPECT_EQ(type.written, c.written) << c.code;
        EXPECT_EQ(SimDataTypes::byteSize(type.stored), c.bytes) << c.code;
    }
    EXPECT_TRUE(SimDataTypes::of(14).timeStamp);
    EXPECT_FALSE(SimDataTypes::of(6).timeStamp);
}

TEST(SimClock, AManualClockMovesOnlyWhenAdvanced)
{
    TSimClock clock;
    EXPECT_FALSE(clock.isManual());
    clock.setManual(startTime());
    clock.advance(5 * Second);
    EXPECT_EQ(clock.now(), startTime() + 5 * Second);
}
