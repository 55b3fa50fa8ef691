/*
 * Decides whether a generated program compiles and stores the measurements it should, and extracts
 * its instructions and input readings for other checks. CheckProgram compiles first, then passes
 * the program's lines to the checker of its family, which replays them in order and collects what
 * the output instructions store. Tarbasic programs are matched by variable name, the two Pelmic
 * families by input location number. InputReadings builds on ProgramInstructions, which brings
 * both kinds of program to one form, and looks up each instruction's parameter positions in a
 * table. The checks answer with an empty string for a pass and a description of the first problem
 * otherwise.
 */
#include "tests/library/ProgramCheck.h"

#include "stand-ins/commserver/world/SimCompiler.h"
#include "stand-ins/commserver/world/SimPelmicInstructions.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <functional>

namespace library {

namespace {

// Names are compared without regard to case or spacing, so "Temp (2)" and "temp(2)" both become
// "temp(2)".
QString key(const QString &name)
{
    return name.simplified().remove(QLatin1Char(' ')).toLower();
}

// What an output instruction of count values from the source keeps: "T" with a count of one
// is the variable T, "T" with more the first elements of the array T, "T(3)" its elements from
// the third.
QSet<QString> keptBy(const QString &source, const QString &count)
{
    const QString base = key(source.section(QLatin1Char('('), 0, 0));
    // A source without an index gives an empty text here, which toInt reads as 0 and max lifts to
    // 1, the first element.
    const int first
        = std::max(1, source.section(QLatin1Char('('), 1).remove(QLatin1Char(')')).toInt());
    const int values = std::max(1, count.trimmed().toInt());
    QSet<QString> kept;
    // With a count of one, "T" yields both "t" and "t(1)", so a measurement named either way is
    // found. "T" with a count of 3 yields "t(1)" to "t(3)" but not the bare "t", and "T(3)" with a
    // count of 2 yields "t(3)" and "t(4)".
    if (!source.contains(QLatin1Char('(')) && values == 1)
        kept << base;
    for (int index = first; index < first + values; ++index)
        kept << QStringLiteral("%1(%2)").arg(base).arg(index);
    return kept;
}

// Lists every lost measurement by name rather than stopping at the first. The predicate lets the
// families share this: Tarbasic looks up a name, the others a location.
QString missing(const QList<TMeasured> &stored, const std::function<bool(const TMeasured &)> &kept)
{
    QStringList lost;
    for (const TMeasured &measured : stored) {
        if (!kept(measured))
            lost << measured.name;
    }
    return lost.isEmpty()
        ? QString()
        : QStringLiteral("not stored by any table: ") + lost.join(QLatin1Char(','));
}

QString checkTarbasic(const QStringList &lines, const QList<TMeasured> &stored)
{
    // Sources of the outputs of each table, and the tables the scan calls.
    static const QRegularExpression table(
        QStringLiteral(R"(^\s*DataTable\s*\(\s*(\w+))"), QRegularExpression::CaseInsensitiveOption);
    // Captures the instruction, its count and its source, in that order. The match is anchored to
    // the start of the line, so an output that follows other text is not taken.
    static const QRegularExpression output(
        QStringLiteral(
            R"(^\s*(Average|Sample|Maximum|Minimum|Totalize|StdDev)\s*\(\s*([^,]+),([^,]+),)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression vector(
        QStringLiteral(R"(^\s*WindVector\s*\(\s*([^,]+),([^,]+),([^,]+),)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression call(QStringLiteral(R"(^\s*CallTable\s*\(\s*(\w+)\s*\))"),
        QRegularExpression::CaseInsensitiveOption);
    QHash<QString, QSet<QString>> sources;
    QSet<QString> called;
    // The lower-case name of the table being declared, empty between tables; an output line met
    // while it is empty is not counted.
    QString current;
    for (const QString &line : lines) {
        if (const auto match = table.match(line); match.hasMatch())
            current = match.captured(1).toLower();
        else if (line.trimmed().compare(QLatin1String("EndTable"), Qt::CaseInsensitive) == 0)
            current.clear();
        else if (const auto match = output.match(line); match.hasMatch() && !current.isEmpty())
            sources[current] += keptBy(match.captured(3), match.captured(2));
        else if (const auto match = vector.match(line); match.hasMatch() && !current.isEmpty())
            sources[current] += keptBy(match.captured(2), match.captured(1))
                + keptBy(match.captured(3), match.captured(1));
        else if (const auto match = call.match(line); match.hasMatch())
            called << match.captured(1).toLower();
    }
    // Sources and calls are joined only after the whole program is read, so a table may be
    // declared before or after its call. A table that is declared but not called stores nothing
    // and adds nothing here.
    QSet<QString> kept;
    for (const QString &name : std::as_const(called))
        kept += sources.value(name);
    return missing(
        stored, [&](const TMeasured &measured) { return kept.contains(key(measured.name)); });
}

namespace Pelmic = commserver::SimPelmicInstructions;

// Everything but ArrayBased becomes TableBased, so Tarbasic must be dealt with before this is
// called.
Pelmic::TFamily pelmicFamily(TFamily family)
{
    return family == TFamily::ArrayBased ? Pelmic::TFamily::ArrayBased
                                         : Pelmic::TFamily::TableBased;
}

// The locations an output instruction stores when a table is open: as many from the one it
// names as its first parameter says.
void addKept(const Pelmic::TLine &instruction, bool tableOpen, QSet<int> &kept)
{
    // With parameters "3, 5" and the location in parameter 2, locations 5, 6 and 7 are kept. A
    // missing or unreadable repetition count is taken as one. A parameter number of 0 means no
    // location is named, and the loop condition then keeps it from adding any.
    const int reps = std::max(1, instruction.parameters.value(0).toInt());
    for (int which : {0, 1}) {
        const int parameter = Pelmic::storedLocationParameter(instruction.number, which);
        const int first = instruction.parameters.value(parameter - 1).toInt();
        for (int location = first; parameter > 0 && tableOpen && location < first + reps;
             ++location)
            kept << location;
    }
}

QList<Pelmic::TLine> pelmicInstructions(TFamily family, const QStringList &lines)
{
    // The fault is dropped because CheckProgram has already compiled the program before its
    // checkers get here. ProgramInstructions does not compile, so a caller that needs to know the
    // program is valid must run CheckProgram as well.
    Pelmic::TFault ignored;
    return Pelmic::read(pelmicFamily(family), lines, ignored);
}

QString checkArrayBased(const QStringList &lines, const QList<TMeasured> &stored)
{
    // These must be whole lines exactly as written; a line that merely contains the text does not
    // count.
    for (const char *mark : {"MODE 1", "MODE 2", "MODE 3"}) {
        if (!lines.contains(QLatin1String(mark)))
            return QStringLiteral("incomplete: no %1 line").arg(QLatin1String(mark));
    }
    QSet<int> kept;
    bool interval = false;
    bool tableOpen = false;
    for (const Pelmic::TLine &instruction : pelmicInstructions(TFamily::ArrayBased, lines)) {
        // A table stores once its interval test has passed and its storage area is set.
        if (instruction.number == 92)
            interval = true;
        // The order matters: 92, 80, 71 counts the average, while 80, 92, 71 does not, because the
        // 80 came before any interval test. Both flags stay set to the end, so the outputs of
        // later tables count too.
        if (instruction.number == 80 && interval)
            tableOpen = true;
        addKept(instruction, tableOpen, kept);
    }
    return missing(
        stored, [&](const TMeasured &measured) { return kept.contains(measured.location); });
}

QString checkTableBased(const QStringList &lines, const QList<TMeasured> &stored)
{
    const qsizetype first = lines.indexOf(QRegularExpression(QStringLiteral(R"(\*1,.*)")));
    // If this line is absent the index is -1, which cannot exceed a found first, so the comparison
    // below covers both a missing line and one in the wrong place.
    const qsizetype last = lines.indexOf(QLatin1String("*2,0.0000"));
    const struct
    {
        bool present;
        const char *what;
    } sections[] = {
        {lines.contains(QLatin1String(";Final Storage Labels")), ";Final Storage Labels"},
        {first >= 0, "the scan rate line *1"},
        {last > first, "the line *2 after the instructions"},
        {lines.contains(QLatin1String("*3")), "*3"},
        {lines.indexOf(QRegularExpression(QStringLiteral(R"(\*A.*)"))) >= 0, "the memory line *A"},
        {lines.value(lines.size() - 1) == QLatin1String("\x05\x05"), "the closing line"},
    };
    // The first absent section in the order above is reported, with the last three lines of the
    // file to show where it broke off.
    for (const auto &section : sections) {
        if (!section.present)
            return QStringLiteral("incomplete: no %1; the file ends %2")
                .arg(QLatin1String(section.what),
                    lines.mid(lines.size() - 3).join(QLatin1Char('|')));
    }
    QSet<int> kept;
    bool tableOpen = false;
    for (const Pelmic::TLine &instruction : pelmicInstructions(TFamily::TableBased, lines)) {
        // One flag is enough here, since a single instruction 84 carries both the interval and the
        // table.
        if (instruction.number == 84)
            tableOpen = true;
        addKept(instruction, tableOpen, kept);
    }
    return missing(
        stored, [&](const TMeasured &measured) { return kept.contains(measured.location); });
}

// How a measurement instruction names what it reads and stores: parameters counted from 1; no
// repetitions parameter (0) reads one channel, no excitation parameter (0) excites nothing we
// follow.
struct TInputParameters
{
    const char *instruction;
    const char *type;
    int channel;
    int repetitions;
    int result;
    int excitation = 0;
};

// For Therm107(5, 1, T, 2, ...) the row gives channel 5, excitation 1, result T and two
// repetitions. A wrong position here misreads the program without any error.
constexpr TInputParameters tarbasicInputs[] = {
    {"VoltSE", "SE", 1, 3, 2},
    {"VoltDiff", "DIFF", 1, 3, 2},
    {"BrHalf", "SE", 1, 4, 3},
    {"BrFull", "DIFF", 1, 4, 3},
    {"Therm107", "SE", 1, 4, 3, 2},
    {"TCDiff", "DIFF", 1, 5, 2},
    {"PulseCount", "PULSE", 1, 0, 2},
};

// Instruction numbers are text, as ProgramInstructions delivers them, so one lookup serves both
// tables. For 4 with parameters 2, 5, 3, 1, 2000, 7, 1, 0 the row gives two repetitions from
// channel 3, excitation 1 and location 7.
constexpr TInputParameters pelmicInputs[] = {
    {"1", "SE", 3, 1, 4},
    {"2", "DIFF", 3, 1, 4},
    {"3", "PULSE", 2, 1, 4},
    {"4", "SE", 3, 1, 6, 4},
    {"6", "DIFF", 3, 1, 6, 4},
    {"11", "SE", 2, 1, 4, 3},
    {"14", "DIFF", 3, 1, 6},
};

// The pointer leads into a constant table and stays valid; it is null for an instruction that
// reads no input listed there.
const TInputParameters *inputParameters(TFamily family, const QString &instruction)
{
    const auto find = [&](const auto &table) -> const TInputParameters * {
        for (const TInputParameters &row : table) {
            if (instruction.compare(QLatin1String(row.instruction), Qt::CaseInsensitive) == 0)
                return &row;
        }
        return nullptr;
    };
    return family == TFamily::Tarbasic ? find(tarbasicInputs) : find(pelmicInputs);
}

// One instruction's reading, when it reads an input.
void addReading(TFamily family, int line, const QString &instruction, const QStringList &parameters,
    QList<TInputReading> &readings)
{
    const TInputParameters *known = inputParameters(family, instruction);
    if (!known)
        return;
    TInputReading reading;
    reading.line = line;
    reading.instruction = instruction;
    reading.type = QLatin1String(known->type);
    reading.channel = parameters.value(known->channel - 1).trimmed().toInt();
    // Without a repetitions parameter the count keeps the default of TInputReading.
    if (known->repetitions > 0)
        reading.count = std::max(1, parameters.value(known->repetitions - 1).trimmed().toInt());
    if (known->excitation > 0)
        reading.excitation = parameters.value(known->excitation - 1).trimmed().toInt();
    const QString result = parameters.value(known->result - 1).trimmed();
    // Only one half of the result is filled, the name for Tarbasic and the location otherwise, so
    // readers must choose by family.
    if (family == TFamily::Tarbasic)
        reading.result.name = result;
    else
        reading.result.location = result.toInt();
    readings.append(reading);
}

} // namespace

QList<TProgramInstruction> ProgramInstructions(TFamily family, const QByteArray &program)
{
    const QStringList lines = commserver::SimCompiler::programLines(program);
    const auto trimmed = [](QStringList parameters) {
        for (QString &parameter : parameters)
            parameter = parameter.trimmed();
        return parameters;
    };
    QList<TProgramInstruction> instructions;
    if (family == TFamily::Tarbasic) {
        // Takes only lines that are one call from start to end: "VoltSE( 1, V, 2 )" gives VoltSE
        // with "1", "V" and "2", while an assignment such as "x = Sin(y)" is passed over.
        static const QRegularExpression call(QStringLiteral(R"(^\s*(\w+)\s*\((.*)\)\s*$)"));
        for (qsizetype at = 0; at < lines.size(); ++at) {
            if (const auto match = call.match(lines[at]); match.hasMatch())
                instructions.append({int(at + 1), match.captured(1),
                    trimmed(match.captured(2).split(QLatin1Char(',')))});
        }
        return instructions;
    }
    for (const Pelmic::TLine &instruction : pelmicInstructions(family, lines))
        instructions.append(
            {instruction.line, QString::number(instruction.number), instruction.parameters});
    return instructions;
}

QList<TInputReading> InputReadings(TFamily family, const QByteArray &program)
{
    QList<TInputReading> readings;
    for (const TProgramInstruction &instruction : ProgramInstructions(family, program))
        addReading(
            family, instruction.line, instruction.instruction, instruction.parameters, readings);
    return readings;
}

QString CheckProgram(TFamily family, const QByteArray &program, const QList<TMeasured> &stored)
{
    const QStringList lines = commserver::SimCompiler::programLines(program);
    // The station compiles a program as its datalogger does.
    if (const QList<commserver::SimCompiler::TError> errors
        = commserver::SimCompiler::compile(program);
        !errors.isEmpty()) {
        const commserver::SimCompiler::TError &first = errors.first();
        return QStringLiteral("the station refuses it: line %1: %2 (%3)")
            .arg(first.line)
            .arg(first.text, lines.value(first.line - 1).trimmed());
    }
    switch (family) {
    case TFamily::Tarbasic:
        return checkTarbasic(lines, stored);
    case TFamily::ArrayBased:
        return checkArrayBased(lines, stored);
    case TFamily::TableBased:
        return checkTableBased(lines, stored);
    }
    return {};
}

} // namespace library
