// A logger's tables are those of the program it runs: the programs the generator writes for each
// family (the library's golden programs) and a Tarbasic program written by hand are read for
// their tables, fields and intervals, and a logger made with one holds them, its records stepping
// by each table's interval and its processed values agreeing with their samples.
#include "stand-ins/commserver/world/SimDataTypes.h"
#include "stand-ins/commserver/world/SimProgramTables.h"
#include "tests/stand-ins/StandInClock.h"

#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

using namespace commserver;

namespace {

QByteArray golden(const char *name)
{
    QFile file(QStringLiteral(ORVANE_SOURCE_DIR "/tests/library/golden/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// Two tables of different intervals, as a user writes them.
const QByteArray TwoTables
    = "' Two tables by hand\r\n"
      "Public Batt_V\r\nPublic AirT\r\nPublic Wind(2)\r\n"
      "Units AirT=Deg C\r\nUnits Batt_V=V\r\n"
      "DataTable(Fast,1,500)\r\n"
      "  DataInterval(0,10,Sec,10)\r\n"
      "  Average(1,AirT,FP2,False)\r\n"
      "  Sample(2,Wind,FP2)\r\n"
      "EndTable\r\n"
      "DataTable(Slow,1,-1)\r\n"
      "  DataInterval(0,1,Min,10)\r\n"
      "  Maximum(1,AirT,FP2,False,True)\r\n"
      "  Minimum(1,Batt_V,FP2,False,False)\r\n"
      "EndTable\r\n"
      "BeginProg\r\n  Scan(2,Sec,0,0)\r\n    Battery(Batt_V)\r\n"
      "    VoltSE(1,AirT,1,0.1,-40) ' the air\r\n"
      "    CallTable(Fast)\r\n    CallTable(Slow)\r\n  NextScan\r\nEndProg\r\n";

struct TExpectedField
{
    const char *name;
    const char *units;
    const char *process;
    qint32 elements;
};

QStringList names(const QList<TSimField> &fields)
{
    QStringList names;
    for (const TSimField &field : fields)
        names.append(field.name);
    return names;
}

const TSimField &field(const TSimTable &table, const QString &name)
{
    for (const TSimField &field : table.fields)
        if (field.name == name)
            return field;
    ADD_FAILURE() << "no field " << name.toStdString();
    return table.fields.first();
}

QVariant value(const TSimTable &table, const TSimRecord &record, const QString &name)
{
    return record.values[&field(table, name) - table.fields.constData()].first();
}

} // namespace

TEST(ProgramTables, EachFamilysProgramDeclaresItsTablesAndFields)
{
    const struct
    {
        const char *program;
        QByteArray text;
        QStringList locations;
        QString table;
        qint64 interval;
        QStringList fields;
        bool stamps;
    } cases[] = {
        {"QL1", golden("QL1.DLD"), {"BattV", "PanelT", "AirT", "RH", "WindSpd", "MuxT", "AirTF"},
            "Table1", 60 * Minute,
            {"BattV_Min", "PanelT_Avg", "AirT_Avg", "RH", "WindSpd_Avg", "WindSpd_Max", "MuxT_Avg"},
            true},
        {"QL5TD", golden("QL5TD.DLD"),
            {"BattV", "PanelT", "AirT", "RH", "ThermT_1", "ThermT_2", "Rain", "EnclT", "VMR_R",
                "AirTF", "VMR_1"},
            "Table1", 60 * Minute,
            {"BattV_MIN", "PanelT_AVG", "AirT_AVG", "RH", "ThermT_1_AVG", "ThermT_2_AVG",
                "Rain_TOT", "EnclT_MIN"},
            true},
        // An array carries the time its real-time instruction asks for; without labels its
        // values are named after their input locations.
        {"QL7X", golden("QL7X.DLD"),
            {"Loc1", "Loc2", "Loc3", "Loc4", "Loc5", "Loc6", "Loc7", "Loc8", "Loc9", "Loc10",
                "Loc11", "Loc12", "Loc13", "Loc14", "Loc15"},
            {}, 60 * Minute,
            {"Year", "Day", "Hour_Minute", "Loc1_MIN", "Loc2_AVG", "Loc3_AVG", "Loc4", "Loc5_AVG",
                "Loc5_MAX", "Loc6_D1_WVT", "Loc7_TOT", "Loc8_AVG", "Loc9_AVG", "Loc10_AVG",
                "Loc11_AVG", "Loc12_AVG"},
            false},
        {"by hand", TwoTables, {"Batt_V", "AirT", "Wind"}, "Fast", 10 * Second,
            {"AirT_Avg", "Wind"}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.program);
        const std::optional<TSimProgramData> program = SimProgramTables::read(c.text);
        ASSERT_TRUE(program);
        EXPECT_EQ(names(program->variables), c.locations);
        EXPECT_EQ(program->arrays.first().name, c.table);
        EXPECT_EQ(program->arrays.first().interval, c.interval);
        EXPECT_EQ(names(program->arrays.first().fields), c.fields);
        EXPECT_EQ(program->stampsRecords, c.stamps);
    }
    // A program that tells nothing of tables keeps the logger as it is.
    EXPECT_FALSE(
        SimProgramTables::read("; Program of QL95_Field\r\nBEGIN\r\n  SCAN 60\r\nEND\r\n"));
    EXPECT_FALSE(SimProgramTables::read(QByteArray(4096, '\x7f')));
}

TEST(ProgramTables, TarbasicFieldsKeepUnitsRepetitionsAndTheTimeOfAnExtreme)
{
    const std::optional<TSimProgramData> program = SimProgramTables::read(TwoTables);
    ASSERT_TRUE(program);
    EXPECT_EQ(program->scan, 2 * Second);
    const TSimArray &slow = program->arrays[1];
    EXPECT_EQ(slow.name, "Slow");
    EXPECT_EQ(slow.interval, Minute);
    EXPECT_EQ(program->arrays[0].size, 500u);
    EXPECT_EQ(slow.size, 0u);
    const TExpectedField expected[] = {
        {"AirT_Max", "Deg C", "Max", 1},
        {"AirT_TMx", "", "TMx", 1},
        {"Batt_V_Min", "V", "Min", 1},
    };
    ASSERT_EQ(slow.fields.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < slow.fields.size(); ++i) {
        EXPECT_EQ(slow.fields[i].name, expected[i].name);
        EXPECT_EQ(slow.fields[i].units, expected[i].units);
        EXPECT_EQ(slow.fields[i].process, expected[i].process);
    }
    EXPECT_EQ(slow.fields[1].dataType, SimDataTypes::Time);
    EXPECT_EQ(program->arrays[0].fields[1].dimensions, QList<qint32>({2}));
    EXPECT_EQ(slow.fields[2].instruction, "Battery");
    EXPECT_EQ(slow.fields[2].signal, TSimSignal::Measured);
}

TEST(ProgramTables, ALoggerKeepsTheTablesOfItsProgram)
{
    const std::optional<TSimProgramData> program = SimProgramTables::read(TwoTables);
    ASSERT_TRUE(program);
    const TSimLogger logger(QStringLiteral("QL95_Field"), ldiQL95, 7, startTime(), program);
    QStringList tables;
    for (const TSimTable &table : logger.tables())
        tables.append(table.name);
    EXPECT_EQ(tables, QStringList({"Public", "Status", "Fast", "Slow"}));
    EXPECT_EQ(names(logger.table("Public")->fields), QStringList({"Batt_V", "AirT", "Wind"}));

    // Records step by their table's interval from the first after the start.
    const TSimTable &fast = *logger.table("Fast");
    const TSimTable &slow = *logger.table("Slow");
    EXPECT_EQ(TSimLogger::recordTime(fast, 0), startTime() + 10 * Second);
    EXPECT_EQ(TSimLogger::recordTime(fast, 5), startTime() + 60 * Second);
    EXPECT_EQ(TSimLogger::recordTime(slow, 2), startTime() + 3 * Minute);

    // A record's average is the mean of the samples of its interval, its maximum the highest
    // of them, reached at its time.
    const TSimTable &publicTable = *logger.table("Public");
    for (const quint32 number : {0u, 7u, 100u}) {
        SCOPED_TRACE(number);
        const TSimRecord record = logger.record(fast, number);
        double sum = 0;
        for (qint64 at = record.timeStamp - 8 * Second; at <= record.timeStamp; at += 2 * Second)
            sum += logger.read("Public", "AirT", {}, 1, at).values.first().toDouble();
        EXPECT_NEAR(value(fast, record, "AirT_Avg").toDouble(), sum / 5, 0.006);
        const TSimRecord slowRecord = logger.record(slow, number);
        const qint64 reached = value(slow, slowRecord, "AirT_TMx").toLongLong();
        EXPECT_GT(reached, slowRecord.timeStamp - Minute);
        EXPECT_LE(reached, slowRecord.timeStamp);
        EXPECT_DOUBLE_EQ(value(slow, slowRecord, "AirT_Max").toDouble(),
            logger.read("Public", "AirT", {}, 1, reached).values.first().toDouble());
    }
    EXPECT_EQ(publicTable.fields[1].units, "Deg C");

    // The status reports the program's two tables.
    const TSimTable &status = *logger.table("Status");
    EXPECT_EQ(field(status, "DataTableName").dimensions, QList<qint32>({2, 24}));
    EXPECT_EQ(field(status, "DataRecordSize").dimensions, QList<qint32>({2, 2}));
}

TEST(ProgramTables, TheProductsTableLoggerReportsOneCountPerTable)
{
    const std::optional<TSimProgramData> program = SimProgramTables::read(TwoTables);
    for (const bool withProgram : {false, true}) {
        SCOPED_TRACE(withProgram);
        const TSimLogger logger(QStringLiteral("QL40_Meadow"), ldiQL40, 7, startTime(),
            withProgram ? program : std::nullopt);
        const TSimTable &status = *logger.table("Status");
        const qint32 tables = withProgram ? 2 : 3;
        EXPECT_EQ(field(status, "DataRecordSize").dimensions, QList<qint32>({tables}));
        EXPECT_EQ(field(status, "DataFillDays").dimensions, QList<qint32>({tables}));
        // A minute in: the first table's records.
        const TSimRecord record = logger.record(status, 60);
        EXPECT_EQ(record.values[&field(status, "DataRecordSize") - status.fields.constData()][0],
            withProgram ? qint64(6) : qint64(12));
    }
}

TEST(ProgramTables, AnArrayLoggerHoldsTheProgramsArraysWithTheirTimesAndNoOthers)
{
    const std::optional<TSimProgramData> program = SimProgramTables::read(golden("QL5TD.DLD"));
    ASSERT_TRUE(program);
    // The program starts at noon; its hourly table becomes array 101 from one o'clock.
    const TSimLogger logger(QStringLiteral("QL5_Weir"), ldiQL5, 7, startTime(), program);
    QStringList tables;
    for (const TSimTable &table : logger.tables())
        tables.append(table.name);
    EXPECT_EQ(tables, QStringList({"final_storage_1", "ports_and_flags"}));
    const TSimTable &storage = *logger.table("final_storage_1");
    for (const quint32 number : {0u, 1u, 11u}) {
        const TSimRecord record = logger.record(storage, number);
        EXPECT_EQ(record.timeStamp, startTime() + (number + 1) * 60 * Minute);
        EXPECT_EQ(record.values[0].first(), qint64(101));
        EXPECT_EQ(record.values[1].first(), 2026.0);
        EXPECT_EQ(record.values[2].first(), 152.0);
        EXPECT_EQ(record.values[3].first(), double((13 + number) * 100));
        // Three time values and the eight the labels name.
        EXPECT_EQ(record.ownFields, 12);
    }
}

TEST(ProgramTables, ATableLoggerMakesTablesOfAnArrayProgram)
{
    const std::optional<TSimProgramData> program = SimProgramTables::read(golden("QL7X.DLD"));
    ASSERT_TRUE(program);
    const TSimLogger logger(QStringLiteral("QL7XTD_Pump"), ldiQL7XT, 7, startTime(), program);
    const TSimTable *table = logger.table("Table1");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->interval, 60 * Minute);
    // The time values are the record's time stamp.
    EXPECT_EQ(table->fields.first().name, "Loc1_MIN");
    EXPECT_EQ(table->fields.size(), 13);
}

TEST(ProgramTables, AWindVectorAveragesTheDirectionAsADirection)
{
    // A vane and an anemometer stored as a wind vector beside a plain average of the direction,
    // in each family's words.
    const QByteArray tarbasic = "Public WindSpd\r\nPublic WindDir\r\n"
                                "Units WindSpd=m/s\r\nUnits WindDir=Deg\r\n"
                                "DataTable(Wind,1,-1)\r\n"
                                "  DataInterval(0,60,Min,-1)\r\n"
                                "  WindVector(1,WindSpd,WindDir,FP2,False,0,0,0)\r\n"
                                "  Average(1,WindDir,FP2,False)\r\n"
                                "EndTable\r\n"
                                "BeginProg\r\n  Scan(1,Sec,0,0)\r\n"
                                "    PulseCount(1,WindSpd,1,0.75,0.2)\r\n"
                                "    BrHalf(3,1,WindDir,1,360,0)\r\n"
                                "    CallTable(Wind)\r\n  NextScan\r\nEndProg\r\n";
    const QByteArray pelmic = "};QL7X\r\n;$\r\n;:WindSpd:WindDir\r\n;$\r\n"
                              ";{Wind,WindSpd_S_WVT,WindDir_D1_WVT,WindDir_SD1_WVT,WindDir_AVG}\r\n"
                              "MODE 1\r\nSCAN RATE 1.0000\r\n"
                              "1:P3\r\n1:1\r\n2:1\r\n3:1\r\n4:1\r\n5:0.75\r\n6:0.2\r\n"
                              "2:P4\r\n1:1\r\n2:2500\r\n3:3\r\n4:1\r\n5:2500\r\n6:2\r\n7:360\r\n"
                              "8:0\r\n"
                              "3:P92\r\n1:0\r\n2:60\r\n3:10\r\n"
                              "4:P80\r\n1:1\r\n2:101\r\n"
                              "5:P69\r\n1:1\r\n2:0\r\n3:1\r\n4:2\r\n"
                              "6:P71\r\n1:1\r\n2:2\r\n";
    const QStringList fields {"WindSpd_S_WVT", "WindDir_D1_WVT", "WindDir_SD1_WVT"};
    const struct
    {
        const char *family;
        QByteArray text;
        TDeviceTypeId type;
        QString average;
    } cases[] = {{"Tarbasic", tarbasic, ldiQL95, "WindDir_Avg"},
        {"Pelmic", pelmic, ldiQL7XT, "WindDir_AVG"}};
    // A station whose wind blows from the north, swinging across it through the first
    // afternoon.
    constexpr quint64 NorthernSeed = 0;
    const auto angle = [](double degrees) { return std::remainder(degrees, 360.0); };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.family);
        const std::optional<TSimProgramData> program = SimProgramTables::read(c.text);
        ASSERT_TRUE(program);
        ASSERT_EQ(names(program->arrays.first().fields), fields + QStringList {c.average});
        const TSimLogger logger(
            QStringLiteral("QL95_Field"), c.type, NorthernSeed, startTime(), program);
        const TSimTable &wind = *logger.table("Wind");
        int acrossNorth = 0;
        for (quint32 number = 0; number < 24; ++number) {
            const TSimRecord record = logger.record(wind, number);
            // The directions of the hour, each side of north.
            int east = 0, west = 0;
            for (qint64 at = record.timeStamp - Hour + Minute; at <= record.timeStamp;
                 at += Minute) {
                const double direction
                    = angle(logger.read("Public", "WindDir", {}, 1, at).values.first().toDouble());
                east += direction >= 0 && direction < 90;
                west += direction < 0 && direction > -90;
            }
            if (east < 15 || west < 15)
                continue;
            ++acrossNorth;
            SCOPED_TRACE(number);
            EXPECT_LT(std::abs(angle(value(wind, record, "WindDir_D1_WVT").toDouble())), 20.0);
            EXPECT_GT(std::abs(angle(value(wind, record, c.average).toDouble())), 90.0);
            const double spread = value(wind, record, "WindDir_SD1_WVT").toDouble();
            EXPECT_GT(spread, 5.0);
            EXPECT_LT(spread, 90.0);
            EXPECT_GT(value(wind, record, "WindSpd_S_WVT").toDouble(), 0.0);
        }
        EXPECT_GT(acrossNorth, 0) << "choose a seed whose wind blows across north";
    }
    // A vane read as a plain voltage is a direction for being a wind vector's.
    QByteArray voltageVane = tarbasic;
    voltageVane.replace("Units WindDir=Deg\r\n", "")
        .replace("BrHalf(3,1,WindDir,1,360,0)", "VoltSE(3,WindDir,1,0.144,0)")
        .replace("WindDir", "Vane");
    const TSimField vane = SimProgramTables::read(voltageVane)->variables[1];
    EXPECT_EQ(TSimValueSource::quantityOf({vane.name, vane.units, vane.process, vane.instruction,
                  std::nullopt, nullptr, vane.reading}),
        TSimQuantity::WindDirection);
    // Without the standard deviation, or the direction alone, where the option says so.
    for (const auto &[option, stored] :
        {std::pair {"1", QStringList {"WindSpd_S_WVT", "WindDir_D1_WVT", "WindDir_Avg"}},
            std::pair {"2", QStringList {"WindDir_D1_WVT", "WindDir_Avg"}}}) {
        QByteArray other = tarbasic;
        other.replace("False,0,0,0", QByteArray("False,0,0,") + option);
        EXPECT_EQ(names(SimProgramTables::read(other)->arrays.first().fields), stored);
    }
}

