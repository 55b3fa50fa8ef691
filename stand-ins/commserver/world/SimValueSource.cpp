#include "stand-ins/commserver/world/SimValueSource.h"

#include "stand-ins/commserver/world/SimClock.h"
#include "stand-ins/commserver/world/SimProgramRun.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace commserver {

quint64 mixBits(quint64 value)
{
    value += 0x9e3779b97f4a7c15ULL;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

quint64 nameHash(const QString &name)
{
    quint64 hash = 0xcbf29ce484222325ULL;
    for (QChar c : name.toLower())
        hash = (hash ^ c.unicode()) * 0x100000001b3ULL;
    return hash;
}

namespace {

constexpr double Day = 86400;
constexpr double Hour = 3600;
constexpr double Radian = std::numbers::pi / 180;
// What one tip of a rain gauge's bucket holds, in mm.
constexpr double TipMm = 0.254;
// A bucket tips at most once in this many seconds.
constexpr qint64 TipSlot = 10;
// A cup anemometer's reed switch closes once a turn: the cups start turning at this wind, in
// m/s, and each hertz above adds this much.
constexpr double CupsStart = 0.2;
constexpr double CupsMetresPerHertz = 0.75;

// Whether the field holds what a sensor measured: itself, or through an element or an alias
// that reads it, rather than what the program computes.
bool sensed(const TSimMeasured &field)
{
    if (!field.calculation)
        return true;
    const TSimMeasured *read = field.calculation->field();
    return field.calculation->op() == TSimCalculation::Op::Measured && read && sensed(*read);
}

// A value as a logger shows it: a measurement to a thousandth of its unit, its sensor's
// resolution; what the program computes from measurements carries no such step of its own.
double shown(const TSimMeasured &field, double value)
{
    return sensed(field) ? std::round(value * 1000) / 1000 : value;
}

// The part of the day gone by, 0 at midnight.
double dayPart(double seconds)
{
    const double part = std::fmod(seconds, Day) / Day;
    return part < 0 ? part + 1 : part;
}

// The daily swing, -1 before dawn, 1 in the mid-afternoon.
double dailySwing(double seconds)
{
    return std::sin(2 * std::numbers::pi * (dayPart(seconds) - 0.375));
}

bool isOneOf(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *word : words)
        if (text == QLatin1String(word))
            return true;
    return false;
}

bool containsAny(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *word : words)
        if (text.contains(QLatin1String(word)))
            return true;
    return false;
}

bool startsWithAny(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *word : words)
        if (text.startsWith(QLatin1String(word)))
            return true;
    return false;
}

QString unitsKey(const QString &units)
{
    QString key = units.trimmed().toLower();
    key.remove(QLatin1Char(' '));
    key.replace(QStringLiteral("\u00b0"), QStringLiteral("deg"));
    return key;
}

bool isFahrenheit(const QString &units)
{
    return isOneOf(unitsKey(units), {"degf", "f", "deg_f", "fahrenheit"});
}

bool isKelvin(const QString &units)
{
    return isOneOf(unitsKey(units), {"k", "kelvin"});
}

bool isTemperatureUnit(const QString &units)
{
    return isFahrenheit(units) || isKelvin(units)
        || isOneOf(unitsKey(units), {"degc", "c", "deg_c", "celsius"});
}

// The quantity the units alone say; Other when they say none.
TSimQuantity quantityOfUnits(const QString &units)
{
    using Q = TSimQuantity;
    const QString u = unitsKey(units);
    if (isTemperatureUnit(units))
        return Q::AirTemperature;
    if (u == QLatin1String("%"))
        return Q::Humidity;
    if (isOneOf(u, {"v", "volts", "volt"}))
        return Q::Battery;
    if (isOneOf(u, {"m/s", "mph", "km/h", "kph", "knots", "kts", "ft/s", "meters/second"}))
        return Q::WindSpeed;
    if (isOneOf(u, {"deg", "degrees", "degree"}))
        return Q::WindDirection;
    if (isOneOf(u, {"mm", "in", "inches", "inch"}))
        return Q::Rain;
    if (isOneOf(u, {"w/m^2", "w/m2", "w/m\u00b2", "kw/m^2", "kw/m2"}))
        return Q::SolarRadiation;
    if (isOneOf(u, {"kpa", "hpa", "mbar", "mb", "psi", "inhg", "mmhg", "pa"}))
        return Q::Pressure;
    if (isOneOf(u, {"m^3/m^3", "m3/m3", "vwc"}))
        return Q::SoilWater;
    if (isOneOf(u, {"m", "ft", "feet", "meters", "cm"}))
        return Q::WaterLevel;
    if (isOneOf(u, {"l", "litres", "liters", "m3", "m^3", "gal", "gallons"}))
        return Q::Flow;
    return Q::Other;
}

