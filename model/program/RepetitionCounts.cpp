#include "model/program/RepetitionCounts.h"

#include "model/devices/Datalogger.h"
#include "model/devices/Multiplexer.h"
#include "model/measurements/Sensor.h"

#include <algorithm>

namespace RepetitionCounts {

namespace {

// The group's first sensor and its repetitions: those that name it as their parent, and those
// that follow it in the list (a converted older program may name no parent).
int groupSize(const TDevice &device, const TSensor &first)
{
    int size = 1;
    bool following = false;
    for (const auto &sensor : device.Sensors) {
        following = sensor.get() == &first || (following && sensor->Duplicate);
        if (sensor->Duplicate && (following || sensor->ParentSensorID == first.SensorID))
            ++size;
    }
    return size;
}

QString deviceMismatch(const TDevice &device)
{
    for (const auto &first : device.Sensors) {
        if (first->Duplicate)
            continue;
        const int size = groupSize(device, *first);
        // A count below one measures one sensor, as generating reads it.
        if (std::max(first->Reps, 1) != size)
            return QStringLiteral("The sensor \"%1\" has the repetition count %2, but the %3 "
                                  "holds %4 of its group.")
                .arg(first->ShortName)
                .arg(first->Reps)
                .arg(device.Name)
                .arg(size);
    }
    return {};
}

} // namespace

QString Mismatch(const TDatalogger &datalogger)
{
    QString mismatch = deviceMismatch(datalogger);
    for (const auto &device : datalogger.Multiplexers) {
        if (mismatch.isEmpty())
            mismatch = deviceMismatch(*device);
    }
    return mismatch;
}

} // namespace RepetitionCounts
