#pragma once
// The three lamps of the ports-and-flags window, painted once: grey while no value is known or a
// switch is on its way, bright green for true, dark green for false.
#include <QIcon>

namespace BoolLamps {

enum Kind { Unset, True, False };

QIcon lamp(Kind kind);

} // namespace BoolLamps