// Whether a count's multiplier is what one tip of a rain gauge's bucket holds: 0.1, 0.2, 0.254 or
// 0.5 mm, or 0.004, 0.007874 or 0.01 inches. Any other volume per pulse is a meter's.
bool isRainTip(double multiplier)
{
    for (const double tip : {0.1, 0.2, 0.254, 0.5, 0.1 / 25.4, 0.2 / 25.4, 0.01})
        if (std::abs(multiplier - tip) <= 0.02 * tip)
            return true;
    return false;
}

// How a value in the quantity's base unit becomes one in the field's units: times multiply,
// divided by divide, plus offset.
struct TUnitScale
{
    double multiply = 1;
    double divide = 1;
    double offset = 0;
};

TUnitScale unitScale(TSimQuantity quantity, const QString &units)
{
    using Q = TSimQuantity;
    const QString u = unitsKey(units);
    switch (quantity) {
    case Q::AirTemperature:
    case Q::PanelTemperature:
    case Q::ProbeTemperature:
        return isFahrenheit(units) ? TUnitScale {1.8, 1, 32}
            : isKelvin(units)      ? TUnitScale {1, 1, 273.15}
                                   : TUnitScale {};
    case Q::Battery:
        return {u == QLatin1String("mv") ? 1000.0 : 1.0};
    case Q::WindSpeed:
        if (u == QLatin1String("mph"))
            return {2.23694};
        if (isOneOf(u, {"km/h", "kph"}))
            return {3.6};
        if (isOneOf(u, {"knots", "kts"}))
            return {1.94384};
        return {u == QLatin1String("ft/s") ? 3.28084 : 1.0};
    case Q::Rain:
        if (isOneOf(u, {"in", "inches", "inch"}))
            return {1, 25.4};
        return {1, u == QLatin1String("cm") ? 10.0 : 1.0};
    case Q::SolarRadiation:
        return {1, u.startsWith(QLatin1String("kw")) ? 1000.0 : 1.0};
    case Q::Pressure:
        if (isOneOf(u, {"hpa", "mbar", "mb"}))
            return {10};
        if (u == QLatin1String("psi"))
            return {0.145038};
        if (u == QLatin1String("inhg"))
            return {0.2953};
        if (u == QLatin1String("mmhg"))
            return {7.50062};
        return {u == QLatin1String("pa") ? 1000.0 : 1.0};
    case Q::SoilWater:
        return {u == QLatin1String("%") ? 100.0 : 1.0};
    case Q::WaterLevel:
        if (isOneOf(u, {"ft", "feet"}))
            return {3.28084};
        if (u == QLatin1String("cm"))
            return {100};
        if (u == QLatin1String("mm"))
            return {1000};
        return {u == QLatin1String("in") ? 39.3701 : 1.0};
    default:
        return {};
    }
}

// The processing a name's suffix asks for ("AirTC_Avg"), for fields that carry it only there.
QString processSuffix(const QString &name)
{
    const qsizetype split = name.lastIndexOf(QLatin1Char('_'));
    return split > 0 ? name.mid(split + 1) : QString();
}

// A temperature probe's instruction ("Therm107", "TCDiff"), lower case.
bool isProbe(const QString &instruction)
{
    return startsWithAny(instruction, {"therm", "tc"});
}

// The instructions whose reading is a temperature in Deg C, which they store scaled by their
// multiplier and offset.
bool readsCelsius(const QString &instruction)
{
    return isProbe(instruction) || instruction == QLatin1String("paneltemp");
}

