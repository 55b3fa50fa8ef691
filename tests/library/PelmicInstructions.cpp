#include "tests/library/PelmicInstructions.h"

#include <iterator>

namespace library {

namespace {

// Both families measure, calculate and store alike; they differ in how a table starts.
constexpr TPelmicInstruction shared[] = {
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
constexpr TPelmicInstruction arrayTables[] = {
    {92, 3, 3, "if time: minutes into the interval, interval, command"},
    {80, 2, 2, "storage area: area, array id"},
    {75, 1, 1,
        "real time: the parts stored, a digit each (1 year, 2 day, 3 hour-minute, 4 seconds)"},
};

// A table-based table head as the program file holds it: time into the interval, interval,
// size (the table number, when the script gave one, is taken off as the labels are written).
constexpr TPelmicInstruction tableTables[] = {
    {84, 3, 3, "data table: time into the interval, interval, size"},
};

template<std::size_t N>
std::optional<TPelmicInstruction> find(const TPelmicInstruction (&list)[N], int number)
{
    for (const TPelmicInstruction &instruction : list) {
        if (instruction.number == number)
            return instruction;
    }
    return std::nullopt;
}

} // namespace

std::optional<TPelmicInstruction> FindPelmicInstruction(TFamily family, int number)
{
    if (auto found = find(shared, number))
        return found;
    if (family == TFamily::ArrayBased)
        return find(arrayTables, number);
    if (family == TFamily::TableBased)
        return find(tableTables, number);
    return std::nullopt;
}

int StoredLocationParameter(int number, int which)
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

} // namespace library
