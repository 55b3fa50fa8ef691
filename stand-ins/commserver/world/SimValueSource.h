#pragma once
// What a logger's measurements read: the weather and the station's own state as smooth signals
// of the world's time, the same for every asker and every run with the same seed. A field is
// judged by what it is (the instruction that measures it and the terminal it is wired to, its
// units, the processing its output instruction asks for, and its name where the program names no
// instruction), so a field of any program gets a value that behaves as what it measures: an air
// temperature with a daily cycle, humidity against it, a battery that charges by day, wind with
// gusts, rain in showers. Values are in the field's units. Knows nothing of tables, messages or
// files.
#include "stand-ins/commserver/world/SimCalculation.h"

#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace commserver {

class TSimProgramRun;

// Spreads a seed's bits over the whole word, so that neighbouring seeds give unrelated values.
quint64 mixBits(quint64 value);
// A name's hash, without regard to case.
quint64 nameHash(const QString &name);

// What a measurement is, as judged from its field.
enum class TSimQuantity {
    AirTemperature,
    // A temperature inside the logger's enclosure: the air's, late, warmed by the sun.
    PanelTemperature,
    // A temperature a probe takes in the ground, water or a structure: the air's, damped and
    // late, a little different at each probe.
    ProbeTemperature,
    Humidity,
    Battery,
    WindSpeed,
    WindDirection,
    Rain,
    SolarRadiation,
    Pressure,
    SoilWater,
    WaterLevel,
    // Anything none of the others is: a slow, bounded wander of its sensor's signal, which the
    // instruction's multiplier and offset scale, each sensor on a course of its own.
    Other,
    // Water through a pump station's meter, counted in its pulses: it flows round the clock,
    // more by day, rising and falling as the pumps take turns, whatever the weather.
    Flow,
};

// How a record processes a measurement over its interval.
enum class TSimProcess {
    Sample,
    Average,
    Maximum,
    Minimum,
    Total,
    // When the maximum or minimum was reached, for the fields that report it.
    MaximumTime,
    MinimumTime,
    // A direction in degrees averaged as the mean of unit vectors, so that a vane swinging
    // across north averages to north, and the spread of the directions around that mean.
    VectorAverage,
    VectorStdDev,
};

// How a measurement instruction turns what its sensor gives into the value it stores.
struct TSimReading
{
    double multiplier = 1;
    double offset = 0;
    // A pulse input that measures a frequency (an anemometer) rather than counting switch
    // closures (a rain gauge's bucket).
    bool frequency = false;
    // What the program's processing of the value tells of it: a wind vector takes it for a
    // direction; a total for a count that accrues, rain, where nothing else tells.
    bool direction = false;
    bool totalled = false;
    // Where the instruction reads its sensor as the program wires it: the instruction with its
    // terminal or channel (and a multiplexer's channel), empty where the program does not say.
    // The sensor is the one wired there, whatever the program calls the value or labels it.
    QString wiring = {};
    // The element of the value that the instruction's first repetition fills: later elements
    // read the repetitions after it, each a sensor of its own.
    qint32 firstElement = 0;
    // The program writes the multiplier to more places than its value needs ("0.500000"), as
    // the generator writes a meter's volume per pulse; it writes a rain gauge's tip as it is
    // ("0.2").
    bool paddedMultiplier = false;

    bool operator==(const TSimReading &) const = default;
};

// A field as a program declares it.
struct TSimMeasured
{
    QString name;
    QString units;
    // The output processing ("Avg", "Max", "Min", "Tot", "Smp", "TMx", "TMn", or spelled out as
    // "Average", "Maximum", "Minimum", "Totalize", "Sample"; "VecAvg" and "VecStd" for a wind
    // vector's direction and its spread), any case; empty for a sample.
    QString process;
    // The instruction that measures it ("Battery", "PanelTemp", "Therm107", "PulseCount"...),
    // empty when the program does not say.
    QString instruction;
    // What it measures when that is known; judged from the rest otherwise.
    std::optional<TSimQuantity> quantity = std::nullopt;
    // How the program computes it from other fields, where it does; its samples are then what
    // the calculation gives from theirs.
    TSimCalculation::Ptr calculation = nullptr;
    // The instruction's multiplier, offset and configuration.
    TSimReading reading = {};
    // Which of the field's repetitions: each has a sensor of its own.
    qint32 element = 0;
    // The program as it runs from its start, where the field's calculation reads a value of the
    // scan before: the field is then worked out at the program's own scan from what its scan
    // before left, and holds 0 until its first scan ends, as a logger starts its variables.
    std::shared_ptr<const TSimProgramRun> run = nullptr;

    // The same field, its calculation and run the same objects.
    bool operator==(const TSimMeasured &) const = default;
};

class TSimValueSource
{
public:
    // A source may keep the sensor it judges of each measured value a calculation reads, by the
    // value's address, and so judge each once however often it samples it: for a source that
    // evaluates the calculations of one program, which outlive it, many times over.
    enum TSensors { JudgesEachTime, KeepsSensors };
    explicit TSimValueSource(quint64 seed = 0, TSensors sensors = JudgesEachTime);

