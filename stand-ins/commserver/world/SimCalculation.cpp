/*
 * Builds immutable trees of operations that can share their branches, and evaluates them.
 * readTarbasic parses text and has TTarbasicCalculation turn each node into a constant, a measured
 * leaf or an operation; a part that cannot be turned gives null, which apply passes up until the
 * whole tree is null. apply also limits the size of a tree and lets folded replace it by a shorter
 * one. Once a tree exists, evaluate walks it with the caller's callbacks, and a missing result is
 * then not a number instead of null.
 */
#include "stand-ins/commserver/world/SimCalculation.h"

#include "stand-ins/commserver/world/SimValueSource.h"
#include "stand-ins/precompiler/Instructions.h"
#include "stand-ins/precompiler/TarbasicNames.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace commserver {

namespace {

using CalcOp = TSimCalculation::Op;
using CalcPtr = TSimCalculation::Ptr;

constexpr double DegreesPerRadian = 180 / std::numbers::pi;
// Magnus's coefficients over water (Alduchov and Eskridge): good to a tenth of a degree from
// -40 to 50 Deg C.
constexpr double MagnusB = 17.625;
constexpr double MagnusC = 243.04;

CalcPtr apply(CalcOp op, std::vector<CalcPtr> operands)
{
    return TSimCalculation::apply(op, std::move(operands));
}

CalcPtr constant(double value)
{
    return TSimCalculation::constant(value);
}

// A function the precompiler lets through, as the stand-in computes it.
CalcPtr tarbasicFunction(const QString &name, std::vector<CalcPtr> arguments)
{
    // Several names share an operation: LOG is the natural logarithm, like LN. INT and FIX differ
    // below 0, where -2.5 gives -3 and -2. The number of arguments is not checked here, as name()
    // has compared it with the function's own before calling.
    static const QHash<QString, CalcOp> direct {{QStringLiteral("SIN"), CalcOp::Sine},
        {QStringLiteral("COS"), CalcOp::Cosine}, {QStringLiteral("TAN"), CalcOp::Tangent},
        {QStringLiteral("ATN"), CalcOp::ArcTangent}, {QStringLiteral("ARCTAN"), CalcOp::ArcTangent},
        {QStringLiteral("ARCSIN"), CalcOp::ArcSine}, {QStringLiteral("ARCCOS"), CalcOp::ArcCosine},
        {QStringLiteral("ATN2"), CalcOp::ArcTangent2}, {QStringLiteral("SQR"), CalcOp::SquareRoot},
        {QStringLiteral("SQRT"), CalcOp::SquareRoot}, {QStringLiteral("LN"), CalcOp::NaturalLog},
        {QStringLiteral("LOG"), CalcOp::NaturalLog}, {QStringLiteral("EXP"), CalcOp::Exponential},
        {QStringLiteral("RCP"), CalcOp::Reciprocal}, {QStringLiteral("ABS"), CalcOp::Absolute},
        {QStringLiteral("SGN"), CalcOp::Sign}, {QStringLiteral("INT"), CalcOp::Floor},
        {QStringLiteral("FIX"), CalcOp::Integer}, {QStringLiteral("FRAC"), CalcOp::Fraction},
        {QStringLiteral("MAX"), CalcOp::Maximum}, {QStringLiteral("MIN"), CalcOp::Minimum},
        {QStringLiteral("IIF"), CalcOp::Choose}};
    const QString f = name.toUpper();
    if (const auto found = direct.constFind(f); found != direct.cend())
        return apply(*found, std::move(arguments));
    // With no argument x is null, and apply then returns null for whatever is built on it.
    const CalcPtr x = arguments.empty() ? nullptr : arguments.front();
    if (f == QLatin1String("LOG10"))
        return apply(CalcOp::Divide, {apply(CalcOp::NaturalLog, {x}), constant(std::log(10.0))});
    if (f == QLatin1String("COTAN"))
        return apply(CalcOp::Reciprocal, {apply(CalcOp::Tangent, {x})});
    // Subtracting from a right angle keeps the result between 0 and pi: for -1 it is pi/2 + pi/4,
    // or 135 degrees, where the arctangent of the reciprocal would give -45.
    if (f == QLatin1String("ARCCOT"))
        return apply(
            CalcOp::Subtract, {constant(std::numbers::pi / 2), apply(CalcOp::ArcTangent, {x})});
    return nullptr;
}

// What the parts of an expression compute; none for a part that computes no number the stand-in
// works out (a comparison, a text, a function it does not know) or a name that reads none.
class TTarbasicCalculation
{
public:
    TTarbasicCalculation(const precompiler::TTarbasicNames &names,
        const std::function<std::optional<TSimMeasured>(const QString &, qint32)> &lookup)
        : m_names(names)
        , m_lookup(lookup)
    {
    }

