// Numeric expressions evaluated again from what their first reading kept. A program is made
// only from tokens the scanner has read before (so making it reports nothing), only for an
// expression on one line of literals, names, operators and parentheses, and it follows the
// evaluator's own reading order: a name is named where the evaluator would name it, so every
// step before a failed one has done what the evaluator does too, and it can start afresh.
#include "interp/ExpressionPrograms.h"

#include "interp/TypeIds.h"

namespace interp {

namespace {

// Places where a program could not be made are tried this often (their tokens may be read
// only later); then they are left to the evaluator.
constexpr uint8_t maxTries = 3;
constexpr size_t maxPrograms = 1 << 16;

bool isVariable(int token)
{
    return token == tok::LocalVariable || token == tok::GlobalVariable;
}

} // namespace

bool TBasicParser::cachedNumeric(double &value, bool &done)
{
    done = false;
    if (ErrorFlag())
        return false;
    const int32_t line = m_scanner.Line();
    const int column = m_scanner.Column();
    const uint64_t stamp = m_lines.Stamp(line);
    if (stamp == 0)
        return false;
    if (m_numericPrograms.size() >= maxPrograms)
        m_numericPrograms.clear();
    TNumericProgram &program
        = m_numericPrograms[(uint64_t(uint32_t(line)) << 32) | uint32_t(column)];
    if (program.Stamp != stamp) {
        program = TNumericProgram();
        program.Stamp = stamp;
    }
    if (program.State == TNumericProgram::Unmade && !makeNumeric(program))
        program.State
            = ++program.Tries < maxTries ? TNumericProgram::Unmade : TNumericProgram::Unusable;
    int lastName = 0;
    if (program.State != TNumericProgram::Made)
        return false;
    if (!runNumeric(program, value, lastName)) {
        // A routine keeps its name until the script is loaded again: the evaluator calls it.
        if (lastName == tok::RoutineName)
            program.State = TNumericProgram::Unusable;
        return false;
    }
    done = true;
    m_scanner.Reposition(line, program.EndColumn);
    m_scanner.SetToken(program.LastToken == tok::UnknownName ? lastName : program.LastToken);
    m_scanner.SetTokenText(program.LastText);
    // The evaluator looks once more at what follows, naming it.
    PeekToken();
    return true;
}

bool TBasicParser::makeNumeric(TNumericProgram &program)
{
    program.Steps.clear();
    const bool made
        = lookAhead([this, &program] { return TNumericCompiler(m_scanner, program).Make(); });
    if (made)
        program.State = TNumericProgram::Made;
    return made;
}

bool TBasicParser::runNumeric(const TNumericProgram &program, double &value, int &lastName)
{
    return evaluateSteps(
        program.Steps, value, [this, &lastName](const TNumericStep &step, double &operand) {
            lastName = ClassifyName(step.Name, step.NameId);
            const TVariable &variable = m_current;
            if (!isVariable(lastName) || !ty::IsNumeric(variable.TypeId) || variable.IsTable
                || variable.IsArray)
                return false;
            operand = readNumber(variable.TypeId, variable.Data);
            return true;
        });
}

} // namespace interp
