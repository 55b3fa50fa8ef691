#pragma once
// A routine a library offers to scripts: the prototype text it is registered by and the
// handler that runs a call with the call's arguments and result.
#include "interp/parse/ProcParms.h"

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
// It points at the routine's handler in the library's kept list.
struct TLibraryHandler
{
    const std::function<void(TProcParms &)> *handler;
    // A failed call, or a run-time error it raises, ends the run with that error's text.
    void operator()(TBasicParser &engine, TProcParms &parms) const;
};

// A library's routines, made when it first registers them and registered again from the same
// list at every load, so that a load makes none of them anew.
class TLibraryRoutines
{
public:
    template<typename TMake> void Register(TBasicParser &engine, TMake make)
    {
        if (m_routines.empty())
            m_routines = make();
        registerAll(engine);
    }

private:
    void registerAll(TBasicParser &engine) const;

    // The engine's handlers point into the list: it never changes once made.
    THostRoutines m_routines;
};

// Marks a call that could not compute its result; the result is left unwritten.
inline void FailCall(TProcParms &parms, std::string text)
{
    parms.Ok = false;
    parms.ErrorText = std::move(text);
}

} // namespace interp
