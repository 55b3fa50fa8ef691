/*
 * Loads a file's version resource into a table of texts and four numbers, and finds the folders
 * and shared registry values of a program. The constructor goes through SetFileName to
 * LoadFileInfo, and the getters read what that left behind. getWorkDir tries the command line, the
 * registry and a default in turn, and getIniDir builds on its result. The static registry
 * functions use no object state.
 */
#include "controls/VmrAppInfo.h"

#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/VersionResource.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// In the order of InfoIndex, because LoadFileInfo uses one index for both this table and FInfo. A
// name out of place would put its text under the wrong getter.
const char *const kInfoNames[]
    = {"CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright",
        "LegalTradeMarks", "OriginalFilename", "ProductName", "ProductVersion", "Comments"};

const QString kMakerKey = QStringLiteral("SOFTWARE\\Velmorr");

QStringList programArguments()
{
    return QCoreApplication::arguments().mid(1);
}

} // namespace

QString getCommandLineOptionValue(const QString &name, const QStringList &arguments)
{
    // Each argument is copied, since its prefix is cut off below.
    for (QString argument : arguments) {
        if (argument.isEmpty())
            continue;
        // "--" must be tested before "-": otherwise "--workdir=x" would keep a dash and its name
        // would not match.
        if (argument.startsWith(QStringLiteral("--")))
            argument.remove(0, 2);
        else if (argument.startsWith(u'/') || argument.startsWith(u'-'))
            argument.remove(0, 1);
        // Only the first '=' separates, so a value may contain more of them: "-workdir=/a=b" gives
        // "/a=b".
        const qsizetype equals = argument.indexOf(u'=');
        if (equals < 0)
            continue;
        if (argument.left(equals).compare(name, Qt::CaseInsensitive) == 0)
            return argument.mid(equals + 1);
    }
    return {};
}

QString getCommandLineOptionValue(const QString &name)
{
    return getCommandLineOptionValue(name, programArguments());
}

TVmrAppInfo::TVmrAppInfo(QObject *owner)
    : QObject(owner)
{
    SetFileName(QCoreApplication::applicationFilePath());
}

void TVmrAppInfo::SetFileName(const QString &file)
{
    FInfo[InfoFileName] = file;
    LoadFileInfo(file);
}

void TVmrAppInfo::LoadFileInfo(const QString &file)
{
    const std::optional<TVersionResource> resource = readVersionResource(file);
    FValid = resource.has_value();
    // Stops short of InfoFileName, so the name that SetFileName has just stored survives.
    for (int i = 0; i < InfoFileName; ++i)
        FInfo[i] = FValid ? resource->strings.value(QLatin1String(kInfoNames[i])) : QString();
    if (!FValid)
        return;
    if (const auto &numbers = resource->fixedFileVersion) {
        FMajorVer = (*numbers)[0];
        FMinorVer = (*numbers)[1];
        FReleaseVer = (*numbers)[2];
        FBuildVer = (*numbers)[3];
    }
    FInfo[InfoFileVersion] = QStringLiteral("%1.%2.%3.%4")
                                 .arg(FMajorVer)
                                 .arg(FMinorVer)
                                 .arg(FReleaseVer)
                                 .arg(FBuildVer);
}

QString TVmrAppInfo::ReadInfo(int index) const
{
    return index >= 0 && index < int(FInfo.size()) ? FInfo[index] : QString();
}

QString TVmrAppInfo::getFileVersionShort() const
{
    return QStringLiteral("%1.%2").arg(FMajorVer).arg(FMinorVer);
}

void TVmrAppInfo::setArguments(const QStringList &arguments)
{
    m_arguments = arguments;
    // A separate flag lets an empty list count as set; the program's own arguments are then
    // ignored.
    m_argumentsSet = true;
}

QString TVmrAppInfo::getWorkDir(const QString &product, const QString &version) const
{
    QString folder = getCommandLineOptionValue(
        QStringLiteral("workdir"), m_argumentsSet ? m_arguments : programArguments());
    // An option with nothing after the '=' also ends up here and falls through to the registry.
    if (folder.isEmpty())
        folder = getRegistryWorkDir(product, version);
    if (folder.isEmpty())
        folder = Paths::defaultWorkDir(product, version);
    folder = Paths::withTrailingDelimiter(folder);
    Paths::ensureFolder(folder);
    return folder;
}

QString TVmrAppInfo::getIniDir(const QString &product, const QString &version) const
{
    // getWorkDir creates the work folder on the way, so asking for the settings folder can create
    // both.
    const QString folder = Paths::settingsDir(getWorkDir(product, version));
    Paths::ensurePrivateFolder(folder);
    return folder;
}

QString TVmrAppInfo::getRegistryWorkDir(const QString &product, const QString &version)
{
    QString key;
    if (!OpenRegKey(product, version, &key))
        return {};
    return Registry::readString(Registry::LocalMachine, key, QStringLiteral("WorkDir"));
}

bool TVmrAppInfo::OpenRegKey(const QString &product, const QString &version, QString *key)
{
    const QString productKey = kMakerKey + u'\\' + product;
    // Existence alone decides: for "P" and "2.1" the key "P\2.1" is taken if present, even without
    // a WorkDir value, and "P" is then not looked at. The output is written only on success.
    for (const QString &candidate : {productKey + u'\\' + version, productKey}) {
        if (Registry::keyExists(Registry::LocalMachine, candidate)) {
            *key = candidate;
            return true;
        }
    }
    return false;
}

int TVmrAppInfo::getLanguageID()
{
    return Registry::readInteger(Registry::CurrentUser, kMakerKey, QStringLiteral("Language"), 0);
}

bool TVmrAppInfo::setLanguageID(int id)
{
    return Registry::writeInteger(Registry::CurrentUser, kMakerKey, QStringLiteral("Language"), id);
}

QString TVmrAppInfo::getCommonAppExe(const QString &name)
{
    const QString key = QStringLiteral("\\Software\\Velmorr\\") + name;
    if (!Registry::keyExists(Registry::LocalMachine, key))
        return {};
    const QString folder = Paths::withTrailingDelimiter(
        Registry::readString(Registry::LocalMachine, key, QStringLiteral("AppDir")));
    const QString executable
        = Registry::readString(Registry::LocalMachine, key, QStringLiteral("Executable"));
    return folder.isEmpty() ? folder + executable : Paths::programFile(executable, folder);
}

QString TVmrAppInfo::getExeBaseName()
{
    // Only the last extension goes: "tool.v2.exe" gives "tool.v2".
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}
