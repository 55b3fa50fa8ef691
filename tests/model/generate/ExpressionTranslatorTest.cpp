// User calculations as Pelmic instructions: the instructions per construct and model, the errors
// with their message numbers and positions, the check mode that Tarbasic programs use, and the
// tidying pass, whose result must compute what the expression says.
#include "model/devices/Datalogger.h"
#include "model/devices/DeviceModel.h"
#include "model/devices/KzInLocCollection.h"
#include "model/generate/Kzexpc.h"
#include "model/program/Program.h"
#include "tests/model/SessionFixture.h"

#include <QRandomGenerator>

#include <cmath>
#include <map>

// Translates calculations such as "a = b + c" into numbered math instructions and checks the
// lines, the error numbers and the reported positions. The table tests pick a model and fresh
// locations with useModel() and then call translate(), which appends to the caller's lines and
// sets the shared position. Compile() produces plain code around one accumulator location, and
// Optimize() shortens it in place by moving a cursor through a TPelmicList. The last test writes
// random expressions together with their values and runs both the plain and the shortened code on
// a small simulated machine, so that tidying may not change a result.
class ExpressionTranslator : public SessionFixture
{
protected:
    void SetUp() override { start(); }

    // Locations b and c at 1 and 2; the accumulator is made at 3 and the assigned name at 4.
    void useModel(const QString &model)
    {
        session->DeviceModels().CurrentName = model;
        // A new collection for each case keeps the numbering predictable, since names and scratch
        // locations made by an earlier case would push later ones to higher numbers.
        locations = std::make_unique<TKzInLocCollection>();
        inLocs().GetOrAdd(QStringLiteral("b"));
        inLocs().GetOrAdd(QStringLiteral("c"));
    }

    int translate(const QString &expression, QStringList &lines, bool checkMode = false)
    {
        // The 3 and the 7 come back in front of each produced line, as in 3\7\\~33,3,2,21.
        return kzexpc::TranslateExpression(expression, checkMode, 3, 7, inLocs(), lines, position);
    }

    TKzInLocCollection &inLocs() { return *locations; }

    std::unique_ptr<TKzInLocCollection> locations = std::make_unique<TKzInLocCollection>();
    // Starts at -1 so that a 0 after success shows that the translation set it.
    int position = -1;
};

// The cursor counts from 1 and is 0 only in an empty list. Moves past either end stop at the last
// or first line, so the tidying pass can look ahead and back without checking bounds.
TEST(PelmicList, CursorMovesAsTheTidyingPassNeedsIt)
{
    TPelmicList list;
    EXPECT_EQ(list.Current(), "");
    // With no current line there is nothing to replace, which is reported as 3 rather than 0.
    EXPECT_EQ(list.Replace("x"), 3);
    for (const char *line : {"one", "two", "three", "four"})
        EXPECT_EQ(list.Append(line), 0);
    EXPECT_EQ(list.Cursor(), 4);
    list.GoTo(9);
    EXPECT_EQ(list.Current(), "four");
    list.GoTo(-2);
    EXPECT_EQ(list.Current(), "one");
    list.Next();
    list.Next();
    list.Next();
    list.Next();
    EXPECT_EQ(list.Cursor(), 4);
    list.Prev(1);
    EXPECT_EQ(list.Cursor(), 3);
    list.Prev(2);
    EXPECT_EQ(list.Cursor(), 1);
    list.GoTo(3);
    EXPECT_EQ(list.Replace("THREE"), 0);
    list.DeleteCurrent();
    EXPECT_EQ(list.Lines(), QStringList({"one", "two", "four"}));
    EXPECT_EQ(list.Current(), "two");
    list.Reset();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Cursor(), 0);
}

