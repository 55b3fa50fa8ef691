#pragma once
// A value a program computes from its measurements ("AirTF = AirT * 1.8 + 32"): a tree of
// operations whose leaves are constants, measured values and what the program carried over from
// its scan before. It is read from a Tarbasic assignment, or built by following a Pelmic
// program's math instructions over its input locations, so that a calculated field reads what its
// program makes of the values it uses; a statement the program runs only where a condition holds
// chooses between what it gives and what was there before. Knows nothing of tables or time: the
// caller says what each measured leaf and each carried value reads.
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace precompiler {
class TTarbasicNames;
}

namespace commserver {

struct TSimMeasured;

// Water vapour's saturation pressure over water at a temperature in Deg C, up to a constant
// factor (Magnus's formula), and the dew point that inverts it for a relative humidity in %: the
// world's humidity and a program's dew point follow the one curve.
double magnusSaturation(double celsius);
double magnusDewPoint(double celsius, double humidity);

class TSimCalculation
{
public:
    using Ptr = std::shared_ptr<const TSimCalculation>;

    enum class Op {
        Constant,
        Measured,
        // What one of the program's carried values held at the end of its scan before.
        Previous,
        Add,
        Subtract,
        Multiply,
        Divide,
        // The remainder of the first operand divided by the second.
        Modulo,
        Power,
        // The dew point in Deg C of air at the first operand's temperature (Deg C) and the
        // second's relative humidity (%): the temperature it saturates at, cooled as it is.
        // Humidity over 100 % counts as saturated; none at or below 0 % has no dew point.
        DewPoint,
        // Comparisons and Boolean operators give a logger's truth: -1 (true) or 0 (false); And,
        // Or and Xor work bit by bit on whole numbers, as Tarbasic's do.
        Less,
        Greater,
        LessOrEqual,
        GreaterOrEqual,
        Equal,
        NotEqual,
        And,
        Or,
        Xor,
        Minimum,
        Maximum,
        // The angle in radians of the point (second operand, first operand) from the x axis.
        ArcTangent2,
        // One operand from here on.
        Negate,
        SquareRoot,
        NaturalLog,
        Exponential,
        Reciprocal,
        Absolute,
        Fraction,
        // Towards 0, and down to the next whole number.
        Integer,
        Floor,
        // -1, 0 or 1 as the operand is below, at or above 0.
        Sign,
        // Angles in radians, as Tarbasic takes them.
        Sine,
        Cosine,
        Tangent,
        ArcSine,
        ArcCosine,
        ArcTangent,
        // Angles in degrees, as the array-based loggers take them.
        SineDegrees,
        ArcTangentDegrees,
        // A Boolean as a logger keeps it: -1 (true) for any value but 0, else 0 (false).
        Truth,
        Not,
        // The second operand where the first is true (neither 0 nor not a number), else the third.
        Choose,
    };

    static Ptr constant(double value);
    // What the program's carried value slot held at the end of its scan before.
    static Ptr previous(qint32 slot);
    // A field's value; it takes the steps of the field's own calculation, where it has one.
    static Ptr measured(const TSimMeasured &field);
    // None when an operand is none, or when working it out would take more steps than any
    // program's calculation does (a program that keeps doubling a value into itself, or into
    // one variable after another).
    static Ptr apply(Op op, std::vector<Ptr> operands);
    // Operations and values an evaluation visits at most.
    static constexpr quint32 MostSteps = 4096;

    Op op() const { return m_op; }
    // The field a Measured calculation reads; none for any other.
    const TSimMeasured *field() const { return m_field.get(); }
    // Whether it reads a value the program carried over from its scan before, itself or through
    // a measured leaf's calculation.
    bool carries() const { return m_carries; }
    // What the calculation gives when each measured leaf reads as sample says and each carried
    // value as previous says (0 without it, as a logger starts its variables); not a number
    // where the arithmetic has no result (a division by zero, the root of a negative value), as
    // a logger stores it.
    double evaluate(const std::function<double(const TSimMeasured &)> &sample,
        const std::function<double(qint32)> &previous = {}) const;

    // The right side of a Tarbasic assignment, its names read as the program's declarations
    // read them: numbers, constants, variables (an element of an array, such as "SoilVWC(2)",
    // or an alias of one, reads that element; the array's name alone its first), every operator
    // and every function the precompiler lets through (angles in radians). lookup gives what an
    // element (counted from 0) of a declared variable reads, none where the station cannot
    // tell. None when the text is not such an expression, or a name or an element in it reads
    // no one value.
    static Ptr readTarbasic(const QString &expression, const precompiler::TTarbasicNames &names,
        const std::function<std::optional<TSimMeasured>(const QString &, qint32)> &lookup);

private:
    TSimCalculation(Op op, double constant, std::shared_ptr<const TSimMeasured> field,
        std::vector<Ptr> operands, quint32 steps, bool carries);

    // The operation worked out as far as its operands allow, where that takes fewer steps: a
    // loop that adds the same value pass after pass costs one step however many passes it runs.
    static Ptr folded(Op op, const std::vector<Ptr> &operands);
    static bool same(const TSimCalculation &a, const TSimCalculation &b);

    Op m_op;
    // What an evaluation visits.
    quint32 m_steps = 1;
    bool m_carries = false;
    double m_constant = 0;
    std::shared_ptr<const TSimMeasured> m_field;
    std::vector<Ptr> m_operands;
};

// What a program carries from one scan to the next: the value of each slot (a variable's element
// read before the scan computes it, a control port) at the end of a scan, worked out from that
// scan's measurements and what the slots held at the end of the scan before (Op::Previous). Every
// slot starts at 0, as a logger starts its variables and ports; none for a slot whose end the
// station cannot tell, which then reads not a number.
struct TSimCarried
{
    std::vector<TSimCalculation::Ptr> ends;
};

} // namespace commserver
