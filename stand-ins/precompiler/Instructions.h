#pragma once
// The instructions the checker knows besides the block and declaration statements: where each
// may stand, how many arguments it takes and which of them name variables.
#include <QList>
#include <QString>

namespace precompiler {

enum class TPlace { DataTable, Program };

struct TInstruction
{
    const char *name;
    int minArguments;
    int maxArguments;
    // Bit k - 1 set: argument k is a declared variable, possibly with an index.
    unsigned variableArguments;
    TPlace place;
    // Argument k (from 1) of a measurement gives how many elements its destination, its first
    // variable argument, fills from the one it names on; 0: it fills that one alone.
    int repetitionsArgument = 0;
};

// Without regard to case; none for a name that is no instruction.
const TInstruction *FindInstruction(const QString &name);

// Interval units of "Scan" and "DataInterval", without regard to case.
bool IsTimeUnit(const QString &text);

// A function that expressions may call, with the number of arguments it takes. The stand-in
// station computes each one listed here.
struct TFunction
{
    const char *name;
    int arguments;
};

// Without regard to case; none for a name that is no function.
const TFunction *FindFunction(const QString &name);
QList<TFunction> Functions();

} // namespace precompiler