TEST_F(ExpressionTranslator, TheSumFoldsIntoOneInstruction)
{
    session->DeviceModels().CurrentName = QStringLiteral("QL60");
    // Filling 1 to 19 first fixes the numbers made by the compiler: the accumulator becomes 20,
    // the assigned name 21 and the first scratch location 22.
    for (int number = 1; number <= 19; ++number)
        inLocs().Insert(number, QStringLiteral("m%1").arg(number));
    inLocs().Rename(2, QStringLiteral("b"));
    inLocs().Rename(3, QStringLiteral("c"));

    TPelmicList code;
    // The plain code loads b into 20, saves it in 22, loads c into 20, adds 22 and copies the sum
    // to 21.
    ASSERT_EQ(kzexpc::Compile(QStringLiteral("a = b + c"), inLocs(), code, position), 0);
    EXPECT_EQ(
        code.Lines(), QStringList({"31,2,20", "31,20,22", "31,3,20", "33,20,22,20", "31,20,21"}));
    kzexpc::Optimize(code);
    // Because c was in the accumulator when the sum was formed, it comes first: 33,3,2,21 reads c
    // plus b into a.
    EXPECT_EQ(code.Lines(), QStringList({"33,3,2,21"}));

    QStringList lines {"earlier"};
    // Translating again finds the names that Compile() made above, so the location numbers stay
    // the same, and the line already in the list is kept.
    EXPECT_EQ(translate(QStringLiteral("a = b + c"), lines), 0);
    EXPECT_EQ(lines, QStringList({"earlier", "3\\7\\\\~33,3,2,21"}));
    EXPECT_EQ(position, 0);
    EXPECT_EQ(inLocs().NumberOf("VMR_R"), 20);
    EXPECT_EQ(inLocs().NumberOf("a"), 21);
    EXPECT_EQ(inLocs().NumberOf("VMR_1"), 22);
    // Only the helper locations are flagged as temporary; the assigned variable is a normal
    // result.
    EXPECT_TRUE(inLocs().IsExpressionTemporary(20));
    EXPECT_TRUE(inLocs().IsExpressionTemporary(22));
    EXPECT_FALSE(inLocs().IsExpressionTemporary(21));
}