    // Works from the leaves up: operands are read first and apply joins them, so one unreadable
    // operand makes the whole expression null. An operator that is not in the table below gives
    // null too, and a unary plus adds no node.
    CalcPtr read(const precompiler::TExpression &expression) const
    {
        using TKind = precompiler::TExpression::TKind;
        const auto operand = [&](std::size_t k) { return read(expression.operands.at(k)); };
        const QString &op = expression.text;
        switch (expression.kind) {
        case TKind::Number:
            return constant(expression.number);
        case TKind::Text:
            return nullptr;
        case TKind::Unary:
            if (op == QLatin1String("-"))
                return apply(CalcOp::Negate, {operand(0)});
            if (op == QLatin1String("NOT"))
                return apply(CalcOp::Not, {operand(0)});
            return op == QLatin1String("+") ? operand(0) : nullptr;
        case TKind::Binary:
            for (const auto &[symbol, calculated] : binaries) {
                if (op == QLatin1String(symbol))
                    return apply(calculated, {operand(0), operand(1)});
            }
            return nullptr;
        case TKind::Name:
            return name(expression);
        }
        return nullptr;
    }

private:
    static constexpr std::pair<const char *, CalcOp> binaries[] = {{"+", CalcOp::Add},
        {"-", CalcOp::Subtract}, {"*", CalcOp::Multiply}, {"/", CalcOp::Divide},
        {"^", CalcOp::Power}, {"MOD", CalcOp::Modulo}, {"<", CalcOp::Less}, {">", CalcOp::Greater},
        {"<=", CalcOp::LessOrEqual}, {">=", CalcOp::GreaterOrEqual}, {"=", CalcOp::Equal},
        {"<>", CalcOp::NotEqual}, {"AND", CalcOp::And}, {"OR", CalcOp::Or}, {"XOR", CalcOp::Xor}};

    // A call of a known function is taken first; everything else, an array element in brackets
    // included, goes to the declared names. A constant gives its value at once, while a variable
    // needs a definite element before lookup is asked what it reads.
    CalcPtr name(const precompiler::TExpression &expression) const
    {
        if (const precompiler::TFunction *function
            = expression.called ? precompiler::FindFunction(expression.text) : nullptr) {
            // tarbasicFunction relies on this check, since a missing operand would otherwise
            // surface only as not a number during evaluation.
            if (qsizetype(expression.operands.size()) != function->arguments)
                return nullptr;
            std::vector<CalcPtr> arguments;
            for (const precompiler::TExpression &argument : expression.operands)
                arguments.push_back(read(argument));
            return tarbasicFunction(expression.text, std::move(arguments));
        }
        const precompiler::TTarbasicNames::TReference reference = m_names.Resolve(expression);
        if (!reference.error.isEmpty())
            return nullptr;
        if (!reference.name || reference.name->kind == precompiler::TTarbasicNames::TKind::Constant)
            return reference.value ? constant(*reference.value) : nullptr;
        if (!reference.element)
            return nullptr;
        const std::optional<TSimMeasured> field
            = m_lookup(reference.name->name, *reference.element);
        return field ? TSimCalculation::measured(*field) : nullptr;
    }

    // Both are references, so an object must not outlive the names and the lookup it was made
    // with; readTarbasic uses one for a single expression only.
    const precompiler::TTarbasicNames &m_names;
    const std::function<std::optional<TSimMeasured>(const QString &, qint32)> &m_lookup;
};

} // namespace

