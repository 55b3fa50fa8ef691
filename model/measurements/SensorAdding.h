#pragma once
// Adding a sensor from its definition file to the datalogger or to an attached device, as the
// sensors page does it, without a window: the sensor's "allocate" with its repetitions, and for an
// attached device not yet wired the device's own wiring first. Whatever fails gives back all it
// took: terminals, flags and input locations.
#include <QString>

#include <functional>

class TDevice;
class TMultiplexer;
class TSensor;

namespace SensorAdding {

struct TAddResult
{
    // The first sensor of the group; none when nothing was added.
    TSensor *sensor = nullptr;
    // How many sensors the group holds: fewer than asked for when a repetition did not fit.
    int added = 0;
    // Why nothing was tried, for the caller to show; script failures the runner shows itself.
    QString refusal;
};

// Adds reps sensors of the file (a bare name or a path) to the device: the first, then its
// repetitions. displayName names the sensor in the messages about missing room. accept, when
// given, sees the first sensor before any repetition is made (the sensor editor); false takes it
// away again.
TAddResult AddSensorFile(TDevice &device, const QString &file, int reps, const QString &displayName,
    const std::function<bool(TSensor &)> &accept = {});

// Runs the change (the sensor editor, a custom sensor's saved values) and returns its answer;
// when it renamed a result of the sensor, the outputs made under the old name follow, as after a
// rename through Edit. Outputs of names left as they were stay as "allocate" made them.
bool FollowRenames(TSensor &sensor, const std::function<bool()> &change);

// Empty when reps sensors of the file (a path) fit on the device, which queues the start channels
// of their requests; else why not: only count of them have room for a connection of the type on
// the device that ran short (for a sensor of an attached device, maybe the datalogger).
QString CheckRoomForReps(
    TDevice &device, const QString &path, int reps, int &count, QString &typeName);
// Wires the attached device to the datalogger with the wiring file that the sensor file names
// ("MuxFile"): its wiring sensor, added to the datalogger; none when that fails.
TSensor *WireDevice(TMultiplexer &device, const QString &sensorFile);
// Takes the wiring away again: the device stays in its place, unwired.
void UnwireDevice(TMultiplexer &device);

} // namespace SensorAdding
