#include "stand-ins/commserver/world/SimPelmicInstructions.h"

#include <QRegularExpression>

#include <utility>

namespace commserver::SimPelmicInstructions {

namespace {

// Both families measure, calculate and store alike; they differ in how a table starts.
constexpr TInstruction shared[] = {
    // Measurements: repetitions first, the first input location near the end, then the
    // multiplier and offset of the result.
    {1, 6, 6, "single-ended voltage: reps, range, input, location, multiplier, offset"},
    {2, 6, 6, "differential voltage: reps, range, input, location, multiplier, offset"},
    {3, 6, 6, "pulse input: reps, input, mode (0 counts, 1 hertz), location, multiplier, offset"},
    {4, 8, 8, "half bridge: reps, range, input, excitation, mV, location, multiplier, offset"},
    {6, 8, 8,
        "full bridge: reps, range, differential input, excitation, mV, location, multiplier, "
        "offset"},
    {10, 1, 1, "battery voltage: location"},
    {11, 6, 6, "thermistor probe: reps, input, excitation, location, multiplier, offset"},
    {14, 8, 8,
        "thermocouple: reps, range, differential input, type, reference location, location, "
        "multiplier, offset"},
    {17, 3, 3, "panel temperature: location, multiplier, offset"},
    // Program control: a port command (4n high, 5n low, 7n pulse), a comparison with a fixed
    // value that runs a command.
    {86, 1, 1, "do: command"},
    {89, 4, 4, "if location compares to value: location, comparison, value, command"},
    {Else, 0, 0, "else: what follows runs where the then-do comparison failed"},
    {End, 0, 0, "end of a then-do block"},
    // User calculations, as the expression translator writes them; models without an exponent
    // field write a constant with two parameters.
    {30, 2, 3, "constant: value, [exponent,] location"},
    {31, 2, 2, "move: source, destination"},
    {33, 3, 3, "add"},
    {34, 3, 3, "add constant"},
    {35, 3, 3, "subtract"},
    {36, 3, 3, "multiply"},
    {38, 3, 3, "divide"},
    {39, 2, 2, "square root"},
    {40, 2, 2, "natural logarithm"},
    {41, 2, 2, "exponential"},
    {42, 2, 2, "reciprocal"},
    {43, 2, 2, "absolute value"},
    {44, 2, 2, "fraction"},
    {45, 2, 2, "integer part"},
    {46, 3, 3, "modulo"},
    {47, 3, 3, "power"},
    {48, 2, 2, "sine"},
    {66, 3, 3, "arctangent"},
    {57, 3, 3, "dew point: temperature location, humidity location, location"},
    // Outputs of a table.
    // Its option 0 stores the mean speed, the mean direction and the direction's standard
    // deviation, 1 the first two, 2 the mean direction alone (no speed is read).
    {69, 4, 4, "wind vector: reps, option, speed location, direction location"},
    {70, 2, 2, "sample: reps, location"},
    {71, 2, 2, "average: reps, location"},
    {72, 2, 2, "total: reps, location"},
    {73, 3, 3, "maximum: reps, time option, location"},
    {74, 3, 3, "minimum: reps, time option, location"},
    // The second table's program: "96,71" (or 30 on the QL2X).
    {96, 1, 1, "output to storage: target"},
};

// An array-based table: the interval test, then the storage area and its array id, then the
// time its records carry.
constexpr TInstruction arrayTables[] = {
    {92, 3, 3, "if time: minutes into the interval, interval, command"},
    {80, 2, 2, "storage area: area, array id"},
    {75, 1, 1,
        "real time: the parts stored, a digit each (1 year, 2 day, 3 hour-minute, 4 seconds)"},
};

// A table-based table head as the program file holds it: time into the interval, interval,
// size (the table number, when the script gave one, is taken off as the labels are written).
constexpr TInstruction tableTables[] = {
    {84, 3, 3, "data table: time into the interval, interval, size"},
};

template<std::size_t N>
std::optional<TInstruction> findIn(const TInstruction (&list)[N], int number)
{
    for (const TInstruction &instruction : list) {
        if (instruction.number == number)
            return instruction;
    }
    return std::nullopt;
}

QRegularExpression pattern(const char *text)
{
    return QRegularExpression(QLatin1String(text), QRegularExpression::CaseInsensitiveOption);
}

// A line of a table that holds no instruction: empty, or a remark.
bool blank(const QString &line)
{
    return line.isEmpty() || line.startsWith(QLatin1Char(';'));
}

// "MODE 1" and "MODE 2" hold the tables; each instruction's head ("3:P1") is followed by its
// parameters numbered from 1.
QList<TLine> readBlocks(const QStringList &lines, TFault &fault)
{
    static const QRegularExpression mode = pattern(R"(^MODE\s+(\d+)$)");
    static const QRegularExpression scanRate = pattern(R"(^SCAN\s+RATE\b)");
    static const QRegularExpression head = pattern(R"(^\d+:\s*P(\d+)$)");
    static const QRegularExpression parameter = pattern(R"(^(\d+):(.*)$)");
    QList<TLine> read;
    int table = 0;
    for (qsizetype at = 0; at < lines.size(); ++at) {
        const QString line = lines[at].trimmed();
        if (const QRegularExpressionMatch match = mode.match(line); match.hasMatch()) {
            table = match.captured(1).toInt();
            continue;
        }
        if ((table != 1 && table != 2) || blank(line) || scanRate.match(line).hasMatch())
            continue;
        if (const QRegularExpressionMatch match = head.match(line); match.hasMatch()) {
            read.append({int(at + 1), match.captured(1).toInt(), {}, table});
            continue;
        }
        const QRegularExpressionMatch match = parameter.match(line);
        if (read.isEmpty() || !match.hasMatch()) {
            fault = {int(at + 1), QStringLiteral("instruction expected")};
            return read;
        }
        TLine &last = read.last();
        if (match.captured(1).toInt() != last.parameters.size() + 1) {
            fault = {int(at + 1),
                QStringLiteral("parameter %1 of P%2 expected")
                    .arg(last.parameters.size() + 1)
                    .arg(last.number)};
            // Not read whole, it is no instruction to check.
            read.removeLast();
            return read;
        }
        last.parameters.append(match.captured(2).trimmed());
    }
    return read;
}

// "*1" and "*2" start the tables, any other "*" line ends them; an instruction is its number
// and its parameters on one line, separated by commas.
QList<TLine> readLines(const QStringList &lines, TFault &fault)
{
    static const QRegularExpression table(QStringLiteral(R"(^\*([12])(,|$))"));
    static const QRegularExpression instruction(QStringLiteral(R"(^(\d+)\s*(,.*)?$)"));
    QList<TLine> read;
    int inTable = 0;
    for (qsizetype at = 0; at < lines.size(); ++at) {
        const QString line = lines[at].trimmed();
        if (line.startsWith(QLatin1Char('*'))) {
            const QRegularExpressionMatch match = table.match(line);
            inTable = match.hasMatch() ? match.captured(1).toInt() : 0;
            continue;
        }
        if (!inTable || blank(line))
            continue;
        const QRegularExpressionMatch match = instruction.match(line);
        if (!match.hasMatch()) {
            fault = {int(at + 1), QStringLiteral("instruction expected")};
            return read;
        }
        QStringList parameters = match.captured(2).split(QLatin1Char(','));
        parameters.removeFirst();
        for (QString &parameter : parameters)
            parameter = parameter.trimmed();
        read.append({int(at + 1), match.captured(1).toInt(), parameters, inTable});
    }
    return read;
}

} // namespace

std::optional<TInstruction> find(TFamily family, int number)
{
    if (auto found = findIn(shared, number))
        return found;
    return family == TFamily::ArrayBased ? findIn(arrayTables, number)
                                         : findIn(tableTables, number);
}

int storedLocationParameter(int number, int which)
{
    switch (number) {
    case 69:
        return which == 0 ? 3 : 4;
    case 70:
    case 71:
    case 72:
        return which == 0 ? 2 : 0;
    case 73:
    case 74:
        return which == 0 ? 3 : 0;
    default:
        return 0;
    }
}

std::optional<TFamily> familyOf(const QStringList &lines)
{
    static const QRegularExpression blocks = pattern(R"(^\s*MODE\s+1\s*$)");
    static const QRegularExpression tables(QStringLiteral(R"(^\s*\*1,)"));
    for (const QString &line : lines) {
        if (blocks.match(line).hasMatch())
            return TFamily::ArrayBased;
        if (tables.match(line).hasMatch())
            return TFamily::TableBased;
    }
    return std::nullopt;
}

QList<TLine> read(TFamily family, const QStringList &lines, TFault &fault)
{
    fault = {};
    return family == TFamily::ArrayBased ? readBlocks(lines, fault) : readLines(lines, fault);
}

QString check(TFamily family, const TLine &instruction)
{
    const std::optional<TInstruction> known = find(family, instruction.number);
    if (!known)
        return QStringLiteral("unknown instruction P%1").arg(instruction.number);
    const qsizetype count = instruction.parameters.size();
    if (count >= known->minParameters && count <= known->maxParameters)
        return {};
    const QString takes = known->minParameters == known->maxParameters
        ? QString::number(known->minParameters)
        : QStringLiteral("%1 to %2").arg(known->minParameters).arg(known->maxParameters);
    return QStringLiteral("P%1 takes %2 parameters, not %3")
        .arg(instruction.number)
        .arg(takes)
        .arg(count);
}

bool opensBlock(const TLine &instruction)
{
    return instruction.number == 89 && instruction.parameters.value(3) == QLatin1String("30");
}

QList<TFault> checkBlocks(const QList<TLine> &instructions)
{
    struct TOpen
    {
        int line;
        bool otherwise = false;
    };
    QList<TOpen> open;
    QList<TFault> faults;
    for (const TLine &instruction : instructions) {
        if (opensBlock(instruction))
            open.append(TOpen {instruction.line});
        else if (instruction.number == Else && open.isEmpty())
            faults.append({instruction.line, QStringLiteral("P94 without a then-do comparison")});
        else if (instruction.number == Else && std::exchange(open.last().otherwise, true))
            faults.append({instruction.line, QStringLiteral("second P94 in one then-do block")});
        else if (instruction.number == End && open.isEmpty())
            faults.append({instruction.line, QStringLiteral("P95 without a then-do comparison")});
        else if (instruction.number == End)
            open.removeLast();
    }
    for (const TOpen &left : std::as_const(open))
        faults.append({left.line, QStringLiteral("then do (30) without its end, P95")});
    return faults;
}

} // namespace commserver::SimPelmicInstructions