// Gives 1 at 0 Deg C and about 3.82 at 20, so only ratios of two results mean anything.
double magnusSaturation(double celsius)
{
    return std::exp(MagnusB * celsius / (MagnusC + celsius));
}

// Solves the saturation curve for the temperature at which the logarithm of the vapour pressure is
// reached. At 20 Deg C and 50 % that is -0.693 + 1.340 = 0.647, giving 243.04 * 0.647 / 16.978,
// about 9.3 Deg C. At 100 % the logarithm adds 0 and the air's own temperature comes back. A
// humidity of 0 or below ends as not a number.
double magnusDewPoint(double celsius, double humidity)
{
    const double saturated
        = std::log(qMin(humidity, 100.0) / 100) + MagnusB * celsius / (MagnusC + celsius);
    return MagnusC * saturated / (MagnusB - saturated);
}

TSimCalculation::TSimCalculation(Op op, double constant, std::shared_ptr<const TSimMeasured> field,
    std::vector<CalcPtr> operands, quint32 steps, bool carries)
    : m_op(op)
    , m_steps(steps)
    , m_carries(carries)
    , m_constant(constant)
    , m_field(std::move(field))
    , m_operands(std::move(operands))
{
}

CalcPtr TSimCalculation::constant(double value)
{
    return CalcPtr(new TSimCalculation(Op::Constant, value, nullptr, {}, 1, false));
}

// The slot travels in m_constant, which holds any qint32 exactly. That way same() tells two slots
// apart without a field of its own, and evaluate converts it back.
CalcPtr TSimCalculation::previous(qint32 slot)
{
    return CalcPtr(new TSimCalculation(Op::Previous, slot, nullptr, {}, 1, true));
}

// A field whose calculation takes 10 steps counts 11. Counting them here stops a chain of
// variables from hiding its cost behind leaves, and the carries flag is handed on for the same
// reason.
CalcPtr TSimCalculation::measured(const TSimMeasured &field)
{
    // Evaluating the value evaluates the calculation behind it every time.
    const quint32 steps = 1 + (field.calculation ? field.calculation->m_steps : 0);
    if (steps > MostSteps)
        return nullptr;
    return CalcPtr(new TSimCalculation(Op::Measured, 0, std::make_shared<TSimMeasured>(field), {},
        steps, field.calculation && field.calculation->m_carries));
}

// A branch used twice counts twice, as evaluation visits it twice. Adding a plain measured leaf to
// itself over and over gives 3, 7, 15 steps and so on; the eleventh doubling has 4095 and the
// twelfth is refused.
CalcPtr TSimCalculation::apply(Op op, std::vector<CalcPtr> operands)
{
    quint32 steps = 1;
    bool carries = false;
    for (const CalcPtr &operand : operands) {
        if (!operand)
            return nullptr;
        steps += operand->m_steps;
        carries = carries || operand->m_carries;
        // Checked inside the loop, so the sum stays small however many operands there are. The
        // limit applies to the unfolded size, before folded gets a chance to shorten it.
        if (steps > MostSteps)
            return nullptr;
    }
    if (CalcPtr shorter = folded(op, operands))
        return shorter;
    return CalcPtr(new TSimCalculation(op, 0, nullptr, std::move(operands), steps, carries));
}

