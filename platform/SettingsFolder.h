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

} // namespace SettingsFolder
