#pragma once
// The settings folder holds the programs' own settings files beside one file per station, named
// after the station. Names are compared there without regard to letter case, so a station named
// like one of the programs' files would take that file: its settings would land in the program's,
// and its delete or rename would carry the program's settings away.
#include <QString>
#include <QStringList>

namespace SettingsFolder {

// The set-up wizard's own file.
extern const QString WizardFile;

// Every file the programs keep for themselves in the folder.
const QStringList &programsOwnFiles();

// Whether a station of this name would name one of them.
bool isProgramsOwnName(const QString &station);

// The station's settings file, without folder: its file stem + ".ini", or for a name of the
// programs' own files its name + ".station.ini", which no stem reaches (a full stop in a name is
// escaped in its stem).
QString stationFileName(const QString &station);

// The station's settings file in the settings folder of the work folder: the one there already
// under another letter case of its name, or under the whole stem of a name too long for its own
// stem (as such a file was named before), else the file named as above.
QString stationFile(const QString &workDir, const QString &station);

// A station's settings file holds the settings of one device: the window keeps its id in it.
// Makes the file the device's: a file that holds another device's settings goes aside to the
// name kept for that device, and the device's own file, when one was put aside so, takes its
// place. So a station of a default network loaded in place of a damaged or missing map never
// writes into the settings of the map's station of its name, and the map put back finds them as
// they were. A file that names no device (an earlier version's) is taken as it is.
void claimStationFile(const QString &file, quint32 deviceId);

// The settings files in the folder of those devices, in a station's place or put aside.
QStringList filesOfDevices(const QString &folder, const QList<quint32> &ids);

} // namespace SettingsFolder
