#include "stand-ins/commserver/world/SimProgramTables.h"

#include "stand-ins/commserver/world/SimArrayProgram.h"
#include "stand-ins/commserver/world/SimCalculation.h"
#include "stand-ins/commserver/world/SimClock.h"
#include "stand-ins/commserver/world/SimDataTypes.h"
#include "stand-ins/commserver/world/SimPelmicInstructions.h"
#include "stand-ins/commserver/world/SimTarbasicForms.h"
#include "stand-ins/precompiler/Instructions.h"
#include "stand-ins/precompiler/TarbasicNames.h"
#include "stand-ins/precompiler/TarbasicStatement.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

namespace commserver {

namespace {

using S = TSimSignal;
constexpr qint64 Second = TSimClock::Second;
// No program fills more outputs, wider ones or more values; what lies beyond is not read.
constexpr qsizetype MostOutputs = 32;
constexpr qsizetype MostFields = 256;
constexpr qint32 MostRepetitions = 1024;
constexpr qint64 LongestInterval = 366 * 86400 * Second;
// No program runs more statements the station works out each scan, or has more control ports.
constexpr qsizetype MostStatements = SimTarbasicForms::MostStatements;
constexpr int MostPorts = 8;
// The instruction that stamps an array with the time: its one parameter lists the parts, a digit
// each (1 year, 2 day of the year, 3 hour and minute, 4 seconds).
constexpr int RealTime = 75;
// The instruction that runs a command at once; its one parameter is the command.
constexpr int PortCommand = 86;
// The instruction that runs a command where a location compares with a constant as its code
// says; its parameters are the location, the code, the constant and the command.
constexpr int IfCompare = 89;

TSimField value(const QString &name, const QString &units, const QString &process,
    QList<qint32> dimensions, TSimSignal signal, const QString &instruction,
    TSimCalculation::Ptr calculation = nullptr, const TSimReading &reading = {})
{
    return TSimField {name, SimDataTypes::Float4, units, process, std::move(dimensions), signal, {},
        instruction, std::move(calculation), reading};
}

// A number of the program's, where it writes one; otherwise what a logger takes without it.
double number(const QString &text, double otherwise)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : otherwise;
}

// Whether a number is written to more places than its value needs ("0.500000"), as the generator
// writes a meter's volume per pulse and never a rain gauge's tip ("0.2").
bool padded(const QString &text)
{
    const QString written = text.trimmed();
    return written.contains(QLatin1Char('.')) && written.endsWith(QLatin1Char('0'));
}

TSimField timePart(const QString &name, TSimSignal signal)
{
    return TSimField {name, SimDataTypes::Float4, {}, {}, {}, signal, {}, {}};
}

// Without an output it keeps, a program tells of no data unless it runs as its own whatever it
// stores (a Tarbasic program, which shows its public variables).
std::optional<TSimProgramData> finished(TSimProgramData program, bool withoutOutputs = false)
{
    QList<TSimArray> kept;
    for (TSimArray &output : program.arrays)
        if (output.interval > 0 && output.interval <= LongestInterval && !output.fields.isEmpty())
            kept.append(std::move(output));
    if (kept.isEmpty() && !withoutOutputs)
        return std::nullopt;
    program.arrays = std::move(kept);
    return program;
}

// ---- Tarbasic ----

struct TTarbasicOutput
{
    const char *instruction;
    const char *suffix;
    const char *process;
};

constexpr TTarbasicOutput TarbasicOutputs[] = {
    {"Average", "_Avg", "Avg"},
    {"Sample", "", "Smp"},
    {"Maximum", "_Max", "Max"},
    {"Minimum", "_Min", "Min"},
    {"Totalize", "_Tot", "Tot"},
    {"StdDev", "_Std", "Smp"},
};

// What a wind vector instruction stores of a speed and a direction, by its output option (the
// Tarbasic instruction's eighth argument, the Pelmic one's second parameter): 0 the mean speed,
// the direction as the mean of unit vectors and the direction's standard deviation; 1 the first
// two; 2 the mean direction alone, which reads no speed. Named as the loggers name them.
struct TWindVectorOutput
{
    enum Source { Speed, Direction } source;
    const char *suffix;
    const char *process;
};

QList<TWindVectorOutput> windVectorOutputs(const QString &option)
{
    const int chosen = option.trimmed().toInt();
    QList<TWindVectorOutput> outputs {{TWindVectorOutput::Direction, "_D1_WVT", "VecAvg"}};
    if (chosen != 2)
        outputs.prepend({TWindVectorOutput::Speed, "_S_WVT", "Avg"});
    if (chosen == 0)
        outputs.append({TWindVectorOutput::Direction, "_SD1_WVT", "VecStd"});
    return outputs;
}

// A Tarbasic measurement's multiplier and offset, its last two arguments where it takes them, and
// a pulse count's mode (its third: 1 measures a frequency).
TSimReading tarbasicReading(
    const precompiler::TInstruction &instruction, const QStringList &arguments)
{
    TSimReading reading;
    if (instruction.maxArguments >= 3) {
        const QString multiplier = arguments.value(instruction.maxArguments - 2);
        reading.multiplier = number(multiplier, 1);
        reading.paddedMultiplier = padded(multiplier);
        reading.offset = number(arguments.value(instruction.maxArguments - 1), 0);
    }
    if (QLatin1String(instruction.name) == QLatin1String("PulseCount"))
        reading.frequency = number(arguments.value(2), 0) != 0;
    return reading;
}

// "MuxT(2)" is MuxT.
QString variableName(const QString &argument)
{
    return argument.section(QLatin1Char('('), 0, 0).trimmed();
}

qint64 tarbasicInterval(qint64 count, const QString &units)
{
    static const QMap<QString, qint64> seconds {{QStringLiteral("usec"), 0},
        {QStringLiteral("msec"), 0}, {QStringLiteral("sec"), 1}, {QStringLiteral("min"), 60},
        {QStringLiteral("hr"), 3600}};
    // Faster than a second counts as a second: the logger's clock ticks in seconds.
    const qint64 unit = seconds.value(units.toLower(), 1);
    if (unit == 0)
        return Second;
    return qBound<qint64>(1, count, LongestInterval / Second) * unit * Second;
}

// Whether a program's statements (without their remarks) are a Tarbasic program's: one begins
// its program.
bool isTarbasic(const QList<QString> &statements)
{
    return std::any_of(statements.begin(), statements.end(), [](const QString &statement) {
        return statement.compare(QLatin1String("BeginProg"), Qt::CaseInsensitive) == 0;
    });
}

// The statements with each loop written out pass by pass, as the station runs them.
QList<QString> unrolled(const QList<QString> &statements)
{
    precompiler::TTarbasicNames names;
    QList<SimTarbasicForms::TStatement> read;
    for (const QString &statement : statements) {
        QString ignored;
        names.Declare(statement, ignored);
        read.append({statement, 0});
    }
    QList<QString> run;
    for (const SimTarbasicForms::TStatement &statement : SimTarbasicForms::unrolled(read, names))
        run.append(statement.text);
    return run;
}

// A Tarbasic program's tables and variables. Its declarations are read as the precompiler reads
// them, so that every name (an alias, an array's element, a constant) reads here what it reads on
// a logger; a calculation over a name the station cannot tell a value of is left unread.
class TTarbasicProgram
{
public:
    explicit TTarbasicProgram(const QList<QString> &lines)
        : m_lines(lines)
    {
    }

