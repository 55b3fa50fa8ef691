#pragma once
// A routine a library offers to scripts: the prototype text it is registered by and the
// handler that runs a call with the call's arguments and result.
#include "interp/ProcParms.h"

#include <functional>
#include <vector>

namespace interp {

struct THostRoutine
{
    const char *prototype;
    std::function<void(TProcParms &)> handler;
};

using THostRoutines = std::vector<THostRoutine>;

// Marks a call that could not compute its result; the result is left unwritten.
inline void FailCall(TProcParms &parms, std::string text)
{
    parms.Ok = false;
    parms.ErrorText = std::move(text);
}

} // namespace interp
