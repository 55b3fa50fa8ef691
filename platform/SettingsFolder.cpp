/*
 * Decides which settings file belongs to which station and device. A file records its device's id
 * under OwnerSection and OwnerKey; when another device takes over the station's name, the file
 * moves to an aside name ending in that id, and comes back when its device claims the name again.
 * Id 0 stands for a file nobody has claimed. Files that cannot go to an aside name are handed to
 * StoredFile::SetAside.
 */
#include "platform/SettingsFolder.h"

#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/SetAside.h"
#include "platform/StationFileStem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace SettingsFolder {

const QString WizardFile = QStringLiteral("ZephWizard.ini");

const QStringList &programsOwnFiles()
{
    // The main application's (its product name), the set-up wizard's, and the program
    // generator's, whose settings folder is this one when both programs share a work folder.
    static const QStringList files {
        QStringLiteral("ORVANE.ini"), WizardFile, QStringLiteral("OrvaneKZWin.INI")};
    return files;
}

bool isProgramsOwnName(const QString &station)
{
    for (const QString &file : programsOwnFiles())
        if (QFileInfo(file).completeBaseName().compare(station, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

namespace {

QString suffixOf(const QString &station)
{
    // Files are looked up without regard to case, so a station sharing a program's name in any
    // case gets a different ending and cannot land on that program's settings.
    return isProgramsOwnName(station) ? QStringLiteral(".station.ini") : QStringLiteral(".ini");
}

const QString OwnerSection = QStringLiteral("Main");
const QString OwnerKey = QStringLiteral("DeviceId");
const QString AsideMark = QStringLiteral(".device-");

quint32 ownerOf(const QString &file)
{
    // An id that is empty or not a number reads as 0, which the functions below treat as
    // unclaimed.
    return quint32(TIniFile(file).readString(OwnerSection, OwnerKey).toULong());
}

// Where a device's settings file goes while another device has its station's name.
QString asideFile(const QString &file, quint32 deviceId)
{
    return file + AsideMark + QString::number(deviceId);
}

} // namespace

QString stationFileName(const QString &station)
{
    return stationFileStem(station) + suffixOf(station);
}

QString stationFile(const QString &workDir, const QString &station)
{
    const QString folder = Paths::settingsDir(workDir);
    const QString name = stationFileName(station);
    QString existing = Paths::findNoCase(folder, name);
    // Before long stems were shortened, a name too long for its stem had its settings under its
    // whole stem when that fitted in a file name; the file stays the station's.
    if (const QString whole = fileStem(station, FileNameBytes) + suffixOf(station);
        existing.isEmpty() && whole != name)
        existing = Paths::findNoCase(folder, whole);
    // An existing file keeps the spelling it has on disc; otherwise this is the path a new one
    // will get.
    return existing.isEmpty() ? folder + name : existing;
}

// Makes the file the device's. If device 7 claims "X.ini" owned by 5, it becomes "X.ini.device-5",
// an existing "X.ini.device-7" returns to "X.ini", and id 7 is written. An unclaimed file is
// adopted where it lies, unless standingIn is set: then it waits as "X.ini.device-0".
void claimStationFile(const QString &file, quint32 deviceId, bool standingIn)
{
    if (QFileInfo::exists(file)) {
        const quint32 owner = ownerOf(file);
        if (owner == deviceId)
            return;
        // A file there already under the owner's aside name is never written over.
        if ((owner != 0 || standingIn) && !QFile::rename(file, asideFile(file, owner)))
            StoredFile::SetAside(file);
    }
    // The order matters: the device's own earlier file comes first, and the unclaimed one is taken
    // only when there is none and the device is not standing in.
    if (!QFileInfo::exists(file) && !QFile::rename(asideFile(file, deviceId), file) && !standingIn)
        QFile::rename(asideFile(file, 0), file);
    // Needed on each path that gets here: an adopted file still has no owner, and a new one has no
    // id yet.
    TIniFile(file).writeString(OwnerSection, OwnerKey, QString::number(deviceId));
}

QStringList filesOfDevices(const QString &folder, const QList<quint32> &ids)
{
    QStringList files;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files)) {
        const QString file = dir.filePath(name);
        const qsizetype aside = name.lastIndexOf(AsideMark);
        quint32 owner = 0;
        // An aside file is judged by the number in its name alone. Further text after the number
        // makes it unreadable and gives 0, which leaves the file out.
        if (aside > 0)
            owner = name.mid(aside + AsideMark.size()).toUInt();
        else if (name.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive))
            owner = ownerOf(file);
        if (owner != 0 && ids.contains(owner))
            files << file;
    }
    return files;
}

void restoreUnclaimed(const QString &folder)
{
    const QDir dir(folder);
    // With an empty file name this yields just the ending, ".device-0", which serves both as the
    // search pattern and as the length to cut off.
    const QString unclaimed = asideFile(QString(), 0);
    for (const QString &name : dir.entryList({'*' + unclaimed}, QDir::Files)) {
        const QString place = dir.filePath(name.chopped(unclaimed.size()));
        // A file that holds the place by now keeps it, and the unclaimed one stays aside.
        if (!QFileInfo::exists(place))
            QFile::rename(dir.filePath(name), place);
    }
}

QString ownStationFile(const QString &workDir, const QString &station, quint32 deviceId)
{
    const QString file = stationFile(workDir, station);
    if (!QFileInfo::exists(file))
        return {};
    const quint32 owner = ownerOf(file);
    // The lookup ignores case, so an unclaimed file may belong to a station spelled differently;
    // it counts as this station's only if its name matches exactly. A recorded id settles the
    // matter without the name.
    const QString name = QFileInfo(file).fileName();
    const bool named = name == stationFileName(station)
        || name == fileStem(station, FileNameBytes) + suffixOf(station);
    return (owner == 0 ? named : owner == deviceId) ? file : QString();
}

TMove moveStationFile(const QString &file, const QString &workDir, const QString &newName)
{
    TMove move;
    const QString target = Paths::settingsDir(workDir) + stationFileName(newName);
    const QString found = stationFile(workDir, newName);
    // When only the case of the name changes, the search finds the very file being moved, which
    // must not be treated as a stray.
    if (QFileInfo::exists(found) && QFileInfo(found) != QFileInfo(file)) {
        const quint32 owner = ownerOf(found);
        QFile stray(found);
        // A stray with a known owner goes to that device's aside name and is not reported. If it
        // has no owner, or that name is taken, it is set aside as damaged files are and named in
        // the result; should this fail too, the device's own file stays where it was.
        if (owner == 0 || !stray.rename(asideFile(found, owner))) {
            move.stray = QFileInfo(found).fileName();
            move.setAside = StoredFile::SetAside(found, &move.error);
            if (move.setAside.isEmpty())
                return move;
        }
    }
    QFile own(file);
    if (!own.rename(target))
        move.error = own.errorString();
    return move;
}

} // namespace SettingsFolder