    // Names and units win where they speak; else the instruction that measures the field, with
    // its multiplier, offset and configuration, tells. A field the program wires to a terminal
    // is judged without its name: renamed or labelled, it measures what it measured.
    static TSimQuantity quantityOf(const TSimMeasured &field);
    // The field's process, or where it names none, the one its name ends with ("AirTC_Avg").
    static TSimProcess processOf(const TSimMeasured &field);

    // Every time here is the world's (the server's time, in its units): a value is a measurement
    // of the world at the instant it is taken, whatever a logger's clock showed then, so a clock
    // set back brings new values under repeated stamps and one set forward leaves no jump.

    // What a record holds of the field when it was made at worldTime over interval, its samples
    // taken every scan: the value as the logger shows it (a measurement to a thousandth of its
    // unit, what the program calculates from measurements exactly); for a time field (TMx, TMn)
    // when its extreme was reached, on the clock of the logger that stamped the record at stamp.
    QVariant recorded(const TSimMeasured &field, qint64 worldTime, qint64 stamp, qint64 interval,
        qint64 scan) const;
    // The field's value in a record made at worldTime that covers interval: its sample then, or
    // the samples of the interval (worldTime - interval, worldTime] processed as the field says.
    // A time field (TMx, TMn) gives its extreme's value here; extreme() tells when it was reached.
    double value(const TSimMeasured &field, qint64 worldTime, qint64 interval, qint64 scan) const;
    // One sample of the field at worldTime, in its units (a calculated one's from the samples of
    // the fields it uses, each as its field shows it); scan is the time between samples, over
    // which a count (rain) accrues. A value the program carries from scan to scan is worked out
    // at the program's own scan, from what the scan before it left.
    double sample(const TSimMeasured &field, qint64 worldTime, qint64 scan) const;
    // The highest (or lowest) sample of the interval and the world's time of its first
    // occurrence.
    std::pair<double, qint64> extreme(const TSimMeasured &field, qint64 worldTime, qint64 interval,
        qint64 scan, bool highest) const;

    // What the program's carried values hold (after) at the end of its scan at worldTime, scan
    // long, when they held before at the end of the scan before.
    void scanned(const TSimCarried &carried, qint64 worldTime, qint64 scan,
        const std::vector<double> &before, std::vector<double> &after) const;

private:
    // A measurement's sensor as its field wires and scales it: what it measures, the sensor's
    // own course among those of its kind, and how the instruction turns what the sensor gives
    // into the field's value: offset + given * multiply / divide, where a cup anemometer gives
    // only what turns its cups.
    struct TSensor
    {
        TSimQuantity quantity = TSimQuantity::Other;
        quint32 course = 0;
        double multiply = 1;
        double divide = 1;
        double offset = 0;
        bool cups = false;
        bool operator==(const TSensor &) const = default;
    };
    // A sensor a source keeps, with its latest measurement: when and over what scan.
    struct TKeptSensor
    {
        TSensor sensor;
        qint64 at = std::numeric_limits<qint64>::min();
        qint64 scan = 0;
        double value = 0;
    };
    // The sensors a source keeps, each once, and which of them each measured value reads.
    struct TKeptSensors
    {
        std::vector<TKeptSensor> sensors;
        std::unordered_map<const TSimMeasured *, std::size_t> of;
    };
    static TSensor sensor(const TSimMeasured &field);
    double measure(const TSensor &sensor, qint64 worldTime, qint64 scan) const;

    // The time between the samples a record over interval processes and how many it takes.
    static std::pair<qint64, qint64> sampling(qint64 interval, qint64 scan);
    // The samples a record made at worldTime takes, step apart, the oldest first.
    std::vector<double> series(
        const TSimMeasured &field, qint64 worldTime, qint64 step, qint64 count) const;
    // One sample of the field when the program's carried values held carried at the end of the
    // scan before.
    double sample(const TSimMeasured &field, qint64 worldTime, qint64 scan,
        const std::vector<double> &carried) const;
    double evaluate(const TSimCalculation &calculation, qint64 worldTime, qint64 scan,
        const std::vector<double> &carried) const;
    // Whether the field reads what its program carried over from its scan before.
    static bool carries(const TSimMeasured &field);
    // A sample of the quantity in its base units (Deg C, %, V, m/s, degrees, mm, W/m^2, kPa,
    // m^3/m^3, m; for Other the sensor's signal as a part of its span) at the time in seconds,
    // as the sensor (a hash of the field's name and element) reads it.
    double base(TSimQuantity quantity, quint32 sensor, double seconds, double scanSeconds) const;
    double airTemperature(double seconds) const;
    // The climate's daily mean temperature.
    double climate() const;
    double sunshine(double seconds) const;
    // Uniform in [-1, 1) for the whole second and channel.
    double noise(qint64 second, quint32 channel) const;
    // Smooth in time: passes through a fresh noise value every period seconds.
    double wander(double seconds, double period, quint32 channel) const;

    quint64 m_seed;
    // Where the source keeps its sensors.
    mutable std::optional<TKeptSensors> m_kept;
};

} // namespace commserver
