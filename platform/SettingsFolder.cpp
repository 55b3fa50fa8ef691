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

QString stationFileName(const QString &station)
{
    return stationFileStem(station)
        + (isProgramsOwnName(station) ? QStringLiteral(".station.ini") : QStringLiteral(".ini"));
}

QString stationFile(const QString &workDir, const QString &station)
{
    const QString folder = Paths::settingsDir(workDir);
    const QString name = stationFileName(station);
    const QString existing = Paths::findNoCase(folder, name);
    return existing.isEmpty() ? folder + name : existing;
}

} // namespace SettingsFolder
