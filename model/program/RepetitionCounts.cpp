#include "model/program/RepetitionCounts.h"

#include "model/devices/Datalogger.h"
#include "model/devices/Multiplexer.h"
#include "model/measurements/Sensor.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace RepetitionCounts {

namespace {

// The size of each group of the device, by its first sensor: the first and its repetitions, those
// that name it as their parent and those that follow it in the list (a converted older program
// may name no parent). In one pass over the list, as an older program may hold thousands.
std::vector<std::pair<TSensor *, int>> groupSizes(const TDevice &device)
{
    std::unordered_map<int, int> naming;
    for (const auto &sensor : device.Sensors)
        if (sensor->Duplicate)
            ++naming[sensor->ParentSensorID];
    std::vector<std::pair<TSensor *, int>> sizes;
    for (std::size_t index = 0; index < device.Sensors.size(); ++index) {
        TSensor &first = *device.Sensors[index];
        if (first.Duplicate)
            continue;
        const auto named = naming.find(first.SensorID);
        int size = 1 + (named == naming.end() ? 0 : named->second);
        // Those that follow it and name another sensor, or none.
        for (std::size_t next = index + 1;
             next < device.Sensors.size() && device.Sensors[next]->Duplicate; ++next)
            if (device.Sensors[next]->ParentSensorID != first.SensorID)
                ++size;
        sizes.emplace_back(&first, size);
    }
    return sizes;
}

// Each group whose count is not its size, until the visit returns false.
void forEachMismatch(const TDatalogger &datalogger,
    const std::function<bool(const TDevice &, TSensor &, int)> &visit)
{
    std::vector<const TDevice *> devices {&datalogger};
    for (const auto &device : datalogger.Multiplexers)
        devices.push_back(device.get());
    for (const TDevice *device : devices) {
        for (const auto &[first, size] : groupSizes(*device)) {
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
