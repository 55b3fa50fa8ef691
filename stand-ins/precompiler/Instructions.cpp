#include "stand-ins/precompiler/Instructions.h"

#include <QStringList>

#include <iterator>

namespace precompiler {

namespace {

constexpr unsigned argument(int k)
{
    return 1u << (k - 1);
}

// One line per instruction; what the generator's scripts emit must be listed here.
constexpr TInstruction instructions[] = {
    // Outputs of a data table: repetitions, source, format, then options.
    {"Average", 3, 4, argument(2), TPlace::DataTable},
    {"Sample", 3, 4, argument(2), TPlace::DataTable},
    {"Maximum", 3, 5, argument(2), TPlace::DataTable},
    {"Minimum", 3, 5, argument(2), TPlace::DataTable},
    {"Totalize", 3, 4, argument(2), TPlace::DataTable},
    {"StdDev", 3, 4, argument(2), TPlace::DataTable},
    // Repetitions, speed, direction, format, disabling variable, then the subinterval, the
    // sensor type and the output option (0: mean speed, mean direction and the direction's
    // standard deviation; 1: without the standard deviation; 2: the mean direction alone, which
    // reads no speed). The mean direction is that of the mean of unit vectors.
    {"WindVector", 5, 8, argument(2) | argument(3), TPlace::DataTable},
    {"FieldNames", 1, 1, 0, TPlace::DataTable},
    // Measurements: terminal or channel first, the destination after it; then, where the
    // instruction takes them, the repetitions and the multiplier and offset of the result.
    {"VoltSE", 2, 5, argument(2), TPlace::Program, 3},
    {"VoltDiff", 2, 5, argument(2), TPlace::Program, 3},
    // Channel, destination, mode (0 counts, 1 frequency), multiplier, offset.
    {"PulseCount", 2, 5, argument(2), TPlace::Program},
    // Signal channel, excitation channel, destination, repetitions, multiplier, offset.
    {"BrHalf", 3, 6, argument(3), TPlace::Program, 4},
    {"BrFull", 3, 6, argument(3), TPlace::Program, 4},
    {"Therm107", 3, 6, argument(3), TPlace::Program, 4},
    // Differential channel, destination, thermocouple type, reference temperature, repetitions,
    // multiplier, offset.
    {"TCDiff", 4, 7, argument(2) | argument(4), TPlace::Program, 5},
    // Destination, multiplier, offset.
    {"PanelTemp", 1, 3, argument(1), TPlace::Program},
    {"Battery", 1, 1, argument(1), TPlace::Program},
    // Control of ports and timing.
    {"ExciteV", 2, 3, 0, TPlace::Program},
    {"PortSet", 2, 2, 0, TPlace::Program},
    // Port, pulse length in milliseconds: advances a multiplexer's channel.
    {"PulsePort", 2, 2, 0, TPlace::Program},
    {"Delay", 2, 3, 0, TPlace::Program},
};

// Angles in radians. INT rounds down, FIX towards 0; FRAC is what FIX leaves; LOG is the natural
// logarithm; IIF gives its second argument where its first is true, else its third.
constexpr TFunction functions[] = {
    {"SIN", 1},
    {"COS", 1},
    {"TAN", 1},
    {"COTAN", 1},
    {"ATN", 1},
    {"ARCTAN", 1},
    {"ARCSIN", 1},
    {"ARCCOS", 1},
    {"ARCCOT", 1},
    {"ATN2", 2},
    {"SQR", 1},
    {"SQRT", 1},
    {"LN", 1},
    {"LOG", 1},
    {"LOG10", 1},
    {"EXP", 1},
    {"RCP", 1},
    {"ABS", 1},
    {"SGN", 1},
    {"INT", 1},
    {"FIX", 1},
    {"FRAC", 1},
    {"MAX", 2},
    {"MIN", 2},
    {"IIF", 3},
};

} // namespace

const TInstruction *FindInstruction(const QString &name)
{
    for (const TInstruction &instruction : instructions) {
        if (name.compare(QLatin1String(instruction.name), Qt::CaseInsensitive) == 0)
            return &instruction;
    }
    return nullptr;
}

bool IsTimeUnit(const QString &text)
{
    static const QStringList units {"uSec", "mSec", "Sec", "Min", "Hr"};
    return units.contains(text, Qt::CaseInsensitive);
}

const TFunction *FindFunction(const QString &name)
{
    for (const TFunction &function : functions) {
        if (name.compare(QLatin1String(function.name), Qt::CaseInsensitive) == 0)
            return &function;
    }
    return nullptr;
}

QList<TFunction> Functions()
{
    return QList<TFunction>(std::begin(functions), std::end(functions));
}

} // namespace precompiler