// What a measurement instruction's multiplier and offset make of its sensor's signal: the
// common sensors span about a volt (or a bridge's ratio), and a program scales that span into
// the quantity's range in its unit. Other where they tell nothing.
TSimQuantity quantityOfReading(const QString &instruction, const TSimReading &reading)
{
    using Q = TSimQuantity;
    const double multiplier = reading.multiplier;
    const double offset = reading.offset;
    // A count of switch closures is a rain gauge's tips or a meter's pulses, as its scale says:
    // a gauge's tip written as a tip is; a meter's volume per pulse, even one a tip could hold,
    // as the generator writes it, to six places.
    if (instruction == QLatin1String("pulsecount"))
        return reading.frequency                                 ? Q::WindSpeed
            : isRainTip(multiplier) && !reading.paddedMultiplier ? Q::Rain
                                                                 : Q::Flow;
    // A potentiometer's ratio over the circle.
    if (instruction == QLatin1String("brhalf"))
        return multiplier >= 300 && multiplier <= 370 && std::abs(offset) < 1 ? Q::WindDirection
                                                                              : Q::Other;
    if (!isOneOf(instruction, {"voltse", "voltdiff"}) || multiplier <= 0)
        return Q::Other;
    // A span from below freezing: -40 to 60 Deg C or -40 to 140 Deg F over a volt.
    if (offset >= -60 && offset <= -20)
        return Q::AirTemperature;
    // A barometer's span starts far above zero: 600 hPa, 60 kPa, 17.7 inHg.
    if (offset >= 10 && offset <= 1000 && multiplier < 1)
        return Q::Pressure;
    if (std::abs(offset) > 1e-9)
        return Q::Other;
    if (multiplier >= 0.08 && multiplier <= 0.12)
        return Q::Humidity;
    if ((multiplier >= 0.0003 && multiplier <= 0.0009)
        || (multiplier >= 0.03 && multiplier <= 0.07))
        return Q::SoilWater;
    // A thermopile's few millivolts times hundreds.
    if (instruction == QLatin1String("voltdiff") && multiplier >= 20)
        return Q::SolarRadiation;
    return Q::Other;
}

// The units a program that names none measures the quantity in, as its scale shows them.
QString impliedUnits(TSimQuantity quantity, const TSimReading &reading)
{
    using Q = TSimQuantity;
    switch (quantity) {
    case Q::AirTemperature:
        return reading.offset <= -20 && reading.multiplier >= 0.15 ? QStringLiteral("Deg F")
                                                                   : QString();
    case Q::Pressure:
        return reading.offset >= 400 ? QStringLiteral("hPa")
            : reading.offset >= 40   ? QStringLiteral("kPa")
            : reading.offset >= 10   ? QStringLiteral("inHg")
                                     : QString();
    case Q::SoilWater:
        return reading.multiplier >= 0.01 ? QStringLiteral("%") : QString();
    default:
        return {};
    }
}

// The span of the signal an instruction reads: millivolts of a voltage, a half bridge's ratio, a
// full bridge's mV/V, pulses in a scan or their frequency; a percentage where none is known.
double signalSpan(const QString &instruction)
{
    if (isOneOf(instruction, {"voltse", "voltdiff"}))
        return 1000;
    if (instruction == QLatin1String("brhalf"))
        return 1;
    if (instruction == QLatin1String("brfull"))
        return 2;
    if (instruction == QLatin1String("pulsecount"))
        return 20;
    return 100;
}

// The sensor behind a field: the one wired where its instruction reads (its repetition counted
// from the first), so that a probe renamed or labelled anew reads on as it did; else, where the
// program does not say, its name without the processing ("AirT_Avg" reads the sensor of "AirT")
// and its repetition. Each probe of a group reads a course of its own and a record's processing
// agrees with its variable's samples.
quint32 sensorOf(const TSimMeasured &field)
{
    if (!field.reading.wiring.isEmpty())
        return quint32(mixBits(nameHash(field.reading.wiring)
                           ^ quint64(qint64(field.element) - field.reading.firstElement))
            & 0xffffff);
    static const char *const processings[] = {"_s_wvt", "_d1_wvt", "_sd1_wvt", "_avg", "_max",
        "_min", "_tot", "_smp", "_std", "_tmx", "_tmn"};
    QString key = field.name.toLower();
    for (const char *processing : processings)
        if (key.endsWith(QLatin1String(processing)) && key.size() > qsizetype(strlen(processing))) {
            key.chop(qsizetype(strlen(processing)));
            break;
        }
    return quint32(mixBits(nameHash(key) ^ quint64(field.element)) & 0xffffff);
}

