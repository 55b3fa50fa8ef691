/*
 * Supplies the numeric functions of scripts, the constant pi and a repeatable random sequence.
 * Most functions go through realFunction, which wraps a plain double function with an optional
 * domain test and a check of the result; random, trunc and round have their own bodies because
 * they return a LONGINT. The only state that changes between calls is m_seed, which Random
 * advances.
 */
#include "interp/lib/values/MathLibrary.h"

#include "interp/lib/PlugInSupport.h"
#include "interp/lib/RunTimeError.h"
#include "interp/tables/TypeIds.h"

#include <cmath>

namespace interp {

namespace {

using TRealFunction = double (*)(double);
using TDomain = bool (*)(double);

// A function of one REAL argument with a REAL result, defined where the domain says.
std::function<void(TProcParms &)> realFunction(
    const char *name, TRealFunction f, TDomain domain = nullptr)
{
    // The name is kept as a bare pointer, so it must be a string literal or live as long as the
    // routine. The domain is tested before f runs, which turns a bad argument into a failed call
    // and leaves FiniteResult to deal with overflow, as in exp(1000).
    return [name, f, domain](TProcParms &parms) {
        const double r = parms.GetParameter(1).GetAsReal();
        if (domain && !domain(r))
            return FailCall(parms, std::string(name) + ": argument out of range");
        parms.Result().SetAsReal(FiniteResult(f(r)));
    };
}

bool positive(double r)
{
    // A NaN fails this comparison, and those of unitRange, so it counts as out of range.
    return r > 0;
}

bool unitRange(double r)
{
    return r >= -1 && r <= 1;
}

} // namespace

void TMathLibrary::RegisterProcs()
{
    m_routines.Register(*ScriptEngine, [this] { return Routines(); });
}

void TMathLibrary::RegisterConstants()
{
    // The engine stores the name in upper case, so the spelling in piName does not matter to it.
    ScriptEngine->RegisterConstant(piName, ty::Real, pi);
}

int32_t TMathLibrary::Random(int32_t limit)
{
    // The product wraps modulo 2^32, which is part of the sequence. The seed moves on before the
    // limit is looked at, so a call with a limit of 0 still uses up one step.
    m_seed = m_seed * 134775813u + 1;
    if (limit <= 0)
        return 0;
    // Scales the seed as a fraction of 2^32, which keeps the result below the limit; the product
    // stays under 2^63. From a new library Random(100) gives 0 for seed 1, then 3 for seed
    // 134775814, as 13477581400 / 2^32 is 3.1.
    return int32_t((uint64_t(m_seed) * uint64_t(limit)) >> 32);
}

THostRoutines TMathLibrary::Routines()
{
    // The lambdas capture nothing, which lets them convert to the plain function pointers
    // realFunction takes. The tests of tan and cotan refuse only a divisor of exactly 0: cotan(0)
    // fails the call, while tan(pi / 2) passes, because the cosine of the rounded pi / 2 is about
    // 6e-17.
    return {
        {"function exp(r : real) : real",
            realFunction("exp", [](double r) { return std::exp(r); })},
        {"function sin(r : real) : real",
            realFunction("sin", [](double r) { return std::sin(r); })},
        {"function random(l : longint) : longint",
            [this](TProcParms &parms) {
                parms.Result().SetAsLongint(Random(parms.GetParameter(1).GetAsLongint()));
            }},
        {"function cos(r : real) : real",
            realFunction("cos", [](double r) { return std::cos(r); })},
        {"function ln(r : real) : real",
            realFunction(
                "ln", [](double r) { return std::log(r); }, positive)},
        {"function log10(r : real) : real",
            realFunction(
                "log10", [](double r) { return std::log10(r); }, positive)},
        {"function log2(r : real) : real",
            realFunction(
                "log2", [](double r) { return std::log2(r); }, positive)},
        {"function abs(r : real) : real",
            realFunction("abs", [](double r) { return std::fabs(r); })},
        {"function arctan(r : real) : real",
            realFunction("arctan", [](double r) { return std::atan(r); })},
        {"function sqr(r : real) : real", realFunction("sqr", [](double r) { return r * r; })},
        {"function sqrt(r : real) : real",
            realFunction("sqrt", [](double r) { return std::sqrt(r); })},
        {"function tan(r : real) : real",
            realFunction(
                "tan", [](double r) { return std::sin(r) / std::cos(r); },
                [](double r) { return std::cos(r) != 0; })},
        {"function cotan(r : real) : real",
            realFunction(
                "cotan", [](double r) { return std::cos(r) / std::sin(r); },
                [](double r) { return std::sin(r) != 0; })},
        {"function arcsin(r : real) : real",
            realFunction(
                "arcsin", [](double r) { return std::asin(r); }, unitRange)},
        {"function arccos(r : real) : real",
            realFunction(
                "arccos", [](double r) { return std::acos(r); }, unitRange)},
        {"function trunc(r : real) : longint",
            [](TProcParms &parms) {
                // The fraction is dropped toward zero while the value is still a double, so -2.7
                // gives -2; LongintResult then sees a whole number.
                parms.Result().SetAsLongint(
                    LongintResult(std::trunc(parms.GetParameter(1).GetAsReal())));
            }},
        {"function round(r : real) : longint",
            [](TProcParms &parms) {
                // The default rounding mode sends ties to the even neighbour.
                parms.Result().SetAsLongint(
                    LongintResult(std::nearbyint(parms.GetParameter(1).GetAsReal())));
            }},
    };
}

} // namespace interp
