#include "platform/SettingsFolder.h"

#include "platform/Paths.h"
#include "platform/StationFileStem.h"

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
    return isProgramsOwnName(station) ? QStringLiteral(".station.ini") : QStringLiteral(".ini");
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
    return existing.isEmpty() ? folder + name : existing;
}

} // namespace SettingsFolder
