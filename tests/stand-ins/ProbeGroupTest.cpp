// A group of probes stored through an alias: a program for three soil water probes on a QL95X
// Modular, the first (or each) renamed, that stores the group through the new name stores every
// probe as the public table shows it, and the mean it computes beside them is the mean of what it
// stores. An output or a measurement that starts at an alias or an element goes on from there for
// its repetitions.
#include "stand-ins/commserver/world/SimProgramTables.h"
#include "tests/stand-ins/RecordFields.h"
#include "tests/stand-ins/StandInClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace commserver;

namespace {

// The generator's program for the group, with its output through the alias of the first probe as
// earlier generators wrote it (and a user may write it), and the calculation's output beside it.
QByteArray groupProgram(const QByteArray &aliases, const QByteArray &units, const QByteArray &mean,
    const QByteArray &moreOutputs = {})
{
    return "'QL95X Modular\r\n'Created by Brisklet for Orvane (2.6)\r\n\r\n"
           "'Declare Variables and Units\r\nPublic SoilVWC(3)\r\nPublic SoilAvg\r\n\r\n"
        + aliases + "\r\n" + units
        + "\r\n'Define Data Tables\r\nDataTable(Table1,1,-1)\r\n"
          "\tDataInterval(0,60,Min,-1)\r\n\tAverage(3,Soil10,FP2,0)\r\n"
          "\tAverage(1,SoilAvg,FP2,0)\r\n"
        + moreOutputs
        + "EndTable\r\n\r\n'Main Program\r\nBeginProg\r\n\tScan(1,Sec,0,0)\r\n"
          "\t\tVoltSE(2,SoilVWC,3,0.0006,0)\r\n\t\t'User Entered Calculation\r\n"
          "\t\tSoilAvg = "
        + mean
        + "\r\n\t\t'Call Data Tables and Store Data\r\n\t\tCallTable(Table1)\r\n"
          "\tNextScan\r\nEndProg\r\n";
}

// A stored field of the group and the probe (from 1) its first element stores.
struct TGroupOutput
{
    const char *field;
    quint32 firstProbe;
};

struct TGroupCase
{
    const char *name;
    QByteArray program;
    std::vector<TGroupOutput> outputs;
};

const TGroupCase groupCases[] = {
    {"FirstRenamed",
        groupProgram("Alias SoilVWC(1)=Soil10\r\n", "Units SoilVWC=m3/m3\r\nUnits Soil10=m3/m3\r\n",
            "(Soil10 + SoilVWC(2) + SoilVWC(3)) / 3"),
        {{"Soil10_Avg", 1}}},
    // Each probe renamed, and stored through each name.
    {"EachRenamed",
        groupProgram(
            "Alias SoilVWC(1)=Soil10\r\nAlias SoilVWC(2)=Soil30\r\nAlias SoilVWC(3)=Soil50\r\n",
            "Units Soil10=m3/m3\r\nUnits Soil30=m3/m3\r\nUnits Soil50=m3/m3\r\n",
            "(Soil10 + Soil30 + Soil50) / 3",
            "\tAverage(2,Soil30,FP2,0)\r\n\tAverage(1,Soil50,FP2,0)\r\n"
            "\tAverage(2,SoilVWC(2),FP2,0)\r\n"),
        {{"Soil10_Avg", 1}, {"Soil30_Avg", 2}, {"Soil50_Avg", 3}, {"SoilVWC_Avg", 2}}},
};

// What a record of the field holds at each of its elements.
QList<double> groupStored(const TSimTable &table, const TSimRecord &record, const char *name)
{
    QList<double> values;
    for (const QVariant &value : recordField(table, record, QLatin1String(name)))
        values.append(value.toDouble());
    return values;
}

// The public variable's element as the logger shows it at the time.
double groupShown(const TSimLogger &logger, const char *variable, quint32 element, qint64 time)
{
    return logger.read("Public", QLatin1String(variable), {element}, 1, time)
        .values.value(0)
        .toDouble();
}

// What an hourly average stores of what the element shows at each scan of its hour, kept to a
// thousandth.
double groupHourlyAverage(const TSimLogger &logger, const TSimTable &table,
    const TSimRecord &record, const char *variable, quint32 element)
{
    const qint64 samples = table.interval / table.scan;
    double sum = 0;
    for (qint64 i = 0; i < samples; ++i)
        sum += groupShown(logger, variable, element, record.timeStamp - i * table.scan);
    return std::round(sum / double(samples) * 1000) / 1000;
}

} // namespace

