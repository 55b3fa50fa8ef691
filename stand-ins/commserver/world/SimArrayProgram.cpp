/*
 * Turns the text of a labels program into program data in two stages. The first walks the lines
 * once, with the section heading deciding how each "key=value" line is taken, and keeps array
 * values as bare names. The second resolves those names through valueField, so an array may name a
 * measurement that the text lists further down. Lines that fit no rule are skipped rather than
 * failing the text.
 */
#include "stand-ins/commserver/world/SimArrayProgram.h"

#include "stand-ins/commserver/world/SimClock.h"
#include "stand-ins/commserver/world/SimDataTypes.h"

#include <QMap>
#include <QStringList>

namespace commserver {

namespace {

// No logger writes more arrays or wider ones; a file that lists more is no labels program.
constexpr qsizetype MostArrays = 32;
constexpr qsizetype MostValues = 64;
// In seconds. Times TSimClock::Second this is about 3.2e16 nanoseconds, well inside a qint64, so
// bounding an interval by it keeps the later conversion from overflowing.
constexpr qint64 LongestInterval = 366 * 86400;

// Time names are tried first, so a measurement called "Day" still reads as the day. A name that
// matches neither a time nor a measurement keeps the defaults set here: a panel temperature
// sample.
TSimField valueField(const QString &name, const QMap<QString, QPair<qint32, QString>> &measurements)
{
    using S = TSimSignal;
    static const QMap<QString, S> times {{QStringLiteral("year"), S::Year},
        {QStringLiteral("day"), S::DayOfYear}, {QStringLiteral("hour_minute"), S::HourMinute},
        {QStringLiteral("seconds"), S::Seconds}};
    TSimField field {
        name, SimDataTypes::Float4, {}, QStringLiteral("Smp"), {}, S::PanelTemperature, {}, {}};
    if (const auto time = times.constFind(name.toLower()); time != times.cend()) {
        field.signal = *time;
        field.process.clear();
        return field;
    }
    // "AirT_Avg" becomes "airt_avg", splits at 4, and gives the process "Avg" of "airt" if that is
    // a measurement. Without a measurement "airt" the name stays whole, so one that itself ends in
    // "_avg" is still found below, as a sample.
    QString measurement = name.toLower();
    const qsizetype split = measurement.lastIndexOf(QLatin1Char('_'));
    static const QStringList processes {"Avg", "Max", "Min", "Smp", "Tot"};
    for (const QString &process : processes)
        if (split > 0 && measurement.mid(split + 1) == process.toLower()
            && measurements.contains(measurement.left(split))) {
            field.process = process;
            measurement.truncate(split);
        }
    if (const auto found = measurements.constFind(measurement); found != measurements.cend()) {
        // What it measures follows from its name and units.
        field.signal = S::Measured;
        field.units = found->second;
    }
    return field;
}

} // namespace

std::optional<TSimProgramData> SimArrayProgram::read(const QByteArray &text)
{
    QString section;
    qint64 scanSeconds = 60;
    // By lower-case name: location and units.
    QMap<QString, QPair<qint32, QString>> measurements;
    QList<TSimInputLocation> labels;
    struct Listed
    {
        quint32 id = 0;
        qint64 every = 0;
        QMap<qint32, QString> values;
    };
    QList<Listed> listed;
    for (const QByteArray &raw : text.split('\n')) {
        // Trimming also takes off the carriage return that splitting at line feeds leaves behind.
        const QString line = QString::fromLatin1(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            const QStringList words = section.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            bool ok = false;
            // "[Array 101]" gives the words "Array" and "101" and so the id 101; a heading with
            // more or fewer words gets 0, which the check below refuses.
            const quint32 id = words.size() == 2 ? words[1].toUInt(&ok) : 0;
            if (words.value(0).compare(QLatin1String("Array"), Qt::CaseInsensitive) == 0 && ok
                && id > 0 && id <= 0xFFFF && listed.size() < MostArrays) {
                listed.append({id, 0, {}});
                section = QStringLiteral("array");
            } else {
                // An array heading refused for its id or for the count lands here as, say, "array
                // 70000", which matches no section below, so its lines are ignored.
                section = section.toLower();
            }
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        bool number = false;
        const qint32 position = key.toInt(&number);
        // Text that is no number converts to 0, which the lower bound turns into a scan of one
        // second.
        if (section == QLatin1String("program")
            && key.compare(QLatin1String("ScanSeconds"), Qt::CaseInsensitive) == 0)
            scanSeconds = qBound<qint64>(1, value.toLongLong(), LongestInterval);
        else if (section == QLatin1String("measurements") && number && position > 0
            && position <= 0xFFFF) {
            // Splitting gives at least one part, so the name can be taken directly, while the
            // units may be absent and then read as empty. A name listed twice keeps its last
            // location and units here, but both locations get a label.
            const QStringList parts = value.split(QLatin1Char(','));
            measurements.insert(parts[0].trimmed().toLower(), {position, parts.value(1).trimmed()});
            labels.append({quint16(position), parts[0].trimmed()});
        } else if (section == QLatin1String("array")
            && key.compare(QLatin1String("Every"), Qt::CaseInsensitive) == 0)
            listed.last().every = value.toLongLong();
        else if (section == QLatin1String("array") && number && position > 0
            && listed.last().values.size() < MostValues)
            listed.last().values.insert(position, value);
    }
    TSimProgramData program;
    program.locations = labels;
    // Each location it labels holds the measurement it names there.
    for (const TSimInputLocation &location : labels)
        program.variables.append(valueField(location.label, measurements));
    // An array without a usable "Every" or without values is left out. The map yields values in
    // order of position, whatever order the text had, and gaps between positions close up.
    for (const Listed &array : listed) {
        if (array.every < 1 || array.every > LongestInterval || array.values.isEmpty())
            continue;
        TSimArray made {array.id, array.every * TSimClock::Second, {}, {}, 0};
        for (const QString &name : array.values)
            made.fields.append(valueField(name, measurements));
        program.arrays.append(made);
    }
    if (program.arrays.isEmpty())
        return std::nullopt;
    program.scan = scanSeconds * TSimClock::Second;
    return program;
}

} // namespace commserver
