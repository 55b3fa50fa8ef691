// What the simulated loggers measure: each field behaves as what its name, units and instruction
// say it measures, stays in its unit's range, and its processed values agree with its samples.
#include "stand-ins/commserver/world/SimValueSource.h"
#include "tests/stand-ins/StandInClock.h"

#include <QList>
#include <gtest/gtest.h>

#include <cmath>

using namespace commserver;

namespace {

constexpr quint64 ValueSeed = 4711;

double correlation(const QList<double> &a, const QList<double> &b)
{
    const auto mean = [](const QList<double> &values) {
        double sum = 0;
        for (double value : values)
            sum += value;
        return sum / double(values.size());
    };
    const double meanA = mean(a), meanB = mean(b);
    double covariance = 0, varianceA = 0, varianceB = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        covariance += (a[i] - meanA) * (b[i] - meanB);
        varianceA += (a[i] - meanA) * (a[i] - meanA);
        varianceB += (b[i] - meanB) * (b[i] - meanB);
    }
    return covariance / std::sqrt(varianceA * varianceB);
}

} // namespace

TEST(SimValueSource, FieldsAreJudgedByNameUnitsAndInstruction)
{
    using Q = TSimQuantity;
    struct Case
    {
        TSimMeasured field;
        Q quantity;
    };
    // What an instruction reads, with its multiplier and offset (and a pulse input's mode).
    const auto by = [](const char *instruction, TSimReading reading, const char *name = "Loc1") {
        return TSimMeasured {name, {}, "Smp", instruction, std::nullopt, nullptr, reading};
    };
    // Its multiplier written to six places, as the generator writes a meter's volume per pulse.
    const auto padded = [](TSimReading reading) {
        reading.paddedMultiplier = true;
        return reading;
    };
    const Case cases[] = {{{"AirTC", "Deg C", "Smp", {}}, Q::AirTemperature},
        {{"AirTF_Max", "Deg F", {}, {}}, Q::AirTemperature},
        {{"SoilT", "degC", "Avg", {}}, Q::AirTemperature},
        {{"ThermT", {}, {}, "Therm107"}, Q::ProbeTemperature},
        {{"MuxT", "Deg C", {}, "Therm107"}, Q::ProbeTemperature},
        {{"AirT", {}, {}, "Therm107"}, Q::AirTemperature},
        {{"TC_1", "Deg F", {}, "TCDiff"}, Q::ProbeTemperature},
        {by("VoltSE", {0.1, -40}), Q::AirTemperature},
        {by("VoltSE", {0.18, -40}), Q::AirTemperature}, {by("VoltSE", {0.1, 0}), Q::Humidity},
        {by("BrHalf", {360, 0}), Q::WindDirection},
        {by("PulseCount", {0.75, 0.2, true}), Q::WindSpeed},
        {by("PulseCount", {0.75, 0.2, false}, "WindSpd"), Q::WindSpeed},
        {by("VoltSE", {0.2, 600}), Q::Pressure},
        // A count of switch closures: a rain gauge's tips where its scale is a tip's depth written
        // as a tip is, else a meter's pulses (a volume per pulse written to six places as the
        // generator writes a meter's, even one a tip could hold), as its units say too.
        {by("PulseCount", {0.2, 0, false}), Q::Rain}, {by("PulseCount", {0.254}), Q::Rain},
        {by("PulseCount", {0.007874}), Q::Rain}, {by("PulseCount", {0.01}), Q::Rain},
        {by("PulseCount", {1}), Q::Flow}, {by("PulseCount", {0.001}), Q::Flow},
        {by("PulseCount", padded({0.5})), Q::Flow},
        {by("PulseCount", padded({0.2, 0, false, false, true})), Q::Flow},
        {by("PulseCount", {0.264172}), Q::Flow}, {{"Flow", "m3", {}, "PulseCount"}, Q::Flow},
        {{"Rain", "mm", {}, "PulseCount", std::nullopt, nullptr, {1}}, Q::Rain},
        {by("VoltSE", {0.02, 60}), Q::Pressure}, {by("VoltSE", {0.0006, 0}), Q::SoilWater},
        {by("VoltDiff", {200, 0}), Q::SolarRadiation}, {by("VoltSE", {0.001, 0}), Q::Other},
        {by("BrFull", {50, 0}), Q::Other}, {by("VoltSE", {0.1, 0}, "AirT"), Q::AirTemperature},
        {{"SEVolt", "V", {}, "VoltSE"}, Q::Other}, {by("Battery", {}), Q::Battery},
        // The processing: a wind vector's direction, a total where nothing else tells.
        {by("VoltSE", {0.144, 0, false, true}), Q::WindDirection},
        {by("VoltSE", {1, 0, false, false, true}), Q::Rain},
        {by("VoltDiff", {200, 0, false, false, true}), Q::SolarRadiation},
        {{"RH", "%", {}, {}}, Q::Humidity}, {{"BattV_Min", "Volts", {}, {}}, Q::Battery},
        {{"Supply_V", "V", {}, {}}, Q::Battery},
        {{"PTemp_C", "Deg C", {}, {}}, Q::PanelTemperature},
        {{"Case_C_Avg", "degC", {}, {}}, Q::PanelTemperature},
        {{"x", {}, {}, "PanelTemp"}, Q::PanelTemperature},
        {{"WS_ms", "meters/second", {}, {}}, Q::WindSpeed}, {{"Wind", "mph", {}, {}}, Q::WindSpeed},
        {{"WindDir", "degrees", {}, {}}, Q::WindDirection},
        {{"Rain_mm_Tot", "mm", {}, {}}, Q::Rain}, {{"Precip", "in", {}, {}}, Q::Rain},
        {{"Count", {}, {}, "PulseCount"}, Q::Flow}, {{"SlrW", "W/m^2", {}, {}}, Q::SolarRadiation},
        {{"BP_kPa", "kPa", {}, {}}, Q::Pressure}, {{"VWC", "m^3/m^3", {}, {}}, Q::SoilWater},
        {{"Lvl", "ft", {}, {}}, Q::WaterLevel}, {{"Volt", "mV", {}, {}}, Q::Other},
        // Wired to a terminal, a measurement is what its instruction, units and scale make of it,
        // whatever the user named it.
        {by("Therm107", {1, 0, false, false, false, "therm107 4"}, "AirT"), Q::ProbeTemperature},
        {by("VoltSE", {0.1, -40, false, false, false, "voltse 1"}, "Batt_Case"), Q::AirTemperature},
        {by("PanelTemp", {1, 0, false, false, false, "paneltemp"}, "RH"), Q::PanelTemperature}};
    for (const Case &c : cases)
        EXPECT_EQ(TSimValueSource::quantityOf(c.field), c.quantity) << c.field.name.toStdString();
}

