// A calculated field reads what its program computes from the fields it uses: a Tarbasic
// assignment as it is written, a Pelmic program's math as its instructions work it through its
// input locations.
#include "stand-ins/commserver/world/SimCalculation.h"
#include "stand-ins/commserver/world/SimCompiler.h"
#include "stand-ins/commserver/world/SimLogger.h"
#include "stand-ins/commserver/world/SimProgramTables.h"
#include "stand-ins/commserver/world/SimValueSource.h"
#include "stand-ins/precompiler/Instructions.h"
#include "stand-ins/precompiler/TarbasicNames.h"
#include "tests/stand-ins/RecordFields.h"
#include "tests/stand-ins/StandInClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

using namespace commserver;

namespace {

// The one variable of the expressions below, an array of three, and what it reads; a constant.
constexpr double CalcInputValue = 2.0;

TSimCalculation::Ptr calcRead(const char *expression)
{
    static const precompiler::TTarbasicNames names = [] {
        precompiler::TTarbasicNames declared;
        QString error;
        declared.Declare(QStringLiteral("Public X(3)"), error);
        declared.Declare(QStringLiteral("Const Three = 1 + 2"), error);
        return declared;
    }();
    return TSimCalculation::readTarbasic(
        QLatin1String(expression), names, [](const QString &name, qint32 element) {
            EXPECT_EQ(name.toStdString(), "X");
            TSimMeasured x {QStringLiteral("X"), {}, {}, {}};
            x.element = element;
            return std::optional<TSimMeasured>(x);
        });
}

double calcEvaluate(const TSimCalculation &calculation)
{
    return calculation.evaluate([](const TSimMeasured &field) {
        EXPECT_EQ(field.name.toStdString(), "X");
        return CalcInputValue;
    });
}

} // namespace

TEST(SimCalculation, TarbasicExpressionsGiveWhatTheyWrite)
{
    struct Case
    {
        const char *expression;
        double expected;
    };
    const Case cases[] = {
        {"X * 1.8 + 32", 35.6},
        {"(X - 32) / 1.8", -30 / 1.8},
        {"-X ^ 2 + 1", -3},
        {"2 ^ X ^ 2", 16},
        {"2.5E-1 * x", 0.5},
        {".5 + X(3)", 2.5},
        {"7 MOD X + 0", 1},
        {"SQR(X * 8)", 4},
        {"Sin(X) + cos(0)", std::sin(2.0) + 1},
        {"TAN(X)", std::tan(2.0)},
        {"ATN(1) * 4", std::numbers::pi},
        {"LOG10(100) + LN(EXP(X))", 4},
        {"ABS(-X) + INT(2.7) + FRAC(1.25)", 4.25},
        {"X(Three) * Three - X * -1", 8},
        {"Max(X, 500) + Min(X, -500)", 0},
        {"MAX(X, -1) * 10 + min(X, 1)", 21},
        {"IIF(X > 1, 10, 20) + IIf(X > 3, 1, 2)", 12},
        {"Sgn(-X) * 3 + Sgn(0)", -3},
        {"Int(-2.5) * 10 + Fix(-2.5)", -32},
        {"Frac(-2.75) + Int(2.7)", 1.25},
        {"ArcSin(1) + ArcCos(1) + ArcCot(1) + Atn2(X, X)", std::numbers::pi},
        {"Cotan(X) * Tan(X) + Rcp(X) + Log(Exp(1))", 2.5},
        // Not takes the whole comparison.
        {"Not X > 30", -1},
        {"Not X = 2 Or X < 1", 0},
        {"X > 1 And Not X > 3", -1},
    };
    for (const Case &c : cases) {
        const TSimCalculation::Ptr calculation = calcRead(c.expression);
        ASSERT_TRUE(calculation) << c.expression;
        EXPECT_NEAR(calcEvaluate(*calculation), c.expected, 1e-9) << c.expression;
    }
    // What is no expression, or names what is no variable, is not computed.
    // Nor is an element the text does not fix, or that no array has.
    for (const char *unread :
        {"X +", "(X", "Y + 1", "X 2", "", "SIN X", "1..2", "X(X)", "X(0)", "X(1.5)", "X(-1)"})
        EXPECT_FALSE(calcRead(unread)) << unread;
    // Nor is a sum longer than any program writes, however long the line that holds it.
    EXPECT_FALSE(calcRead(("X" + QByteArray(" + X").repeated(500000)).constData()));
    // A value doubled into itself again and again would take ever longer to work out: past a
    // bound it is not computed.
    TSimCalculation::Ptr doubled = calcRead("X");
    for (int time = 0; time < 64 && doubled; ++time)
        doubled = TSimCalculation::apply(TSimCalculation::Op::Add, {doubled, doubled});
    EXPECT_FALSE(doubled);
    // So is one doubled into one variable after another, each the one before added to itself.
    QByteArray declarations = "Public D0\r\n";
    QByteArray doublings;
    for (int step = 1; step <= 64; ++step) {
        const QByteArray name = "D" + QByteArray::number(step);
        const QByteArray before = "D" + QByteArray::number(step - 1);
        declarations += "Public " + name + "\r\n";
        doublings += "    " + name + " = " + before + " + " + before + "\r\n";
    }
    const std::optional<TSimProgramData> doubling = SimProgramTables::read(declarations
        + "DataTable(Hourly,1,-1)\r\n  DataInterval(0,60,Min,10)\r\n"
          "  Average(1,D0,FP2,False)\r\nEndTable\r\nBeginProg\r\n  Scan(5,Sec,0,0)\r\n"
          "    VoltSE(1,D0,1,0.1,-40)\r\n"
        + doublings + "    CallTable(Hourly)\r\n  NextScan\r\nEndProg\r\n");
    ASSERT_TRUE(doubling);
    ASSERT_EQ(doubling->variables.size(), 65);
    const TSimLogger doubled64(QStringLiteral("QL95_Field"), ldiQL95, 11, startTime(), doubling);
    const auto doubledShown = [&](const char *field) {
        return doubled64.read(QStringLiteral("Public"), QLatin1String(field), {}, 1, startTime())
            .values.value(0)
            .toDouble();
    };
    EXPECT_FALSE(std::isnan(doubledShown("D1")));
    EXPECT_TRUE(std::isnan(doubledShown("D64"))) << "a logger's value it cannot compute";
    // Arithmetic without a result gives no number, as a logger stores it.
    EXPECT_TRUE(std::isnan(calcEvaluate(*calcRead("X / 0"))));
    EXPECT_TRUE(std::isnan(calcEvaluate(*calcRead("SQR(0 - X)"))));
}

