#include "model/program/RepetitionCounts.h"

#include "model/devices/Datalogger.h"
#include "model/devices/Multiplexer.h"
#include "model/measurements/Sensor.h"

#include <algorithm>
#include <functional>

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

// Each group whose count is not its size, until the visit returns false.
void forEachMismatch(const TDatalogger &datalogger,
    const std::function<bool(const TDevice &, TSensor &, int)> &visit)
{
    std::vector<const TDevice *> devices {&datalogger};
    for (const auto &device : datalogger.Multiplexers)
        devices.push_back(device.get());
    for (const TDevice *device : devices) {
        for (const auto &first : device->Sensors) {
            if (first->Duplicate)
                continue;
            const int size = groupSize(*device, *first);
            // A count below one measures one sensor, as generating reads it.
            if (std::max(first->Reps, 1) != size && !visit(*device, *first, size))
                return;
        }
    }
}

QString mismatchText(const TDevice &device, const TSensor &first, int size)
{
    return QStringLiteral("The sensor \"%1\" has the repetition count %2, but the %3 holds %4 of "
                          "its group.")
        .arg(first.ShortName)
        .arg(first.Reps)
        .arg(device.Name)
        .arg(size);
}

} // namespace

QString Mismatch(const TDatalogger &datalogger)
{
    QString mismatch;
    forEachMismatch(datalogger, [&mismatch](const TDevice &device, TSensor &first, int size) {
        mismatch = mismatchText(device, first, size);
        return false;
    });
    return mismatch;
}

QStringList FitToGroups(TDatalogger &datalogger)
{
    QStringList fitted;
    forEachMismatch(datalogger, [&fitted](const TDevice &device, TSensor &first, int size) {
        fitted.append(
            mismatchText(device, first, size) + QStringLiteral(" It now counts %1.").arg(size));
        first.Reps = size;
        return true;
    });
    return fitted;
}

} // namespace RepetitionCounts
