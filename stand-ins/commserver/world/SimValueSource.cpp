#include "stand-ins/commserver/world/SimValueSource.h"

#include "stand-ins/commserver/world/SimClock.h"

#include <QStringList>

#include <cmath>
#include <numbers>

namespace commserver {

quint64 mixBits(quint64 value)
{
    value += 0x9e3779b97f4a7c15ULL;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

namespace {

constexpr double Day = 86400;
constexpr double Hour = 3600;
constexpr double Radian = std::numbers::pi / 180;
// What one tip of a rain gauge's bucket holds, in mm.
constexpr double TipMm = 0.254;
// A bucket tips at most once in this many seconds.
constexpr qint64 TipSlot = 10;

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

// Water vapour's saturation pressure over the temperature, up to a constant factor.
double saturation(double celsius)
{
    return std::exp(17.625 * celsius / (243.04 + celsius));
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
    return Q::Other;
}

// A value in the quantity's base unit in the field's units.
double inUnits(TSimQuantity quantity, const QString &units, double value)
{
    using Q = TSimQuantity;
    const QString u = unitsKey(units);
    switch (quantity) {
    case Q::AirTemperature:
    case Q::PanelTemperature:
        return isFahrenheit(units) ? value * 1.8 + 32 : isKelvin(units) ? value + 273.15 : value;
    case Q::Battery:
        return u == QLatin1String("mv") ? value * 1000 : value;
    case Q::WindSpeed:
        if (u == QLatin1String("mph"))
            return value * 2.23694;
        if (isOneOf(u, {"km/h", "kph"}))
            return value * 3.6;
        if (isOneOf(u, {"knots", "kts"}))
            return value * 1.94384;
        return u == QLatin1String("ft/s") ? value * 3.28084 : value;
    case Q::Rain:
        if (isOneOf(u, {"in", "inches", "inch"}))
            return value / 25.4;
        return u == QLatin1String("cm") ? value / 10 : value;
    case Q::SolarRadiation:
        return u.startsWith(QLatin1String("kw")) ? value / 1000 : value;
    case Q::Pressure:
        if (isOneOf(u, {"hpa", "mbar", "mb"}))
            return value * 10;
        if (u == QLatin1String("psi"))
            return value * 0.145038;
        if (u == QLatin1String("inhg"))
            return value * 0.2953;
        if (u == QLatin1String("mmhg"))
            return value * 7.50062;
        return u == QLatin1String("pa") ? value * 1000 : value;
    case Q::SoilWater:
        return u == QLatin1String("%") ? value * 100 : value;
    case Q::WaterLevel:
        if (isOneOf(u, {"ft", "feet"}))
            return value * 3.28084;
        if (u == QLatin1String("cm"))
            return value * 100;
        if (u == QLatin1String("mm"))
            return value * 1000;
        return u == QLatin1String("in") ? value * 39.3701 : value;
    default:
        return value;
    }
}

// The processing a name's suffix asks for ("AirTC_Avg"), for fields that carry it only there.
QString processSuffix(const QString &name)
{
    const qsizetype split = name.lastIndexOf(QLatin1Char('_'));
    return split > 0 ? name.mid(split + 1) : QString();
}

} // namespace

TSimValueSource::TSimValueSource(quint64 seed)
    : m_seed(mixBits(seed))
{
}

TSimQuantity TSimValueSource::quantityOf(const TSimMeasured &field)
{
    using Q = TSimQuantity;
    if (field.quantity)
        return *field.quantity;
    const QString n = field.name.toLower();
    const QString i = field.instruction.toLower();
    if (containsAny(n, {"batt", "supply"}) || i == QLatin1String("battery"))
        return Q::Battery;
    if (containsAny(n, {"ptemp", "panel", "case"}) || i == QLatin1String("paneltemp"))
        return Q::PanelTemperature;
    if (isTemperatureUnit(field.units))
        return Q::AirTemperature;
    if (startsWithAny(n, {"rh"}) || containsAny(n, {"_rh", "humid"}))
        return Q::Humidity;
    if (containsAny(n, {"rain", "precip"}) || containsAny(i, {"pulsecount", "te525"}))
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
    if (const Q byUnits = quantityOfUnits(field.units); byUnits != Q::Other)
        return byUnits;
    if (containsAny(n, {"temp", "airt", "therm"}) || n.endsWith(QLatin1String("tc"))
        || n.endsWith(QLatin1String("_c")) || containsAny(i, {"therm", "temp"}))
        return Q::AirTemperature;
    return Q::Other;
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
    const quint64 bits = mixBits(m_seed ^ mixBits(quint64(second) ^ (quint64(channel) << 56)));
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

double TSimValueSource::airTemperature(double seconds) const
{
    // Each station has a climate of its own, 8 to 18 degrees on a day's average; fronts pass
    // over days, clouds over the hour.
    const double level = 8 + double(m_seed % 100) / 10.0;
    return level + 7 * dailySwing(seconds) + 3 * wander(seconds, 6 * Hour, 1)
        + wander(seconds, 40 * 60, 2);
}

double TSimValueSource::sunshine(double seconds) const
{
    const double height = std::sin(2 * std::numbers::pi * (dayPart(seconds) - 0.25));
    const double clouds = 0.75 + 0.25 * wander(seconds, 45 * 60, 5);
    return height > 0 ? height * clouds : 0;
}

double TSimValueSource::base(TSimQuantity quantity, double seconds, double scanSeconds) const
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
    case Q::Humidity: {
        // The air holds about as much water through the day, so its relative humidity falls as
        // it warms; at night it reaches the dew point.
        const double dewPoint = 4 + double(m_seed % 100) / 10.0 + 2 * wander(seconds, 8 * Hour, 4);
        const double humidity
            = 100 * saturation(dewPoint) / saturation(airTemperature(seconds)) + 0.2 * jitter;
        return qBound(0.0, humidity, 100.0);
    }
    case Q::Battery:
        // The panel charges it by day; through the night it settles.
        return 12.3 + 1.1 * sunshine(seconds) + 0.01 * jitter;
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
        return 0.25 + 0.05 * wander(seconds, 2 * Day, 16) + 0.0005 * jitter;
    case Q::WaterLevel:
        return 1.2 + 0.3 * wander(seconds, Day, 17) + 0.05 * wander(seconds, Hour, 18)
            + 0.001 * jitter;
    case Q::Other:
        return 50 + 25 * wander(seconds, 2 * Hour, 19) + 0.05 * jitter;
    }
    return 0;
}

double TSimValueSource::sample(const TSimMeasured &field, qint64 time, qint64 scan) const
{
    if (field.calculation)
        return field.calculation->evaluate(
            [&](const TSimMeasured &used) { return sample(used, time, scan); });
    const TSimQuantity quantity = quantityOf(field);
    const double seconds = double(time) / double(TSimClock::Second);
    return inUnits(
        quantity, field.units, base(quantity, seconds, double(scan) / double(TSimClock::Second)));
}

std::pair<double, qint64> TSimValueSource::extreme(
    const TSimMeasured &field, qint64 time, qint64 interval, qint64 scan, bool highest) const
{
    const auto [step, samples] = sampling(interval, scan);
    // The oldest sample first, so that a tie keeps the first time the value was reached.
    std::pair<double, qint64> found {0, 0};
    for (qint64 i = samples - 1; i >= 0; --i) {
        const qint64 at = time - i * step;
        const double value = sample(field, at, step);
        if (i == samples - 1 || (highest ? value > found.first : value < found.first))
            found = {value, at};
    }
    return found;
}

double TSimValueSource::value(
    const TSimMeasured &field, qint64 time, qint64 interval, qint64 scan) const
{
    using P = TSimProcess;
    const P process = processOf(field);
    if (process == P::Sample || interval <= 0)
        return sample(field, time, scan);
    if (process == P::Maximum || process == P::Minimum || process == P::MaximumTime
        || process == P::MinimumTime)
        return extreme(
            field, time, interval, scan, process == P::Maximum || process == P::MaximumTime)
            .first;
    const auto [step, samples] = sampling(interval, scan);
    const bool vector = process == P::VectorAverage || process == P::VectorStdDev;
    double sum = 0;
    // The directions' unit vectors, summed.
    double east = 0;
    double north = 0;
    for (qint64 i = 0; i < samples; ++i) {
        const double value = sample(field, time - i * step, step);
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
    const qint64 step = qMax(qMax<qint64>(scan, 1), (interval + MostSamples - 1) / MostSamples);
    return {step, qMax<qint64>(1, interval / step)};
}

} // namespace commserver
