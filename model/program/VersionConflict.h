#pragma once
// Why the generator cannot go on because of a version: a definition file of another version than
// the program recorded, or a program file of a newer generator. The texts are made here; the
// window shows them.
#include <QString>
#include <QStringList>

class TMeasurementBase;
class TSensor;

namespace VersionConflict {

// The sensor's or output's definition file was found with the detected version text; "-" means
// the file asks for a newer generator.
QStringList SensorLines(const TSensor &sensor, const QString &detectedVersion);
QStringList OutputLines(const TMeasurementBase &output, const QString &detectedVersion);
// The program file was made by a generator of that version.
QStringList NoOpenLines(const QString &fileName, const QString &version);

} // namespace VersionConflict