// A noise channel of the sensor's own.
quint32 sensorChannel(quint32 channel, quint32 sensor)
{
    return channel | (sensor << 8);
}

// The sensor's own level in [-1, 1).
double sensorLevel(quint32 sensor)
{
    return double(sensor % 1000) / 500.0 - 1;
}

// A clear day's charge of a battery that a solar panel feeds, -1 at dawn to 1 at dusk: what the
// sun brought since dawn less what the station spends, evenly round the clock.
double dailyCharge(double seconds)
{
    const double part = dayPart(seconds);
    const double gained = part > 0.25
        ? (1 - std::cos(2 * std::numbers::pi * (qMin(part, 0.75) - 0.25))) / (2 * std::numbers::pi)
        : 0;
    return (gained - part / std::numbers::pi) / (0.25 / std::numbers::pi);
}

} // namespace

TSimValueSource::TSimValueSource(quint64 seed, TSensors sensors)
    : m_seed(mixBits(seed))
{
    if (sensors == KeepsSensors)
        m_kept.emplace();
}

TSimQuantity TSimValueSource::quantityOf(const TSimMeasured &field)
{
    using Q = TSimQuantity;
    if (field.quantity)
        return *field.quantity;
    const QString i = field.instruction.toLower();
    // What the program wires to a terminal is what its instruction measures there, whatever the
    // user calls it.
    const QString n
        = field.reading.wiring.isEmpty() || i.isEmpty() ? field.name.toLower() : QString();
    if (containsAny(n, {"batt", "supply"}) || i == QLatin1String("battery"))
        return Q::Battery;
    if (containsAny(n, {"ptemp", "panel", "case"}) || i == QLatin1String("paneltemp"))
        return Q::PanelTemperature;
    if (isProbe(i))
        return n.contains(QLatin1String("air")) ? Q::AirTemperature : Q::ProbeTemperature;
    if (isTemperatureUnit(field.units))
        return Q::AirTemperature;
    if (startsWithAny(n, {"rh"}) || containsAny(n, {"_rh", "humid"}))
        return Q::Humidity;
    if (containsAny(n, {"rain", "precip"}))
        return Q::Rain;
    if (startsWithAny(n, {"wd"}) || containsAny(n, {"winddir", "wind_dir", "dir"}))
        return Q::WindDirection;
    if (startsWithAny(n, {"ws"}) || containsAny(n, {"wind", "wspd"}))
        return Q::WindSpeed;
    if (containsAny(n, {"slr", "solar", "rad", "pyran"}))
        return Q::SolarRadiation;
    if (startsWithAny(n, {"bp"}) || containsAny(n, {"press", "baro"}))
        return Q::Pressure;
    if (containsAny(n, {"vwc", "soilw", "soil_w", "moist"}))
        return Q::SoilWater;
    if (containsAny(n, {"lvl", "level", "stage"}))
        return Q::WaterLevel;
    if (containsAny(n, {"temp", "airt", "therm"}) || n.endsWith(QLatin1String("tc"))
        || n.endsWith(QLatin1String("_c")))
        return Q::AirTemperature;
    // Volts are a battery's unless an instruction reads them off a sensor.
    const Q byUnits = quantityOfUnits(field.units);
    if (byUnits != Q::Other && (byUnits != Q::Battery || i.isEmpty()))
        return byUnits;
    if (field.reading.direction)
        return Q::WindDirection;
    const Q byReading = quantityOfReading(i, field.reading);
    return byReading == Q::Other && field.reading.totalled ? Q::Rain : byReading;
}