// A cup anemometer turns as fast as the wind blows; the program's scale of its frequency gives
// the wind in the units the program chose, named or not (a Pelmic program names none).
TEST(SimValueSource, AnAnemometerReadsTheWindInItsProgramsScale)
{
    const auto cups = [](double multiplier, double offset) {
        return TSimMeasured {
            "Loc3", {}, "Smp", "PulseCount", std::nullopt, nullptr, {multiplier, offset, true}};
    };
    struct Case
    {
        TSimMeasured field;
        double perMetrePerSecond;
    };
    const Case cases[] = {
        {cups(2.7, 0.72), 3.6}, {cups(1.6777, 0.4474), 2.23694}, {cups(1.4579, 0.3888), 1.94384}};
    const TSimMeasured metres = cups(0.75, 0.2);
    const TSimValueSource source(ValueSeed);
    for (qint64 time = startTime(); time < startTime() + 24 * Hour; time += 10 * Minute) {
        const double wind = source.value(metres, time, 10 * Minute, 10 * Second);
        ASSERT_GE(wind, 0.2);
        for (const Case &c : cases)
            ASSERT_NEAR(source.value(c.field, time, 10 * Minute, 10 * Second),
                wind * c.perMetrePerSecond, 0.001 * wind * c.perMetrePerSecond + 0.001)
                << c.perMetrePerSecond;
    }
}