    std::optional<TSimProgramData> read()
    {
        declare();
        readStatements();
        learnProcessing();
        compute();
        for (const Variable &variable : std::as_const(m_variables)) {
            if (!variable.shown)
                continue;
            TSimField shown
                = field(variable, variable.name, QStringLiteral("Smp"), variable.dimensions);
            if (!measuredAlike(variable) || untouched(variable))
                shown.elementCalculations = elementsFrom(variable, 0, variable.elementCount());
            // The public table shows a Boolean as true or false.
            if (variable.boolean)
                shown.dataType = SimDataTypes::Bool;
            m_program.variables.append(std::move(shown));
        }
        fillTables();
        carry();
        return finished(std::move(m_program), true);
    }

private:
    // A statement that measures: its instruction, with its multiplier, offset and configuration,
    // and where it stands.
    struct Measurement
    {
        QString instruction;
        TSimReading reading = {};
        qsizetype at = -1;
    };
    // What the program computes of a value: a scalar, or an element of an array the program
    // assigns element by element.
    struct Computed
    {
        // The last assignment of it, and the statement it stands on.
        QString assigned;
        qsizetype lastAssignedAt = -1;
        // While the assignments are read in order: whether one has computed it yet, and what the
        // latest computes (none where the station could not read it).
        bool computed = false;
        TSimCalculation::Ptr calculation = nullptr;
    };
    struct Variable
    {
        QString name;
        QList<qint32> dimensions;
        // In the public table rather than kept to the program ("Dim").
        bool shown = false;
        // Declared "As Boolean".
        bool boolean = false;
        QString units;
        // The first measurement that writes it and, once one writes some of its elements, the
        // first that writes each element (-1: none).
        qsizetype measurement = -1;
        QList<qsizetype> elementMeasurements;
        // What its outputs tell of its values: a wind vector takes them for directions, a total
        // for counts that accrue.
        bool direction = false;
        bool totalled = false;
        // What the program assigns it, by element (a scalar's at 0); an array's every element
        // where the program gives an index only as it runs, which the station does not compute.
        QHash<qint32, Computed> assignments;
        bool everyElementAssigned = false;

        qint32 elementCount() const
        {
            qint32 count = 1;
            for (const qint32 size : dimensions)
                count *= size;
            return count;
        }
    };
    struct Output
    {
        const TTarbasicOutput *kind;
        QStringList arguments;
    };
    // What the program runs each scan that the station works out, in the program's order: an
    // assignment, a control port set, or the test of an If or ElseIf. A step under a condition
    // (its guard, -1 for none) runs only where that holds.
    struct Step
    {
        enum Kind { Assign, SetPort, Test } kind;
        qsizetype at;
        qsizetype guard;
        QString expression;
        // What an assignment writes; the port a port set switches; the test a test reads into.
        qsizetype variable = -1;
        qint32 element = 0;
    };
    // Where a branch of an If block runs: inside the branch it stands in (-1: always), where the
    // tests of the branches before it failed and, but for an Else, its own test holds.
    struct Guard
    {
        qsizetype outer;
        QList<qsizetype> failed;
        qsizetype test;
    };
    // An If block read so far: the guard it stands under and the tests of its branches.
    struct Block
    {
        qsizetype outer;
        QList<qsizetype> tests;
    };
    // A variable an argument or an assignment names and the element, where the program fixes it.
    struct Named
    {
        Variable *variable = nullptr;
        std::optional<qint32> element;
    };

    void declare()
    {
        for (const QString &line : m_lines) {
            // The precompiler tells what is wrong with a declaration; the station reads what it
            // can.
            QString ignored;
            m_names.Declare(line, ignored);
        }
        qsizetype shown = 0;
        for (const precompiler::TTarbasicNames::TName *name : m_names.Variables()) {
            if ((name->isPublic ? shown : m_variables.size() - shown) >= MostFields)
                continue;
            shown += name->isPublic;
            Variable variable;
            variable.name = name->name;
            variable.dimensions = name->dimensions;
            variable.shown = name->isPublic;
            variable.boolean = name->isBoolean;
            variable.units = name->units;
            // An array larger than any logger's keeps its first elements, each in its place.
            if (name->elementCount() > MostRepetitions)
                variable.dimensions = {MostRepetitions};
            else if (name->elementCount() == 1)
                variable.dimensions.clear();
            m_byName.insert(name->name.toLower(), m_variables.size());
            m_variables.append(variable);
        }
    }

    void readStatements()
    {
        m_program.stampsRecords = true;
        m_program.scan = Second;
        for (qsizetype at = 0; at < m_lines.size(); ++at)
            readStatement(m_lines[at], at);
    }

    void readStatement(const QString &line, qsizetype at)
    {
        if (line.compare(QLatin1String("EndTable"), Qt::CaseInsensitive) == 0) {
            m_inTable = false;
            return;
        }
        if (readCondition(line, at))
            return;
        const QString call = precompiler::LeadingWord(line);
        QStringList arguments;
        if (!precompiler::SplitArguments(line.mid(call.size()).trimmed(), arguments)) {
            assign(line, at);
            return;
        }
        if (call.compare(QLatin1String("DataTable"), Qt::CaseInsensitive) == 0) {
            m_inTable = m_program.arrays.size() < MostOutputs;
            if (!m_inTable)
                return;
            const qint64 size = arguments.value(2).toLongLong();
            m_program.arrays.append({0, 0, {}, arguments.value(0),
                size > 1 ? quint32(qMin<qint64>(size, 1 << 24)) : 0});
            m_tableOutputs.append(QList<Output>());
        } else if (call.compare(QLatin1String("DataInterval"), Qt::CaseInsensitive) == 0) {
            if (m_inTable)
                m_program.arrays.last().interval
                    = tarbasicInterval(arguments.value(1).toLongLong(), arguments.value(2));
        } else if (call.compare(QLatin1String("Scan"), Qt::CaseInsensitive) == 0) {
            m_program.scan = qBound(SimTarbasicForms::ShortestScan,
                SimTarbasicForms::interval(arguments.value(0), arguments.value(1), m_names)
                    .value_or(Second),
                LongestInterval);
        } else if (m_inTable) {
            for (const TTarbasicOutput &kind : TarbasicOutputs)
                if (call.compare(QLatin1String(kind.instruction), Qt::CaseInsensitive) == 0)
                    m_tableOutputs.last().append({&kind, arguments});
            if (call.compare(QLatin1String("WindVector"), Qt::CaseInsensitive) == 0)
                m_tableOutputs.last().append({nullptr, arguments});
        } else if (const precompiler::TInstruction *instruction
            = precompiler::FindInstruction(call)) {
            measure(*instruction, arguments, at);
        }
    }

