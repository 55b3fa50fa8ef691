/*
 * Gives access to the script routine table and sets the interpreter's running output.
 */
#include "model/KzPlugin.h"

#include "model/KzSession.h"
#include "model/Output.h"

namespace kzPlugin {

const std::vector<TKzHyperTerp::TRoutine> &ScriptApiRoutines()
{
    // Filled as the routines are built.
    static const std::vector<TKzHyperTerp::TRoutine> routines;
    return routines;
}

void SetCurrentOutput(TOutput *output)
{
    TKzHyperTerp &terp = TKzSession::Instance().Interpreter();
    terp.CurrentOutput = output;
    // A null output clears the sensor as well, so no earlier parent stays current.
    terp.CurrentSensor = output ? output->ParentSensor() : nullptr;
}

} // namespace kzPlugin
