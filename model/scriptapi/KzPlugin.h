#pragma once
// The sensor script API: the host routines through which definition-file scripts query and fill
// the program model.
#include "model/scriptapi/KzHyperTerp.h"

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

// A request for one channel of the interpreter's current device, recorded on the current sensor.
struct TConnectionRequest
{
    // A channel type of the device, or "dummy" and "dont care", which take no terminal.
    QString type {};
    QString handle {};
    // The first and second terminal's wire: a colour, or "caption,colour".
    QString wire1 {};
    QString wire2 {};
    // -1 asks for the first free channel of the type.
    int channel = -1;
    // The part of each terminal the connection takes.
    double share = 1.0;
    // The other device of a special connection from the datalogger.
    QString gpLabel {};
    int jumperId = 0;
    // Who made the terminal use (TConnectorAttribute's kinds).
    int kind = 100;
};
// The channel connected, or the one asked for or found when none was (0 when none was found).
// A failed request ends the script run.
int RequestConnection(const TConnectionRequest &request);
// The card slot of the datalogger terminal that the wiring sensor of the device being generated
// took under the handle; 0 when there is none.
int FindWiringSlot(const QString &handle);

} // namespace kzPlugin