// Whatever function the precompiler lets through, the station works out.
TEST(SimCalculation, EveryFunctionThePrecompilerPassesIsWorkedOut)
{
    for (const precompiler::TFunction &function : precompiler::Functions()) {
        const QByteArray expression = QByteArray(function.name) + "("
            + QByteArrayList(function.arguments, "X").join(',') + ")";
        EXPECT_TRUE(calcRead(expression.constData())) << expression.constData();
    }
}

// The program's public variable and its table's average both follow the assignment.
TEST(SimCalculation, ATarbasicProgramsCalculatedVariableFollowsItsInputs)
{
    const std::optional<TSimProgramData> program
        = SimProgramTables::read("Public AirT\r\nPublic AirTF\r\nPublic Twice\r\n"
                                 "Units AirT=Deg C\r\n"
                                 "DataTable(Hourly,1,-1)\r\n  DataInterval(0,60,Min,10)\r\n"
                                 "  Average(1,AirTF,FP2,False)\r\nEndTable\r\n"
                                 "BeginProg\r\n  Scan(5,Sec,0,0)\r\n"
                                 "    VoltSE(1,AirT,1,0.1,-40)\r\n"
                                 "    AirTF = AirT * 1.8 + 32 'in Fahrenheit\r\n"
                                 "    Twice = AirTF * 2\r\n"
                                 "    CallTable(Hourly)\r\n  NextScan\r\nEndProg\r\n");
    ASSERT_TRUE(program);
    ASSERT_EQ(program->variables.size(), 3);
    const TSimValueSource source(7);
    const auto measured = [](const TSimField &field) {
        return TSimMeasured {field.name, field.units, field.process, field.instruction,
            std::nullopt, field.calculation};
    };
    const TSimMeasured air = measured(program->variables[0]);
    const TSimMeasured fahrenheit = measured(program->variables[1]);
    const TSimMeasured twice = measured(program->variables[2]);
    ASSERT_TRUE(fahrenheit.calculation);
    constexpr qint64 second = 1000000000;
    // Each calculation reads the values it uses as the logger shows them: a measurement to a
    // thousandth, a calculation exactly.
    const auto shownAir = [&](qint64 time) {
        return std::round(source.sample(air, time, 5 * second) * 1000) / 1000;
    };
    for (const qint64 time : {qint64(0), 3600 * second, 50000 * second}) {
        const double celsius = shownAir(time);
        EXPECT_NEAR(source.sample(fahrenheit, time, 5 * second), celsius * 1.8 + 32, 1e-9);
        EXPECT_NEAR(source.sample(twice, time, 5 * second), (celsius * 1.8 + 32) * 2, 1e-9);
    }
    const TSimField &average = program->arrays.first().fields.first();
    ASSERT_EQ(average.name.toStdString(), "AirTF_Avg");
    const TSimMeasured averaged = measured(average);
    const qint64 hour = 3600 * second;
    // The record averages the calculation at every scan of its hour.
    double sum = 0;
    for (qint64 at = 5 * second; at <= hour; at += 5 * second)
        sum += shownAir(at) * 1.8 + 32;
    EXPECT_NEAR(source.value(averaged, hour, hour, 5 * second), sum / 720, 1e-9);
}

