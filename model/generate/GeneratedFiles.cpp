/*
 * Derives the names of a generation's files from the settings file by swapping its extension, and
 * removes files by list. Since each name comes from the same replacement, the files share the
 * settings file's folder and base name.
 */
#include "model/generate/GeneratedFiles.h"

#include "model/devices/Datalogger.h"
#include "platform/FileWrites.h"

#include <QFileInfo>

namespace GeneratedFiles {

QString ProgramExtension(const TDatalogger *datalogger)
{
    return datalogger ? datalogger->Extension : QStringLiteral(".DLD");
}

QString WithExtension(const QString &fileName, const QString &extension)
{
    // Just the part after the last dot of the file name counts: "a.b.SET" keeps "a.b", and a dot
    // in a folder name is ignored. The extra 1 below drops the dot itself.
    const QString suffix = QFileInfo(fileName).suffix();
    const QString base
        = suffix.isEmpty() ? fileName : fileName.left(fileName.size() - suffix.size() - 1);
    return base + extension;
}

QString ProgramFile(const QString &settingsFile, const TDatalogger *datalogger)
{
    return WithExtension(settingsFile, ProgramExtension(datalogger));
}

QString SummaryFile(const QString &settingsFile)
{
    return WithExtension(settingsFile, QStringLiteral(".DEF"));
}

QStringList All(const QString &settingsFile, const TDatalogger *datalogger)
{
    return {ProgramFile(settingsFile, datalogger), SummaryFile(settingsFile),
        WithExtension(settingsFile, QStringLiteral(".FSL"))};
}

void Remove(const QStringList &files)
{
    for (const QString &file : files)
        FileWrites::Remove(file);
}

} // namespace GeneratedFiles
