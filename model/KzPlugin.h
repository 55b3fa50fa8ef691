#pragma once
// The sensor script API: the host routines through which definition-file scripts query and fill
// the program model.
#include "model/KzHyperTerp.h"

#include <memory>

class TAttribute;
class TDevice;
class TMeasurementBase;
class TOutput;
class TSensor;

namespace kzPlugin {

// The routine table, in registration order.
const std::vector<TKzHyperTerp::TRoutine> &ScriptApiRoutines();

// The calling context of the interpreter: the device requests are made on, the sensor and the
// output whose script runs. The running measurement is the output when there is one, else the
// sensor.
void SetCurrentDevice(TDevice *device);
TDevice *GetCurrentDevice();
void SetCurrentSensor(TSensor *sensor);
TSensor *GetCurrentSensor();
// The output becomes the current output of the scripts, its parent sensor the current sensor.
void SetCurrentOutput(TOutput *output);
TOutput *GetCurrentOutput();
TMeasurementBase *GetCurrentMeasurement();

// The attribute a script names: an output's script sees only the output's own attributes; a
// sensor's script sees the sensor's, an array's aliases right after the array, and then, while
// an attached device's scripts are generated, those of the device's wiring sensor.
TAttribute *FindAttribute(const QString &handle);
// The running measurement takes the attribute; none, and the attribute freed, without one.
TAttribute *AddAttribute(std::unique_ptr<TAttribute> attribute);
// At the 0-based position, or at the end for a position outside the list.
TAttribute *InsertAttribute(std::unique_ptr<TAttribute> attribute, int position);

// Ends the script run under way when the status tells of a failure.
void CheckStatus();

// The datalogger's sensor that wires the device to it; none for no device or no wiring.
TSensor *FindMuxWiringSensor(const TDevice *device);

} // namespace kzPlugin
