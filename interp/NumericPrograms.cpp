// Numeric expressions evaluated again from what their first reading kept. A program is made
// only from tokens the scanner has read before (so making it reports nothing), only for an
// expression on one line of literals, names, operators and parentheses, and it follows the
// evaluator's own reading order: a name is named where the evaluator would name it, so every
// step before a failed one has done what the evaluator does too, and it can start afresh.
#include "interp/BasicParser.h"

#include "interp/NumericOps.h"
#include "interp/Tokens.h"
#include "interp/TypeIds.h"

#include <algorithm>

namespace interp {

namespace {

// Programs never nest deeper than this many pending operands.
constexpr size_t maxOperands = 32;
// Places where a program could not be made are tried this often (their tokens may be read
// only later); then they are left to the evaluator.
constexpr uint8_t maxTries = 3;
constexpr size_t maxPrograms = 1 << 16;

bool isVariable(int token)
{
    return token == tok::LocalVariable || token == tok::GlobalVariable;
}

} // namespace

// Reads the expression's tokens as the evaluator does: one token ahead at each choice.
class TBasicParser::TNumericCompiler
{
public:
    TNumericCompiler(TScanner &scanner, TNumericProgram &program)
        : m_scanner(scanner)
        , m_program(program)
        , m_line(scanner.Line())
    {
        advance();
    }

    bool Make()
    {
        // What follows must be known too: it is where the evaluator stops.
        return sum() && m_next >= 0 && m_depth <= maxOperands;
    }

private:
    void advance()
    {
        m_next = m_scanner.NextCachedToken(m_nextId);
        m_nextText = m_scanner.TokenText();
        m_nextLine = m_scanner.Line();
        m_nextEnd = m_scanner.Column();
    }
    // The token the evaluator takes next; it must lie on the expression's line.
    bool take()
    {
        if (m_next < 0 || m_nextLine != m_line)
            return false;
        m_program.LastToken = m_next;
        m_program.LastText = m_nextText;
        m_program.EndColumn = m_nextEnd;
        advance();
        return true;
    }
    void append(TNumericStep::TKind kind, int token = 0)
    {
        TNumericStep step;
        step.Kind = kind;
        step.Token = token;
        m_program.Steps.push_back(std::move(step));
    }
    void push(TNumericStep step)
    {
        m_depth = std::max(m_depth, ++m_operands);
        m_program.Steps.push_back(std::move(step));
    }

    // Operands joined by the operators of one level, each read by the level below.
    bool operands(bool (*isOperator)(int), bool (TNumericCompiler::*operand)())
    {
        if (!(this->*operand)())
            return false;
        while (isOperator(m_next)) {
            const int op = m_next;
            if (!take() || !(this->*operand)())
                return false;
            --m_operands;
            append(TNumericStep::Operator, op);
        }
        return true;
    }
    bool sum() { return operands(IsSumOperator, &TNumericCompiler::term); }
    bool term() { return operands(IsTermOperator, &TNumericCompiler::power); }
    bool power()
    {
        if (!unary())
            return false;
        if (m_next != tok::Power)
            return true;
        if (!take() || !unary())
            return false;
        --m_operands;
        append(TNumericStep::Raise);
        return true;
    }
    bool unary()
    {
        const int sign = m_next;
        if (sign != tok::Plus && sign != tok::Minus && sign != tok::Tilde)
            return primary();
        if (!take() || !primary())
            return false;
        if (sign == tok::Minus)
            append(TNumericStep::Negate);
        else if (sign == tok::Tilde)
            append(TNumericStep::Complement);
        return true;
    }
    bool primary()
    {
        const int token = m_next;
        const int32_t nameId = m_nextId;
        const std::string text = m_nextText;
        if (!take())
            return false;
        TNumericStep step;
        switch (token) {
        case tok::OpenParen:
            return sum() && m_next == tok::CloseParen && take();
        case tok::RealLiteral:
            if (!RealLiteral(text, step.Value))
                return false;
            break;
        case tok::IntegerLiteral:
            if (!IntegerLiteral(text, step.Value))
                return false;
            break;
        case tok::UnknownName:
            // Dotted names can report while they are named: the evaluator keeps them.
            if (nameId < 0 || text.find('.') != std::string::npos)
                return false;
            step.Kind = TNumericStep::Variable;
            step.NameId = nameId;
            step.Name = text;
            break;
        default:
            return false;
        }
        push(std::move(step));
        return true;
    }

    TScanner &m_scanner;
    TNumericProgram &m_program;
    const int32_t m_line;
    int m_next = -1;
    int32_t m_nextId = -1;
    std::string m_nextText;
    int32_t m_nextLine = 0;
    int m_nextEnd = 0;
    size_t m_operands = 0;
    size_t m_depth = 0;
};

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
    if (program.State != TNumericProgram::Made || !runNumeric(program, value, lastName))
        return false;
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
    double operands[maxOperands];
    size_t count = 0;
    for (const TNumericStep &step : program.Steps) {
        switch (step.Kind) {
        case TNumericStep::Number:
            operands[count++] = step.Value;
            break;
        case TNumericStep::Variable: {
            lastName = ClassifyName(step.Name, step.NameId);
            const TVariable &variable = m_current;
            if (!isVariable(lastName) || !ty::IsNumeric(variable.TypeId) || variable.IsTable
                || variable.IsArray)
                return false;
            operands[count++] = readNumber(variable.TypeId, variable.Data);
            break;
        }
        case TNumericStep::Operator:
            --count;
            if (!ApplyOperator(step.Token, operands[count - 1], operands[count]))
                return false;
            break;
        case TNumericStep::Raise:
            --count;
            operands[count - 1] = Power(operands[count - 1], operands[count]);
            break;
        case TNumericStep::Negate:
            operands[count - 1] = -operands[count - 1];
            break;
        case TNumericStep::Complement:
            operands[count - 1] = Complement(operands[count - 1]);
            break;
        }
    }
    value = operands[0];
    return true;
}

} // namespace interp
