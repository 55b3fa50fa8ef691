#pragma once
// The sensor script API: the host routines through which definition-file scripts query and fill
// the program model.
#include "model/KzHyperTerp.h"

namespace kzPlugin {

// The routine table, in registration order.
const std::vector<TKzHyperTerp::TRoutine> &ScriptApiRoutines();

} // namespace kzPlugin
