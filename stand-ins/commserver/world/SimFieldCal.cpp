/*
 * Simulates a field calibration program: its text, its calibration file, its variables and the
 * timed course of its steps, the first three built from one table of calibrations. written() keeps
 * a value and, for a mode variable, calls start(), which works out the whole outcome at once.
 * value() then reveals that outcome by comparing the asked time with the stored times, so no timer
 * is needed. Repetitions, index and known values have to be written before the mode variable,
 * because start() reads them at that moment.
 */
#include "stand-ins/commserver/world/SimFieldCal.h"

#include "stand-ins/commserver/world/SimClock.h"

#include <cmath>
#include <limits>

namespace commserver {

namespace {

// One calibration of the program, as its line in the calibration file gives it.
struct TCalLine
{
    int type;
    // Kept as text because the entry may be a number or the name of a variable; literal() tells
    // the two apart. The index and scans entries work the same way.
    const char *reps;
    const char *field;
    // The number of elements in the field, which repetitions and index together must not exceed.
    qint32 size;
    const char *mode;
    const char *known;
    // Above 1, each element has its own known value; at 1, all elements share element 0.
    qint32 knownSize;
    const char *index;
    const char *scans;
    // What the sensor's first element reads before it is calibrated.
    double raw;
};

// These numbers are written into both the program text and the calibration file, so changing one
// changes what both say.
enum CalType { Zero = 0, Offset = 1, TwoPoint = 2 };

// Offsets on a level sensor and on two temperature probes; a two-point calibration of a
// conductivity probe; zeros of four pressure transducers and two load cells that share one mode
// variable.
const TCalLine Lines[] = {
    {Offset, "1", "Level", 1, "LevelMode", "LevelKnown", 1, "1", "10", 1.27},
    {Offset, "TempReps", "Temp", 2, "TempMode", "TempKnown", 2, "TempIndex", "1", 20.4},
    {TwoPoint, "1", "Cond", 1, "CondMode", "CondKnown", 1, "1", "CalScans", 412.5},
    {Zero, "PressReps", "Pressure", 4, "ZeroMode", "ZeroKnown", 1, "PressIndex", "1", 101.3},
    {Zero, "LoadReps", "Load", 2, "ZeroMode", "ZeroKnown", 1, "1", "1", 3.1},
};

// A step lasts two of these phases before its result shows.
constexpr qint64 PhaseTime = TSimClock::Second;

// A whole number the line gives itself, none when it names a variable.
std::optional<qint64> literal(const char *entry)
{
    bool ok = false;
    const qint64 value = QByteArray(entry).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

const TCalLine *sensor(const QString &name)
{
    for (const TCalLine &line : Lines)
        if (name.compare(QLatin1String(line.field), Qt::CaseInsensitive) == 0)
            return &line;
    return nullptr;
}

bool isModeVariable(const QString &name)
{
    for (const TCalLine &line : Lines)
        if (name.compare(QLatin1String(line.mode), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

const QString TSimFieldCal::ProgramName = QStringLiteral("FieldCal.dld");
const QString TSimFieldCal::CalibrationFileName = QStringLiteral("FieldCal.cal");

QByteArray TSimFieldCal::programText()
{
    QByteArray text = "; Field calibration of the weir sensors\r\nBEGIN\r\n  SCAN 1\r\n";
    // The arguments stand in another order than in the calibration file, and the sizes are left
    // out. The first entry gives "FIELDCAL 1, Level, 1, LevelMode, LevelKnown, 1, 10".
    for (const TCalLine &line : Lines)
        text += QByteArray("  FIELDCAL ") + QByteArray::number(line.type) + ", " + line.field + ", "
            + line.reps + ", " + line.mode + ", " + line.known + ", " + line.index + ", "
            + line.scans + "\r\n";
    return text + "END\r\n";
}

QByteArray TSimFieldCal::calibrationFile()
{
    // Joins the entries with quote, comma, quote and closes both ends, so entries a and b give
    // "a","b" and a line break. Entries are not escaped and so must hold no quotes.
    const auto line
        = [](const QList<QByteArray> &entries) { return '"' + entries.join("\",\"") + "\"\r\n"; };
    QByteArray file = line(
        {"FieldCal", ProgramName.toLatin1(), "QL60", "1.0", QByteArray::number(std::size(Lines))});
    for (const TCalLine &cal : Lines)
        file += line({QByteArray::number(cal.type), cal.reps, cal.field,
            QByteArray::number(cal.size), cal.mode, cal.known, QByteArray::number(cal.knownSize),
            cal.index, cal.scans, "", "", ""});
    return file;
}

QList<TSimFieldCal::TVariable> TSimFieldCal::variables()
{
    QList<TVariable> variables;
    // Skips numbers and names already listed, so ZeroMode and ZeroKnown, which two calibrations
    // share, appear once. The first mention decides type and size.
    const auto add = [&](const char *name, bool isFloat, qint32 size) {
        if (literal(name))
            return;
        for (const TVariable &known : std::as_const(variables))
            if (known.name == QLatin1String(name))
                return;
        variables.append({QLatin1String(name), isFloat, size});
    };
    for (const TCalLine &line : Lines) {
        add(line.field, true, line.size);
        add(line.mode, false, 1);
        add(line.known, true, line.knownSize);
        add(line.reps, false, 1);
        add(line.index, false, 1);
        add(line.scans, false, 1);
    }
    return variables;
}

// A name that is itself a number yields that number; otherwise the last written value counts, or
// the fallback if the element was never written.
double TSimFieldCal::variable(const QString &name, qint32 element, double otherwise) const
{
    if (const std::optional<qint64> number = literal(name.toLatin1().constData()))
        return double(*number);
    return m_values.value(name.toUpper()).value(element, otherwise);
}

void TSimFieldCal::written(const QString &name, qint32 element, const QVariant &value, qint64 now)
{
    m_values[name.toUpper()][element] = value.toDouble();
    if (isModeVariable(name))
        start(name, value.toLongLong(), now);
}

void TSimFieldCal::start(const QString &modeVariable, qint64 mode, qint64 now)
{
    const QString key = modeVariable.toUpper();
    // Any other mode ends the step: value() then returns nothing for the mode variable. Elements
    // already calibrated stay so.
    if (mode != 1 && mode != 4) {
        m_steps.remove(key);
        return;
    }
    // 6, the finished result, is assumed until one of the checks below replaces it.
    TStep step {now, mode, 6};
    QMap<QString, QMap<qint32, double>> targets;
    for (const TCalLine &line : Lines) {
        // One mode variable can drive several calibrations, as ZeroMode does for Pressure and
        // Load. They form a single step, and a failure in one fails them all.
        if (key != QString::fromLatin1(line.mode).toUpper())
            continue;
        const double reps = variable(QLatin1String(line.reps), 0, 1);
        const double index = variable(QLatin1String(line.index), 0, 1);
        // A sensor sharing the mode variable that is left out of this step.
        if (reps == 0)
            continue;
        // The index counts from 1. For Temp with 2 elements, index 1 and 2 repetitions end at 2
        // and fit; index 2 and 2 repetitions end at 3 and give -3.
        if (reps < 0 || index < 1 || index + reps - 1 > line.size) {
            step.result = -3;
            break;
        }
        // Turns the index into elements counted from 0: index 2 with 3 repetitions covers elements
        // 1, 2 and 3.
        for (qint32 element = qint32(index) - 1; element < qint32(index + reps) - 1; ++element) {
            // NaN stands for a known value that was never written, so the finite test below can
            // reject it.
            const double known = variable(QLatin1String(line.known),
                line.knownSize > 1 ? element : 0, std::numeric_limits<double>::quiet_NaN());
            double target = 0;
            if (line.type == Offset) {
                target = known;
            } else if (line.type == TwoPoint && mode == 1) {
                // The first point is only remembered for the later mode 4 step; no target is set,
                // so the sensor goes on reading as before.
                m_firstPoints[QString::fromLatin1(line.field).toUpper()][element] = known;
                step.result = 3;
                continue;
            } else if (line.type == TwoPoint) {
                const double first = m_firstPoints.value(QString::fromLatin1(line.field).toUpper())
                                         .value(element, std::numeric_limits<double>::quiet_NaN());
                // Without a first point, or with two equal ones, there is no multiplier.
                target = std::isfinite(first) && first != known
                    ? known
                    : std::numeric_limits<double>::quiet_NaN();
            }
            if (!std::isfinite(target)) {
                step.result = -2;
                break;
            }
            targets[QString::fromLatin1(line.field).toUpper()][element] = target;
        }
        // The break above leaves only the loop over elements; this one leaves the loop over
        // calibrations too.
        if (step.result < 0)
            break;
    }
    // Stored after a failure as well, since value() reads the error number from here.
    m_steps[key] = step;
    // Targets are applied only once every calibration of the step has passed, so a failed step
    // changes no calibrated element.
    if (step.result != 6)
        return;
    // The new values take effect at the very moment the mode variable starts to read 6.
    for (auto field = targets.cbegin(); field != targets.cend(); ++field)
        for (auto element = field->cbegin(); element != field->cend(); ++element)
            m_calibrated[field.key()][element.key()] = {now + 2 * PhaseTime, element.value()};
}

std::optional<QVariant> TSimFieldCal::value(const QString &name, qint32 element, qint64 time) const
{
    const QString key = name.toUpper();
    const auto step = m_steps.constFind(key);
    if (step != m_steps.cend()) {
        if (time < step->started + PhaseTime)
            return QVariant(step->setTo);
        // With mode 4 set at time t, the variable reads 4 for the first phase, 5 for the second,
        // and the result from t plus two phases on.
        return QVariant(time < step->started + 2 * PhaseTime ? step->setTo + 1 : step->result);
    }
    const TCalLine *line = sensor(name);
    if (!line)
        return std::nullopt;
    const auto calibrated = m_calibrated.constFind(key);
    if (calibrated != m_calibrated.cend() && calibrated->contains(element)
        && time >= calibrated->value(element).first)
        return QVariant(calibrated->value(element).second);
    // Uncalibrated elements are spread by 0.5 to tell them apart: Temp reads 20.4 and 20.9.
    return QVariant(line->raw + 0.5 * element);
}

} // namespace commserver
