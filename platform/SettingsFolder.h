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
// they were. A file that names no device (an earlier version's) is taken as it is, except by a
// device standing in for the map's station of its name: it goes aside (under the name kept for
// device 0) and comes back to the first station not standing in that claims the name.
void claimStationFile(const QString &file, quint32 deviceId, bool standingIn = false);

// The settings files in the folder of those devices, in a station's place or put aside.
QStringList filesOfDevices(const QString &folder, const QList<quint32> &ids);

// Puts the files that name no device, set aside while a default network stood in for the map,
// back in their places where those are free: the map put back finds them as they were.
void restoreUnclaimed(const QString &folder);

// The station's settings file (as stationFile finds it) when it holds that device's settings: it
// names the device, or it names none and has the station's name in its letter case. Empty
// otherwise, so that a station that leaves never takes a file of another station along.
QString ownStationFile(const QString &workDir, const QString &station, quint32 deviceId);

// What moving a station's settings file to its new name did.
struct TMove
{
    // A file found under the new name that had to be set aside: its name and the name it is kept
    // as (without folder); empty when none was there.
    QString stray;
    QString setAside;
    // Why the station's file or the one under the new name could not move; empty when it did.
    QString error;
};

// Moves the file to the station's file of its new name. A file there already is none of the
// map's stations' (the name was free): one that names a device goes to the name kept for that
// device, as claimStationFile puts it, any other (written by hand, a leftover) is set aside as a
// damaged stored file is. Neither is ever written over or taken as the station's.
TMove moveStationFile(const QString &file, const QString &workDir, const QString &newName);

} // namespace SettingsFolder