// The generator's translation of "Result = X * 2 - 50 / X" works through an accumulator and
// scratch locations; the location it assigns holds what the expression gives.
TEST(SimCalculation, APelmicProgramsMathIsWorkedThroughItsLocations)
{
    const std::optional<TSimProgramData> program = SimProgramTables::read(";$\r\n"
                                                                          ";:X:Result:R:S1:S2\r\n"
                                                                          ";$\r\n"
                                                                          "*1,1.0000\r\n"
                                                                          "1,1,2500,1,1,1.0,0\r\n"
                                                                          "30,2,0,4\r\n"
                                                                          "36,1,4,3\r\n"
                                                                          "31,3,5\r\n"
                                                                          "30,5,1,3\r\n"
                                                                          "38,3,1,3\r\n"
                                                                          "35,5,3,3\r\n"
                                                                          "31,3,2\r\n"
                                                                          "84,0,60,0\r\n"
                                                                          "71,1,2\r\n"
                                                                          "*2,0.0000\r\n");
    ASSERT_TRUE(program);
    const TSimField *result = nullptr;
    for (const TSimField &field : program->variables)
        if (field.name == QLatin1String("Result"))
            result = &field;
    ASSERT_TRUE(result && result->calculation);
    EXPECT_NEAR(calcEvaluate(*result->calculation), CalcInputValue * 2 - 50 / CalcInputValue, 1e-9);
    // The table's average of the location reads the same calculation.
    ASSERT_EQ(program->arrays.first().fields.first().name.toStdString(), "Result_AVG");
    ASSERT_TRUE(program->arrays.first().fields.first().calculation);
    EXPECT_NEAR(calcEvaluate(*program->arrays.first().fields.first().calculation),
        CalcInputValue * 2 - 50 / CalcInputValue, 1e-9);
}

