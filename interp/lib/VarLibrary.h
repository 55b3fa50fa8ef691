#pragma once
// The variable operations of scripts: stepping a numeric variable and reading an array's
// declared bounds. Both answer the number of the error to report (0 when there is none).
#include "interp/ProcParms.h"
#include "interp/RowLayout.h"

namespace interp {

namespace varlib {

// Adds the amount to the variable: REAL exactly, the integer types the amount truncated
// toward zero, wrapping around in their width. 12 for a variable of another type.
int Step(TParameter &variable, double amount);
// The declared low or high bound of the variable's TVARIABLE row; 49 when it is no array.
int Bound(TRowView variable, bool high, int32_t &bound);

} // namespace varlib

} // namespace interp
