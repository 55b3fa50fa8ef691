#pragma once
// The files a generation makes beside the program's settings file: the datalogger program, with
// the extension its datalogger's definition gives, the summary (".DEF") and the final-storage
// labels (".FSL"). The generators, the results page and the program take their names from here,
// so the page never names a file the generator did not write, nor deletes one of another name.
#include <QString>
#include <QStringList>

class TDatalogger;

namespace GeneratedFiles {

// The datalogger's own extension, as its definition gives it (an empty one stays empty);
// ".DLD" without a datalogger.
QString ProgramExtension(const TDatalogger *datalogger);

// The file name with its last extension replaced (one without an extension gets it appended).
QString WithExtension(const QString &fileName, const QString &extension);

// The datalogger program generated for the settings file.
QString ProgramFile(const QString &settingsFile, const TDatalogger *datalogger);
QString SummaryFile(const QString &settingsFile);

// The program, summary and labels a generation for the settings file writes.
QStringList All(const QString &settingsFile, const TDatalogger *datalogger);

// Removes them; what a failed generation leaves is no program that could be sent.
void Remove(const QStringList &files);

} // namespace GeneratedFiles