TEST_F(ExpressionTranslator, InstructionsPerConstructAndModel)
{
    struct Case
    {
        const char *model;
        const char *expression;
        // An empty list marks an expression that must be refused.
        QStringList lines;
    };
    // b is 1, c is 2, the accumulator 3, a 4, the scratch locations from 5.
    const Case cases[] = {
        {"QL60", "a = -b", {"30,0,0,3", "35,3,1,4"}},
        {"QL3", "a = -b", {"30,0,3", "35,3,1,4"}},
        {"QL60", "a = 1.8", {"30,1.8,0,3", "31,3,4"}},
        {"QL7", "a = 2E-3", {"30,2,-3,3", "31,3,4"}},
        {"QL2X", "a = 12345", {"30,12345,3", "31,3,4"}},
        {"QL60", "a = 123456", {"30,123456,0,3", "31,3,4"}},
        {"QL60", "a = b MOD 2", {"46,1,2,4"}},
        {"QL60", "a = b mod 2 + c", {"46,1,2,5", "33,2,5,4"}},
        {"QL60", "a = b - c", {"35,1,2,4"}},
        {"QL60", "a = b / c", {"38,1,2,4"}},
        {"QL60", "a = b * c", {"36,2,1,4"}},
        {"QL60", "a = b ^ c", {"47,1,2,4"}},
        {"QL60", "a = SIN(b)", {"48,1,4"}},
        {"QL60", "a = SQRT(ABS(b))", {"43,1,3", "39,3,4"}},
        {"QL60", "a = ARCTAN(b)", {"66,1,0,4"}},
        {"QL60", "a = COS(b)", {"34,1,90,3", "48,3,4"}},
        {"QL60", "a = TAN(b)", {"48,1,5", "34,1,90,3", "48,3,3", "38,5,3,4"}},
        {"QL60", "a = COTAN(b)", {"48,1,5", "34,1,90,3", "48,3,3", "38,3,5,4"}},
        {"QL60", "a = ARCCOT(b)", {"66,1,0,3", "30,90,0,5", "35,5,3,4"}},
        {"QL60", "a = ARCSIN(b)",
            {"31,1,3", "30,2,0,5", "47,3,5,5", "30,1,0,6", "35,6,5,5", "39,5,5", "38,3,5,3",
                "66,3,0,4"}},
        {"QL3", "a = ARCCOS(b)",
            {"31,1,3", "30,2,5", "47,3,5,5", "30,1,6", "35,6,5,5", "39,5,5", "38,3,5,3", "66,3,0,3",
                "30,90,5", "35,5,3,4"}},
        {"QL60", "a = \tb", {"31,1,4"}},
        {"QL60", "a = yMODz", {}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(std::string(test.model) + ": " + test.expression);
        useModel(QLatin1String(test.model));
        QStringList lines;
        const int error = translate(QLatin1String(test.expression), lines);
        if (test.lines.isEmpty()) {
            // Without blanks around it MOD is part of a name, here an unknown one.
            EXPECT_EQ(error, 53);
            continue;
        }
        EXPECT_EQ(error, 0);
        QStringList expected;
        for (const QString &line : test.lines)
            expected << "3\\7\\\\~" + line;
        EXPECT_EQ(lines, expected);
    }
}

TEST_F(ExpressionTranslator, TheFirstErrorCountsAndNothingIsAdded)
{
    struct Case
    {
        const char *model;
        QString expression;
        int error;
        int position;
    };
    // Each open "b+(" holds one scratch entry until its parenthesis closes, so this depth just
    // fits and one more level fails.
    const QString deep = "a = " + QString("b+(").repeated(kzexpc::maxScratchEntries) + "c"
        + QString(")").repeated(kzexpc::maxScratchEntries);
    const QString deepest = "a = " + QString("b+(").repeated(kzexpc::maxScratchEntries + 1) + "c"
        + QString(")").repeated(kzexpc::maxScratchEntries + 1);
    // Positions count in the expression with its blanks removed, one past the character read.
    const Case cases[] = {
        {"QL60", "a = b)", 28, 1},
        {"QL60", "a = (b", 29, 1},
        {"QL60", "= b", 30, 2},
        {"QL60", "a = b * -c", 31, 6},
        {"QL60", "a = 1.2.3", 31, 7},
        {"QL7", "a = 123456", 32, 9},
        {"QL3X", "a = 1.23456", 32, 10},
        {"QL60", "a = 1E123", 33, 8},
        {"QL60", "a = sin(b)", 35, 7},
        {"QL60", "a = b ; note", 38, 5},
        {"QL3", "a = 2E1", 38, 5},
        {"QL60", "a + b", 39, 3},
        {"QL60", "a = (b ; c)", 46, 6},
        {"QL60", "a = b MOD c", 48, 1},
        {"QL60", "a = b MOD .5", 48, 1},
        {"QL60", "abcdefghij = b", 49, 11},
        {"QL60", deepest, 50, 3 * kzexpc::maxScratchEntries + 5},
        {"QL60", "a = 1234567", 51, 10},
        {"QL60", "a = undefined + 1", 53, 13},
        {"QL60", "a = c + (undefined + b", 29, 1},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(std::string(test.model) + ": " + test.expression.toStdString());
        useModel(QLatin1String(test.model));
        // A line that is already there shows that a failed translation neither adds to the list
        // nor clears it.
        QStringList lines {"kept"};
        EXPECT_EQ(translate(test.expression, lines), test.error);
        EXPECT_EQ(position, test.position);
        EXPECT_EQ(lines, QStringList({"kept"}));
    }

    useModel(QStringLiteral("QL60"));
    QStringList lines;
    EXPECT_EQ(translate(deep, lines), 0);
    // An unknown name on the right is not made a location.
    EXPECT_EQ(translate(QStringLiteral("x = undefined + 1"), lines), 53);
    EXPECT_EQ(inLocs().NumberOf("undefined"), 0);
}

TEST_F(ExpressionTranslator, CheckModeOnlyRegistersTheAssignedVariable)
{
    useModel(QStringLiteral("QL60"));
    QStringList lines;
    EXPECT_EQ(translate(QStringLiteral("t = b + c * 2"), lines, true), 0);
    EXPECT_EQ(position, 0);
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_NE(inLocs().NumberOf("t"), 0);
    for (const auto &entry : inLocs().Entries())
        EXPECT_FALSE(entry->GetName().contains("VMR_")) << entry->GetName().toStdString();

    // Outside check mode the same text returns error 38. Here the result is 0 and only the
    // position, 5, tells that something was wrong, so a caller has to look at both.
    EXPECT_EQ(translate(QStringLiteral("u = b ; note"), lines, true), 0);
    EXPECT_EQ(position, 5);
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(ExpressionTranslator, TarbasicAliasesNameTheirArrays)
{
    TDatalogger datalogger;
    datalogger.SupportsTarbasic = true;
    TProgram program(dir.file("Test.KZW"));
    // The session keeps the addresses of these two locals, so both pointers have to be reset
    // before the test ends.
    session->CurrentDatalogger = &datalogger;
    session->CurrentProgram = &program;
    program.TarbasicProgram.AliasLines = QStringList {"", "Alias T(1)=Outer,F"};
    useModel(QStringLiteral("QL1 Series"));
    inLocs().GetOrAdd(QStringLiteral("T"));

    QStringList lines;
    // The name is accepted through the alias line, yet it must not become a location of its own.
    EXPECT_EQ(translate(QStringLiteral("x = Outer * 2"), lines, true), 0);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(inLocs().NumberOf("Outer"), 0);
    EXPECT_NE(inLocs().NumberOf("x"), 0);

    session->CurrentDatalogger = nullptr;
    session->CurrentProgram = nullptr;
    // Without a current program the alias is unknown. The result is still 0, and the position is
    // one past the asterisk that ends the name in "y=Outer*2".
    EXPECT_EQ(translate(QStringLiteral("y = Outer * 2"), lines, true), 0);
    EXPECT_EQ(position, 9);
}

namespace {

// Multiplying by this turns degrees into radians, and dividing turns them back; the simulated
// instructions work in degrees.
constexpr double degree = M_PI / 180.0;

// Both the simulated machine and the expected values raise powers through this function, so the
// two sides round alike.
double power(double base, double exponent)
{
    return std::pow(base, exponent);
}

// Follows the steps of the generated ARCSIN code instead of calling std::asin, so rounding and
// special cases agree. For 0.5 it takes the arctangent of 0.5 / sqrt(0.75), which is 30 degrees;
// beyond 1 or -1 the root gives NaN.
double arcSine(double x)
{
    return std::atan(x / std::sqrt(1.0 - power(x, 2.0))) / degree;
}

// Runs Pelmic math instructions over numbered locations: the constant store, the copy, the
// two-operand instructions, the functions and those that take a constant.
class TPelmicMachine
{
public:
    // A location that was never written reads as 0, because looking it up in the map creates it.
    std::map<int, double> memory;

    // The first field of a line is the instruction code and the others are location numbers or
    // constants. The flag must match the model, because it decides whether a constant store has an
    // exponent field before its destination.
    void Run(const QStringList &lines, bool hasExponent)
    {
        using Unary = double (*)(double);
        using Binary = double (*)(double, double);
        // Functions read the first field and write the second. Truncation goes toward zero, so for
        // -2.5 code 45 gives -2 and code 44 gives -0.5.
        static const std::map<int, Unary> functions {{39, [](double x) { return std::sqrt(x); }},
            {40, [](double x) { return std::log(x); }}, {41, [](double x) { return std::exp(x); }},
            {42, [](double x) { return 1.0 / x; }}, {43, [](double x) { return std::fabs(x); }},
            {44, [](double x) { return x - std::trunc(x); }},
            {45, [](double x) { return std::trunc(x); }},
            {48, [](double x) { return std::sin(x * degree); }}};
        // These write their third field. fmod keeps the sign of the dividend, as
        // TRandomExpression::Modulo does for the expected value.
        static const std::map<int, Binary> operations {
            {33, [](double a, double b) { return a + b; }},
            {34, [](double a, double b) { return a + b; }},
            {35, [](double a, double b) { return a - b; }},
            {36, [](double a, double b) { return a * b; }},
            {38, [](double a, double b) { return a / b; }},
            {46, [](double a, double b) { return std::fmod(a, b); }},
            {47, [](double a, double b) { return power(a, b); }},
            {66, [](double a, double) { return std::atan(a) / degree; }}};
        for (const QString &line : lines) {
            const QStringList f = line.split(',');
            const int code = f[0].toInt();
            // Gives the location named by field k for reading or writing. The references stay
            // valid when another lookup adds an entry, as std::map does not move its elements.
            auto at = [&](int k) -> double & { return memory[f[k].toInt()]; };
            // 34 and 46 take a constant, 66 a 0, as their second operand.
            const bool constant = code == 34 || code == 46 || code == 66;
            // For example, 30,2,-3,3 stores 0.002 in location 3, while the short form 30,2,5
            // stores 2 in location 5.
            if (code == 30 && hasExponent)
                at(3) = f[1].toDouble() * power(10.0, f[2].toDouble());
            else if (code == 30)
                at(2) = f[1].toDouble();
            else if (code == 31)
                at(2) = at(1);
            else if (functions.count(code))
                at(2) = functions.at(code)(at(1));
            else if (operations.count(code))
                at(3) = operations.at(code)(at(1), constant ? f[2].toDouble() : at(2));
            else
                ADD_FAILURE() << "unknown instruction " << line.toStdString();
        }
    }
};

// A random expression written out with the fewest parentheses, and its value computed the way
// the instructions compute it.
class TRandomExpression
{
public:
    TRandomExpression(
        QRandomGenerator &random, const std::map<QString, double> &variables, bool hasExponent)
        : m_random(random)
        , m_variables(variables)
        , m_hasExponent(hasExponent)
    {
    }

    // Text and value are built side by side, and the level tells the enclosing operator whether
    // the text needs parentheses.
    struct TNode
    {
        QString text;
        double value;
        int level; // 1 sum, 2 product, 3 power, 4 operand
    };

    TNode Make(int depth)
    {
        // At depth 0 only a variable or a number can be drawn, which ends the recursion. Above
        // that, sums, products and functions are twice as likely as the other kinds.
        const int pick = depth <= 0 ? int(m_random.bounded(2)) : int(m_random.bounded(11));
        switch (pick) {
        case 0:
            return Variable();
        case 1:
            return Number();
        case 2:
        case 3:
            return Sum(depth);
        case 4:
        case 5:
            return Product(depth);
        case 6:
            return Power(depth);
        case 7:
            return Modulo(depth);
        case 8:
            return Negative(depth);
        default:
            return Function(depth);
        }
    }

    // Counts over the whole expression, so each expression needs a maker of its own.
    int mods = 0;

private:
    static QString Wrapped(const TNode &node, bool bare)
    {
        return bare ? node.text : "(" + node.text + ")";
    }
    // Gives a blank in two draws out of three, since blanks around these operators must not
    // matter.
    QString Blank() { return m_random.bounded(3) ? " " : ""; }

    TNode Variable()
    {
        auto it = m_variables.begin();
        std::advance(it, m_random.bounded(int(m_variables.size())));
        return {it->first, it->second, 4};
    }
    TNode Number()
    {
        const int whole = int(m_random.bounded(100));
        // The form with an exponent is drawn only for models that accept it; others refuse the
        // letter E with error 38. Its value uses the same product as the machine, so 37E-1 is 37
        // times 10 to the power -1 on both sides.
        switch (m_random.bounded(m_hasExponent ? 4 : 3)) {
        case 0:
            return {QString::number(whole), double(whole), 4};
        case 1:
            return {QString("%1.5").arg(whole), whole + 0.5, 4};
        case 2:
            return {".25", 0.25, 4};
        default: {
            const int exponent = int(m_random.bounded(5)) - 2;
            return {QString("%1E%2").arg(whole).arg(exponent), whole * power(10.0, exponent), 4};
        }
        }
    }
    TNode Sum(int depth)
    {
        const TNode left = Make(depth - 1), right = Make(depth - 1);
        const bool add = m_random.bounded(2);
        // A right operand that is itself a sum needs parentheses, because va-(vb+vc) differs from
        // va-vb+vc. A negation has level 1 too, so it is wrapped on the right, where a bare minus
        // after an operator is an error.
        return {Wrapped(left, left.level >= 1) + Blank() + (add ? "+" : "-") + Blank()
                + Wrapped(right, right.level > 1),
            add ? left.value + right.value : left.value - right.value, 1};
    }
    TNode Product(int depth)
    {
        const TNode left = Make(depth - 1), right = Make(depth - 1);
        const bool multiply = m_random.bounded(2);
        // The left side may be a product as it stands, but a product on the right is wrapped:
        // va/(vb*vc) is not va/vb*vc.
        return {Wrapped(left, left.level >= 2) + Blank() + (multiply ? "*" : "/") + Blank()
                + Wrapped(right, right.level > 2),
            multiply ? left.value * right.value : left.value / right.value, 2};
    }
    TNode Power(int depth)
    {
        const TNode left = Make(depth - 1), right = Make(depth - 1);
        // Powers group from the right, so here it is the left operand that is wrapped: 2^3^2 means
        // 2^9, or 512, while (2^3)^2 is 64.
        return {Wrapped(left, left.level > 3) + "^" + Wrapped(right, right.level >= 3),
            power(left.value, right.value), 3};
    }
    // Only the first two " MOD " become the operator.
    TNode Modulo(int depth)
    {
        // Once both are used up, a product takes the place of the modulo.
        if (mods == 2)
            return Product(depth);
        // Counted before the operand is made, because that operand may contain a modulo itself.
        ++mods;
        const TNode left = Make(depth - 1);
        // The divisor has to be a constant written in digits, and 1 to 9 also rules out zero.
        const int divisor = 1 + int(m_random.bounded(9));
        return {Wrapped(left, left.level >= 2) + " MOD " + QString::number(divisor),
            std::fmod(left.value, divisor), 2};
    }
    TNode Negative(int depth)
    {
        const TNode operand = Make(depth - 1);
        // The minus applies to a whole product or power, so only a sum or another negation is
        // wrapped. Subtracting from 0.0, as the instructions do, gives +0 for a zero operand; a
        // plain minus would give -0, and a reciprocal would then turn out as the opposite
        // infinity.
        return {"-" + Wrapped(operand, operand.level >= 2), 0.0 - operand.value, 1};
    }
    TNode Function(int depth)
    {
        const TNode x = Make(depth - 1);
        const double v = x.value;
        struct TFunction
        {
            const char *name;
            double value;
        };
        // The cosine is the sine of v + 90 because the instructions compute it so. With std::cos
        // the tiny remainder at 90 degrees would be about half as large, and TAN would differ by a
        // factor of two.
        const double sine = std::sin(v * degree), cosine = std::sin((v + 90.0) * degree);
        const TFunction functions[]
            = {{"SIN", sine}, {"SQRT", std::sqrt(v)}, {"LN", std::log(v)}, {"EXP", std::exp(v)},
                {"RCP", 1.0 / v}, {"ABS", std::fabs(v)}, {"FRAC", v - std::trunc(v)},
                {"INT", std::trunc(v)}, {"ARCTAN", std::atan(v) / degree}, {"ARCSIN", arcSine(v)},
                {"ARCCOS", 90.0 - arcSine(v)}, {"ARCCOT", 90.0 - std::atan(v) / degree},
                {"COS", cosine}, {"TAN", sine / cosine}, {"COTAN", cosine / sine}};
        const TFunction &f = functions[m_random.bounded(int(std::size(functions)))];
        return {QString(f.name) + "(" + Blank() + x.text + Blank() + ")", f.value, 4};
    }

    // The generator and the variables are held by reference, so they must outlive the maker, and
    // each expression carries on the caller's random sequence.
    QRandomGenerator &m_random;
    const std::map<QString, double> &m_variables;
    bool m_hasExponent;
};

// Two NaN values count as equal here, and the direct comparison accepts equal infinities, whose
// difference would be NaN. Finite values may differ by one part in 10^12 of the larger one.
bool sameValue(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return a == b || std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b));
}

} // namespace

