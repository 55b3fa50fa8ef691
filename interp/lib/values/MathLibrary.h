#pragma once
// The arithmetic functions of scripts. Arguments outside a function's domain fail the call;
// results without a finite value, or beyond a LONGINT, end the run with a run-time error.
#include "interp/engine/PlugIn.h"
#include "interp/lib/HostRoutine.h"

namespace interp {

class TMathLibrary : public THyperTerpPlugIn
{
public:
    static constexpr const char *piName = "pi";
    static constexpr double pi = 3.141592653589793;

    void RegisterProcs() override;
    void RegisterConstants() override;
    THostRoutines Routines();

    // From 0 to limit - 1; 0 for a limit of 0 or less. The same sequence in every engine.
    int32_t Random(int32_t limit);

private:
    uint32_t m_seed = 0;
    TLibraryRoutines m_routines;
};

} // namespace interp
