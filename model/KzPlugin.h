#pragma once
// The sensor script API: the host routines through which definition-file scripts query and fill
// the program model.
#include "model/KzHyperTerp.h"

class TOutput;

namespace kzPlugin {

// The routine table, in registration order.
const std::vector<TKzHyperTerp::TRoutine> &ScriptApiRoutines();

// The output becomes the current output of the scripts, its parent sensor the current sensor.
void SetCurrentOutput(TOutput *output);

} // namespace kzPlugin
