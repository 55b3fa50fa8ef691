#pragma once
// Runs one procedure of a sensor's or output's definition-file script for that measurement:
// keeps the script routines' context, commits or rolls back the input locations the run took
// and reports its errors. On it rest the adding of sensors and outputs.
#include <QString>

#include <memory>

class TDevice;
class TMeasurementBase;
class TOutput;
class TSensor;

namespace Kzscript {

// Run states besides the status the script routines leave.
enum : int {
    Ran = 0,
    NothingToRun = -1,
    RaisedError = -2,
    // The script did not end within the session's time limit and was stopped.
    TimedOut = -3,
    InterpreterError = 5,
    FileMissing = 6,
};

// The run state; the datalogger is the device the measurement belongs to, none runs nothing.
int RunMeasurementScript(const QString &procedure, TDevice *datalogger,
    TMeasurementBase &measurement, bool showMessages);
// The new sensor, held by the device; none when its "allocate" failed.
TSensor *AddSensor(TDevice &device, const QString &fileName);
// The output, held by the sensor from now on; none, and the output freed, when its "allocate"
// failed.
TOutput *AddOutput(TSensor &sensor, std::unique_ptr<TOutput> output);
// Allocates the outputs queued when it starts, up to the first that fails.
void AllocateQueuedOutputs(TSensor &sensor);
// The interpreter's error event.
void ScriptErrorHandler(const QString &text);
QString FormatScriptError(const QString &file, int line, const QString &message);

} // namespace Kzscript
