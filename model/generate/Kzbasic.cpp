/*
 * Keeps the chosen precompiler's name in the ini file and finds compiler programs in a folder
 * named by the registry. Just the file name is saved; the folder is worked out anew at each lookup
 * and depends on the current datalogger, so the same choice can lead to different paths.
 */
#include "model/generate/Kzbasic.h"

#include "model/Kzmisc.h"
#include "model/devices/Datalogger.h"
#include "model/scriptapi/KzSession.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace kzbasic {

namespace {

const QString choiceSection = QStringLiteral("TMain");
const QString choiceKey = QStringLiteral("QL1PreCompiler");

// The name without any folder, whichever separator the name was written with.
QString namePart(const QString &fileName)
{
    // Without a separator lastIndexOf gives -1, and adding 1 makes it 0, which keeps the whole
    // name.
    return fileName.mid(fileName.lastIndexOf(QRegularExpression(QStringLiteral("[/\\\\]"))) + 1);
}

// Windows program names end in ".EXE"; ours have no extension.
QString baseName(const QString &fileName)
{
    return fileName.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) ? fileName.chopped(4)
                                                                         : fileName;
}

} // namespace

void SavePrecompilerChoice(const QString &fileName)
{
    TKzSession::Instance().IniFile().writeString(choiceSection, choiceKey, namePart(fileName));
}

QString LoadPrecompilerChoice()
{
    return TKzSession::Instance().IniFile().readString(choiceSection, choiceKey);
}

QString CompilerFolder()
{
    const TDatalogger *datalogger = TKzSession::Instance().CurrentDatalogger;
    // No open datalogger counts as not being of the QL1 series.
    const bool ql1 = datalogger && Kzmisc::IsQL1Series(datalogger->Name);
    const QString folder
        = Registry::readString(Registry::LocalMachine, QStringLiteral("Software\\Velmorr"),
            ql1 ? QStringLiteral("QL1Compilers") : QStringLiteral("Compilers"));
    // The registry folder gets a trailing delimiter because GetCompilerPath joins folder and name
    // directly.
    return folder.isEmpty() ? Kzmisc::DataFilePath(QString())
                            : Paths::withTrailingDelimiter(folder);
}

QString GetCompilerPath(const QString &fileName)
{
    const QString folder = CompilerFolder();
    const QString name = namePart(fileName);
    // Without the folder the bare name is returned.
    if (!QFileInfo(folder).isDir())
        return name;
    const QString found = Paths::programFile(name, folder);
    // A program that is not found still yields a path in the folder, so a result is no proof that
    // the file exists.
    return QFileInfo::exists(found) ? found : folder + name;
}

QStringList CompilerNames()
{
    QStringList names;
    const QFileInfoList files
        = QDir(CompilerFolder()).entryInfoList(QDir::Files | QDir::Executable, QDir::Name);
    for (const QFileInfo &file : files) {
        // Listed names are in lower case, so the prefix test also accepts "QL1Comp.EXE", listed as
        // "ql1comp".
        const QString name = ListedName(file.fileName());
        if (name.startsWith(QLatin1String("ql1comp")))
            names << name;
    }
    // Sorted again because lower case and the dropped extension can change the folder's order:
    // "ql1comp-2.exe" comes before "ql1comp.exe", but "ql1comp" before "ql1comp-2".
    names.sort();
    return names;
}

QString ListedName(const QString &fileName)
{
    return baseName(namePart(fileName)).toLower();
}

} // namespace kzbasic
