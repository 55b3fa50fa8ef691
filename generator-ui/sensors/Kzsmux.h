#pragma once
// The checks the sensors page makes before a sensor file is added to a device: whether it may be
// added at all, how many copies the user wants, and whether that many fit. Refusals are shown to
// the user here.
#include <QString>

class TDevice;

namespace kzsmux {

// False for a file name without name part (silently), a missing file and a sensor that must be
// alone on a device that holds sensors.
bool CanAddSensorFile(TDevice &device, const QString &fileName);
// The count asked for when the file lets the user repeat the sensor, else 1; 0 when cancelled.
// Without a known room (roomKnown false: the file counts no connection) the user may ask for up
// to 99; with no room left, for none.
int AskSensorReps(const QString &fileName, const QString &sensorName, int initial, int maximum,
    bool roomKnown = true);
// Whether that many of the file's sensors fit side by side; when not, says so with the count
// that fits and the kind of connection that ran short.
bool ConfirmRoomForReps(
    TDevice &device, const QString &fileName, int reps, int &count, QString &typeName);

} // namespace kzsmux
