// Numeric expressions, and conditions comparing two of them, evaluated again from what their
// first reading kept. A program is made
// only from tokens the scanner has read before (so making it reports nothing), only for an
// expression on one line of literals, names, operators and parentheses, and it follows the
// evaluator's own reading order: a name is named where the evaluator would name it, so every
// step before a failed one has done what the evaluator does too, and it can start afresh.
#include "interp/parse/ExpressionPrograms.h"

#include "interp/tables/TypeIds.h"

namespace interp {

namespace {

constexpr size_t maxPrograms = 1 << 16;

uint64_t positionKey(int32_t line, int column)
{
    return (uint64_t(uint32_t(line)) << 32) | uint32_t(column);
}

// Where a kept program must not be: what the evaluator would read as a condition of its own.
bool startsNumber(int token, int32_t nameId, const std::string &text)
{
    switch (token) {
    case tok::IntegerLiteral:
    case tok::RealLiteral:
    case tok::Plus:
    case tok::Minus:
    case tok::Tilde:
        return true;
    case tok::UnknownName:
        return nameId >= 0 && text.find('.') == std::string::npos;
    default:
        return false;
    }
}

} // namespace

template<typename TKept, typename TMake>
TKept *TBasicParser::keptHere(std::unordered_map<uint64_t, TKept> &kept, TMake make)
{
    if (ErrorFlag())
        return nullptr;
    const int32_t line = m_scanner.Line();
    const uint64_t stamp = m_lines.Stamp(line);
    if (stamp == 0)
        return nullptr;
    if (kept.size() >= maxPrograms)
        kept.clear();
    TKept &entry = kept[positionKey(line, m_scanner.Column())];
    if (entry.Stamp != stamp) {
        entry = TKept();
        entry.Stamp = stamp;
    }
    if (entry.State == TNumericProgram::Unmade) {
        if (make(entry))
            entry.State = TNumericProgram::Made;
        else if (++entry.Tries >= maxTries)
            entry.State = TNumericProgram::Unusable;
    }
    return entry.State == TNumericProgram::Made ? &entry : nullptr;
}

void TBasicParser::endKept(int32_t line, const TNumericProgram &ended, int lastName)
{
    m_scanner.Reposition(line, ended.EndColumn);
    m_scanner.SetToken(ended.LastToken == tok::UnknownName ? lastName : ended.LastToken);
    m_scanner.SetTokenText(ended.LastText);
    // The evaluator looks once more at what follows, naming it.
    PeekToken();
}

bool TBasicParser::cachedNumeric(double &value, bool &done)
{
    done = false;
    const int32_t line = m_scanner.Line();
    TNumericProgram *program = keptHere(m_numericPrograms, [this](TNumericProgram &made) {
        made.Steps.clear();
        return lookAhead([this, &made] { return TNumericCompiler(m_scanner, made).Make(); });
    });
    int lastName = 0;
    if (!program)
        return false;
    if (!runNumeric(*program, value, lastName)) {
        // A routine keeps its name until the script is loaded again: the evaluator calls it.
        if (lastName == tok::RoutineName)
            program->State = TNumericProgram::Unusable;
        return false;
    }
    done = true;
    endKept(line, *program, lastName);
    return true;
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

bool TBasicParser::cachedCondition(uint8_t &value, bool &done)
{
    done = false;
    const int32_t line = m_scanner.Line();
    TKeptCondition *condition
        = keptHere(m_conditions, [this](TKeptCondition &made) { return makeCondition(made); });
    if (!condition)
        return false;
    // The evaluator names the left side's words, then the right side's.
    double left = 0;
    double right = 0;
    int lastName = 0;
    if (!runNumeric(condition->Left, left, lastName)
        || !runNumeric(condition->Right, right, lastName)) {
        // A word that names a routine, or no numeric variable, leaves it to the evaluator.
        if (lastName == tok::RoutineName || ++condition->Tries >= maxTries)
            condition->State = TNumericProgram::Unusable;
        return false;
    }
    done = true;
    value = compared(condition->Relation, left, right);
    endKept(line, condition->Right, lastName);
    return true;
}

bool TBasicParser::makeCondition(TKeptCondition &condition)
{
    condition.Left = TNumericProgram();
    condition.Right = TNumericProgram();
    return lookAhead([this, &condition] {
        const int32_t line = m_scanner.Line();
        const int column = m_scanner.Column();
        int32_t nameId = -1;
        const int first = m_scanner.NextCachedToken(nameId);
        if (!startsNumber(first, nameId, m_scanner.TokenText()))
            return false;
        m_scanner.Reposition(line, column);
        if (!TNumericCompiler(m_scanner, condition.Left).Make())
            return false;
        m_scanner.Reposition(line, condition.Left.EndColumn);
        condition.Relation = m_scanner.NextCachedToken(nameId);
        if (!IsRelation(condition.Relation) || m_scanner.Line() != line
            || !TNumericCompiler(m_scanner, condition.Right).Make())
            return false;
        m_scanner.Reposition(line, condition.Right.EndColumn);
        return endsCondition(m_scanner.NextCachedToken(nameId));
    });
}

} // namespace interp