TSimProcess TSimValueSource::processOf(const TSimMeasured &field)
{
    using P = TSimProcess;
    const QString p
        = (field.process.isEmpty() ? processSuffix(field.name) : field.process).trimmed().toLower();
    if (isOneOf(p, {"avg", "average"}))
        return P::Average;
    if (isOneOf(p, {"max", "maximum"}))
        return P::Maximum;
    if (isOneOf(p, {"min", "minimum"}))
        return P::Minimum;
    if (isOneOf(p, {"tot", "total", "totalize"}))
        return P::Total;
    if (p == QLatin1String("tmx"))
        return P::MaximumTime;
    if (p == QLatin1String("tmn"))
        return P::MinimumTime;
    if (p == QLatin1String("vecavg"))
        return P::VectorAverage;
    if (p == QLatin1String("vecstd"))
        return P::VectorStdDev;
    return P::Sample;
}

double TSimValueSource::noise(qint64 second, quint32 channel) const
{
    // A channel's low byte stands apart from the second's bits, a sensor's in the bits above.
    const quint64 bits = mixBits(m_seed
        ^ mixBits(
            quint64(second) ^ (quint64(channel & 0xff) << 56) ^ (quint64(channel >> 8) << 32)));
    return double(bits >> 11) / double(1ULL << 52) - 1.0;
}

double TSimValueSource::wander(double seconds, double period, quint32 channel) const
{
    const double position = seconds / period;
    const double knot = std::floor(position);
    const double along = position - knot;
    const double eased = along * along * (3 - 2 * along);
    const double from = noise(qint64(knot), channel);
    return from + (noise(qint64(knot) + 1, channel) - from) * eased;
}

double TSimValueSource::climate() const
{
    // Each station has a climate of its own, 8 to 18 degrees on a day's average.
    return 8 + double(m_seed % 100) / 10.0;
}

double TSimValueSource::airTemperature(double seconds) const
{
    // Fronts pass over days, clouds over the hour.
    return climate() + 7 * dailySwing(seconds) + 3 * wander(seconds, 6 * Hour, 1)
        + wander(seconds, 40 * 60, 2);
}

double TSimValueSource::sunshine(double seconds) const
{
    const double height = std::sin(2 * std::numbers::pi * (dayPart(seconds) - 0.25));
    const double clouds = 0.75 + 0.25 * wander(seconds, 45 * 60, 5);
    return height > 0 ? height * clouds : 0;
}