// A program started at twenty past noon: its first hourly record, at one o'clock, processes the
// forty minutes it measured, each scan as its public table showed it, and nothing before.
TEST(ProgramTables, AFirstRecordProcessesOnlyWhatWasMeasuredSinceTheStart)
{
    const std::optional<TSimProgramData> program
        = SimProgramTables::read("Public BattV\r\nPublic WindSpd\r\nPublic AirT\r\nPublic Rain\r\n"
                                 "Units WindSpd=m/s\r\nUnits AirT=Deg C\r\nUnits Rain=mm\r\n"
                                 "DataTable(Hourly,1,-1)\r\n  DataInterval(0,60,Min,10)\r\n"
                                 "  Minimum(1,BattV,FP2,False,False)\r\n"
                                 "  Maximum(1,WindSpd,FP2,False,True)\r\n"
                                 "  Average(1,AirT,FP2,False)\r\n"
                                 "  Totalize(1,Rain,FP2,False)\r\nEndTable\r\n"
                                 "BeginProg\r\n  Scan(10,Sec,0,0)\r\n    Battery(BattV)\r\n"
                                 "    CallTable(Hourly)\r\n  NextScan\r\nEndProg\r\n");
    ASSERT_TRUE(program);
    const qint64 start = startTime() + 20 * Minute;
    const TSimLogger logger(QStringLiteral("QL95_Field"), ldiQL95, 7, start, program);
    const TSimTable &hourly = *logger.table("Hourly");
    const TSimRecord first = logger.record(hourly, 0);
    ASSERT_EQ(first.timeStamp, startTime() + Hour);
    const auto scans = [&](const char *name) {
        QList<double> values;
        for (qint64 at = start + 10 * Second; at <= first.timeStamp; at += 10 * Second)
            values.append(logger.read("Public", name, {}, 1, at).values.first().toDouble());
        return values;
    };
    const auto mean = [](const QList<double> &values) {
        return std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
    };
    const struct
    {
        const char *field;
        const char *measured;
        std::function<double(const QList<double> &)> processed;
    } cases[] = {
        {"BattV_Min", "BattV",
            [](const QList<double> &v) { return *std::min_element(v.begin(), v.end()); }},
        {"WindSpd_Max", "WindSpd",
            [](const QList<double> &v) { return *std::max_element(v.begin(), v.end()); }},
        {"AirT_Avg", "AirT", mean},
        {"Rain_Tot", "Rain",
            [](const QList<double> &v) { return std::accumulate(v.begin(), v.end(), 0.0); }},
    };
    for (const auto &c : cases) {
        const QList<double> measured = scans(c.measured);
        ASSERT_EQ(measured.size(), 240);
        // The scans' values are kept to a thousandth, as the record's are.
        EXPECT_NEAR(value(hourly, first, c.field).toDouble(), c.processed(measured), 0.0011)
            << c.field;
    }
    const qint64 reached = value(hourly, first, "WindSpd_TMx").toLongLong();
    EXPECT_GT(reached, start);
    EXPECT_LE(reached, first.timeStamp);
}

