#pragma once
// A routine a library offers to scripts: the prototype text it is registered by and the
// handler that runs a call with the call's arguments and result.
#include "interp/ProcParms.h"

#include <functional>
#include <vector>

namespace interp {

class TBasicParser;

struct THostRoutine
{
    const char *prototype;
    std::function<void(TProcParms &)> handler;
};

using THostRoutines = std::vector<THostRoutine>;

// A library routine's handler as the engine holds it. It sees nothing of the engine but its
// arguments and result, so the engine may call it from a loop it runs without the statements.
struct TLibraryHandler
{
    std::function<void(TProcParms &)> handler;
    // A failed call, or a run-time error it raises, ends the run with that error's text.
    void operator()(TBasicParser &engine, TProcParms &parms) const;
};

// Marks a call that could not compute its result; the result is left unwritten.
inline void FailCall(TProcParms &parms, std::string text)
{
    parms.Ok = false;
    parms.ErrorText = std::move(text);
}

} // namespace interp