double TSimValueSource::base(
    TSimQuantity quantity, quint32 sensor, double seconds, double scanSeconds) const
{
    using Q = TSimQuantity;
    const qint64 second = qint64(std::floor(seconds));
    // What a sensor adds of its own: a little, never enough to leave the quantity's course.
    const double jitter = noise(second, 20 + quint32(quantity));
    switch (quantity) {
    case Q::AirTemperature:
        return airTemperature(seconds) + 0.02 * jitter;
    case Q::PanelTemperature:
        // The enclosure follows the air half an hour late and warms in the sun.
        return airTemperature(seconds - 1800) + 1 + 4 * sunshine(seconds - 900) + 0.02 * jitter;
    case Q::ProbeTemperature:
        // The ground or water a probe sits in follows the air's day damped and late, each probe
        // at a depth of its own.
        return climate() + sensorLevel(sensor)
            + 0.45 * (airTemperature(seconds - 2 * Hour) - climate())
            + 0.3 * wander(seconds, 3 * Hour, sensorChannel(24, sensor)) + 0.02 * jitter;
    case Q::Humidity: {
        // The air holds about as much water through the day, so its relative humidity falls as
        // it warms. Cooled to its dew point at night it holds no more: a sensor then reads just
        // under saturation, breathing with the mist, never stuck at 100.
        const double dewPoint = climate() - 4 + 2 * wander(seconds, 8 * Hour, 4);
        const double ratio = magnusSaturation(dewPoint) / magnusSaturation(airTemperature(seconds));
        const double saturated = ratio / std::pow(1 + std::pow(ratio, 12), 1.0 / 12);
        const double mist = 0.8 * (1 + wander(seconds, 20 * 60, 3)) * std::pow(saturated, 8);
        return qBound(0.0, 100 * saturated - mist + 0.2 * jitter, 100.0);
    }
    case Q::Battery:
        // The panel charges it by day and the station drains it through the night, slowly; the
        // voltage stands higher while the panel delivers.
        return 12.55 + 0.25 * dailyCharge(seconds) + 0.45 * sunshine(seconds)
            + 0.04 * wander(seconds, 6 * Hour, 25) + 0.003 * jitter;
    case Q::WindSpeed: {
        const double mean
            = qMax(0.0, 2.5 + 1.5 * dailySwing(seconds) + 1.5 * wander(seconds, 3 * Hour, 6));
        const double gust = 1.2 * qMax(0.0, wander(seconds, 8, 7)) * (1 + mean / 3);
        return qMax(0.0, mean + gust + 0.3 * wander(seconds, 3, 8));
    }
    case Q::WindDirection: {
        const double prevailing = double(m_seed % 360);
        const double direction = prevailing + 70 * wander(seconds, 4 * Hour, 9)
            + 25 * wander(seconds, 5 * 60, 10) + 8 * wander(seconds, 5, 11);
        const double wrapped = std::fmod(direction, 360);
        return wrapped < 0 ? wrapped + 360 : wrapped;
    }
    case Q::Rain: {
        // Tips of the gauge's bucket in the scan that ends now; showers pass now and then.
        double rain = 0;
        const qint64 last = qint64(std::floor(seconds)) / TipSlot;
        const qint64 first = qint64(std::floor(seconds - qMax(scanSeconds, 1.0))) / TipSlot + 1;
        for (qint64 slot = qMax(first, last - 86400 / TipSlot); slot <= last; ++slot) {
            const double shower = qMax(0.0, wander(double(slot * TipSlot), 3 * Hour, 12) - 0.55);
            if ((noise(slot, 13) + 1) / 2 < shower)
                rain += TipMm;
        }
        return rain;
    }
    case Q::SolarRadiation:
        return 1000 * sunshine(seconds) + qMax(0.0, 2 * jitter);
    case Q::Pressure:
        return 101.3 + 0.8 * wander(seconds, 12 * Hour, 14) + 0.2 * wander(seconds, 2 * Hour, 15)
            + 0.002 * jitter;
    case Q::SoilWater:
        return 0.25 + 0.04 * sensorLevel(sensor)
            + 0.05 * wander(seconds, 2 * Day, sensorChannel(16, sensor)) + 0.0005 * jitter;
    case Q::WaterLevel:
        return 1.2 + 0.3 * wander(seconds, Day, 17) + 0.05 * wander(seconds, Hour, 18)
            + 0.001 * jitter;
    case Q::Flow: {
        // The meter's whole pulses in the scan that ends now, second by second: about ten a
        // second, more by day, surging from one second to the next; a pulse part-way through a
        // second counts in it or the next. A scan's pulses are those of its seconds, so that what
        // a program totals scan by scan is what a table totals, however far apart it samples.
        double pulses = 0;
        const qint64 counted = qMax<qint64>(1, std::llround(scanSeconds));
        for (qint64 at = second - counted + 1; at <= second; ++at) {
            const double time = double(at);
            const double perSecond = qMax(1.0,
                10 + 3 * dailySwing(time) + 3 * wander(time, 2 * Hour, sensorChannel(40, sensor))
                    + 1.5 * wander(time, 5 * 60, sensorChannel(41, sensor))
                    + noise(at, sensorChannel(42, sensor)));
            pulses += std::floor(perSecond + (noise(at, 20 + quint32(quantity)) + 1) / 2);
        }
        return pulses;
    }
    case Q::Other:
        return 0.5 + 0.15 * sensorLevel(sensor)
            + 0.25 * wander(seconds, 2 * Hour, sensorChannel(19, sensor)) + 0.0005 * jitter;
    }
    return 0;
}

bool TSimValueSource::carries(const TSimMeasured &field)
{
    return field.run && field.calculation && field.calculation->carries();
}