// The public table shows what the program measured at its latest scan: a record each scan.
TEST(ProgramTables, PublicRecordsFollowTheProgramsScan)
{
    const struct
    {
        const char *program;
        std::optional<TSimProgramData> data;
        qint64 scan;
    } cases[] = {
        {"QL1", SimProgramTables::read(golden("QL1.DLD")), 5 * Second},
        {"by hand", SimProgramTables::read(TwoTables), 2 * Second},
        // A daily table processes the same scans.
        {"daily",
            SimProgramTables::read("Public BattV\r\nDataTable(Daily,1,-1)\r\n"
                                   "  DataInterval(0,1440,Min,10)\r\n"
                                   "  Minimum(1,BattV,FP2,False,False)\r\nEndTable\r\n"
                                   "BeginProg\r\n  Scan(5,Sec,0,0)\r\n    Battery(BattV)\r\n"
                                   "    CallTable(Daily)\r\n  NextScan\r\nEndProg\r\n"),
            5 * Second},
        // A scan faster than a second shows a record at each of its scans.
        {"fast",
            SimProgramTables::read(QByteArray(TwoTables).replace("Scan(2,Sec", "Scan(250,mSec")),
            Second / 4},
        {"the default program", std::nullopt, Second},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.program);
        const TSimLogger logger(QStringLiteral("QL1_Orchard"), ldiQL1, 7, startTime(), c.data);
        const TSimTable &table = *logger.table("Public");
        EXPECT_EQ(table.interval, c.scan);
        const quint32 newest = *logger.newestRecord(table, startTime() + Hour);
        EXPECT_EQ(TSimLogger::recordTime(table, newest), startTime() + Hour);
        EXPECT_EQ(TSimLogger::recordTime(table, newest) - TSimLogger::recordTime(table, newest - 1),
            c.scan);
        // Half a scan short of the next scan, the newest record is still that of the last.
        EXPECT_EQ(logger.newestRecord(table, startTime() + Hour + c.scan / 2), newest);
        EXPECT_EQ(logger.newestRecord(table, startTime() + Hour + c.scan), newest + 1);
        EXPECT_EQ(newest + 1, quint32(Hour / c.scan));
    }
}

