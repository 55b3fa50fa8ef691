#pragma once
// What the engine's kept programs share: the compiler that makes a numeric expression's program
// from the tokens the scanner keeps, the runner of its steps, and the comparisons of
// conditions. Only the engine's own files include this.
#include "interp/parse/BasicParser.h"

#include "interp/run/NumericOps.h"
#include "interp/scan/Tokens.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace interp {

// Places where a program or a kept loop could not be made are tried this often (their tokens
// may be read only later); then they are left to the evaluator.
inline constexpr uint8_t maxTries = 3;

// Programs never nest deeper than this many pending operands.
inline constexpr size_t maxOperands = 32;

// Programs that name no routine call none.
struct TNoCalls
{
    template<typename TStep> bool operator()(const TStep &, const double *, double &) const
    {
        return false;
    }
};

// Runs a program's steps; each variable's value comes from the operand reader, which may refuse,
// and each call's result from the caller, given the call's arguments.
template<typename TSteps, typename TOperand, typename TCall = TNoCalls>
[[gnu::always_inline]] inline bool evaluateSteps(
    const TSteps &steps, double &value, TOperand operand, TCall call = {})
{
    using TStep = std::decay_t<decltype(*std::begin(steps))>;
    // The commonest programs, an operand alone or two joined by an operator, need no stack.
    const auto single = [&operand](const TStep &step, double &result) {
        if (step.Kind == TStep::Number) {
            result = step.Value;
            return true;
        }
        return step.Kind == TStep::Variable && operand(step, result);
    };
    if (std::size(steps) == 1 && steps[0].Kind != TStep::Call)
        return single(steps[0], value);
    if (std::size(steps) == 3 && steps[2].Kind == TStep::Operator && steps[0].Kind != TStep::Call
        && steps[1].Kind != TStep::Call) {
        double right = 0;
        return single(steps[0], value) && single(steps[1], right)
            && ApplyOperator(steps[2].Token, value, right);
    }
    double operands[maxOperands];
    size_t count = 0;
    for (const auto &step : steps) {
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
        case TStep::Call:
            count -= size_t(step.Count);
            if (!call(step, operands + count, operands[count]))
                return false;
            ++count;
            break;
        }
    }
    value = operands[0];
    return true;
}

// The relations a condition compares by.
inline bool IsRelation(int op)
{
    return op == tok::Equal || (op >= tok::Greater && op <= tok::LessEqual);
}

// Whether the token after a comparison, read before, ends the condition: nothing may join the
// comparison to another one.
inline bool endsCondition(int after)
{
    return after >= 0 && after != tok::Or && after != tok::Xor && after != tok::And
        && after != tok::Equal && after != tok::NotEqual;
}

template<typename T> uint8_t compared(int op, const T &a, const T &b)
{
    switch (op) {
    case tok::Equal:
        return a == b;
    case tok::Greater:
        return a > b;
    case tok::Less:
        return a < b;
    case tok::NotEqual:
        return a != b;
    case tok::GreaterEqual:
        return a >= b;
    default:
        return a <= b;
    }
}

// Texts compare byte by byte as unsigned characters.
inline int compareTextBytes(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    if (c != 0)
        return c;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Reads the expression's tokens as the evaluator does: one token ahead at each choice.
class TBasicParser::TNumericCompiler
{
public:
    // Names a word of the expression for a program that runs without the scanner: false where
    // the word cannot be kept; a routine's call comes back with its argument count.
    using TResolve = std::function<bool(TNumericStep &step)>;

    TNumericCompiler(TScanner &scanner, TNumericProgram &program, TResolve resolve = {})
        : m_scanner(scanner)
        , m_program(program)
        , m_line(scanner.Line())
        , m_resolve(std::move(resolve))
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
            if (m_resolve) {
                const int32_t line = m_scanner.Line();
                const int column = m_scanner.Column();
                if (!m_resolve(step))
                    return false;
                // A resolver that read a call's arguments itself left the scanner behind them.
                if (m_scanner.Line() != line || m_scanner.Column() != column)
                    advance();
            }
            if (step.Kind == TNumericStep::Call)
                return call(std::move(step));
            break;
        default:
            return false;
        }
        push(std::move(step));
        return true;
    }
    // The arguments in parentheses, as many as the routine has parameters, then the call.
    bool call(TNumericStep step)
    {
        if (step.Count > 0 && (m_next != tok::OpenParen || !take()))
            return false;
        for (int32_t i = 0; i < step.Count; ++i) {
            if (i > 0 && (m_next != tok::Comma || !take()))
                return false;
            if (!sum())
                return false;
        }
        if (step.Count > 0 && (m_next != tok::CloseParen || !take()))
            return false;
        m_operands -= size_t(step.Count);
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
    TResolve m_resolve;
};

} // namespace interp
