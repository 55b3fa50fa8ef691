#include "stand-ins/commserver/world/SimCalculation.h"

#include "stand-ins/commserver/world/SimValueSource.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace commserver {

namespace {

using CalcOp = TSimCalculation::Op;
using CalcPtr = TSimCalculation::Ptr;

constexpr double DegreesPerRadian = 180 / std::numbers::pi;
// Deeper nesting than any program writes; a text beyond it is not read.
constexpr int DeepestNesting = 64;
// More elements than any program's array has.
constexpr double MostElements = 1 << 16;

// Reads a Tarbasic expression by recursive descent; every rule answers none once the text has
// proved unreadable.
class TTarbasicExpression
{
public:
    TTarbasicExpression(const QString &text,
        const std::function<std::optional<TSimMeasured>(const QString &)> &lookup)
        : m_text(text)
        , m_lookup(lookup)
    {
    }

    CalcPtr read()
    {
        CalcPtr value = expression();
        skipBlanks();
        return m_at == m_text.size() ? value : nullptr;
    }

private:
    void skipBlanks()
    {
        while (m_at < m_text.size() && m_text[m_at].isSpace())
            ++m_at;
    }

    bool take(QChar c)
    {
        skipBlanks();
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }

    // A word at the reading position, left unread.
    QString peekWord()
    {
        skipBlanks();
        qsizetype end = m_at;
        while (end < m_text.size() && (m_text[end].isLetterOrNumber() || m_text[end] == u'_'))
            ++end;
        return m_text.mid(m_at, end - m_at);
    }

    static CalcPtr apply(CalcOp op, CalcPtr a, CalcPtr b = nullptr)
    {
        if (!a || (op < CalcOp::Negate && !b))
            return nullptr;
        return TSimCalculation::apply(
            op, b ? std::vector<CalcPtr> {a, b} : std::vector<CalcPtr> {a});
    }

    CalcPtr expression()
    {
        if (++m_depth > DeepestNesting)
            return nullptr;
        CalcPtr value;
        if (take(u'-'))
            value = apply(CalcOp::Negate, term());
        else {
            take(u'+');
            value = term();
        }
        while (value) {
            if (take(u'+'))
                value = apply(CalcOp::Add, value, term());
            else if (take(u'-'))
                value = apply(CalcOp::Subtract, value, term());
            else
                break;
        }
        --m_depth;
        return value;
    }

    CalcPtr term()
    {
        CalcPtr value = power();
        while (value) {
            if (take(u'*'))
                value = apply(CalcOp::Multiply, value, power());
            else if (take(u'/'))
                value = apply(CalcOp::Divide, value, power());
            else if (peekWord().compare(QLatin1String("MOD"), Qt::CaseInsensitive) == 0) {
                m_at += 3;
                value = apply(CalcOp::Modulo, value, power());
            } else
                break;
        }
        return value;
    }

    CalcPtr power()
    {
        CalcPtr base = factor();
        // a^b^c is (a^b)^c, as Tarbasic reads it.
        while (base && take(u'^'))
            base = apply(
                CalcOp::Power, base, take(u'-') ? apply(CalcOp::Negate, factor()) : factor());
        return base;
    }

    CalcPtr factor()
    {
        if (take(u'(')) {
            CalcPtr inner = expression();
            return take(u')') ? inner : nullptr;
        }
        if (m_at < m_text.size() && (m_text[m_at].isDigit() || m_text[m_at] == u'.'))
            return number();
        const QString word = peekWord();
        if (word.isEmpty())
            return nullptr;
        m_at += word.size();
        std::optional<TSimMeasured> field;
        if (take(u'(')) {
            CalcPtr argument = expression();
            if (!take(u')'))
                return nullptr;
            if (std::optional<CalcPtr> called = function(word, argument))
                return *called;
            field = m_lookup(word);
            const std::optional<qint32> element = elementOf(argument);
            if (!field || !element)
                return nullptr;
            field->element = *element;
        } else {
            field = m_lookup(word);
        }
        return field ? TSimCalculation::measured(*field) : nullptr;
    }

    // An array's element from its index, counted from 1; none for an index that is no whole
    // number the program fixes (one a variable gives changes as the program runs).
    static std::optional<qint32> elementOf(const CalcPtr &index)
    {
        if (!index)
            return std::nullopt;
        const double at = index->evaluate(
            [](const TSimMeasured &) { return std::numeric_limits<double>::quiet_NaN(); });
        if (!(at >= 1 && at <= MostElements) || at != std::trunc(at))
            return std::nullopt;
        return qint32(at) - 1;
    }

    // "1.8", ".5", "2.5E-3".
    CalcPtr number()
    {
        const qsizetype start = m_at;
        const auto digits = [&] {
            while (m_at < m_text.size() && m_text[m_at].isDigit())
                ++m_at;
        };
        digits();
        if (m_at < m_text.size() && m_text[m_at] == u'.') {
            ++m_at;
            digits();
        }
        if (m_at < m_text.size() && (m_text[m_at] == u'E' || m_text[m_at] == u'e')) {
            ++m_at;
            if (m_at < m_text.size() && (m_text[m_at] == u'+' || m_text[m_at] == u'-'))
                ++m_at;
            digits();
        }
        bool ok = false;
        const double value = m_text.mid(start, m_at - start).toDouble(&ok);
        return ok ? TSimCalculation::constant(value) : nullptr;
    }

