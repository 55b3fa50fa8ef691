#pragma once
// The variable operations of scripts: running a statement text, stepping a numeric variable
// and reading an array's declared bounds.
#include "interp/engine/PlugIn.h"
#include "interp/lib/HostRoutine.h"
#include "interp/parse/ProcParms.h"

namespace interp {

class TVarLibrary : public THyperTerpPlugIn
{
public:
    // evaluate(cmd) runs its text as a statement of the running script.
    void RegisterProcs() override;
    // INC, DEC, LOWBOUND (LOW) and HIGHBOUND (HIGH).
    void RegisterCommands() override;

    // Adds the amount to the variable: REAL exactly, the integer types the amount truncated
    // toward zero, wrapping around in their width. 12 for a variable of another type.
    static int Step(TParameter &variable, double amount);

private:
    TLibraryRoutines m_routines;
};

} // namespace interp
