#include "model/KzPlugin.h"

namespace kzPlugin {

const std::vector<TKzHyperTerp::TRoutine> &ScriptApiRoutines()
{
    // Filled as the routines are built.
    static const std::vector<TKzHyperTerp::TRoutine> routines;
    return routines;
}

} // namespace kzPlugin