    // "If T < 30 Then Heating = True" runs its statement where its test holds, and the one after
    // its "Else", where the line has one, where the test fails; "If ... Then" on its own opens a
    // block whose "ElseIf ... Then" and "Else" branches run where the tests before failed, up to
    // its "EndIf". False for any other line.
    bool readCondition(const QString &line, qsizetype at)
    {
        static const QRegularExpression end(
            QStringLiteral(R"(^End\s*If$)"), QRegularExpression::CaseInsensitiveOption);
        if (end.match(line).hasMatch()) {
            if (!m_blocks.isEmpty())
                m_guard = m_blocks.takeLast().outer;
            return true;
        }
        if (line.compare(QLatin1String("Else"), Qt::CaseInsensitive) == 0) {
            if (!m_blocks.isEmpty())
                m_guard = guard(m_blocks.last().outer, m_blocks.last().tests, -1);
            return true;
        }
        const QString word = precompiler::LeadingWord(line);
        const bool elseIf = word.compare(QLatin1String("ElseIf"), Qt::CaseInsensitive) == 0;
        precompiler::TIfParts parts;
        if ((!elseIf && word.compare(QLatin1String("If"), Qt::CaseInsensitive) != 0)
            || !precompiler::SplitIf(line.mid(word.size()), parts))
            return false;
        if (elseIf && m_blocks.isEmpty())
            return true;
        // Past the statements the station works out, a test is not read, and what it guards
        // neither; its block still ends where it ends.
        const qsizetype tested = m_tests++;
        if (m_steps.size() < MostStatements)
            m_steps.append({Step::Test, at, m_guard, parts.test, tested});
        if (elseIf) {
            Block &block = m_blocks.last();
            m_guard = guard(block.outer, block.tests, tested);
            block.tests.append(tested);
        } else if (parts.multiLine) {
            m_blocks.append(Block {m_guard, {tested}});
            m_guard = guard(m_guard, {}, tested);
        } else {
            const qsizetype outer = std::exchange(m_guard, guard(m_guard, {}, tested));
            if (!parts.then.isEmpty())
                readStatement(parts.then, at);
            if (!parts.otherwise.isEmpty()) {
                m_guard = guard(outer, {tested}, -1);
                readStatement(parts.otherwise, at);
            }
            m_guard = outer;
        }
        return true;
    }

    qsizetype guard(qsizetype outer, const QList<qsizetype> &failed, qsizetype test)
    {
        m_guards.append({outer, failed, test});
        return m_guards.size() - 1;
    }

    void assign(const QString &statement, qsizetype at)
    {
        QString target;
        QString expression;
        if (!precompiler::SplitAssignment(statement, target, expression)
            || m_steps.size() >= MostStatements)
            return;
        const Named assigned = named(target);
        Variable *variable = assigned.variable;
        if (!variable)
            return;
        if (variable->elementCount() > 1 && !assigned.element) {
            variable->everyElementAssigned = true;
            return;
        }
        // An element the program converts in place ("Soil60 = Soil60 * 100") holds the
        // conversion from then on, as a scalar does.
        const qint32 element = assigned.element.value_or(0);
        Computed &computed = variable->assignments[element];
        computed.assigned = expression;
        computed.lastAssignedAt = at;
        m_steps.append(
            {Step::Assign, at, m_guard, expression, variable - m_variables.data(), element});
    }

    // The variables a measurement writes learn which instruction measured them: its destination
    // as many elements as its repetitions, from the one it names on (for an alias, the one the
    // alias renames), any other variable the one element it names.
    void measure(
        const precompiler::TInstruction &instruction, const QStringList &arguments, qsizetype at)
    {
        const QLatin1String name(instruction.name);
        // A pulse on a control port clocks a multiplexer on to its next channel; setting a port
        // starts it again from its first.
        if (name == QLatin1String("PulsePort"))
            ++m_multiplexed;
        else if (name == QLatin1String("PortSet"))
            setPort(arguments, at);
        const qsizetype measurement = m_measurements.size();
        m_measurements.append({name, tarbasicReading(instruction, arguments), at});
        TSimReading &reading = m_measurements.last().reading;
        reading.wiring = wiring(instruction, arguments);
        qint32 count = instruction.repetitionsArgument == 0
            ? 1
            : qBound(
                1, arguments.value(instruction.repetitionsArgument - 1).toInt(), MostRepetitions);
        bool destination = true;
        for (qsizetype k = 0; k < arguments.size(); ++k) {
            if (!(instruction.variableArguments & (1u << k)))
                continue;
            const Named written = named(arguments[k]);
            // The destination's first repetition reads the terminal named, the others those
            // after it.
            if (std::exchange(destination, false))
                reading.firstElement = written.element.value_or(0);
            if (written.variable)
                fill(*written.variable, written.element, count, measurement);
            count = 1;
        }
    }

    // Where a measurement reads its sensor: its instruction and, for one that takes a terminal
    // or channel (its first argument), that one and the channel a multiplexer is clocked to; a
    // battery's or the panel's temperature is the logger's own.
    QString wiring(const precompiler::TInstruction &instruction, const QStringList &arguments) const
    {
        QString wiring = QString::fromLatin1(instruction.name).toLower();
        if (instruction.variableArguments & 1u)
            return wiring;
        wiring += QLatin1Char(' ') + arguments.value(0).trimmed().toLower();
        if (m_multiplexed > 0)
            wiring += QLatin1Char('/') + QString::number(m_multiplexed);
        return wiring;
    }

    static void fill(
        Variable &variable, std::optional<qint32> first, qint32 count, qsizetype measurement)
    {
        if (variable.measurement < 0)
            variable.measurement = measurement;
        // Where an index is given only as the program runs, which elements it fills is not known.
        const qint32 elements = variable.elementCount();
        if (!first || elements == 1)
            return;
        if (variable.elementMeasurements.isEmpty())
            variable.elementMeasurements.fill(-1, elements);
        for (qint32 element = *first; element < qMin(elements, *first + count); ++element)
            if (variable.elementMeasurements[element] < 0)
                variable.elementMeasurements[element] = measurement;
    }

    // A wind vector's direction is a direction, a total's value a count that accrues.
    void learnProcessing()
    {
        for (const QList<Output> &outputs : std::as_const(m_tableOutputs))
            for (const Output &output : outputs) {
                const bool wind = !output.kind;
                if (wind || QLatin1String(output.kind->process) == QLatin1String("Tot"))
                    if (Variable *variable = named(output.arguments.value(wind ? 2 : 1)).variable) {
                        variable->direction = variable->direction || wind;
                        variable->totalled = variable->totalled || !wind;
                    }
            }
    }

    // "PortSet(1, 1)" switches control port 1 on, "PortSet(1, 0)" off; setting a port also
    // starts a multiplexer again from its first channel.
    void setPort(const QStringList &arguments, qsizetype at)
    {
        m_multiplexed = 0;
        const double port = number(arguments.value(0), 0);
        if (port >= 1 && port <= MostPorts && m_steps.size() < MostStatements)
            m_steps.append({Step::SetPort, at, m_guard, arguments.value(1), qsizetype(port)});
    }