class ProbeGroup : public testing::TestWithParam<TGroupCase>
{
};

TEST_P(ProbeGroup, StoresWhatItsProbesShowAndTheirMeanBeside)
{
    const std::optional<TSimProgramData> program = SimProgramTables::read(GetParam().program);
    ASSERT_TRUE(program);
    const TSimLogger logger(QStringLiteral("QL95_Field"), ldiQL95, 11, startTime(), program);
    const TSimTable &table = *logger.table(QStringLiteral("Table1"));
    ASSERT_GT(table.scan, 0);
    bool probesDiffer = false;
    for (const quint32 number : {1u, 9u}) {
        const TSimRecord record = logger.record(table, number);
        for (const TGroupOutput &output : GetParam().outputs) {
            const QList<double> stored = groupStored(table, record, output.field);
            ASSERT_FALSE(stored.isEmpty()) << output.field;
            for (qsizetype k = 0; k < stored.size(); ++k)
                EXPECT_NEAR(stored[k],
                    groupHourlyAverage(
                        logger, table, record, "SoilVWC", output.firstProbe + quint32(k)),
                    1e-9)
                    << output.field << "(" << k + 1 << ") in record " << number;
        }
        const QList<double> probes = groupStored(table, record, "Soil10_Avg");
        ASSERT_EQ(probes.size(), 3);
        probesDiffer = probesDiffer || std::fabs(probes[0] - probes[2]) > 0.005;
        // The probes' averages are kept to a thousandth, the computed mean's exactly: they part
        // by the probes' rounding alone.
        EXPECT_NEAR(groupStored(table, record, "SoilAvg_Avg").value(0),
            (probes[0] + probes[1] + probes[2]) / 3, 0.0005 + 1e-9)
            << "in record " << number;
    }
    EXPECT_TRUE(probesDiffer);
}

INSTANTIATE_TEST_SUITE_P(Generated, ProbeGroup, testing::ValuesIn(groupCases),
    [](const testing::TestParamInfo<TGroupCase> &info) { return info.param.name; });

// Two measurements fill one array, the second through an alias of its fourth element: each fills
// its repetitions from where it starts, in its own scale, and a sample through the alias stores
// those elements.
TEST(ProbeGroup, AMeasurementThroughAnAliasFillsTheElementsFromThere)
{
    const std::optional<TSimProgramData> program = SimProgramTables::read(
        "Public Soil(6)\r\nAlias Soil(1)=Soil10\r\nAlias Soil(4)=Soil40\r\n"
        "DataTable(Table1,1,-1)\r\n\tDataInterval(0,60,Min,-1)\r\n\tSample(3,Soil40,FP2)\r\n"
        "EndTable\r\nBeginProg\r\n\tScan(1,Sec,0,0)\r\n"
        "\t\tVoltSE(1,Soil10,3,0.0006,0)\r\n\t\tVoltSE(4,Soil40,3,0.06,0)\r\n"
        "\t\tCallTable(Table1)\r\n\tNextScan\r\nEndProg\r\n");
    ASSERT_TRUE(program);
    const TSimLogger logger(QStringLiteral("QL95_Field"), ldiQL95, 11, startTime(), program);
    const TSimTable &table = *logger.table(QStringLiteral("Table1"));
    for (const quint32 number : {1u, 9u}) {
        const TSimRecord record = logger.record(table, number);
        // m3/m3 and percent by volume.
        for (quint32 element = 1; element <= 6; ++element) {
            const double shown = groupShown(logger, "Soil", element, record.timeStamp);
            const double low = element <= 3 ? 0.05 : 5;
            EXPECT_GT(shown, low) << "Soil(" << element << ") in record " << number;
            EXPECT_LT(shown, low * 12) << "Soil(" << element << ") in record " << number;
        }
        const QList<double> stored = groupStored(table, record, "Soil40");
        ASSERT_EQ(stored.size(), 3);
        for (qsizetype k = 0; k < stored.size(); ++k)
            EXPECT_DOUBLE_EQ(
                stored[k], groupShown(logger, "Soil", 4 + quint32(k), record.timeStamp))
                << "Soil40(" << k + 1 << ") in record " << number;
    }
}