double TSimValueSource::sample(const TSimMeasured &field, qint64 worldTime, qint64 scan) const
{
    if (!carries(field))
        return sample(field, worldTime, scan, {});
    // The program works out what it carries at its own scan, whatever a record samples at.
    const TSimProgramRun &run = *field.run;
    if (worldTime <= run.started())
        return 0;
    return sample(field, worldTime, run.scan(), run.before(worldTime));
}

double TSimValueSource::sample(const TSimMeasured &field, qint64 worldTime, qint64 scan,
    const std::vector<double> &carried) const
{
    if (field.calculation)
        return evaluate(*field.calculation, worldTime, scan, carried);
    if (!m_kept)
        return measure(sensor(field), worldTime, scan);
    auto known = m_kept->of.find(&field);
    if (known == m_kept->of.end()) {
        // Values measured alike (a variable each statement reads anew) share their sensor.
        const TSensor judged = sensor(field);
        std::vector<TKeptSensor> &sensors = m_kept->sensors;
        auto same = std::find_if(sensors.begin(), sensors.end(),
            [&](const TKeptSensor &kept) { return kept.sensor == judged; });
        if (same == sensors.end())
            same = sensors.insert(same, {judged});
        known = m_kept->of.emplace(&field, std::size_t(same - sensors.begin())).first;
    }
    // A sensor several statements read in one scan is measured once.
    TKeptSensor &kept = m_kept->sensors[known->second];
    if (kept.at != worldTime || kept.scan != scan)
        kept = {kept.sensor, worldTime, scan, measure(kept.sensor, worldTime, scan)};
    return kept.value;
}

double TSimValueSource::evaluate(const TSimCalculation &calculation, qint64 worldTime, qint64 scan,
    const std::vector<double> &carried) const
{
    // A calculation reads each value it uses as its field shows it, and a carried value as the
    // scan before left it (a logger's 0 where the program carries none). What the readers hold
    // stays small enough for a std::function to keep without allocating, once a scan.
    const struct
    {
        qint64 worldTime;
        qint64 scan;
        const std::vector<double> &carried;
    } at {worldTime, scan, carried};
    return calculation.evaluate(
        [this, &at](const TSimMeasured &used) {
            return shown(used, sample(used, at.worldTime, at.scan, at.carried));
        },
        [&at](qint32 slot) {
            return slot >= 0 && slot < qint32(at.carried.size()) ? at.carried[slot] : 0;
        });
}

TSimValueSource::TSensor TSimValueSource::sensor(const TSimMeasured &field)
{
    using Q = TSimQuantity;
    const Q quantity = quantityOf(field);
    TSensor judged {quantity, sensorOf(field)};
    // Where the instruction's reading is known, the program's multiplier and offset give what
    // it stores; elsewhere the units the program names, or its scale implies.
    const QString instruction = field.instruction.toLower();
    const TSimReading &reading = field.reading;
    const bool temperature = quantity == Q::AirTemperature || quantity == Q::PanelTemperature
        || quantity == Q::ProbeTemperature;
    const bool pulses = instruction == QLatin1String("pulsecount");
    judged.offset = reading.offset;
    judged.multiply = reading.multiplier;
    if (quantity == Q::Other) {
        judged.multiply = reading.multiplier * signalSpan(instruction);
    } else if (quantity == Q::Rain && pulses) {
        // A count of tips: the program scales them into the depth each one stands for.
        judged.divide = TipMm;
    } else if (quantity == Q::WindSpeed && pulses && reading.frequency) {
        // The program scales the cups' frequency into the units it chose, named or not.
        judged.divide = CupsMetresPerHertz;
        judged.cups = true;
    } else if (!(temperature && readsCelsius(instruction)) && quantity != Q::Flow) {
        const TUnitScale scale = unitScale(
            quantity, field.units.isEmpty() ? impliedUnits(quantity, reading) : field.units);
        judged.multiply = scale.multiply;
        judged.divide = scale.divide;
        judged.offset = scale.offset;
    }
    return judged;
}