    // Each step reads the values its variables hold when it runs; a test gives a logger's truth.
    void compute()
    {
        using Op = TSimCalculation::Op;
        QList<TSimCalculation::Ptr> tests(m_tests);
        for (const Step &step : std::as_const(m_steps)) {
            TSimCalculation::Ptr calculation = TSimCalculation::readTarbasic(
                step.expression, m_names, [&](const QString &used, qint32 element) {
                    const auto found = m_byName.constFind(used.toLower());
                    return found == m_byName.cend() ? std::nullopt
                                                    : held(m_variables[*found], element, step.at);
                });
            if (step.kind == Step::Test) {
                tests[step.variable] = TSimCalculation::apply(Op::Truth, {calculation});
                continue;
            }
            if (step.kind == Step::SetPort) {
                const qint32 port = qint32(step.variable);
                TSimCalculation::Ptr given = TSimCalculation::apply(Op::Truth, {calculation});
                // Until the scan sets it, a port stays as the scan before left it.
                if (step.guard >= 0)
                    given = guarded(step.guard, tests, std::move(given),
                        m_ports.contains(port) ? m_ports.value(port)
                                               : TSimCalculation::previous(portSlot(port)));
                m_ports[port] = std::move(given);
                continue;
            }
            Variable &variable = m_variables[step.variable];
            calculation = worked(std::move(calculation));
            if (step.guard >= 0) {
                const std::optional<TSimMeasured> before = held(variable, step.element, step.at);
                calculation = worked(guarded(step.guard, tests, std::move(calculation),
                    before ? TSimCalculation::measured(*before) : nullptr));
            }
            Computed &target = variable.assignments[step.element];
            target.calculation = std::move(calculation);
            target.computed = true;
        }
    }

    // What an assignment gives where the station cannot work it out (a value that a run-time
    // index picks, a text, a condition it cannot tell) is not a number, as a logger shows a value
    // it cannot compute; never one judged from the variable's name.
    static TSimCalculation::Ptr worked(TSimCalculation::Ptr calculation)
    {
        return calculation ? std::move(calculation)
                           : TSimCalculation::constant(std::numeric_limits<double>::quiet_NaN());
    }

    // What a step under the guard leaves: what it gives where the guard holds, else what was
    // there before; none where a test the guard reads was not read.
    TSimCalculation::Ptr guarded(qsizetype guard, const QList<TSimCalculation::Ptr> &tests,
        TSimCalculation::Ptr given, TSimCalculation::Ptr before) const
    {
        if (guard < 0)
            return given;
        return TSimCalculation::apply(TSimCalculation::Op::Choose,
            {holds(guard, tests), std::move(given), std::move(before)});
    }

    // Whether a guard holds, as a logger's truth.
    TSimCalculation::Ptr holds(qsizetype guard, const QList<TSimCalculation::Ptr> &tests) const
    {
        using Op = TSimCalculation::Op;
        const Guard &branch = m_guards[guard];
        TSimCalculation::Ptr holds
            = branch.test >= 0 ? tests.value(branch.test) : TSimCalculation::constant(-1);
        for (const qsizetype failed : branch.failed)
            holds = TSimCalculation::apply(
                Op::And, {holds, TSimCalculation::apply(Op::Not, {tests.value(failed)})});
        if (branch.outer >= 0)
            holds = TSimCalculation::apply(Op::And, {this->holds(branch.outer, tests), holds});
        return holds;
    }

    // What a variable's element holds when the statement at `at` reads it: what the program
    // computed of it before in the scan, else what measures it, else what the scan before left
    // there where the program computes it there or further on, else the 0 a logger starts it
    // with. None where the station cannot tell: the element is computed at an index given only
    // as the program runs, or its latest calculation was not read.
    std::optional<TSimMeasured> held(const Variable &variable, qint32 element, qsizetype at)
    {
        const Computed computed = variable.assignments.value(element);
        if (element >= variable.elementCount() || variable.everyElementAssigned
            || (computed.computed && !computed.calculation))
            return std::nullopt;
        const Measurement measurement = measurementOf(variable, element);
        const bool measuredBefore = measurement.at >= 0 && measurement.at < at;
        TSimMeasured found {variable.name, variable.units, QStringLiteral("Smp"),
            measurement.instruction, std::nullopt, computed.calculation, measurement.reading,
            element};
        // An element of the public table that the program neither measures nor computes holds
        // what the scan before left, which only a user changes (a set point).
        if ((!computed.computed && computed.lastAssignedAt >= at && !measuredBefore)
            || (variable.shown && computed.lastAssignedAt < 0 && measurement.at < 0))
            found.calculation = TSimCalculation::previous(variableSlot(variable, element));
        else if (!computed.computed && measurement.at < 0)
            found.calculation = TSimCalculation::constant(0);
        if (variable.boolean)
            found.calculation = truth(found, measurement.at >= 0);
        return found;
    }

    // The slot that carries the element from one scan to the next.
    qint32 variableSlot(const Variable &variable, qint32 element)
    {
        const QPair<qsizetype, qint32> key {&variable - m_variables.constData(), element};
        if (!m_variableSlots.contains(key))
            m_variableSlots.insert(key, m_slots++);
        return m_variableSlots.value(key);
    }

    qint32 portSlot(qint32 port)
    {
        if (!m_portSlots.contains(port))
            m_portSlots.insert(port, m_slots++);
        return m_portSlots.value(port);
    }

    // What the program carries from one scan to the next: each element's value at the end of a
    // scan (what last wrote it there) and each port's; and the ports it sets.
    void carry()
    {
        auto carried = std::make_shared<TSimCarried>();
        carried->ends.resize(std::size_t(m_slots));
        for (auto slot = m_variableSlots.cbegin(); slot != m_variableSlots.cend(); ++slot) {
            const Variable &variable = m_variables[slot.key().first];
            const qint32 element = slot.key().second;
            const Computed computed = variable.assignments.value(element);
            const Measurement measurement = measurementOf(variable, element);
            if (measurement.at < 0 && computed.lastAssignedAt < 0)
                carried->ends[std::size_t(*slot)] = TSimCalculation::previous(*slot);
            else
                carried->ends[std::size_t(*slot)] = measurement.at > computed.lastAssignedAt
                    ? TSimCalculation::measured({variable.name, variable.units,
                        QStringLiteral("Smp"), measurement.instruction, std::nullopt, nullptr,
                        measurement.reading, element})
                    : computed.calculation;
            if (variable.shown)
                m_program.carriedSlots[variable.name.toLower()].insert(element, *slot);
        }
        for (auto slot = m_portSlots.cbegin(); slot != m_portSlots.cend(); ++slot)
            carried->ends[std::size_t(*slot)] = m_ports.value(slot.key());
        m_program.ports = m_ports;
        if (m_slots > 0)
            m_program.carried = std::move(carried);
    }

    // What a Boolean holds of what the program gives it: true (-1) for anything but 0, false (0)
    // for 0 and where nothing gives it anything, as a logger starts it.
    static TSimCalculation::Ptr truth(const TSimMeasured &given, bool measured)
    {
        if (!given.calculation && !measured)
            return TSimCalculation::constant(0);
        return TSimCalculation::apply(TSimCalculation::Op::Truth,
            {given.calculation ? given.calculation : TSimCalculation::measured(given)});
    }

    // What measures the element: the first measurement that writes it, else the variable's
    // (element -1 asks for the variable's).
    Measurement measurementOf(const Variable &variable, qint32 element) const
    {
        const qsizetype own = variable.elementMeasurements.value(element, -1);
        const qsizetype index = own >= 0 ? own : variable.measurement;
        Measurement measurement = index >= 0 ? m_measurements[index] : Measurement();
        measurement.reading.direction = variable.direction;
        measurement.reading.totalled = variable.totalled;
        return measurement;
    }