TEST(SimValueSource, EachValueLiesInItsUnitsRangeOverAWeek)
{
    struct Case
    {
        TSimMeasured field;
        double lowest;
        double highest;
    };
    const Case cases[] = {{{"AirTC", "Deg C", {}, {}}, -40, 60},
        {{"AirTF", "Deg F", {}, {}}, -40, 140}, {{"PTemp", "Deg C", {}, {}}, -40, 60},
        {{"RH", "%", {}, {}}, 0, 100}, {{"BattV", "V", {}, {}}, 10, 16},
        {{"Rain_mm", "mm", "Tot", {}}, 0, 1e9}, {{"Rain_in", "in", "Tot", {}}, 0, 1e9},
        {{"WS_ms", "m/s", {}, {}}, 0, 60}, {{"WS_ms_Max", "m/s", {}, {}}, 0, 60},
        {{"WindDir", "degrees", {}, {}}, 0, 360}, {{"SlrW", "W/m^2", "Avg", {}}, 0, 1400}};
    for (quint64 seed : {ValueSeed, ValueSeed + 1, quint64(20261212)}) {
        const TSimValueSource source(seed);
        for (const Case &c : cases)
            for (qint64 time = startTime(); time < startTime() + 7 * 24 * Hour;
                 time += 10 * Minute) {
                const double value = source.value(c.field, time, 10 * Minute, 10 * Second);
                ASSERT_GE(value, c.lowest) << c.field.name.toStdString();
                ASSERT_LE(value, c.highest) << c.field.name.toStdString();
            }
    }
}

TEST(SimValueSource, SamplesMoveSmoothlyAndHumidityAgainstTemperature)
{
    const TSimValueSource source(ValueSeed);
    const TSimMeasured air {"AirTC", "Deg C", {}, {}};
    const TSimMeasured humidity {"RH", "%", {}, {}};
    // Over an hour of 5 s records, and across a day in minutes.
    for (const auto &[step, span] : {std::pair {5 * Second, Hour}, std::pair {Minute, 24 * Hour}}) {
        double previous = source.sample(air, startTime(), Second);
        double previousHumidity = source.sample(humidity, startTime(), Second);
        // Each sample beside the one before it, for their correlation.
        QList<double> samples, before;
        for (qint64 time = startTime() + step; time <= startTime() + span; time += step) {
            const double value = source.sample(air, time, Second);
            const double humid = source.sample(humidity, time, Second);
            EXPECT_LT(std::abs(value - previous), 1.0);
            EXPECT_LT(std::abs(humid - previousHumidity), 3.0);
            EXPECT_GE(humid, 0.0);
            EXPECT_LE(humid, 100.0);
            samples.append(value);
            before.append(previous);
            previous = value;
            previousHumidity = humid;
        }
        // A signal, not noise: each sample is nearly the one before.
        EXPECT_GT(correlation(samples, before), 0.9);
    }
    // The afternoon is warmer and drier than the small hours.
    qint64 night = startTime() + 16 * Hour;
    qint64 afternoon = startTime() + 27 * Hour;
    EXPECT_GT(source.sample(air, afternoon, Second), source.sample(air, night, Second));
    EXPECT_LT(source.sample(humidity, afternoon, Second), source.sample(humidity, night, Second));
}

