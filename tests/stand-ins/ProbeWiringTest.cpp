// What a probe reads follows where the program wires it, never what the program calls it: a
// program whose probes are renamed, or whose final-storage labels are typed by hand, stores and
// shows the same values as before, and a value stored under any label is what its input location
// held at that scan, so that a mean the program computes of its probes is the mean of what it
// stores of them.
#include "stand-ins/commserver/world/SimProgramTables.h"
#include "tests/stand-ins/StandInClock.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

using namespace commserver;

namespace {

constexpr quint64 WiringSeed = 11;

QByteArray wiringGolden(const char *name)
{
    QFile file(QStringLiteral(ORVANE_SOURCE_DIR "/tests/library/golden/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// The program with each name replaced as a whole word, as the generator writes it after a rename.
QByteArray wiringRenamed(
    const QByteArray &program, const std::vector<std::pair<const char *, const char *>> &renames)
{
    QString text = QString::fromLatin1(program);
    for (const auto &[from, to] : renames)
        text.replace(QRegularExpression(QStringLiteral("\\b%1\\b").arg(QLatin1String(from))), to);
    return text.toLatin1();
}

// Every input location a program may measure, listed by number: the array-based logger shows
// them in a table of their own.
TSimInputLocationTable wiringLocations()
{
    TSimInputLocationTable listed {QStringLiteral("Locations"), {}};
    for (quint16 id = 1; id <= 28; ++id)
        listed.locations.append({id, QStringLiteral("Location%1").arg(id)});
    return listed;
}

TSimLogger wiringLogger(const QByteArray &program, TDeviceTypeId type)
{
    const std::optional<TSimProgramData> read = SimProgramTables::read(program);
    EXPECT_TRUE(read);
    TSimLogger logger(QStringLiteral("Probes"), type, WiringSeed, startTime(), read);
    if (TTessaroDevice::IsArrayBased(type))
        logger.setInputLocationTables({wiringLocations()});
    return logger;
}

struct TRenameCase
{
    const char *name;
    QByteArray program;
    TDeviceTypeId type;
    std::vector<std::pair<const char *, const char *>> renames;
    // The tables whose records must read alike: the program's outputs and what it shows of its
    // measurements.
    std::vector<const char *> tables;
};

const TRenameCase renameCases[] = {
    // Renamed in the generator: the input locations' names and the labels made of them.
    {"ArrayBasedRenamed", wiringGolden("QL5TD.DLD"), ldiQL5,
        {{"ThermT_1", "Soil"}, {"ThermT_1_AVG", "Soil_AVG"}, {"ThermT_2", "AirT2"},
            {"ThermT_2_AVG", "AirT2_AVG"}, {"AirT", "Case"}, {"AirT_AVG", "Case_AVG"}},
        {"final_storage_1", "Locations"}},
    // Labelled by hand in the outputs grid, the locations keeping their names.
    {"ArrayBasedLabelled", wiringGolden("QL5TD.DLD"), ldiQL5,
        {{"ThermT_1_AVG", "T1_SMP"}, {"ThermT_2_AVG", "W_SMP"}, {"BattV_MIN", "Panel_MIN"}},
        {"final_storage_1", "Locations"}},
    {"TarbasicGroupRenamed", wiringGolden("WX95X.DLD"), ldiQL95, {{"ThermT", "AirTemp"}},
        {"Table1", "Public"}},
    {"TarbasicMultiplexedRenamed", wiringGolden("QL1.DLD"), ldiQL1, {{"MuxT", "Batt"}},
        {"Table1", "Public"}},
};

} // namespace

class ProbeWiring : public testing::TestWithParam<TRenameCase>
{
};

TEST_P(ProbeWiring, ARenamedOrRelabelledProbeReadsOnAsItDid)
{
    const TRenameCase &given = GetParam();
    const QByteArray renamed = wiringRenamed(given.program, given.renames);
    ASSERT_NE(renamed, given.program);
    const TSimLogger before = wiringLogger(given.program, given.type);
    const TSimLogger after = wiringLogger(renamed, given.type);
    for (const char *name : given.tables) {
        const TSimTable *was = before.table(QLatin1String(name));
        const TSimTable *is = after.table(QLatin1String(name));
        ASSERT_TRUE(was && is) << name;
        for (const quint32 number : {1u, 4u, 9u}) {
            const TSimRecord wasRecord = before.record(*was, number);
            const TSimRecord isRecord = after.record(*is, number);
            EXPECT_EQ(isRecord.timeStamp, wasRecord.timeStamp);
            EXPECT_EQ(isRecord.values, wasRecord.values) << name << " record " << number;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachRoad, ProbeWiring, testing::ValuesIn(renameCases),
    [](const testing::TestParamInfo<TRenameCase> &info) { return info.param.name; });

// Probes on one terminal that a multiplexer switches, and those of one instruction's
// repetitions, are sensors of their own: each reads apart from the others, in a Tarbasic program
// and in an array-based one.
TEST(ProbeWiring, EachTerminalAndMultiplexerChannelReadsASensorOfItsOwn)
{
    // Four thermistors through a multiplexer on an array-based logger, as the generator writes
    // them: the multiplexer switched on (41), a pulse on its clock port (72) before each probe's
    // instruction on the common terminal, and switched off again (51).
    QByteArray multiplexed = "};QL7X\r\nMODE 1\r\nSCAN RATE 1.0000\r\n";
    int step = 0;
    const auto add = [&](int instruction, const QList<QByteArray> &parameters) {
        multiplexed += QByteArray::number(++step) + ":P" + QByteArray::number(instruction) + "\r\n";
        for (qsizetype k = 0; k < parameters.size(); ++k)
            multiplexed += QByteArray::number(k + 1) + ":" + parameters[k] + "\r\n";
    };
    add(86, {"41"});
    for (int probe = 1; probe <= 4; ++probe) {
        add(86, {"72"});
        add(11, {"1", "1", "1", QByteArray::number(probe), "1.0", "0.0"});
    }
    add(86, {"51"});
    add(92, {"0", "60", "10"});
    add(80, {"1", "101"});
    add(71, {"4", "1"});
    multiplexed += "MODE 2\r\n";
    struct Case
    {
        QByteArray program;
        TDeviceTypeId type;
        // Each probe's variable and its element (0: the variable is the probe's alone).
        QList<std::pair<const char *, quint32>> probes;
    };
    const Case cases[] = {
        {wiringGolden("QL1.DLD"), ldiQL1, {{"MuxT", 1}, {"MuxT", 2}, {"MuxT", 3}, {"MuxT", 4}}},
        {wiringGolden("WX95X.DLD"), ldiQL95, {{"ThermT", 1}, {"ThermT", 2}, {"ThermT", 3}}},
        {multiplexed, ldiQL7XT, {{"Loc1", 0}, {"Loc2", 0}, {"Loc3", 0}, {"Loc4", 0}}},
    };
    for (const Case &given : cases) {
        const TSimLogger logger = wiringLogger(given.program, given.type);
        QList<double> probes;
        for (const auto &[variable, element] : given.probes)
            probes.append(logger
                              .read("Public", QLatin1String(variable),
                                  element ? QList<quint32> {element} : QList<quint32> {}, 1,
                                  startTime() + Hour)
                              .values.value(0)
                              .toDouble());
        for (qsizetype a = 0; a < probes.size(); ++a)
            for (qsizetype b = a + 1; b < probes.size(); ++b)
                EXPECT_GT(std::fabs(probes[a] - probes[b]), 0.005)
                    << given.probes[a].first << given.probes[a].second << " and "
                    << given.probes[b].first << given.probes[b].second;
    }
}

// Three probes sampled into final storage under labels typed by hand, beside the mean the program
// computes of them: each label stores what its location held at the record's scan, and the mean
// stored is the mean of the three stored.
TEST(ProbeWiring, ALabelledSampleStoresItsLocationAndAMeanTheMeanOfTheStored)
{
    const QByteArray program = "};QL5TD\r\n;$\r\n;:BattV:PanelT:AirT:RH:Spare\r\n"
                               ";:ThermT_1:ThermT_2:ThermT_3:ThermMean:Sum\r\n;:Three\r\n;$\r\n\r\n"
                               ";Final Storage Labels\r\n"
                               ";{Table1,T1_SMP,W_SMP,T3_SMP,Mean_SMP}\r\n\r\n"
                               "*1,1.0000\r\n"
                               "10,1\r\n"
                               "11,3,3,1,6,1.0,0.0\r\n"
                               "33,6,7,10\r\n"
                               "33,10,8,10\r\n"
                               "30,3,0,11\r\n"
                               "38,10,11,9\r\n"
                               "84,0,3600,0\r\n"
                               "70,3,6\r\n"
                               "70,1,9\r\n"
                               "*2,0.0000\r\n";
    const TSimLogger logger = wiringLogger(program, ldiQL5);
    const TSimTable &storage = *logger.table(QStringLiteral("final_storage_1"));
    ASSERT_EQ(storage.arrays.size(), 1);
    const QList<TSimField> &stored = storage.arrays.first().fields;
    const auto storedAt = [&](const TSimRecord &record, const char *label) {
        for (qsizetype f = 0; f < stored.size(); ++f)
            if (stored[f].name == QLatin1String(label))
                return record.values.value(f + 1).value(0).toDouble();
        ADD_FAILURE() << "no value labelled " << label;
        return 0.0;
    };
    const auto location = [&](quint16 id, qint64 at) {
        return logger
            .read(QStringLiteral("Locations"), QStringLiteral("Location%1").arg(id), {}, 1, at)
            .values.value(0)
            .toDouble();
    };
    for (const quint32 number : {0u, 3u, 7u}) {
        const TSimRecord record = logger.record(storage, number);
        SCOPED_TRACE(number);
        const double samples[]
            = {storedAt(record, "T1_SMP"), storedAt(record, "W_SMP"), storedAt(record, "T3_SMP")};
        for (quint16 k = 0; k < 3; ++k)
            EXPECT_EQ(samples[k], location(6 + k, record.timeStamp)) << "location " << 6 + k;
        EXPECT_GT(std::fabs(samples[0] - samples[2]), 0.005);
        EXPECT_NEAR(storedAt(record, "Mean_SMP"), (samples[0] + samples[1] + samples[2]) / 3, 1e-9);
    }
}

// A measurement fills the array its destination names whatever form the program writes it in: the
// array's name, with empty parentheses as programmers write a whole array, its first element, or
// an alias of that element. Each form reads the same two probes, apart from each other, the mean
// the program computes of them is their mean, and the table stores what the program shows.
TEST(ProbeWiring, EveryFormOfADestinationMeasuresWhatItNames)
{
    const auto program = [](const char *destination) {
        return "'QL95X Modular\r\nPublic Soil(2)\r\nPublic SoilAvg\r\nAlias Soil(1)=Shallow\r\n"
               "DataTable(Table1,1,-1)\r\n\tDataInterval(0,60,Min,-1)\r\n"
               "\tSample(2,Soil(),FP2)\r\n\tSample(1,SoilAvg,FP2)\r\nEndTable\r\n"
               "BeginProg\r\n\tScan(1,Sec,1,0)\r\n\t\tVoltSE(1,"
            + QByteArray(destination)
            + ",2,0.001,0)\r\n\t\tSoilAvg = (Soil(1) + Soil(2)) / 2\r\n"
              "\t\tCallTable(Table1)\r\n\tNextScan\r\nEndProg\r\n";
    };
    const qint64 hour = startTime() + Hour;
    const TSimLogger named = wiringLogger(program("Soil(1)"), ldiQL95);
    const auto read = [&](const TSimLogger &logger, const char *field, quint32 element) {
        return logger
            .read(QStringLiteral("Public"), QLatin1String(field),
                element ? QList<quint32> {element} : QList<quint32> {}, 1, hour)
            .values.value(0)
            .toDouble();
    };
    const double shallow = read(named, "Soil", 1);
    const double deep = read(named, "Soil", 2);
    EXPECT_GT(shallow, 0);
    EXPECT_GT(deep, 0);
    EXPECT_NE(shallow, deep);
    for (const char *destination : {"Soil", "Soil()", "Soil(1)", "Shallow"}) {
        SCOPED_TRACE(destination);
        const TSimLogger logger = wiringLogger(program(destination), ldiQL95);
        EXPECT_EQ(read(logger, "Soil", 1), shallow);
        EXPECT_EQ(read(logger, "Soil", 2), deep);
        EXPECT_EQ(read(logger, "SoilAvg", 0), (shallow + deep) / 2);
        const TSimTable *table = logger.table(QStringLiteral("Table1"));
        ASSERT_TRUE(table);
        const TSimRecord record = logger.record(*table, 0);
        ASSERT_EQ(record.timeStamp, hour);
        ASSERT_EQ(record.values.size(), 2);
        EXPECT_EQ(record.values[0], (QVariantList {shallow, deep}));
        EXPECT_EQ(record.values[1].value(0).toDouble(), (shallow + deep) / 2);
    }
}
