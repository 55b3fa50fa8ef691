#pragma once
// Runs one procedure of a sensor's or output's definition-file script for that measurement:
// keeps the script routines' context, commits or rolls back the input locations the run took
// and reports its errors. On it rest the adding of sensors and outputs.
#include <QString>

#include <functional>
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
    // Another run had not ended: a box it shows keeps the event loop turning, and what arrives
    // meanwhile must not run a second script on the interpreter it uses. Nothing was done.
    RunRefused = -4,
};

// A script run, or an addition of sensors, in progress, from its start to its end.
class TBusyScope
{
public:
    TBusyScope();
    ~TBusyScope();
    TBusyScope(const TBusyScope &) = delete;
    TBusyScope &operator=(const TBusyScope &) = delete;
};
bool Busy();
bool RunUnderWay();
// Does the work now when nothing is in progress, else after the outermost run or addition has
// ended, from the event loop, so that whoever started it has returned first.
void WhenIdle(std::function<void()> work);

// While a script waits for the user (a box it shows), its time limit stands still.
class TUserWait
{
public:
    TUserWait();
    ~TUserWait();
    TUserWait(const TUserWait &) = delete;
    TUserWait &operator=(const TUserWait &) = delete;
};

// The run state; the datalogger is the device the measurement belongs to, none runs nothing.
int RunMeasurementScript(const QString &procedure, TDevice *datalogger,
    TMeasurementBase &measurement, bool showMessages);
// The procedure a script gives for a unit of one of its measurements: the handle, "_" and the
// unit, every character but a letter or a digit made "_" ("Temp_Deg_F").
QString UnitProcedureName(const QString &handle, const QString &unit);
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
