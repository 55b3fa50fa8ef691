// What a generated program measures reads as its sensor would through a day: each family's weather
// program, and a load cell on the modular datalogger, as the generator writes them (the library's
// golden programs) run on a station of their family, and every input location or public variable
// they measure, read each minute of a day, lies in its sensor's range and moves like it, whether
// the program names it or only the instruction, multiplier and offset tell what it is; no two
// different quantities read alike. A pump station's flow meter and rain gauge, each as the
// generator writes it for a model that offers them, count a flow that runs on a dry day and the
// rain, also where the meter's volume per pulse is one a gauge's bucket could hold (0.5 l).
#include "stand-ins/commserver/world/SimProgramTables.h"
#include "tests/stand-ins/StandInClock.h"

#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

using namespace commserver;

namespace {

enum class TKind {
    AirTemperature,
    Fahrenheit,
    ProbeTemperature,
    PanelTemperature,
    Humidity,
    Battery,
    WindSpeed,
    WindDirection,
    Rain,
    Pressure,
    SoilWater,
    Flow,
    // A full-bridge load cell of 500 kg.
    Load,
};

// A sensor's range and the most it moves in a minute.
struct TBehaviour
{
    double lowest;
    double highest;
    double step;
};

TBehaviour behaviourOf(TKind kind)
{
    switch (kind) {
    case TKind::AirTemperature:
    case TKind::ProbeTemperature:
    case TKind::PanelTemperature:
        return {-25, 45, 0.5};
    case TKind::Fahrenheit:
        return {-13, 113, 0.9};
    case TKind::Humidity:
        return {0, 100, 3};
    case TKind::Battery:
        return {11.5, 14, 0.05};
    case TKind::WindSpeed:
        return {0, 40, 1e9};
    case TKind::WindDirection:
        return {0, 360, 1e9};
    case TKind::Rain:
        return {0, 50, 1e9};
    case TKind::Pressure:
        return {900, 1100, 1};
    case TKind::SoilWater:
        return {0, 0.6, 0.01};
    case TKind::Flow:
        return {0, 1e6, 1e9};
    case TKind::Load:
        return {0, 500, 25};
    }
    return {};
}

struct TMeasured
{
    const char *name;
    TKind kind;
    qint32 elements = 1;
};

struct TWeatherProgram
{
    const char *golden;
    const char *station;
    TDeviceTypeId type;
    std::vector<TMeasured> measured;
    // A program written here rather than a golden one, which golden then names.
    const char *text = nullptr;
};

using K = TKind;
const TWeatherProgram programs[] = {
    {"QL1.DLD", "QL1_Orchard", ldiQL1,
        {{"BattV", K::Battery}, {"PanelT", K::PanelTemperature}, {"AirT", K::AirTemperature},
            {"RH", K::Humidity}, {"WindSpd", K::WindSpeed}, {"MuxT", K::ProbeTemperature, 4},
            {"AirTF", K::Fahrenheit}}},
    {"QL5TD.DLD", "QL5_Weir", ldiQL5,
        {{"BattV", K::Battery}, {"PanelT", K::PanelTemperature}, {"AirT", K::AirTemperature},
            {"RH", K::Humidity}, {"ThermT_1", K::ProbeTemperature},
            {"ThermT_2", K::ProbeTemperature}, {"Rain", K::Rain}, {"EnclT", K::PanelTemperature},
            {"AirTF", K::Fahrenheit}}},
    // Without labels only the instructions tell what each location holds.
    {"QL7X.DLD", "QL7XTD_Pump", ldiQL7XT,
        {{"Loc1", K::Battery}, {"Loc2", K::PanelTemperature}, {"Loc3", K::AirTemperature},
            {"Loc4", K::Humidity}, {"Loc5", K::WindSpeed}, {"Loc6", K::WindDirection},
            {"Loc7", K::Rain}, {"Loc8", K::Pressure}, {"Loc9", K::ProbeTemperature},
            {"Loc10", K::ProbeTemperature}, {"Loc11", K::SoilWater}, {"Loc12", K::SoilWater},
            {"Loc14", K::Fahrenheit}}},
    {"WX7X.DLD", "QL7XTD_Pump", ldiQL7XT,
        {{"Loc1", K::AirTemperature}, {"Loc2", K::Humidity}, {"Loc3", K::WindSpeed},
            {"Loc4", K::WindDirection}, {"Loc5", K::Rain}, {"Loc6", K::Battery},
            {"Loc7", K::ProbeTemperature}, {"Loc8", K::ProbeTemperature},
            {"Loc9", K::ProbeTemperature}}},
    {"WX95X.DLD", "QL95_Field", ldiQL95,
        {{"AirT", K::AirTemperature}, {"RH", K::Humidity}, {"WindSpd", K::WindSpeed},
            {"WindDir", K::WindDirection}, {"Rain", K::Rain}, {"BattV", K::Battery},
            {"ThermT", K::ProbeTemperature, 3}}},
    {"PumpQL1", "QL1_Orchard", ldiQL1, {{"Flow", K::Flow}, {"Rain", K::Rain}},
        "'QL1 Series\r\nPublic Flow\r\nPublic Rain\r\nUnits Flow=l\r\nUnits Rain=mm\r\n"
        "DataTable(Table1,1,-1)\r\n\tDataInterval(0,60,Min,-1)\r\n\tTotalize(1,Flow,FP2,0)\r\n"
        "\tTotalize(1,Rain,FP2,0)\r\nEndTable\r\nBeginProg\r\n\tScan(5,Sec,1,0)\r\n"
        "\t\tPulseCount(1,Flow,0,0.500000,0)\r\n\t\tPulseCount(2,Rain,0,0.2,0)\r\n"
        "\t\tCallTable(Table1)\r\n\tNextScan\r\nEndProg\r\n"},
    {"PumpQL95X", "QL95_Field", ldiQL95, {{"Volume", K::Flow}, {"Rain", K::Rain}},
        "'QL95X Modular\r\nPublic Volume\r\nPublic Rain\r\nUnits Volume=gal\r\n"
        "Units Rain=in\r\nDataTable(Table1,1,-1)\r\n\tDataInterval(0,60,Min,-1)\r\n"
        "\tTotalize(1,Volume,FP2,0)\r\n\tTotalize(1,Rain,FP2,0)\r\nEndTable\r\nBeginProg\r\n"
        "\tScan(1,Sec,1,0)\r\n\t\tPulseCount(1,Volume,0,0.264172,0)\r\n"
        "\t\tPulseCount(2,Rain,0,0.007874,0)\r\n\t\tCallTable(Table1)\r\n\tNextScan\r\n"
        "EndProg\r\n"},
    {"PumpQL7X", "QL7XTD_Pump", ldiQL7XT, {{"Flow", K::Flow}, {"Rain", K::Rain}},
        "};QL7X\r\n;$\r\n;:Flow:Rain\r\n;$\r\nMODE 1\r\nSCAN RATE 1.0000\r\n"
        "1:P3\r\n1:1\r\n2:1\r\n3:0\r\n4:1\r\n5:0.500000\r\n6:0\r\n"
        "2:P3\r\n1:1\r\n2:2\r\n3:0\r\n4:2\r\n5:0.2\r\n6:0\r\n"
        "3:P92\r\n1:0\r\n2:60\r\n3:10\r\n4:P80\r\n1:1\r\n2:101\r\n"
        "5:P72\r\n1:2\r\n2:1\r\nMODE 2\r\n"},
    {"PumpQL5TD", "QL5_Weir", ldiQL5, {{"Flow", K::Flow}, {"Rain", K::Rain}},
        "};QL5TD\r\n;$\r\n;:Flow:Rain\r\n;$\r\n*1,1.0000\r\n3,1,1,0,1,0.500000,0\r\n"
        "3,1,2,0,2,0.2,0\r\n84,0,3600,0\r\n72,2,1\r\n*2,0.0000\r\n"},
    // A load cell on the bridge card: only the full bridge's multiplier tells what it weighs.
    {"LOAD95X.DLD", "QL95_Field", ldiQL95, {{"Load", K::Load}}},
};

void PrintTo(const TWeatherProgram &program, std::ostream *out)
{
    *out << program.golden;
}

QByteArray golden(const char *name)
{
    QFile file(QStringLiteral(ORVANE_SOURCE_DIR "/tests/library/golden/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// The angle between two directions, in degrees.
double turn(double from, double to)
{
    return std::abs(std::remainder(to - from, 360.0));
}

// The longest run of equal neighbours.
qsizetype longestStill(const std::vector<double> &samples)
{
    qsizetype longest = 0, run = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        run = samples[i] == samples[i - 1] ? run + 1 : 0;
        longest = qMax(longest, run);
    }
    return longest;
}

void expectMovesLike(TKind kind, const std::vector<double> &samples)
{
    const TBehaviour behaviour = behaviourOf(kind);
    const auto [lowest, highest] = std::minmax_element(samples.begin(), samples.end());
    EXPECT_GE(*lowest, behaviour.lowest);
    EXPECT_LE(*highest, behaviour.highest);
    double largestStep = 0, sum = 0;
    qsizetype zeros = 0, bigTurns = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        sum += samples[i];
        zeros += samples[i] == 0;
        if (i > 0) {
            largestStep = qMax(largestStep, std::abs(samples[i] - samples[i - 1]));
            bigTurns += turn(samples[i - 1], samples[i]) > 45;
        }
    }
    const double mean = sum / double(samples.size());
    const qsizetype count = qsizetype(samples.size());
    EXPECT_LT(largestStep, behaviour.step);
    // A value that follows the day, never stuck for half an hour (the ground's water changes
    // slower than a thousandth an hour).
    if (kind != K::Rain && kind != K::SoilWater) {
        EXPECT_LT(longestStill(samples), 30);
    }
    switch (kind) {
    case K::AirTemperature:
    case K::Fahrenheit:
    case K::PanelTemperature:
        EXPECT_GT(*highest - *lowest, 5.0);
        break;
    case K::ProbeTemperature:
        EXPECT_GT(*highest - *lowest, 1.5);
        break;
    case K::Humidity:
        EXPECT_GT(*highest - *lowest, 10.0);
        break;
    case K::Battery:
        // Charged by day, drained by night, slowly.
        EXPECT_GT(*highest - *lowest, 0.3);
        break;
    case K::WindSpeed:
        // Blowing most of the time, in gusts.
        EXPECT_LT(zeros, count / 5);
        EXPECT_GT(*highest, 1.5 * mean);
        break;
    case K::WindDirection:
        // Wandering: mostly small turns, yet not a fixed course.
        EXPECT_LT(bigTurns, count / 20);
        EXPECT_GT(*highest - *lowest, 30.0);
        break;
    case K::Rain:
        EXPECT_GT(zeros, count * 4 / 5);
        break;
    case K::Pressure:
    case K::SoilWater:
        EXPECT_GT(*highest - *lowest, 0.0);
        break;
    case K::Flow:
        // Running whatever the weather, the pumps taking turns.
        EXPECT_LT(zeros, count / 20);
        EXPECT_GT(*highest - *lowest, 0.0);
        break;
    case K::Load:
        // Something on the cell, which comes and goes.
        EXPECT_GT(*lowest, 0.0);
        EXPECT_GT(*highest - *lowest, 10.0);
        break;
    }
}

class WeatherProgram : public testing::TestWithParam<TWeatherProgram>
{
};

TEST_P(WeatherProgram, EveryMeasurementReadsAsItsSensorThroughADay)
{
    const TWeatherProgram &weather = GetParam();
    const std::optional<TSimProgramData> program
        = SimProgramTables::read(weather.text ? QByteArray(weather.text) : golden(weather.golden));
    ASSERT_TRUE(program);
    TSimLogger logger(QLatin1String(weather.station), weather.type, 7, startTime(), program);
    // An array-based logger shows its input locations through a table of them.
    const bool inputLocations = !logger.table("Public");
    const QString table = inputLocations ? QStringLiteral("Locations") : QStringLiteral("Public");
    if (inputLocations)
        logger.setInputLocationTables({{table, program->locations}});

    // Everything the program measures is listed; what only its math computes on the way is not.
    QStringList listed;
    for (const TMeasured &measured : weather.measured)
        listed.append(QLatin1String(measured.name));
    for (const TSimField &variable : program->variables)
        EXPECT_TRUE(listed.contains(variable.name) || variable.calculation)
            << variable.name.toStdString();

    std::map<std::string, std::pair<TKind, std::vector<double>>> series;
    for (const TMeasured &measured : weather.measured)
        for (qint32 element = 1; element <= measured.elements; ++element) {
            const std::string name = measured.name
                + (measured.elements > 1 ? "(" + std::to_string(element) + ")" : "");
            auto &[kind, samples] = series[name];
            kind = measured.kind;
            for (qint64 at = startTime(); at < startTime() + 24 * Hour; at += Minute) {
                const TSimVariableRead read = logger.read(table, QLatin1String(measured.name),
                    measured.elements > 1 ? QList<quint32> {quint32(element)} : QList<quint32> {},
                    1, at);
                ASSERT_EQ(read.outcome, TSimVariableOutcome::Done) << name;
                samples.push_back(read.values.first().toDouble());
            }
            SCOPED_TRACE(name);
            expectMovesLike(measured.kind, samples);
        }
    for (const auto &[name, one] : series)
        for (const auto &[otherName, other] : series)
            if (name < otherName && one.first != other.first) {
                EXPECT_NE(one.second, other.second) << name << " reads as " << otherName;
            }
}

INSTANTIATE_TEST_SUITE_P(EachFamily, WeatherProgram, testing::ValuesIn(programs),
    [](const testing::TestParamInfo<TWeatherProgram> &info) {
        return QString::fromLatin1(info.param.golden).section(QLatin1Char('.'), 0, 0).toStdString();
    });

} // namespace