// "SoilAvg = (SoilVWC(1) + SoilVWC(2)) / 2" averages the two elements the logger shows, as it
// shows them, not the first twice; an element renamed in the generator's grid ("Alias
// SoilVWC(1)=Soil10") and one of a table of two dimensions read the element they name too, in a
// calculation and in a data table's sample.
TEST(SimCalculation, ACalculationOverArrayElementsReadsTheElementsItNames)
{
    const std::optional<TSimProgramData> program
        = SimProgramTables::read("Public SoilVWC(3)\r\nPublic SoilAvg\r\nPublic Spread\r\n"
                                 "Public FirstUp\r\nPublic Doubled\r\nPublic Mean\r\n"
                                 "Public Two\r\n"
                                 "Public Grid(2,3)\r\nPublic Corner\r\n"
                                 "Alias SoilVWC(1)=Soil10\r\n"
                                 "Units SoilVWC=m^3/m^3\r\n"
                                 "DataTable(Hourly,1,-1)\r\n  DataInterval(0,60,Min,10)\r\n"
                                 "  Average(1,SoilAvg,FP2,False)\r\n"
                                 "  Sample(1,Soil10,FP2)\r\n  Sample(1,SoilVWC(3),FP2)\r\n"
                                 "EndTable\r\n"
                                 "BeginProg\r\n  Scan(5,Sec,0,0)\r\n"
                                 "    VoltSE(1,SoilVWC,3,0.0006,0)\r\n"
                                 "    VoltSE(4,Grid,6,0.1,-40)\r\n"
                                 "    SoilAvg = (SoilVWC(1) + SoilVWC(2)) / 2\r\n"
                                 "    Spread = SoilVWC(3) - SoilVWC(1)\r\n"
                                 "    FirstUp = SoilVWC + 1\r\n"
                                 "    Doubled = SoilVWC(1 + 1) * 2\r\n"
                                 "    Mean = (Soil10 + SoilVWC(2) + SoilVWC(3)) / 3\r\n"
                                 "    Two = SoilVWC(2) * 100\r\n"
                                 "    Corner = Grid(2,1) - Grid(1,3)\r\n"
                                 "    CallTable(Hourly)\r\n  NextScan\r\nEndProg\r\n");
    ASSERT_TRUE(program);
    const TSimLogger logger(QStringLiteral("QL95_Field"), ldiQL95, 11, startTime(), program);
    const TSimTable &table = *logger.table(QStringLiteral("Public"));
    const auto at = [&](const TSimRecord &record, const char *name, qint32 element = 0) {
        const QVariantList values = recordField(table, record, QLatin1String(name));
        EXPECT_LT(element, values.size()) << name;
        return values.value(element).toDouble();
    };
    // The soil's three probes, then the grid's six elements.
    using Shown = QList<double>;
    const struct
    {
        const char *field;
        std::function<double(const Shown &soil, const Shown &grid)> formula;
    } cases[] = {
        {"SoilAvg", [](const Shown &soil, const Shown &) { return (soil[0] + soil[1]) / 2; }},
        {"Spread", [](const Shown &soil, const Shown &) { return soil[2] - soil[0]; }},
        {"FirstUp", [](const Shown &soil, const Shown &) { return soil[0] + 1; }},
        {"Doubled", [](const Shown &soil, const Shown &) { return soil[1] * 2; }},
        {"Mean",
            [](const Shown &soil, const Shown &) { return (soil[0] + soil[1] + soil[2]) / 3; }},
        {"Two", [](const Shown &soil, const Shown &) { return soil[1] * 100; }},
        {"Corner", [](const Shown &, const Shown &grid) { return grid[3] - grid[2]; }},
    };
    bool elementsDiffer = false;
    for (const quint32 number : {1u, 700u, 5000u, 12000u}) {
        const TSimRecord record = logger.record(table, number);
        Shown soil;
        for (qint32 element = 0; element < 3; ++element)
            soil.append(at(record, "SoilVWC", element));
        Shown grid;
        for (qint32 element = 0; element < 6; ++element)
            grid.append(at(record, "Grid", element));
        elementsDiffer = elementsDiffer || std::fabs(soil[0] - soil[1]) > 0.01;
        for (const auto &c : cases)
            // The calculation reads the values the fields show and keeps its own exactly.
            EXPECT_NEAR(at(record, c.field), c.formula(soil, grid), 1e-9)
                << c.field << " in record " << number;
    }
    EXPECT_TRUE(elementsDiffer);
    // The hourly table's samples of the first probe, under its alias, and of the third.
    const TSimTable &hourly = *logger.table(QStringLiteral("Hourly"));
    ASSERT_EQ(hourly.fields.size(), 3);
    EXPECT_EQ(hourly.fields[1].name.toStdString(), "Soil10");
    EXPECT_EQ(hourly.fields[2].name.toStdString(), "SoilVWC");
    for (const quint32 number : {0u, 5u}) {
        const TSimRecord record = logger.record(hourly, number);
        for (const quint32 probe : {1u, 3u}) {
            const QVariant sampled = record.values[probe == 1 ? 1 : 2].first();
            EXPECT_DOUBLE_EQ(sampled.toDouble(),
                logger.read("Public", "SoilVWC", {probe}, 1, record.timeStamp)
                    .values.value(0)
                    .toDouble())
                << "probe " << probe << " in record " << number;
        }
    }
}