    // Whether the variable's measurement serves each of its elements, none of them computed on
    // its own; a Boolean's elements each hold the truth of their own value.
    static bool measuredAlike(const Variable &variable)
    {
        if (variable.boolean || variable.everyElementAssigned
            || (variable.elementCount() > 1 && !variable.assignments.isEmpty()))
            return false;
        for (const qsizetype own : variable.elementMeasurements)
            if (own >= 0 && own != variable.measurement)
                return false;
        return true;
    }

    // What count elements of the variable from first on hold at the end of a scan, each as the
    // public table shows it; none for one the station cannot tell.
    QList<TSimCalculation::Ptr> elementsFrom(const Variable &variable, qint32 first, qint32 count)
    {
        QList<TSimCalculation::Ptr> elements;
        elements.reserve(count);
        for (qint32 k = 0; k < count; ++k) {
            const std::optional<TSimMeasured> element = held(variable, first + k, m_lines.size());
            elements.append(worked(element ? TSimCalculation::measured(*element) : nullptr));
        }
        return elements;
    }

    // Nothing measures it and the program computes nothing of it.
    static bool untouched(const Variable &variable)
    {
        return variable.measurement < 0 && variable.assignments.isEmpty()
            && !variable.everyElementAssigned;
    }

    TSimField field(const Variable &variable, const QString &name, const QString &process,
        const QList<qint32> &dimensions)
    {
        const Measurement measurement = measurementOf(variable, -1);
        // A scalar's calculation is the field's; an array's elements computed one by one read
        // theirs through the field's element calculations.
        const Computed whole
            = variable.elementCount() == 1 ? variable.assignments.value(0) : Computed();
        // Nothing measures it and the program computes nothing of it: it holds the 0 a logger
        // starts it with, whatever its name suggests, until a user writes a public one.
        TSimCalculation::Ptr calculation = whole.calculation;
        if (untouched(variable))
            calculation = variable.shown && variable.elementCount() == 1
                ? held(variable, 0, m_lines.size())->calculation
                : TSimCalculation::constant(0);
        return value(name, variable.units, process, dimensions, TSimSignal::Measured,
            whole.assigned.isEmpty() ? measurement.instruction : QLatin1Char('=') + whole.assigned,
            std::move(calculation), measurement.reading);
    }

    // The value an output stores of the argument-th argument of its instruction: named after
    // the variable (or alias) the program writes there with the processing's suffix.
    TSimField outputField(const Output &output, qsizetype argument, const QString &suffix,
        const QString &process, const QList<qint32> &dimensions)
    {
        const QString text = output.arguments.value(argument);
        const QString written = variableName(text);
        const Named source = named(text);
        if (!source.variable)
            return value(written + suffix, {}, process, dimensions, TSimSignal::Measured, {});
        const Variable &variable = *source.variable;
        const bool itself = written.compare(variable.name, Qt::CaseInsensitive) == 0;
        TSimField stored
            = field(variable, (itself ? variable.name : written) + suffix, process, dimensions);
        // An output that starts at an alias or at an element other than the first, or stores an
        // array that different measurements fill, stores its repetitions from there as the
        // public table shows them.
        if (source.element && (!itself || *source.element != 0 || !measuredAlike(variable)))
            stored.elementCalculations
                = elementsFrom(variable, *source.element, stored.elementCount());
        return stored;
    }

    void fillTables()
    {
        for (qsizetype t = 0; t < m_program.arrays.size(); ++t) {
            TSimArray &table = m_program.arrays[t];
            // A table without an interval of its own stores a record each scan it is called.
            if (table.interval == 0)
                table.interval = m_program.scan;
            for (const Output &output : std::as_const(m_tableOutputs[t])) {
                const qint32 reps = qBound(1, output.arguments.value(0).toInt(), MostRepetitions);
                const QList<qint32> dimensions = reps > 1 ? QList<qint32> {reps} : QList<qint32> {};
                const auto add
                    = [&](qsizetype argument, const QString &suffix, const QString &process) {
                          if (table.fields.size() < MostFields)
                              table.fields.append(
                                  outputField(output, argument, suffix, process, dimensions));
                      };
                if (!output.kind) {
                    for (const TWindVectorOutput &wind :
                        windVectorOutputs(output.arguments.value(7)))
                        add(wind.source == TWindVectorOutput::Speed ? 1 : 2,
                            QLatin1String(wind.suffix), QLatin1String(wind.process));
                    continue;
                }
                add(1, QLatin1String(output.kind->suffix), QLatin1String(output.kind->process));
                // A maximum or minimum whose last option is set keeps the time it was reached.
                const QString withTime = output.arguments.value(4);
                const bool extreme = output.kind->process == QLatin1String("Max")
                    || output.kind->process == QLatin1String("Min");
                if (extreme && (withTime == QLatin1String("1") || withTime.toLower() == "true")) {
                    const bool highest = output.kind->process == QLatin1String("Max");
                    add(1, highest ? QStringLiteral("_TMx") : QStringLiteral("_TMn"),
                        highest ? QStringLiteral("TMx") : QStringLiteral("TMn"));
                    table.fields.last().dataType = SimDataTypes::Time;
                    table.fields.last().units.clear();
                }
            }
        }
    }

    Named named(const QString &text)
    {
        const precompiler::TTarbasicNames::TReference read = m_names.ResolveVariable(text);
        const auto found
            = read.name ? m_byName.constFind(read.name->name.toLower()) : m_byName.cend();
        if (found == m_byName.cend())
            return {};
        return {&m_variables[*found], read.element};
    }

