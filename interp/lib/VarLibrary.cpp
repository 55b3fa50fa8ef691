/*
 * Steps numeric variables and reads array bounds for scripts. Problems of type come back as an
 * error number for the caller to report, while a REAL step without a finite result throws instead.
 */
#include "interp/lib/VarLibrary.h"

#include "interp/NumericOps.h"
#include "interp/TypeIds.h"
#include "interp/VariableTables.h"
#include "interp/lib/RunTimeError.h"

namespace interp::varlib {

namespace {

constexpr int variableTypeMismatchNumeric = 12;
constexpr int arrayExpected = 49;

} // namespace

int Step(TParameter &variable, double amount)
{
    switch (variable.ParamType()) {
    case ty::Real:
        variable.SetAsReal(FiniteResult(variable.GetAsReal() + amount));
        return 0;
    // The sum is unsigned because signed overflow is undefined in C++. A BYTE of 255 stepped by 1
    // gives 256, of which the low eight bits, 0, remain.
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

int Bound(TRowView variable, bool high, int32_t &bound)
{
    // The caller's bound stays untouched when this fails.
    if (!variable.get(TVARIABLE::IsArray))
        return arrayExpected;
    bound = variable.get(high ? TVARIABLE::HighBound : TVARIABLE::LowBound);
    return 0;
}

} // namespace interp::varlib