// What the program computes from its probes is exact: the mean of three and a seventh of one,
// in its public variables and in its table's sample and average of them, to a float's precision
// (IEEE4), not rounded to the thousandth the probes measure to.
TEST(SimCalculation, ACalculationsResultIsKeptExactly)
{
    const std::optional<TSimProgramData> program
        = SimProgramTables::read("Public SoilVWC(3)\r\nPublic Mean\r\nPublic Seventh\r\n"
                                 "Units SoilVWC=m^3/m^3\r\n"
                                 "DataTable(Hourly,1,-1)\r\n  DataInterval(0,60,Min,10)\r\n"
                                 "  Sample(1,Mean,IEEE4)\r\n  Average(1,Seventh,IEEE4,False)\r\n"
                                 "EndTable\r\n"
                                 "BeginProg\r\n  Scan(5,Sec,0,0)\r\n"
                                 "    VoltSE(1,SoilVWC,3,0.0006,0)\r\n"
                                 "    Mean = (SoilVWC(1) + SoilVWC(2) + SoilVWC(3)) / 3\r\n"
                                 "    Seventh = SoilVWC(1) / 7\r\n"
                                 "    CallTable(Hourly)\r\n  NextScan\r\nEndProg\r\n");
    ASSERT_TRUE(program);
    const TSimLogger logger(QStringLiteral("QL95_Field"), ldiQL95, 11, startTime(), program);
    const auto shown = [&](const char *field, qint32 count, qint64 at) {
        const QVariantList values
            = logger.read("Public", QLatin1String(field), {}, quint32(count), at).values;
        EXPECT_EQ(values.size(), count) << field;
        QList<double> numbers;
        for (const QVariant &value : values)
            numbers.append(value.toDouble());
        return numbers;
    };
    const TSimTable &hourly = *logger.table(QStringLiteral("Hourly"));
    const TSimRecord record = logger.record(hourly, 5);
    const QList<double> probes = shown("SoilVWC", 3, record.timeStamp);
    ASSERT_EQ(probes.size(), 3);
    EXPECT_NEAR(
        shown("Mean", 1, record.timeStamp).value(0), (probes[0] + probes[1] + probes[2]) / 3, 1e-9);
    EXPECT_NEAR(recordField(hourly, record, "Mean").value(0).toDouble(),
        (probes[0] + probes[1] + probes[2]) / 3, 1e-6);
    // The hour's average of the seventh at each scan, each probe value as it was shown then.
    double sum = 0;
    for (qint64 scan = 0; scan < 720; ++scan) {
        const qint64 at = record.timeStamp - scan * 5 * Second;
        const double probe = shown("SoilVWC", 1, at).value(0);
        EXPECT_NEAR(shown("Seventh", 1, at).value(0), probe / 7, 1e-9);
        sum += probe / 7;
    }
    EXPECT_NEAR(recordField(hourly, record, "Seventh_Avg").value(0).toDouble(), sum / 720, 1e-6);
}

// An assignment the station cannot work out reads not a number, as a logger shows a value it
// cannot compute, never a value judged from the variable's name: an element an index picks only
// as the program runs, a text; an array a loop fills holds what each pass gives it ("AirT" is no
// air temperature then). A
// variable nothing measures reads what the program computes of it: the 0 a logger starts it with
// where the program computes nothing (T, SoilVWC, Probe(1)), what the scan before left where the
// program reads it before computing it (Probe(2) converted in place, Later before its line).
TEST(SimCalculation, AnAssignmentTheStationCannotWorkOutReadsNotANumber)
{
    const QByteArray text = "'QL95X Modular\r\nPublic T\r\nPublic SoilVWC(3)\r\n"
                            "Public Probe(2)\r\nDim i\r\nPublic AirT(2)\r\n"
                            "Public Looped, RH, Wet, Early, Later\r\n"
                            "DataTable(Hourly,1,-1)\r\n  DataInterval(0,60,Min,10)\r\n"
                            "  Average(1,T,FP2,False)\r\n  Sample(2,AirT,FP2)\r\nEndTable\r\n"
                            "BeginProg\r\n  Scan(5,Sec,0,0)\r\n"
                            "    Looped = SoilVWC(i)\r\n"
                            "    For i = 1 To 2\r\n      AirT(i) = i * 10\r\n    Next\r\n"
                            "    RH = \"wet\"\r\n"
                            "    Probe(2) = Probe(2) * 100\r\n"
                            "    Wet = Probe(2) + Probe(1)\r\n"
                            "    Early = Later + 1\r\n"
                            "    Later = T * 2 + Probe(1)\r\n"
                            "    CallTable(Hourly)\r\n  NextScan\r\nEndProg\r\n";
    EXPECT_TRUE(SimCompiler::compile(text).isEmpty()) << "a logger runs it";
    const std::optional<TSimProgramData> program = SimProgramTables::read(text);
    ASSERT_TRUE(program);
    const TSimLogger logger(QStringLiteral("QL95_Field"), ldiQL95, 11, startTime(), program);
    const auto shown = [&](const char *field, quint32 element, qint64 scans) {
        const TSimVariableRead read = logger.read(QStringLiteral("Public"), QLatin1String(field),
            element ? QList<quint32> {element} : QList<quint32> {}, 1,
            startTime() + scans * 5 * Second);
        EXPECT_EQ(read.outcome, TSimVariableOutcome::Done) << field;
        return read.values.value(0).toDouble();
    };
    for (const qint64 scans : {1, 2, 100}) {
        SCOPED_TRACE(scans);
        EXPECT_TRUE(std::isnan(shown("Looped", 0, scans)));
        EXPECT_EQ(shown("AirT", 1, scans), 10);
        EXPECT_EQ(shown("AirT", 2, scans), 20);
        EXPECT_TRUE(std::isnan(shown("RH", 0, scans)));
        EXPECT_EQ(shown("T", 0, scans), 0);
        EXPECT_EQ(shown("SoilVWC", 3, scans), 0);
        EXPECT_EQ(shown("Wet", 0, scans), 0);
        EXPECT_EQ(shown("Later", 0, scans), 0);
        EXPECT_EQ(shown("Early", 0, scans), 1);
    }
    // The table stores what the loop filled the array with.
    const TSimTable &hourly = *logger.table(QStringLiteral("Hourly"));
    const QVariantList stored = recordField(hourly, logger.record(hourly, 1), "AirT");
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].toDouble(), 10);
    EXPECT_EQ(stored[1].toDouble(), 20);
}

