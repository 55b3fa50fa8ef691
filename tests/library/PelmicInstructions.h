#pragma once
// The Pelmic instructions that the library's sensors, outputs and tables may emit, and that the
// expression translator writes for user calculations: for the array-based and the table-based
// family, each instruction's number and how many parameters it takes. A program our library
// makes holds nothing else.
#include <optional>

namespace library {

enum class TFamily { ArrayBased, TableBased, Tarbasic };

struct TPelmicInstruction
{
    int number;
    int minParameters;
    int maxParameters;
    // What it does, for the reader of a failed check.
    const char *what;
};

// The instruction of that number in the family's set; none when the family has no such one.
std::optional<TPelmicInstruction> FindPelmicInstruction(TFamily family, int number);

// Output instructions: the parameter that names the input location stored (from 1); 0 for any
// other instruction. Wind vectors name two.
int StoredLocationParameter(int number, int which = 0);

} // namespace library
