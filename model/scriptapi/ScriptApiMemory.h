#pragma once
// What the script routines for memory and switches share with the rest of the generator: the
// star-4 table of array-based programs, renaming a result's input location and counting the
// references that sensors registered.
#include <QString>

class TDevice;
class TMeasurementBase;

namespace kzPlugin {

// Frees every slot; a new program and every array- or table-based generation start with it.
void ClearStar4Slots();
// The lowest free slot from 1 to 99; -1 when all are taken.
int FindFreeStar4Slot();
// Gives the location named oldName the new name, made unique once the old name is out of the way
// (so asking for the name it already has gives it back unchanged); returns the name given.
QString RenameInLoc(const QString &oldName, const QString &newName);
// The device's sensors, apart from repetition copies, that hold an enabled reference of the
// handle.
int CountReferences(const TDevice &device, const QString &handle);
// Walks the device's sensors as CountReferences counts them, adding each counted one to
// position; true as soon as the counted sensor is the measurement.
bool FindReferenceIndex(const TDevice &device, const TMeasurementBase *measurement, int &position,
    const QString &handle);

} // namespace kzPlugin