// Returns null when there is nothing to shorten, and apply then builds the node as asked. Two
// cases are handled: operands that are all constants, and a sum to which a like term is added.
CalcPtr TSimCalculation::folded(Op op, const std::vector<CalcPtr> &operands)
{
    // A temporary node does the arithmetic, so folding and evaluation cannot disagree. Without
    // measured or carried leaves, no callback is needed. A result such as 1 / 0 folds into a
    // constant that is not a number.
    if (!operands.empty()
        && std::all_of(operands.begin(), operands.end(),
            [](const CalcPtr &operand) { return operand->m_op == Op::Constant; }))
        return constant(TSimCalculation(op, 0, nullptr, operands, 1, false).evaluate({}));
    if (op != Op::Add || operands.size() != 2)
        return nullptr;
    // A variable the program computed is read as its calculation (a measurement it only
    // renames keeps the sensor's resolution).
    CalcPtr sum = operands[0];
    // Looking through the field is what lets a loop's "x = x + t" meet the sum of the pass before,
    // which otherwise sits hidden behind a measured leaf.
    if (const TSimMeasured *field = sum->field();
        field && field->calculation && field->calculation->m_op != Op::Measured)
        sum = field->calculation;
    if (sum->m_op != Op::Add)
        return nullptr;
    // "x + t * m + t" is "x + t * (m + 1)", "x + a + b" of constants "x + (a + b)".
    const auto term = [](const CalcPtr &value) -> std::pair<CalcPtr, double> {
        if (value->m_op == Op::Constant)
            return {nullptr, value->m_constant};
        if (value->m_op == Op::Multiply && value->m_operands[1]->m_op == Op::Constant)
            return {value->m_operands[0], value->m_operands[1]->m_constant};
        return {value, 1};
    };
    // For (x + t * 2) + t this finds t with 2 and t with 1, and builds x + t * 3. For (x + 1) + 1
    // neither side has a term and the result is x + 2. A constant beside a term, or two different
    // terms, leaves the sum as it is.
    const auto [before, times] = term(sum->m_operands[1]);
    const auto [added, more] = term(operands[1]);
    if (!before && !added)
        return apply(Op::Add, {sum->m_operands[0], constant(times + more)});
    if (before && added && same(*before, *added))
        return apply(
            Op::Add, {sum->m_operands[0], apply(Op::Multiply, {before, constant(times + more)})});
    return nullptr;
}

// Compares structure, not meaning: a + b and b + a count as different, which merely misses a
// shortening. The address check answers at once for shared branches and spares walking them.
bool TSimCalculation::same(const TSimCalculation &a, const TSimCalculation &b)
{
    if (&a == &b)
        return true;
    if (a.m_op != b.m_op || a.m_constant != b.m_constant
        || a.m_operands.size() != b.m_operands.size() || bool(a.m_field) != bool(b.m_field)
        || (a.m_field && !(*a.m_field == *b.m_field)))
        return false;
    for (std::size_t k = 0; k < a.m_operands.size(); ++k)
        if (!same(*a.m_operands[k], *b.m_operands[k]))
            return false;
    return true;
}

