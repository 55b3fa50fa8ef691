#pragma once
// The Pelmic instructions a logger of each family runs, with the count of parameters each takes,
// and how a program's text lists them: an array-based program in "MODE 1" and "MODE 2" blocks
// ("3:P1" and then its parameters "1:1", "2:2500" ...), a table-based one in the comma lines of its
// "*1" and "*2" tables ("1,1,2500,1,3,0.1,-40"). A station compiles a program by these, and the
// generator's tests check what it writes against them.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace commserver::SimPelmicInstructions {

enum class TFamily { ArrayBased, TableBased };

struct TInstruction
{
    int number;
    int minParameters;
    int maxParameters;
    // What it does and what its parameters are, for whoever reads a refusal.
    const char *what;
};

// The instruction of that number in the family's set; none when the family has no such one.
std::optional<TInstruction> find(TFamily family, int number);

// Output instructions: the parameter that names the input location stored (from 1); 0 for any
// other instruction. Wind vectors name two.
int storedLocationParameter(int number, int which = 0);

// An instruction as the program writes it: the line it starts on (from 1), its number and its
// parameters in order, trimmed.
struct TLine
{
    int line;
    int number;
    QStringList parameters;
    // The program's table it stands in: 1 runs each scan, 2 when the first calls it.
    int table = 1;
};

// The family whose form the program's lines take; none for a text in neither form.
std::optional<TFamily> familyOf(const QStringList &lines);

// A line of a table that is neither an instruction nor the parameter that comes next.
struct TFault
{
    // From 1; 0 for none.
    int line = 0;
    QString text;
};

// The instructions of the program's two tables, in order, up to the first fault.
QList<TLine> read(TFamily family, const QStringList &lines, TFault &fault);

// What keeps a logger of the family from running the instruction as written ("unknown
// instruction P99"); empty when nothing does.
QString check(TFamily family, const TLine &instruction);

// A command of a program-control instruction: 1n sets flag n (1 to 8), 2n resets it, 4n sets
// control port n high, 5n low, 7n pulses it; 30 ("then do") runs the instructions after it, up to
// an end (95), where the comparison holds, and those after an else (94) where it does not.
constexpr int MostFlags = 8;
constexpr int Else = 94;
constexpr int End = 95;
bool opensBlock(const TLine &instruction);

// What is wrong with the program's then-do blocks: an else or an end without its block, a second
// else, a block left open (on its comparison's line).
QList<TFault> checkBlocks(const QList<TLine> &instructions);

} // namespace commserver::SimPelmicInstructions
