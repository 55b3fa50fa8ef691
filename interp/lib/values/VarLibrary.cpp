/*
 * Provides operations that work on a variable itself and not just on its value. INC, DEC and the
 * bound functions are commands: their handlers read a variable reference from the token stream,
 * check what kind it is and report an error number if it does not fit. Only evaluate is an
 * ordinary declared routine, since it takes a plain string. Step holds the arithmetic apart from
 * the parsing.
 */
#include "interp/lib/values/VarLibrary.h"

#include "interp/engine/ErrorTexts.h"
#include "interp/lib/PlugInSupport.h"
#include "interp/lib/RunTimeError.h"
#include "interp/run/NumericOps.h"
#include "interp/scan/Tokens.h"
#include "interp/tables/TypeIds.h"

namespace interp {

namespace {

constexpr int variableTypeMismatchNumeric = 12;
constexpr int constantAssigned = 25;
constexpr int arrayExpected = 49;

// INC(v), INC(v, n) and DEC alike, with the amount's sign.
TCommandHandler stepCommand(double sign)
{
    return Guarded([sign](TBasicParser &engine) {
        TVariable variable;
        if (!ReadVariable(engine, variable, variableExpectedError))
            return;
        // Tested before the amount is evaluated, so a constant is refused before the amount
        // expression can have effects.
        if (variable.IsConstant) {
            engine.ReportError(constantAssigned);
            return;
        }
        double amount = 1;
        if (engine.PeekToken() == tok::Comma)
            engine.NextToken();
        if (engine.PeekToken() != tok::CloseParen && !engine.EvaluateNumeric(amount))
            return;
        TParameter value = VariableValue(engine, variable);
        // DEC is an INC of the negated amount. Step returns 0 for success, so any other value is
        // the error number to report.
        if (const int error = TVarLibrary::Step(value, sign * amount))
            engine.ReportError(error);
    });
}

TCommandHandler boundCommand(bool high)
{
    return Guarded([high](TBasicParser &engine) {
        TVariable variable;
        if (!ReadVariable(engine, variable, variableExpectedError))
            return;
        if (!variable.IsArray) {
            engine.ReportError(arrayExpected);
            return;
        }
        ResultSlot(engine, ty::Integer).SetAsInteger(high ? variable.HighBound : variable.LowBound);
    });
}

} // namespace

int TVarLibrary::Step(TParameter &variable, double amount)
{
    // Integers are added as unsigned 32-bit values because signed overflow is undefined in C++. A
    // WORD of 65535 plus 1 gives 65536, of which the low 16 bits, 0, remain; a LONGINT of
    // 2147483647 plus 1 becomes -2147483648. REAL has no wrapping, so there the sum is checked to
    // be finite.
    switch (variable.ParamType()) {
    case ty::Real:
        variable.SetAsReal(FiniteResult(variable.GetAsReal() + amount));
        return 0;
    case ty::Integer:
    case ty::LongInt:
    case ty::Word:
    case ty::Byte:
        // Unsigned addition wraps; SetAsInteger keeps the bits the type holds.
        variable.SetAsInteger(
            int32_t(uint32_t(variable.GetAsInteger()) + uint32_t(StoredInt32(amount))));
        return 0;
    default:
        return variableTypeMismatchNumeric;
    }
}

void TVarLibrary::RegisterProcs()
{
    m_routines.Register(*ScriptEngine, [this] {
        // ScriptEngine is read when the script calls evaluate, so the text runs in the engine that
        // holds the current variables.
        return THostRoutines {{"procedure evaluate(cmd : string)", [this](TProcParms &parms) {
                                   ScriptEngine->ExecuteStatement(
                                       parms.GetParameter(1).GetAsString());
                               }}};
    });
}

void TVarLibrary::RegisterCommands()
{
    ScriptEngine->RegisterCommand("inc", ty::None, true, stepCommand(1));
    ScriptEngine->RegisterCommand("dec", ty::None, true, stepCommand(-1));
    // The handler's result slot is an INTEGER, so the result type registered here has to be the
    // same.
    for (const char *name : {"lowBound", "low"})
        ScriptEngine->RegisterCommand(name, ty::Integer, true, boundCommand(false));
    for (const char *name : {"highBound", "high"})
        ScriptEngine->RegisterCommand(name, ty::Integer, true, boundCommand(true));
}

} // namespace interp
