#pragma once
// Reads what an array-based logger's program file says of the logger's data: the arrays it writes
// to final storage and what each value of them is. The file is a labels program of sections:
// "[Program]" with "ScanSeconds=", "[Measurements]" with "location=name,unit,what", and one
// "[Array N]" per array with "Every=" seconds and "position=name" per value. A value named
// "Year", "Day", "Hour_Minute" or "Seconds" is that part of the record's time; another is a
// measurement's name, alone (its sample) or followed by "_Avg", "_Max", "_Min", "_Tot" or "_Smp".
// What a measurement measures follows from its name and units (see TSimValueSource); its input
// location holds it.
#include "stand-ins/commserver/world/SimLogger.h"

#include <QByteArray>

#include <optional>

namespace commserver::SimArrayProgram {

// None when the text lists no array that a logger could write.
std::optional<TSimProgramData> read(const QByteArray &text);

} // namespace commserver::SimArrayProgram