    // None when the word names no function.
    static std::optional<CalcPtr> function(const QString &name, const CalcPtr &x)
    {
        const QString f = name.toUpper();
        const auto degrees = [&] { return apply(CalcOp::Multiply, x, constant(DegreesPerRadian)); };
        const auto cosine = [&] {
            return apply(CalcOp::SineDegrees, apply(CalcOp::Add, degrees(), constant(90)));
        };
        if (f == QLatin1String("SIN"))
            return apply(CalcOp::SineDegrees, degrees());
        if (f == QLatin1String("COS"))
            return cosine();
        if (f == QLatin1String("TAN"))
            return apply(CalcOp::Divide, apply(CalcOp::SineDegrees, degrees()), cosine());
        if (f == QLatin1String("ATN") || f == QLatin1String("ARCTAN"))
            return apply(CalcOp::Multiply, apply(CalcOp::ArcTangentDegrees, x),
                constant(1 / DegreesPerRadian));
        if (f == QLatin1String("SQR") || f == QLatin1String("SQRT"))
            return apply(CalcOp::SquareRoot, x);
        if (f == QLatin1String("LN") || f == QLatin1String("LOG"))
            return apply(CalcOp::NaturalLog, x);
        if (f == QLatin1String("LOG10"))
            return apply(CalcOp::Divide, apply(CalcOp::NaturalLog, x), constant(std::log(10.0)));
        if (f == QLatin1String("EXP"))
            return apply(CalcOp::Exponential, x);
        if (f == QLatin1String("ABS"))
            return apply(CalcOp::Absolute, x);
        if (f == QLatin1String("FRAC"))
            return apply(CalcOp::Fraction, x);
        if (f == QLatin1String("INT") || f == QLatin1String("FIX"))
            return apply(CalcOp::Integer, x);
        return std::nullopt;
    }

    static CalcPtr constant(double value) { return TSimCalculation::constant(value); }

    const QString &m_text;
    const std::function<std::optional<TSimMeasured>(const QString &)> &m_lookup;
    qsizetype m_at = 0;
    int m_depth = 0;
};

} // namespace

TSimCalculation::TSimCalculation(Op op, double constant, std::shared_ptr<const TSimMeasured> field,
    std::vector<CalcPtr> operands, quint32 steps)
    : m_op(op)
    , m_steps(steps)
    , m_constant(constant)
    , m_field(std::move(field))
    , m_operands(std::move(operands))
{
}

CalcPtr TSimCalculation::constant(double value)
{
    return CalcPtr(new TSimCalculation(Op::Constant, value, nullptr, {}, 1));
}

CalcPtr TSimCalculation::measured(const TSimMeasured &field)
{
    return CalcPtr(
        new TSimCalculation(Op::Measured, 0, std::make_shared<TSimMeasured>(field), {}, 1));
}

CalcPtr TSimCalculation::apply(Op op, std::vector<CalcPtr> operands)
{
    quint32 steps = 1;
    for (const CalcPtr &operand : operands) {
        if (!operand)
            return nullptr;
        steps += operand->m_steps;
        if (steps > MostSteps)
            return nullptr;
    }
    return CalcPtr(new TSimCalculation(op, 0, nullptr, std::move(operands), steps));
}

double TSimCalculation::evaluate(const std::function<double(const TSimMeasured &)> &sample) const
{
    const auto operand = [&](std::size_t k) {
        return k < m_operands.size() && m_operands[k] ? m_operands[k]->evaluate(sample)
                                                      : std::numeric_limits<double>::quiet_NaN();
    };
    const double a = m_op > CalcOp::Measured ? operand(0) : 0;
    const double b = m_op > CalcOp::Measured && m_op < CalcOp::Negate ? operand(1) : 0;
    double result = 0;
    switch (m_op) {
    case CalcOp::Constant:
        return m_constant;
    case CalcOp::Measured:
        return sample(*m_field);
    case CalcOp::Add:
        result = a + b;
        break;
    case CalcOp::Subtract:
        result = a - b;
        break;
    case CalcOp::Multiply:
        result = a * b;
        break;
    case CalcOp::Divide:
        result = a / b;
        break;
    case CalcOp::Modulo:
        result = std::fmod(a, b);
        break;
    case CalcOp::Power:
        result = std::pow(a, b);
        break;
    case CalcOp::Negate:
        result = -a;
        break;
    case CalcOp::SquareRoot:
        result = std::sqrt(a);
        break;
    case CalcOp::NaturalLog:
        result = std::log(a);
        break;
    case CalcOp::Exponential:
        result = std::exp(a);
        break;
    case CalcOp::Reciprocal:
        result = 1 / a;
        break;
    case CalcOp::Absolute:
        result = std::fabs(a);
        break;
    case CalcOp::Fraction:
        result = a - std::trunc(a);
        break;
    case CalcOp::Integer:
        result = std::trunc(a);
        break;
    case CalcOp::SineDegrees:
        result = std::sin(a / DegreesPerRadian);
        break;
    case CalcOp::ArcTangentDegrees:
        result = std::atan(a) * DegreesPerRadian;
        break;
    }
    return std::isfinite(result) ? result : std::numeric_limits<double>::quiet_NaN();
}

CalcPtr TSimCalculation::parseTarbasic(const QString &expression,
    const std::function<std::optional<TSimMeasured>(const QString &)> &lookup)
{
    return TTarbasicExpression(expression, lookup).read();
}

} // namespace commserver
