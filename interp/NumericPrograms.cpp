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

// Kept loops: how many there are at most, and how large a body one keeps.
constexpr size_t maxKeptLoops = 1 << 12;
constexpr size_t maxKeptStatements = 64;
constexpr int32_t maxKeptLines = 256;

bool isVariable(int token)
{
    return token == tok::LocalVariable || token == tok::GlobalVariable;
}

// Runs a program's steps; each variable's value comes from the operand reader, which may refuse.
template<typename TSteps, typename TOperand>
bool evaluateSteps(const TSteps &steps, double &value, TOperand operand)
{
    double operands[maxOperands];
    size_t count = 0;
    for (const auto &step : steps) {
        using TStep = std::decay_t<decltype(step)>;
        switch (step.Kind) {
        case TStep::Number:
            operands[count++] = step.Value;
            break;
        case TStep::Variable:
            if (!operand(step, operands[count]))
                return false;
            ++count;
            break;
        case TStep::Operator:
            --count;
            if (!ApplyOperator(step.Token, operands[count - 1], operands[count]))
                return false;
            break;
        case TStep::Raise:
            --count;
            operands[count - 1] = Power(operands[count - 1], operands[count]);
            break;
        case TStep::Negate:
            operands[count - 1] = -operands[count - 1];
            break;
        case TStep::Complement:
            operands[count - 1] = Complement(operands[count - 1]);
            break;
        }
    }
    value = operands[0];
    return true;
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

int32_t TBasicParser::keptSlot(TKeptLoop &loop, uint32_t nameId)
{
    const auto found = std::find(loop.Names.begin(), loop.Names.end(), nameId);
    if (found != loop.Names.end())
        return int32_t(found - loop.Names.begin());
    loop.Names.push_back(nameId);
    return int32_t(loop.Names.size() - 1);
}

bool TBasicParser::makeKeptAssignment(TKeptLoop &loop, TKeptAssignment &statement)
{
    // The whole statement lies on its line, as the kept expression does.
    const int32_t line = m_scanner.Line();
    int32_t nameId = -1;
    if (m_scanner.NextCachedToken(nameId) != tok::Assign || m_scanner.Line() != line)
        return false;
    TNumericProgram &expression = statement.Expression;
    if (!TNumericCompiler(m_scanner, expression).Make())
        return false;
    statement.NamedLast = statement.Target;
    for (TNumericStep &step : expression.Steps) {
        if (step.Kind == TNumericStep::Variable)
            statement.NamedLast = step.Slot = keptSlot(loop, uint32_t(step.NameId));
    }
    statement.EndLine = line;
    statement.EndColumn = expression.EndColumn;
    statement.LastToken = expression.LastToken;
    statement.LastText = expression.LastText;
    // A name that ends the expression is the last variable it reads.
    statement.LastSlot = expression.LastToken == tok::UnknownName ? statement.NamedLast : -1;
    // The compiler read on beyond the expression; a semicolon there belongs to the statement.
    m_scanner.Reposition(line, expression.EndColumn);
    if (m_scanner.NextCachedToken(nameId) == tok::Semicolon) {
        statement.EndLine = m_scanner.Line();
        statement.EndColumn = m_scanner.Column();
        statement.LastToken = tok::Semicolon;
        statement.LastText = m_scanner.TokenText();
        statement.LastSlot = -1;
    } else {
        m_scanner.Reposition(line, expression.EndColumn);
    }
    return true;
}

bool TBasicParser::makeKeptLoop(TKeptLoop &loop, const TLoopRow &row)
{
    const uint8_t tries = loop.Tries;
    loop = TKeptLoop();
    loop.Tries = tries;
    const bool made = lookAhead([this, &loop, &row] {
        m_scanner.Reposition(row.HeadLine, row.HeadPos);
        for (;;) {
            int32_t nameId = -1;
            const int token = m_scanner.NextCachedToken(nameId);
            if (token == tok::EndFor)
                break;
            // Dotted names can report while they are named: the statements keep them.
            if (token != tok::UnknownName || nameId < 0
                || m_scanner.TokenText().find('.') != std::string::npos
                || loop.Statements.size() == maxKeptStatements)
                return false;
            TKeptAssignment &statement = loop.Statements.emplace_back();
            statement.Target = keptSlot(loop, uint32_t(nameId));
            if (!makeKeptAssignment(loop, statement))
                return false;
        }
        const int32_t lines = m_scanner.Line() - row.HeadLine + 1;
        if (lines < 1 || lines > maxKeptLines)
            return false;
        for (int32_t i = 0; i < lines; ++i) {
            const uint64_t stamp = m_lines.Stamp(row.HeadLine + i);
            if (stamp == 0)
                return false;
            loop.Stamps.push_back(stamp);
        }
        return true;
    });
    if (made)
        loop.State = TNumericProgram::Made;
    return made;
}

bool TBasicParser::keptLoopCurrent(const TKeptLoop &loop, int32_t headLine) const
{
    for (size_t i = 0; i < loop.Stamps.size(); ++i) {
        if (m_lines.Stamp(headLine + int32_t(i)) != loop.Stamps[i])
            return false;
    }
    return true;
}

bool TBasicParser::bindNumeric(uint32_t nameId, TBoundName &bound)
{
    // In the scanner's order: a routine of the name first, then the routine's locals, then
    // the globals.
    if (nameId < m_procsByName.size() && m_procsByName[nameId])
        return false;
    bound.Token = tok::LocalVariable;
    bound.Variable = m_scopeLevel >= 0 ? variableAt(m_scopeLevel, nameId) : nullptr;
    if (!bound.Variable) {
        bound.Token = tok::GlobalVariable;
        bound.Variable = variableAt(TVARIABLE::globalScope, nameId);
    }
    const TVariable *variable = bound.Variable;
    if (!variable || variable->IsArray || variable->IsTable)
        return false;
    const uint32_t size = numberSize(variable->TypeId);
    bound.Bytes = size == 0 ? nullptr : m_memory.Bytes(variable->Data, size);
    return bound.Bytes != nullptr;
}

void TBasicParser::runKeptLoop()
{
    // Nothing may watch the iterations one by one: no callback, no stepping, no stop pending.
    TLoopRow *row = loopAt(m_loopDepth);
    if (!row || row->Kind != tok::For || row->ExitLine == 0 || Events.OnLoopCallback
        || Events.OnSrcLineEnter || m_runState == SingleStep || m_runState == StepOver
        || m_runState == Stopped || m_stopping || m_lookAhead > 0 || ErrorFlag())
        return;
    const uint64_t key = (uint64_t(uint32_t(row->HeadLine)) << 32) | uint32_t(row->HeadPos);
    if (m_keptLoops.size() >= maxKeptLoops && m_keptLoops.count(key) == 0)
        m_keptLoops.clear();
    TKeptLoop &loop = m_keptLoops[key];
    if (loop.State == TNumericProgram::Made && !keptLoopCurrent(loop, row->HeadLine))
        loop = TKeptLoop();
    if (loop.State == TNumericProgram::Unmade && !makeKeptLoop(loop, *row))
        loop.State = ++loop.Tries < maxTries ? TNumericProgram::Unmade : TNumericProgram::Unusable;
    if (loop.State != TNumericProgram::Made)
        return;
    m_boundNames.resize(loop.Names.size());
    for (size_t i = 0; i < loop.Names.size(); ++i) {
        if (!bindNumeric(loop.Names[i], m_boundNames[i]))
            return;
    }
    for (const TKeptAssignment &statement : loop.Statements) {
        if (m_boundNames[size_t(statement.Target)].Variable->IsConstant)
            return;
    }
    const TVariable *counter = variableAt(row->CounterScope, row->CounterName);
    const uint16_t counterType = counter ? counter->TypeId : ty::None;
    uint8_t *counterBytes = numberSize(counterType) == 0
        ? nullptr
        : m_memory.Bytes(counter->Data, numberSize(counterType));
    if (!counterBytes)
        return;
    const auto operand = [this](const TNumericStep &step, double &value) {
        const TBoundName &bound = m_boundNames[size_t(step.Slot)];
        value = numberAt(bound.Variable->TypeId, bound.Bytes);
        return true;
    };
    const double limit = row->Limit;
    const double step = row->Step;
    int32_t named = -1;
    size_t next = 0;
    for (;;) {
        if (m_stopRequest.load(std::memory_order_relaxed))
            break;
        for (; next < loop.Statements.size(); ++next) {
            const TKeptAssignment &statement = loop.Statements[next];
            double value = 0;
            if (!evaluateSteps(statement.Expression.Steps, value, operand))
                break;
            const TBoundName &target = m_boundNames[size_t(statement.Target)];
            storeNumberAt(target.Variable->TypeId, target.Bytes, value);
            named = statement.NamedLast;
        }
        if (next < loop.Statements.size())
            break;
        next = 0;
        storeNumberAt(counterType, counterBytes, numberAt(counterType, counterBytes) + step);
        const double value = numberAt(counterType, counterBytes);
        if ((step > 0 && value <= limit) || (step <= 0 && value >= limit))
            continue;
        // Done: the loop ends as its test ends it, behind its ENDFOR.
        if (named >= 0)
            m_current = *m_boundNames[size_t(named)].Variable;
        moveTo(row->ExitLine, row->ExitPos);
        leaveLoop();
        return;
    }
    // Handed back at the start of a statement: the scanner stands where the one before ended
    // (at the head, it already does).
    if (next > 0) {
        const TKeptAssignment &before = loop.Statements[next - 1];
        m_current = *m_boundNames[size_t(before.NamedLast)].Variable;
        m_scanner.MoveTo(before.EndLine, before.EndColumn);
        m_scanner.SetToken(
            before.LastSlot >= 0 ? m_boundNames[size_t(before.LastSlot)].Token : before.LastToken);
        m_scanner.SetTokenText(before.LastText);
    } else if (named >= 0) {
        m_current = *m_boundNames[size_t(named)].Variable;
    }
}

} // namespace interp