TEST_F(ExpressionTranslator, TidiedCodeComputesTheExpression)
{
    for (const char *model : {"QL60", "QL3"}) {
        SCOPED_TRACE(model);
        session->DeviceModels().CurrentName = QLatin1String(model);
        const bool hasExponent = QLatin1String(model) != QLatin1String("QL3");
        // Shared by the runs of one model, so the variables and the result keep their numbers
        // while the expressions change.
        TKzInLocCollection locations;
        const std::map<QString, double> variables {
            {"va", 0.75}, {"vb", -2.5}, {"vc", 3.0}, {"Reading#9", 0.2}};
        for (const auto &[name, value] : variables)
            locations.GetOrAdd(name);
        // A fixed seed makes a failing expression come up again on the next run.
        QRandomGenerator random(20261213);
        int finite = 0;
        const int runs = 1500;
        for (int run = 0; run < runs; ++run) {
            TRandomExpression maker(random, variables, hasExponent);
            const TRandomExpression::TNode node = maker.Make(5);
            const QString expression = "result = " + node.text;
            SCOPED_TRACE(expression.toStdString());
            TPelmicList code;
            ASSERT_EQ(kzexpc::Compile(expression, locations, code, position), 0);
            // Optimize() changes its list in place, so it gets a copy and the plain code stays
            // available for comparison.
            TPelmicList tidied = code;
            kzexpc::Optimize(tidied);
            EXPECT_LE(tidied.Count(), code.Count());
            const int result = locations.NumberOf("result");
            // Running the plain code first separates the two stages: if it already fails, the
            // fault lies in compiling and not in tidying.
            for (const TPelmicList *lines : {&code, &tidied}) {
                // A new machine for each list keeps results of the plain code from hiding a store
                // that the tidied code lacks.
                TPelmicMachine machine;
                for (const auto &[name, value] : variables)
                    machine.memory[locations.NumberOf(name)] = value;
                machine.Run(lines->Lines(), hasExponent);
                ASSERT_TRUE(sameValue(machine.memory[result], node.value))
                    << machine.memory[result] << " instead of " << node.value << " from\n"
                    << lines->Lines().join('\n').toStdString();
            }
            finite += std::isfinite(node.value);
        }
        // The comparison means something only where values are numbers.
        EXPECT_GT(finite, runs / 2);
    }
}