    const QList<QString> &m_lines;
    precompiler::TTarbasicNames m_names;
    QList<Variable> m_variables;
    QHash<QString, qsizetype> m_byName;
    TSimProgramData m_program;
    QList<QList<Output>> m_tableOutputs;
    QList<Step> m_steps;
    QList<Guard> m_guards;
    // The If blocks open where the program is read, and the guard its statements run under.
    QList<Block> m_blocks;
    qsizetype m_guard = -1;
    qsizetype m_tests = 0;
    bool m_inTable = false;
    // What each port holds once the scan's statements ran, by number.
    QMap<qint32, TSimCalculation::Ptr> m_ports;
    // The carried slots, by variable and element and by port.
    QMap<QPair<qsizetype, qint32>, qint32> m_variableSlots;
    QMap<qint32, qint32> m_portSlots;
    qint32 m_slots = 0;
    QList<Measurement> m_measurements;
    // How often a multiplexer was clocked on since a port was last set.
    qint32 m_multiplexed = 0;
};

// ---- Pelmic ----

using TPelmicInstruction = SimPelmicInstructions::TLine;

// Where a measurement names its repetitions, its channel (the first of its repetitions'; 0: it
// reads the logger itself) and its first input location (from 1; 0: none), the Tarbasic
// instruction that measures alike, which tells what its values are, and where a pulse input
// names its mode (1 a frequency). The multiplier and offset follow the location, where the
// instruction takes them.
struct TPelmicMeasurement
{
    int number;
    int reps;
    int channel;
    int location;
    const char *alike;
    int mode = 0;
};

constexpr TPelmicMeasurement PelmicMeasurements[] = {
    {1, 1, 3, 4, "VoltSE"},
    {2, 1, 3, 4, "VoltDiff"},
    {3, 1, 2, 4, "PulseCount", 3},
    {4, 1, 3, 6, "BrHalf"},
    {6, 1, 3, 6, "BrFull"},
    {10, 0, 0, 1, "Battery"},
    {11, 1, 2, 4, "Therm107"},
    {14, 1, 3, 6, "TCDiff"},
    {17, 0, 0, 1, "PanelTemp"},
};

struct TPelmicOutput
{
    int number;
    // The parameter of the location it stores.
    int location;
    const char *suffix;
    const char *process;
};

constexpr TPelmicOutput PelmicOutputs[] = {
    {70, 2, "", "Smp"},
    {71, 2, "_AVG", "Avg"},
    {72, 2, "_TOT", "Tot"},
    {73, 3, "_MAX", "Max"},
    {74, 3, "_MIN", "Min"},
};

// What a math instruction writes to its last location, from what held gives for a location it
// reads; none for an instruction the stand-in does not compute.
TSimCalculation::Ptr pelmicCalculation(
    const TPelmicInstruction &instruction, const std::function<TSimCalculation::Ptr(qint32)> &held)
{
    using Op = TSimCalculation::Op;
    const auto number = [&](qsizetype k) { return instruction.parameters.value(k).trimmed(); };
    const auto location = [&](qsizetype k) { return held(number(k).toInt()); };
    const auto constant
        = [&](qsizetype k) { return TSimCalculation::constant(number(k).toDouble()); };
    const auto binary = [&](Op op, TSimCalculation::Ptr a, TSimCalculation::Ptr b) {
        return TSimCalculation::apply(op, {std::move(a), std::move(b)});
    };
    const auto unary = [&](Op op) { return TSimCalculation::apply(op, {location(0)}); };
    switch (instruction.number) {
    case 30:
        // A value and, where the model has the field, its power of ten.
        return TSimCalculation::constant(number(0).toDouble()
            * (instruction.parameters.size() > 2 ? std::pow(10.0, number(1).toDouble()) : 1.0));
    case 31:
        return location(0);
    case 33:
        return binary(Op::Add, location(0), location(1));
    case 34:
        return binary(Op::Add, location(0), constant(1));
    case 35:
        return binary(Op::Subtract, location(0), location(1));
    case 36:
        return binary(Op::Multiply, location(0), location(1));
    case 38:
        return binary(Op::Divide, location(0), location(1));
    case 39:
        return unary(Op::SquareRoot);
    case 40:
        return unary(Op::NaturalLog);
    case 41:
        return unary(Op::Exponential);
    case 42:
        return unary(Op::Reciprocal);
    case 43:
        return unary(Op::Absolute);
    case 44:
        return unary(Op::Fraction);
    case 45:
        return unary(Op::Integer);
    case 46:
        return binary(Op::Modulo, location(0), constant(1));
    case 47:
        return binary(Op::Power, location(0), location(1));
    case 48:
        return unary(Op::SineDegrees);
    // The dew point of the air whose temperature (Deg C) and relative humidity it names.
    case 57:
        return binary(Op::DewPoint, location(0), location(1));
    case 66:
        return unary(Op::ArcTangentDegrees);
    default:
        return nullptr;
    }
}

const TPelmicMeasurement *pelmicMeasurement(int number)
{
    for (const TPelmicMeasurement &measurement : PelmicMeasurements)
        if (measurement.number == number)
            return &measurement;
    return nullptr;
}

bool isPelmicMath(const TPelmicInstruction &instruction)
{
    return instruction.number >= 30 && instruction.number <= 66
        && !instruction.parameters.isEmpty();
}

// The input locations an instruction writes: a measurement's, one a repetition from its first;
// a calculation's, its last parameter.
QList<qint32> writtenBy(const TPelmicInstruction &instruction)
{
    const auto parameter
        = [&](int k) { return instruction.parameters.value(k - 1).trimmed().toInt(); };
    QList<qint32> locations;
    if (const TPelmicMeasurement *measurement = pelmicMeasurement(instruction.number)) {
        const qint32 first = parameter(measurement->location);
        const qint32 reps = measurement->reps ? qBound(1, parameter(measurement->reps), 64) : 1;
        for (qint32 r = 0; r < reps && first > 0 && first + r < 10000; ++r)
            locations.append(first + r);
    } else if (isPelmicMath(instruction)) {
        const qint32 location = parameter(int(instruction.parameters.size()));
        if (location > 0 && location < 10000)
            locations.append(location);
    }
    return locations;
}

QSet<qint32> writtenLocations(const QList<TPelmicInstruction> &instructions)
{
    QSet<qint32> written;
    for (const TPelmicInstruction &instruction : instructions)
        for (const qint32 location : writtenBy(instruction))
            written.insert(location);
    return written;
}

struct TPelmicText
{
    qint64 scan = Second;
    QList<TPelmicInstruction> instructions;
    QStringList locationNames;
    // Per table, its name and then its labels.
    QList<QStringList> labels;
};

double scanSeconds(const QString &text)
{
    return text.section(QLatin1Char('@'), 0, 0).trimmed().toDouble();
}

// The remarks before the instructions: the input locations' names and the final-storage labels.
void readRemarks(const QList<QString> &lines, TPelmicText &program)
{
    bool inLocations = false;
    bool inLabels = false;
    for (const QString &line : lines) {
        if (!line.startsWith(QLatin1Char(';')))
            continue;
        const QString remark = line.mid(1).trimmed();
        if (remark == QLatin1String("$")) {
            inLocations = !inLocations;
            continue;
        }
        if (inLocations && remark.startsWith(QLatin1Char(':'))) {
            for (const QString &name : remark.mid(1).split(QLatin1Char(':')))
                if (program.locationNames.size() < MostFields)
                    program.locationNames.append(name.trimmed());
            continue;
        }
        if (remark.startsWith(QLatin1Char('{')) && program.labels.size() < MostOutputs) {
            program.labels.append(QStringList());
            inLabels = true;
        }
        if (!inLabels)
            continue;
        QString list = remark;
        list.remove(QLatin1Char('{'));
        const bool closes = list.endsWith(QLatin1Char('}'));
        list.remove(QLatin1Char('}'));
        for (const QString &label : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (program.labels.last().size() < MostFields)
                program.labels.last().append(label.trimmed());
        inLabels = !closes;
    }
}

// The program's first table, as its compiler reads it, with its scan and remarks.
std::optional<TPelmicText> readPelmicText(const QList<QString> &lines)
{
    using namespace SimPelmicInstructions;
    const std::optional<TFamily> family = familyOf(lines);
    if (!family)
        return std::nullopt;
    static const QRegularExpression scanRate(
        QStringLiteral(R"(^SCAN\s+RATE\b(.*)$)"), QRegularExpression::CaseInsensitiveOption);
    TPelmicText program;
    for (const QString &line : lines) {
        const QRegularExpressionMatch match = scanRate.match(line);
        if (*family == TFamily::ArrayBased && match.hasMatch())
            program.scan = qint64(qMax(1.0, scanSeconds(match.captured(1)))) * Second;
        else if (*family == TFamily::TableBased && line.startsWith(QLatin1String("*1,")))
            program.scan = qint64(qMax(1.0, scanSeconds(line.mid(3)))) * Second;
    }
    TFault ignored;
    for (const TLine &instruction : read(*family, lines, ignored))
        if (instruction.table == 1)
            program.instructions.append(instruction);
    readRemarks(lines, program);
    return program;
}

std::optional<TSimProgramData> readPelmic(const TPelmicText &text)
{
    struct Location
    {
        QString instruction;
        // What the location holds where the program's math computes it.
        TSimCalculation::Ptr calculation = nullptr;
        TSimReading reading = {};
    };
    QMap<qint32, Location> used;
    const auto locationName = [&](qint32 location) {
        const QString named = text.locationNames.value(location - 1);
        return named.isEmpty() ? QStringLiteral("Loc%1").arg(location) : named;
    };
    const auto parameter = [](const TPelmicInstruction &instruction, int k) {
        return instruction.parameters.value(k - 1).trimmed().toInt();
    };
    // What the program carries from one scan to the next, by slot: a location it reads before
    // the scan writes it, a port it sets where a condition holds.
    QMap<qint32, qint32> locationSlots;
    QMap<qint32, qint32> portSlots;
    QMap<qint32, qint32> flagSlots;
    qint32 slotCount = 0;
    const QSet<qint32> written = writtenLocations(text.instructions);
    // What a location holds when an instruction reads it: what the scan wrote there so far; else
    // what the scan before left, where the program writes it later in its scan; else the 0 a
    // logger starts it with.
    const auto held = [&](qint32 location) {
        const auto found = used.constFind(location);
        if (found != used.cend())
            return found->calculation
                ? found->calculation
                : TSimCalculation::measured({locationName(location), {}, QStringLiteral("Smp"),
                    found->instruction, std::nullopt, nullptr, found->reading});
        if (!written.contains(location))
            return TSimCalculation::constant(0);
        if (!locationSlots.contains(location))
            locationSlots.insert(location, slotCount++);
        return TSimCalculation::previous(locationSlots.value(location));
    };
    // A wind vector's direction is a direction, a total's value a count that accrues.
    QSet<qint32> directions;
    QSet<qint32> totals;
    for (const TPelmicInstruction &instruction : text.instructions)
        if (instruction.number == 69 || instruction.number == 72)
            for (qint32 r = 0; r < qBound(1, parameter(instruction, 1), 64); ++r)
                (instruction.number == 69 ? directions : totals)
                    .insert(parameter(instruction, instruction.number == 69 ? 4 : 2) + r);
    TSimProgramData program;
    program.scan = text.scan;
    qint64 pendingInterval = 0;
    // How often a multiplexer was clocked on since a port was last set.
    qint32 multiplexed = 0;
    using Op = TSimCalculation::Op;
    // Where the instructions run: always (none), or where the then-do blocks they stand in say;
    // each open block keeps the condition outside it and its own comparison.
    TSimCalculation::Ptr guard;
    QList<QPair<TSimCalculation::Ptr, TSimCalculation::Ptr>> blocks;
    const auto within = [&](TSimCalculation::Ptr condition) {
        return !guard    ? condition
            : !condition ? guard
                         : TSimCalculation::apply(Op::And, {guard, std::move(condition)});
    };
    // In a then-do block a location keeps what it held where the block does not run.
    const auto guarded = [&](qint32 location, TSimCalculation::Ptr given) {
        return guard ? TSimCalculation::apply(Op::Choose, {guard, std::move(given), held(location)})
                     : given;
    };
    // A command sets flag n (1n) or resets it (2n), sets port n high (4n) or low (5n), at once or
    // where its condition holds; until the scan sets it, a flag or port stays as the scan before
    // left it.
    const auto setSwitch = [&](const QString &command, TSimCalculation::Ptr condition) {
        const int kind = command.size() == 2 ? command[0].digitValue() : -1;
        const int n = command.size() == 2 ? command[1].digitValue() : -1;
        const bool flag = kind == 1 || kind == 2;
        if ((!flag && kind != 4 && kind != 5) || n < 1
            || n > (flag ? SimPelmicInstructions::MostFlags : MostPorts))
            return;
        QMap<qint32, TSimCalculation::Ptr> &set = flag ? program.flags : program.ports;
        QMap<qint32, qint32> &carriedAt = flag ? flagSlots : portSlots;
        TSimCalculation::Ptr given = TSimCalculation::constant(kind == 1 || kind == 4 ? -1 : 0);
        if (TSimCalculation::Ptr where = within(std::move(condition))) {
            if (!set.contains(n) && !carriedAt.contains(n))
                carriedAt.insert(n, slotCount++);
            given = TSimCalculation::apply(Op::Choose,
                {std::move(where), std::move(given),
                    set.contains(n) ? set.value(n) : TSimCalculation::previous(carriedAt[n])});
        }
        set[n] = std::move(given);
    };
    for (const TPelmicInstruction &instruction : text.instructions) {
        const QString name = QStringLiteral("P%1").arg(instruction.number);
        // A command that pulses a control port (7n) clocks a multiplexer on to its next channel;
        // one that sets a port (4n high, 5n low) starts it again from its first.
        if (instruction.number == PortCommand) {
            const QString command = instruction.parameters.value(0).trimmed();
            if (command.startsWith(QLatin1Char('7')))
                ++multiplexed;
            else if (command.startsWith(QLatin1Char('4')) || command.startsWith(QLatin1Char('5')))
                multiplexed = 0;
            setSwitch(command, nullptr);
            continue;
        }
        if (instruction.number == IfCompare) {
            // Codes 1 (=), 2 (<>), 3 (>=) and 4 (<); a code the logger does not know never holds.
            static const QMap<int, Op> comparisons {
                {1, Op::Equal}, {2, Op::NotEqual}, {3, Op::GreaterOrEqual}, {4, Op::Less}};
            const auto comparison = comparisons.constFind(parameter(instruction, 2));
            TSimCalculation::Ptr holds = comparison == comparisons.cend()
                ? TSimCalculation::constant(0)
                : TSimCalculation::apply(*comparison,
                    {held(parameter(instruction, 1)),
                        TSimCalculation::constant(number(instruction.parameters.value(2), 0))});
            if (SimPelmicInstructions::opensBlock(instruction)) {
                blocks.append({guard, holds});
                guard = within(std::move(holds));
            } else {
                setSwitch(instruction.parameters.value(3).trimmed(), std::move(holds));
            }
            continue;
        }
        if (instruction.number == SimPelmicInstructions::Else && !blocks.isEmpty()) {
            // Within the block's own guard, where its comparison failed.
            guard = blocks.last().first;
            guard = within(TSimCalculation::apply(Op::Not, {blocks.last().second}));
            continue;
        }
        if (instruction.number == SimPelmicInstructions::End && !blocks.isEmpty()) {
            guard = blocks.takeLast().first;
            continue;
        }
        if (const TPelmicMeasurement *measurement = pelmicMeasurement(instruction.number)) {
            const auto text = [&](int k) { return instruction.parameters.value(k - 1); };
            const QString multiplier = text(measurement->location + 1);
            TSimReading reading {number(multiplier, 1), number(text(measurement->location + 2), 0),
                measurement->mode && number(text(measurement->mode), 0) != 0};
            reading.paddedMultiplier = padded(multiplier);
            const QList<qint32> locations = writtenBy(instruction);
            for (qint32 r = 0; r < qint32(locations.size()); ++r) {
                const qint32 location = locations[r];
                TSimReading processed = reading;
                processed.direction = directions.contains(location);
                processed.totalled = totals.contains(location);
                // Each repetition reads the channel after the one before.
                const qint32 channel = parameter(instruction, measurement->channel) + r;
                processed.wiring
                    = measurement->channel ? QStringLiteral("%1 %2").arg(name).arg(channel) : name;
                if (measurement->channel && multiplexed > 0)
                    processed.wiring += QLatin1Char('/') + QString::number(multiplexed);
                const QString alike = QLatin1String(measurement->alike);
                TSimCalculation::Ptr kept = guard
                    ? guarded(location,
                        TSimCalculation::measured({locationName(location), {},
                            QStringLiteral("Smp"), alike, std::nullopt, nullptr, processed}))
                    : nullptr;
                used[location] = {alike, std::move(kept), processed};
            }
            continue;
        }
        const TPelmicOutput *output = nullptr;
        for (const TPelmicOutput &candidate : PelmicOutputs)
            if (candidate.number == instruction.number)
                output = &candidate;
        const bool open = !program.arrays.isEmpty();
        if (instruction.number == 92) {
            pendingInterval = qint64(parameter(instruction, 2)) * 60 * Second;
        } else if (instruction.number == 80 && program.arrays.size() < MostOutputs) {
            program.arrays.append({quint32(qBound(0, parameter(instruction, 2), 0xFFFF)),
                pendingInterval, {}, {}, 0});
        } else if (instruction.number == 84 && program.arrays.size() < MostOutputs) {
            program.stampsRecords = true;
            const qint32 size = parameter(instruction, 3);
            program.arrays.append({0, qint64(parameter(instruction, 2)) * Second, {}, {},
                size > 1 ? quint32(size) : 0});
        } else if (instruction.number == RealTime && open) {
            static const QList<QPair<QChar, TSimField>> parts {
                {QLatin1Char('1'), timePart(QStringLiteral("Year"), S::Year)},
                {QLatin1Char('2'), timePart(QStringLiteral("Day"), S::DayOfYear)},
                {QLatin1Char('3'), timePart(QStringLiteral("Hour_Minute"), S::HourMinute)},
                {QLatin1Char('4'), timePart(QStringLiteral("Seconds"), S::Seconds)}};
            const QString asked = instruction.parameters.value(0).trimmed();
            for (const auto &[digit, field] : parts)
                if (asked.contains(digit))
                    program.arrays.last().fields.append(field);
        } else if ((output || instruction.number == 69) && open) {
            TSimArray &array = program.arrays.last();
            const qint32 reps = qBound(1, parameter(instruction, 1), 64);
            // A value stores what its location holds at each scan, whatever label it is given.
            const auto add = [&](qint32 location, const QString &suffix, const QString &process) {
                if (array.fields.size() < MostFields)
                    array.fields.append(value(locationName(location) + suffix, {}, process, {},
                        TSimSignal::Measured, used.value(location).instruction, held(location),
                        used.value(location).reading));
            };
            for (qint32 r = 0; r < reps; ++r) {
                if (!output) {
                    for (const TWindVectorOutput &wind :
                        windVectorOutputs(instruction.parameters.value(1)))
                        add(parameter(instruction, wind.source == TWindVectorOutput::Speed ? 3 : 4)
                                + r,
                            QLatin1String(wind.suffix), QLatin1String(wind.process));
                    continue;
                }
                const qint32 location = parameter(instruction, output->location) + r;
                add(location, QLatin1String(output->suffix), QLatin1String(output->process));
                // A maximum or minimum with a time option keeps when it was reached.
                if ((instruction.number == 73 || instruction.number == 74)
                    && parameter(instruction, 2) != 0)
                    add(location,
                        instruction.number == 73 ? QStringLiteral("_TMx") : QStringLiteral("_TMn"),
                        instruction.number == 73 ? QStringLiteral("TMx") : QStringLiteral("TMn"));
            }
        } else if (isPelmicMath(instruction)) {
            for (const qint32 location : writtenBy(instruction)) {
                used[location] = {name, guarded(location, pelmicCalculation(instruction, held))};
            }
        }
    }
    // The final-storage labels name each output's values, and its table, where they list as many
    // values as the output holds.
    for (qsizetype t = 0; t < program.arrays.size(); ++t) {
        TSimArray &array = program.arrays[t];
        const QStringList labels = text.labels.value(t);
        if (labels.isEmpty())
            continue;
        array.name = labels.first();
        QList<TSimField *> values;
        for (TSimField &field : array.fields)
            if (!field.process.isEmpty())
                values.append(&field);
        if (values.size() == labels.size() - 1)
            for (qsizetype v = 0; v < values.size(); ++v)
                values[v]->name = labels[v + 1];
    }
    for (auto location = used.cbegin(); location != used.cend(); ++location) {
        program.locations.append({quint16(location.key()), locationName(location.key())});
        program.variables.append(value(locationName(location.key()), {}, QStringLiteral("Smp"), {},
            TSimSignal::Measured, location->instruction, location->calculation, location->reading));
    }
    // A scan ends with what it wrote last in each location and port.
    if (slotCount > 0) {
        auto carried = std::make_shared<TSimCarried>();
        carried->ends.resize(std::size_t(slotCount));
        for (auto slot = locationSlots.cbegin(); slot != locationSlots.cend(); ++slot) {
            carried->ends[std::size_t(*slot)] = held(slot.key());
            program.carriedSlots[locationName(slot.key()).toLower()].insert(0, *slot);
        }
        for (auto slot = portSlots.cbegin(); slot != portSlots.cend(); ++slot)
            carried->ends[std::size_t(*slot)] = program.ports.value(slot.key());
        for (auto slot = flagSlots.cbegin(); slot != flagSlots.cend(); ++slot)
            carried->ends[std::size_t(*slot)] = program.flags.value(slot.key());
        program.carried = std::move(carried);
    }
    return finished(std::move(program));
}

std::optional<TSimProgramData> readText(const QByteArray &text)
{
    if (std::optional<TSimProgramData> labels = SimArrayProgram::read(text))
        return labels;
    QList<QString> lines;
    for (const QByteArray &raw : text.split('\n')) {
        QString line = QString::fromLatin1(raw).trimmed();
        if (!line.isEmpty())
            lines.append(line);
    }
    QList<QString> statements;
    for (const QString &line : std::as_const(lines))
        if (const QString statement = precompiler::WithoutRemark(line).trimmed();
            !statement.isEmpty())
            statements.append(statement);
    if (isTarbasic(statements))
        return TTarbasicProgram(unrolled(statements)).read();
    if (const std::optional<TPelmicText> pelmic = readPelmicText(lines))
        return readPelmic(*pelmic);
    return std::nullopt;
}

} // namespace

std::optional<TSimProgramData> SimProgramTables::read(const QByteArray &text)
{
    std::optional<TSimProgramData> program = readText(text);
    if (program) {
        // FNV-1a over its bytes.
        quint64 hash = 0xcbf29ce484222325ULL;
        for (const char byte : text)
            hash = (hash ^ quint8(byte)) * 0x100000001b3ULL;
        program->fingerprint = hash;
    }
    return program;
}

} // namespace commserver