// A Boolean reads false until something sets it and true once something does, live and in the
// record its table keeps: the flags a Tarbasic program declares ("Public Flag(8) as boolean", as
// the generator writes them) and sets or leaves alone, and the flags of the families that keep
// them among their ports (an array-based logger, a table-based one), set by the user. A data
// table that stores a Boolean as a number keeps -1 for true and 0 for false.
TEST(ProgramTables, ABooleanIsFalseUntilSetAndTrueOnceSet)
{
    const QByteArray flags
        = "'QL1 Series\r\n"
          "Public AirT\r\nPublic Flag(8) as boolean\r\nPublic Alarm As Boolean\r\n"
          "Dim Kept As Boolean\r\nPublic Copied\r\n"
          "Units AirT=Deg C\r\n"
          "DataTable(Table1,1,-1)\r\n\tDataInterval(0,60,Min,-1)\r\n"
          "\tSample(8,Flag,FP2)\r\n\tSample(1,Alarm,FP2)\r\nEndTable\r\n"
          "BeginProg\r\n\tScan(5,Sec,1,0)\r\n"
          "\t\tVoltSE(1,AirT,1,0.1,-40)\r\n"
          "\t\tFlag(2) = True\r\n"
          "\t\tFlag(3) = AirT * 0 + 7\r\n"
          "\t\tFlag(5) = False\r\n"
          "\t\tAlarm = Flag(2)\r\n"
          "\t\tCopied = Kept + Flag(1)\r\n"
          "\t\tCallTable(Table1)\r\n\tNextScan\r\nEndProg\r\n";
    const struct
    {
        const char *family;
        TDeviceTypeId type;
        // None for the logger's own program.
        std::optional<QByteArray> program;
        const char *table;
        const char *field;
        qint32 elements;
        // The elements the program sets true (from 1).
        QList<qint32> setByProgram;
    } cases[] = {
        {"Tarbasic", ldiQL1, flags, "Public", "Flag", 8, {2, 3}},
        {"Tarbasic scalar", ldiQL1, flags, "Public", "Alarm", 1, {1}},
        {"array-based", ldiQL5, std::nullopt, "ports_and_flags", "flags", 8, {}},
        {"table-based", ldiQL7XT, golden("QL7X.DLD"), "Inlocs", "Flags", 8, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.family);
        const std::optional<TSimProgramData> program
            = c.program ? SimProgramTables::read(*c.program) : std::nullopt;
        ASSERT_EQ(program.has_value(), c.program.has_value());
        TSimLogger logger(QStringLiteral("Flags"), c.type, 11, startTime(), program);
        const TSimTable *table = logger.table(QLatin1String(c.table));
        ASSERT_TRUE(table);
        const QString name = QLatin1String(c.field);
        EXPECT_EQ(field(*table, name).dataType, SimDataTypes::Bool);
        const qint64 now = startTime() + 3 * Hour;
        const auto expectShown = [&](const QList<qint32> &set) {
            const TSimRecord record = logger.record(*table, *logger.newestRecord(*table, now));
            const QVariantList stored
                = record.values[&field(*table, name) - table->fields.constData()];
            ASSERT_EQ(stored.size(), c.elements);
            for (qint32 element = 1; element <= c.elements; ++element) {
                const QList<quint32> subscripts
                    = c.elements > 1 ? QList<quint32> {quint32(element)} : QList<quint32> {};
                const QVariant live
                    = logger.read(QLatin1String(c.table), name, subscripts, 1, now).values.value(0);
                EXPECT_EQ(live.typeId(), QMetaType::Bool) << element;
                EXPECT_EQ(live.toBool(), set.contains(element)) << element;
                EXPECT_EQ(stored[element - 1], live) << element;
            }
        };
        expectShown(c.setByProgram);
        // The user sets the first, which nothing else sets.
        const QList<quint32> first = c.elements > 1 ? QList<quint32> {1} : QList<quint32> {};
        ASSERT_EQ(logger.write(QLatin1String(c.table), name, first, true, now),
            TSimVariableOutcome::Done);
        expectShown(QList<qint32> {1} + c.setByProgram);
    }

    // The data table keeps the program's flags as numbers; what reads one that nothing sets, or
    // a Boolean the program keeps to itself, reads 0.
    const std::optional<TSimProgramData> program = SimProgramTables::read(flags);
    ASSERT_TRUE(program);
    const TSimLogger logger(QStringLiteral("Flags"), ldiQL1, 11, startTime(), program);
    const TSimTable &hourly = *logger.table(QStringLiteral("Table1"));
    const TSimRecord record = logger.record(hourly, 2);
    QList<double> stored;
    for (const QVariant &element :
        record.values[&field(hourly, QStringLiteral("Flag")) - hourly.fields.constData()])
        stored.append(element.toDouble());
    EXPECT_EQ(stored, QList<double>({0, -1, -1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(value(hourly, record, QStringLiteral("Alarm")).toDouble(), -1);
    EXPECT_EQ(
        logger.read(QStringLiteral("Public"), QStringLiteral("Copied"), {}, 1, record.timeStamp)
            .values.value(0)
            .toDouble(),
        0);
}