// A calculation that converts a probe in place, after the probe is measured ("T = T * 1.8 + 32",
// "Soil60 = Soil60 * 100" where Soil60 names the third probe of an array): what the program
// stores of the probe and what the station shows of it live are the converted value, in each
// family of program. The same program without the conversion gives what the probe measures.
TEST(SimCalculation, AProbeConvertedInPlaceIsStoredAndShownConverted)
{
    const QByteArray arrayBased = "};QL5TD\r\n;$\r\n;:BattV:T:Factor:Scratch\r\n;$\r\n"
                                  "*1,1.0000\r\n"
                                  "10,1\r\n"
                                  "11,1,3,1,2,1.0,0.0\r\n"
                                  "31,2,4\r\n30,1.8,0,3\r\n36,3,4,4\r\n30,32,0,3\r\n33,3,4,2\r\n"
                                  "84,0,3600,0\r\n"
                                  "71,1,2\r\n"
                                  "*2,0.0000\r\n";
    const QByteArray tableBased = "};QL7X\r\n;$\r\n;:BattV:T:Factor:Scratch\r\n;$\r\n"
                                  "MODE 1\r\nSCAN RATE 1.0000\r\n"
                                  "1:P10\r\n1:1\r\n"
                                  "2:P11\r\n1:1\r\n2:3\r\n3:1\r\n4:2\r\n5:1.0\r\n6:0.0\r\n"
                                  "3:P31\r\n1:2\r\n2:4\r\n"
                                  "4:P30\r\n1:1.8\r\n2:0\r\n3:3\r\n"
                                  "5:P36\r\n1:3\r\n2:4\r\n3:4\r\n"
                                  "6:P30\r\n1:32\r\n2:0\r\n3:3\r\n"
                                  "7:P33\r\n1:3\r\n2:4\r\n3:2\r\n"
                                  "8:P92\r\n1:0\r\n2:60\r\n3:10\r\n"
                                  "9:P80\r\n1:1\r\n2:101\r\n"
                                  "10:P71\r\n1:1\r\n2:2\r\n"
                                  "MODE 2\r\n";
    const QByteArray tarbasic = "'QL1 Series\r\n"
                                "Public BattV\r\nPublic SoilVWC(3)\r\n"
                                "Alias SoilVWC(1)=Soil10\r\nAlias SoilVWC(2)=Soil30\r\n"
                                "Alias SoilVWC(3)=Soil60\r\n"
                                "Units SoilVWC=m3/m3\r\n"
                                "DataTable(Table1,1,-1)\r\n\tDataInterval(0,60,Min,-1)\r\n"
                                "\tAverage(3,SoilVWC,FP2,0)\r\nEndTable\r\n"
                                "BeginProg\r\n\tScan(5,Sec,1,0)\r\n"
                                "\t\tBattery(BattV)\r\n"
                                "\t\tVoltSE(1,SoilVWC,3,0.0006,0)\r\n"
                                "\t\t'User Entered Calculation\r\n"
                                "\t\tSoil60 = Soil60 * 100\r\n"
                                "\t\tCallTable(Table1)\r\n\tNextScan\r\nEndProg\r\n";
    const auto fahrenheit = [](double celsius) { return celsius * 1.8 + 32; };
    const struct
    {
        const char *family;
        TDeviceTypeId type;
        QByteArray program;
        // What converts the probe, taken away for what it measures.
        QList<QByteArray> conversion;
        const char *table;
        const char *stored;
        // Where the station shows the probe live, and its element there (from 1; 0: the field).
        const char *live;
        const char *shown;
        quint32 element;
        std::function<double(double)> convert;
    } cases[] = {
        {"array-based", ldiQL5, arrayBased,
            {"31,2,4\r\n30,1.8,0,3\r\n36,3,4,4\r\n30,32,0,3\r\n33,3,4,2\r\n"}, "final_storage_1",
            "T_AVG", "Locations", "T", 0, fahrenheit},
        {"table-based", ldiQL7XT, tableBased,
            {"3:P31\r\n1:2\r\n2:4\r\n4:P30\r\n1:1.8\r\n2:0\r\n3:3\r\n5:P36\r\n1:3\r\n2:4\r\n3:4\r\n"
             "6:P30\r\n1:32\r\n2:0\r\n3:3\r\n7:P33\r\n1:3\r\n2:4\r\n3:2\r\n"},
            "Table1", "T_AVG", "Public", "T", 0, fahrenheit},
        {"Tarbasic", ldiQL1, tarbasic, {"\t\tSoil60 = Soil60 * 100\r\n"}, "Table1", "SoilVWC_Avg",
            "Public", "SoilVWC", 3, [](double fraction) { return fraction * 100; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.family);
        QByteArray measuring = c.program;
        for (const QByteArray &lines : c.conversion) {
            ASSERT_TRUE(measuring.contains(lines));
            measuring.replace(lines, "");
        }
        const auto station = [&](const QByteArray &program) {
            const std::optional<TSimProgramData> read = SimProgramTables::read(program);
            EXPECT_TRUE(read);
            TSimLogger logger(QStringLiteral("Probes"), c.type, 11, startTime(), read);
            if (TTessaroDevice::IsArrayBased(c.type))
                logger.setInputLocationTables(
                    {{QStringLiteral("Locations"), {{2, QStringLiteral("T")}}}});
            return logger;
        };
        const TSimLogger converted = station(c.program);
        const TSimLogger measured = station(measuring);
        const auto live = [&](const TSimLogger &logger, qint64 at) {
            const QList<quint32> element
                = c.element ? QList<quint32> {c.element} : QList<quint32> {};
            return logger.read(QLatin1String(c.live), QLatin1String(c.shown), element, 1, at)
                .values.value(0)
                .toDouble();
        };
        const auto stored = [&](const TSimLogger &logger, quint32 number) {
            const TSimTable &table = *logger.table(QLatin1String(c.table));
            const QVariantList values
                = recordField(table, logger.record(table, number), QLatin1String(c.stored));
            return values.value(qMax(qsizetype(c.element), qsizetype(1)) - 1).toDouble();
        };
        ASSERT_TRUE(
            converted.table(QLatin1String(c.table)) && measured.table(QLatin1String(c.table)));
        // The probe's average is stored to the thousandth it measures to, the conversion's exactly.
        const double resolution = std::fabs(c.convert(0.0005) - c.convert(0)) + 1e-6;
        for (const quint32 number : {0u, 5u, 17u}) {
            SCOPED_TRACE(number);
            const double probe = stored(measured, number);
            EXPECT_GT(std::fabs(c.convert(probe) - probe), 1);
            EXPECT_NEAR(stored(converted, number), c.convert(probe), resolution);
            const qint64 at = startTime() + (number + 1) * Hour;
            EXPECT_NEAR(live(converted, at), c.convert(live(measured, at)), 1e-6);
        }
    }
}

// A dew point is the temperature the air saturates at, cooled as it is: right to a tenth of a
// degree against values worked out with another saturation curve, the air's own temperature when
// it is saturated (or a sensor reads it over), and none where the air holds no water.
TEST(SimCalculation, ADewPointIsWhereTheAirSaturates)
{
    const struct
    {
        double air;
        double humidity;
        double dewPoint;
    } cases[] = {
        {20, 50, 9.27},
        {25, 80, 21.31},
        {30, 30, 10.55},
        {19, 70.75, 13.57},
        {35, 90, 33.11},
        {-10, 60, -16.29},
        {0, 100, 0},
        {12, 103, 12},
    };
    for (const auto &c : cases) {
        const TSimCalculation::Ptr dewPoint = TSimCalculation::apply(TSimCalculation::Op::DewPoint,
            {TSimCalculation::constant(c.air), TSimCalculation::constant(c.humidity)});
        ASSERT_TRUE(dewPoint);
        const double computed = calcEvaluate(*dewPoint);
        EXPECT_NEAR(computed, c.dewPoint, 0.1) << c.air << " Deg C, " << c.humidity << " %";
        EXPECT_LE(computed, c.air + 1e-9) << c.air << " Deg C, " << c.humidity << " %";
    }
    for (const double dry : {0.0, -5.0})
        EXPECT_TRUE(std::isnan(calcEvaluate(*TSimCalculation::apply(TSimCalculation::Op::DewPoint,
            {TSimCalculation::constant(20), TSimCalculation::constant(dry)}))));
}

// A weather probe on the QL5TD measures the air's temperature and humidity into two locations
// and works their dew point out into a third ("57,1,2,3"), as the generator writes it; a program
// of blocks does the same. Through a day the station shows a dew point that is what the air it
// shows gives and never above the air temperature, and its table keeps an average and a highest
// dew point each no higher than the air's.
TEST(SimCalculation, ADewPointFollowsTheAirsTemperatureAndHumidity)
{
    const QByteArray lines
        = "};QL5TD\r\n;$\r\n;:AirTemp:RelHumid:DewPoint\r\n;$\r\n"
          ";{Table1,AirTemp_AVG,AirTemp_MAX,RelHumid_AVG,RelHumid,DewPoint_AVG,DewPoint\r\n"
          ";DewPoint_MAX}\r\n"
          "*1,1.0000\r\n"
          "1,1,2500,1,1,0.1,-40\r\n"
          "1,1,2500,2,2,0.1,0\r\n"
          "57,1,2,3\r\n"
          "84,0,3600,0\r\n"
          "71,1,1\r\n73,1,0,1\r\n71,1,2\r\n70,1,2\r\n71,1,3\r\n70,1,3\r\n73,1,0,3\r\n"
          "*2,0.0000\r\n";
    const QByteArray blocks = "};QL7X\r\n;$\r\n;:AirTemp:RelHumid:DewPoint\r\n;$\r\n"
                              "MODE 1\r\nSCAN RATE 1.0000\r\n"
                              "1:P1\r\n1:1\r\n2:2500\r\n3:1\r\n4:1\r\n5:0.1\r\n6:-40\r\n"
                              "2:P1\r\n1:1\r\n2:2500\r\n3:2\r\n4:2\r\n5:0.1\r\n6:0\r\n"
                              "3:P57\r\n1:1\r\n2:2\r\n3:3\r\n"
                              "4:P92\r\n1:0\r\n2:60\r\n3:10\r\n"
                              "5:P80\r\n1:1\r\n2:101\r\n"
                              "6:P71\r\n1:1\r\n2:1\r\n"
                              "7:P73\r\n1:1\r\n2:0\r\n3:1\r\n"
                              "8:P71\r\n1:1\r\n2:3\r\n"
                              "9:P73\r\n1:1\r\n2:0\r\n3:3\r\n"
                              "MODE 2\r\n";
    const struct
    {
        const char *family;
        TDeviceTypeId type;
        QByteArray program;
        // Where the station shows its locations live, and the table that stores its outputs.
        const char *live;
        const char *table;
    } cases[] = {
        {"comma lines", ldiQL5, lines, "Locations", "final_storage_1"},
        {"blocks", ldiQL7XT, blocks, "Public", "Table1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.family);
        const std::optional<TSimProgramData> program = SimProgramTables::read(c.program);
        ASSERT_TRUE(program);
        TSimLogger logger(QStringLiteral("Weather"), c.type, 11, startTime(), program);
        if (TTessaroDevice::IsArrayBased(c.type))
            logger.setInputLocationTables({{QLatin1String(c.live), program->locations}});
        const auto live = [&](const char *name, qint64 at) {
            const TSimVariableRead read
                = logger.read(QLatin1String(c.live), QLatin1String(name), {}, 1, at);
            EXPECT_EQ(read.outcome, TSimVariableOutcome::Done) << name;
            return read.values.value(0).toDouble();
        };
        for (qint64 at = startTime(); at < startTime() + 24 * Hour; at += 20 * Minute) {
            const double air = live("AirTemp", at);
            const double humidity = live("RelHumid", at);
            const double dewPoint = live("DewPoint", at);
            EXPECT_NEAR(dewPoint, magnusDewPoint(air, humidity), 1e-6)
                << air << " Deg C, " << humidity << " %";
            EXPECT_LE(dewPoint, air) << humidity << " %";
        }
        const TSimTable *table = logger.table(QLatin1String(c.table));
        ASSERT_TRUE(table);
        for (const quint32 number : {0u, 7u, 19u}) {
            const TSimRecord record = logger.record(*table, number);
            const auto stored = [&](const char *name) {
                return recordField(*table, record, QLatin1String(name)).value(0).toDouble();
            };
            EXPECT_LT(stored("DewPoint_AVG"), stored("AirTemp_AVG")) << number;
            EXPECT_LE(stored("DewPoint_MAX"), stored("AirTemp_MAX")) << number;
        }
    }
}