// The operations fall into three groups: leaves and Choose are answered first, truth and bitwise
// results return straight from the second switch, and arithmetic falls through to the check at the
// end.
double TSimCalculation::evaluate(const std::function<double(const TSimMeasured &)> &sample,
    const std::function<double(qint32)> &previous) const
{
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    // An operand that is absent reads as not a number, so a node with too few operands still
    // evaluates.
    const auto operand = [&](std::size_t k) {
        return k < m_operands.size() && m_operands[k] ? m_operands[k]->evaluate(sample, previous)
                                                      : none;
    };
    // Whole numbers for the operators that work bit by bit; none where there is no such number.
    const auto whole = [](double value) -> std::optional<qint64> {
        // The bound lies just under 2^63, about 9.22e18; converting a larger value to qint64 would
        // be undefined.
        if (!std::isfinite(value) || std::fabs(value) >= 9.2e18)
            return std::nullopt;
        return qint64(std::trunc(value));
    };
    const auto bits = [&](qint64 (*combine)(qint64, qint64), double x, double y) {
        const std::optional<qint64> p = whole(x);
        const std::optional<qint64> q = whole(y);
        return p && q ? double(combine(*p, *q)) : none;
    };
    // True is -1 because all its bits are set: And with it keeps the other whole number intact,
    // and Not turns it into 0. Not of 1 gives -2, which still counts as true.
    const auto truth = [](bool holds) { return holds ? -1.0 : 0.0; };
    switch (m_op) {
    case CalcOp::Constant:
        return m_constant;
    case CalcOp::Measured:
        return sample(*m_field);
    case CalcOp::Previous:
        return previous ? previous(qint32(m_constant)) : 0;
    // Handled before a and b are worked out below, which would evaluate the condition again and a
    // branch not taken.
    case CalcOp::Choose: {
        // Only the branch taken is worked out.
        const double condition = operand(0);
        return operand(condition != 0 && !std::isnan(condition) ? 1 : 2);
    }
    default:
        break;
    }
    const double a = operand(0);
    // Relies on the order of Op: whatever stands before Negate has two operands. A new operation
    // must be placed on the right side of Negate, or its second operand is silently read as 0.
    const double b = m_op < CalcOp::Negate ? operand(1) : 0;
    double result = 0;
    switch (m_op) {
    // Comparing with a value that is not a number gives 0 (false), except for NotEqual, which
    // gives -1.
    case CalcOp::Less:
        return truth(a < b);
    case CalcOp::Greater:
        return truth(a > b);
    case CalcOp::LessOrEqual:
        return truth(a <= b);
    case CalcOp::GreaterOrEqual:
        return truth(a >= b);
    case CalcOp::Equal:
        return truth(a == b);
    case CalcOp::NotEqual:
        return truth(a != b);
    case CalcOp::And:
        return bits([](qint64 p, qint64 q) { return p & q; }, a, b);
    case CalcOp::Or:
        return bits([](qint64 p, qint64 q) { return p | q; }, a, b);
    case CalcOp::Xor:
        return bits([](qint64 p, qint64 q) { return p ^ q; }, a, b);
    case CalcOp::Minimum:
        // Tested explicitly, because std::min and std::max would return one operand or the other
        // depending on which of them is not a number.
        result = std::isnan(a) || std::isnan(b) ? none : std::min(a, b);
        break;
    case CalcOp::Maximum:
        result = std::isnan(a) || std::isnan(b) ? none : std::max(a, b);
        break;
    case CalcOp::ArcTangent2:
        result = std::atan2(a, b);
        break;
    case CalcOp::Not:
        return bits([](qint64 p, qint64) { return ~p; }, a, 0);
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
        // The remainder takes the sign of the first operand: -7 and 3 give -1. A divisor of 0
        // gives not a number.
        result = std::fmod(a, b);
        break;
    case CalcOp::Power:
        result = std::pow(a, b);
        break;
    case CalcOp::DewPoint:
        result = magnusDewPoint(a, b);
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
    case CalcOp::Floor:
        result = std::floor(a);
        break;
    case CalcOp::Sign:
        // Handing back a in the last case gives 0 for 0 and passes on a value that is not a
        // number.
        result = a > 0 ? 1 : a < 0 ? -1 : a;
        break;
    case CalcOp::Sine:
        result = std::sin(a);
        break;
    case CalcOp::Cosine:
        result = std::cos(a);
        break;
    case CalcOp::Tangent:
        result = std::tan(a);
        break;
    case CalcOp::ArcSine:
        result = std::asin(a);
        break;
    case CalcOp::ArcCosine:
        result = std::acos(a);
        break;
    case CalcOp::ArcTangent:
        result = std::atan(a);
        break;
    case CalcOp::SineDegrees:
        result = std::sin(a / DegreesPerRadian);
        break;
    case CalcOp::ArcTangentDegrees:
        result = std::atan(a) * DegreesPerRadian;
        break;
    case CalcOp::Truth:
        // A value that is not a number differs from 0 and so becomes -1, whereas Choose takes such
        // a condition as false.
        return a != 0 ? -1 : 0;
    default:
        break;
    }
    // Infinities are turned into not a number as well, so 1 / 0, the logarithm of 0 and an
    // overflowing power all read as having no result.
    return std::isfinite(result) ? result : std::numeric_limits<double>::quiet_NaN();
}

// "AirT * 1.8 + 32" becomes an Add of a Multiply and a constant, 5 steps if AirT has no
// calculation of its own; at 20 it evaluates to 68.
CalcPtr TSimCalculation::readTarbasic(const QString &expression,
    const precompiler::TTarbasicNames &names,
    const std::function<std::optional<TSimMeasured>(const QString &, qint32)> &lookup)
{
    const std::optional<precompiler::TExpression> read = precompiler::ReadExpression(expression);
    return read ? TTarbasicCalculation(names, lookup).read(*read) : nullptr;
}

} // namespace commserver