double TSimValueSource::measure(const TSensor &sensor, qint64 worldTime, qint64 scan) const
{
    const double given = base(sensor.quantity, sensor.course,
        double(worldTime) / double(TSimClock::Second), double(scan) / double(TSimClock::Second));
    return sensor.offset
        + (sensor.cups ? qMax(0.0, given - CupsStart) : given) * sensor.multiply / sensor.divide;
}

void TSimValueSource::scanned(const TSimCarried &carried, qint64 worldTime, qint64 scan,
    const std::vector<double> &before, std::vector<double> &after) const
{
    after.resize(carried.ends.size());
    for (std::size_t slot = 0; slot < carried.ends.size(); ++slot)
        after[slot] = carried.ends[slot] ? evaluate(*carried.ends[slot], worldTime, scan, before)
                                         : std::numeric_limits<double>::quiet_NaN();
}

std::vector<double> TSimValueSource::series(
    const TSimMeasured &field, qint64 worldTime, qint64 step, qint64 count) const
{
    std::vector<double> values;
    values.reserve(std::size_t(count));
    const qint64 first = worldTime - (count - 1) * step;
    for (qint64 i = 0; i < count; ++i)
        values.push_back(sample(field, first + i * step, step));
    return values;
}

QVariant TSimValueSource::recorded(
    const TSimMeasured &field, qint64 worldTime, qint64 stamp, qint64 interval, qint64 scan) const
{
    using P = TSimProcess;
    const P process = processOf(field);
    if (process == P::MaximumTime || process == P::MinimumTime)
        return stamp
            - (worldTime
                - extreme(field, worldTime, interval, scan, process == P::MaximumTime).second);
    return shown(field, value(field, worldTime, interval, scan));
}

std::pair<double, qint64> TSimValueSource::extreme(
    const TSimMeasured &field, qint64 worldTime, qint64 interval, qint64 scan, bool highest) const
{
    const auto [step, samples] = sampling(interval, scan);
    const std::vector<double> values = series(field, worldTime, step, samples);
    // The oldest sample first, so that a tie keeps the first time the value was reached.
    std::pair<double, qint64> found {0, 0};
    for (qint64 i = 0; i < samples; ++i) {
        const double value = values[std::size_t(i)];
        if (i == 0 || (highest ? value > found.first : value < found.first))
            found = {value, worldTime - (samples - 1 - i) * step};
    }
    return found;
}

double TSimValueSource::value(
    const TSimMeasured &field, qint64 worldTime, qint64 interval, qint64 scan) const
{
    using P = TSimProcess;
    const P process = processOf(field);
    if (process == P::Sample || interval <= 0)
        return sample(field, worldTime, scan);
    if (process == P::Maximum || process == P::Minimum || process == P::MaximumTime
        || process == P::MinimumTime)
        return extreme(
            field, worldTime, interval, scan, process == P::Maximum || process == P::MaximumTime)
            .first;
    const auto [step, samples] = sampling(interval, scan);
    const bool vector = process == P::VectorAverage || process == P::VectorStdDev;
    double sum = 0;
    // The directions' unit vectors, summed.
    double east = 0;
    double north = 0;
    for (const double value : series(field, worldTime, step, samples)) {
        sum += value;
        if (vector) {
            east += std::sin(value * Radian);
            north += std::cos(value * Radian);
        }
    }
    switch (process) {
    case P::Total:
        return sum;
    case P::VectorAverage: {
        const double direction = std::atan2(east, north) / Radian;
        return direction < 0 ? direction + 360 : direction;
    }
    case P::VectorStdDev: {
        // How far the mean unit vector falls short of one tells the spread of the directions
        // (Yamartino's estimate): 0 for a steady vane, growing as it swings.
        const double length = std::hypot(east, north) / double(samples);
        const double shortfall = std::sqrt(qMax(0.0, 1 - length * length));
        return std::asin(shortfall) * (1 + (2 / std::sqrt(3.0) - 1) * std::pow(shortfall, 3))
            / Radian;
    }
    default:
        return sum / double(samples);
    }
}

std::pair<qint64, qint64> TSimValueSource::sampling(qint64 interval, qint64 scan)
{
    const qint64 step = qMax<qint64>(scan, 1);
    return {step, qMax<qint64>(1, interval / step)};
}

} // namespace commserver