TEST(SimValueSource, ProcessedValuesAgreeWithTheSamplesOfTheirInterval)
{
    const TSimValueSource source(ValueSeed);
    struct Case
    {
        TSimMeasured field;
        qint64 interval;
        qint64 scan;
    };
    const Case cases[] = {{{"AirTC_Avg", "Deg C", {}, {}}, 5 * Second, Second},
        {{"AirTC", "Deg C", "Max", {}}, 15 * Second, Second},
        {{"AirTC", "Deg C", "Min", {}}, Hour, Minute},
        {{"RH", "%", "Average", {}}, 25 * Second, 5 * Second},
        {{"BattV", "V", "Minimum", {}}, Hour, 10 * Second},
        {{"Rain", "mm", "Tot", {}}, 6 * Hour, Minute},
        {{"WS_ms", "m/s", "Maximum", {}}, 10 * Minute, Second}};
    for (const Case &c : cases) {
        const TSimProcess process = TSimValueSource::processOf(c.field);
        for (qint64 time = startTime(); time < startTime() + 2 * 24 * Hour; time += 7 * Hour) {
            double sum = 0, highest = -1e9, lowest = 1e9;
            const qint64 samples = c.interval / c.scan;
            for (qint64 i = 0; i < samples; ++i) {
                const double value = source.sample(c.field, time - i * c.scan, c.scan);
                sum += value;
                highest = qMax(highest, value);
                lowest = qMin(lowest, value);
            }
            const double expected = process == TSimProcess::Average ? sum / double(samples)
                : process == TSimProcess::Total                     ? sum
                : process == TSimProcess::Maximum                   ? highest
                                                                    : lowest;
            EXPECT_NEAR(source.value(c.field, time, c.interval, c.scan), expected, 1e-9)
                << c.field.name.toStdString();
        }
    }
}

TEST(SimValueSource, HumiditySaturatesAtNightAndTheBatteryChargesByDay)
{
    const TSimMeasured humidity {"RH", "%", {}, {}};
    const TSimMeasured battery {"BattV", "V", {}, {}};
    for (quint64 seed : {ValueSeed, quint64(20261212)}) {
        SCOPED_TRACE(seed);
        const TSimValueSource source(seed);
        // A week of minutes: near saturation on cool nights, yet never pinned at 100.
        double wettest = 0;
        qsizetype pinned = 0, longestPinned = 0;
        QList<double> voltages, before;
        for (qint64 time = startTime(); time < startTime() + 7 * 24 * Hour; time += Minute) {
            const double relative = source.sample(humidity, time, Minute);
            wettest = qMax(wettest, relative);
            pinned = relative >= 99.95 ? pinned + 1 : 0;
            longestPinned = qMax(longestPinned, pinned);
            const double volts = source.sample(battery, time, Minute);
            if (time > startTime()) {
                EXPECT_LT(std::abs(volts - voltages.last()), 0.05);
            }
            before.append(voltages.isEmpty() ? volts : voltages.last());
            voltages.append(volts);
        }
        EXPECT_GT(wettest, 95.0);
        EXPECT_LT(longestPinned, 10);
        // A slow course, not noise around a level.
        EXPECT_GT(correlation(voltages, before), 0.9);
        // Each day: lower at dawn than the dusk before, higher in the afternoon than at dawn.
        for (qint64 day = 0; day < 6; ++day) {
            const qint64 dusk = startTime() + day * 24 * Hour + 7 * Hour;
            const double dawn = source.sample(battery, dusk + 11 * Hour, Minute);
            EXPECT_LT(dawn, source.sample(battery, dusk, Minute));
            EXPECT_GT(source.sample(battery, dusk + 20 * Hour, Minute), dawn);
        }
    }
}

TEST(SimValueSource, ARecordHoldsTheWorldWhenItWasMadeWhateverItsStamp)
{
    const TSimValueSource source(ValueSeed);
    const TSimMeasured average {"AirTC_Avg", "Deg C", {}, {}};
    const TSimMeasured reached {"AirTC_TMx", {}, "TMx", {}, TSimQuantity::AirTemperature};
    const qint64 made = startTime() + 3 * Hour;
    // The same hour stamped by a clock an hour behind, right, or a day ahead.
    for (const qint64 stamp : {made - Hour, made, made + 24 * Hour}) {
        SCOPED_TRACE(stamp - made);
        EXPECT_EQ(source.recorded(average, made, stamp, Hour, Minute),
            source.recorded(average, made, made, Hour, Minute));
        const qint64 world = source.extreme(reached, made, Hour, Minute, true).second;
        EXPECT_EQ(source.recorded(reached, made, stamp, Hour, Minute).toLongLong(),
            stamp - (made - world));
    }
    // A clock set back an hour stamps the next hour as the one before: the world has moved on.
    EXPECT_NE(source.recorded(average, made + Hour, made, Hour, Minute),
        source.recorded(average, made, made, Hour, Minute));
}
