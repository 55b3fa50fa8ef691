#include "interp/lib/files/DirectoryLibrary.h"

#include "interp/lib/PlugInSupport.h"
#include "interp/lib/RunTimeError.h"
#include "interp/lib/files/HostPath.h"
#include "interp/tables/TypeIds.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <deque>

namespace interp {

namespace {

constexpr size_t maxStatement = 255;
constexpr size_t maxFunctionName = 32;

// File attribute bits as scripts test them.
constexpr int readOnlyAttribute = 1;
constexpr int hiddenAttribute = 2;
constexpr int archiveAttribute = 32;

[[noreturn]] void failOn(const QString &what, const QString &path)
{
    throw EInOutError(QStringLiteral("%1: \"%2\"").arg(what, path));
}

// A routine that does something to the folder its argument names; result 0.
std::function<void(TProcParms &)> folderRoutine(
    bool (*action)(const QString &), const char *failure)
{
    return [action, failure](TProcParms &parms) {
        const QString path = HostPath(parms.GetParameter(1).GetAsString());
        if (path.isEmpty() || !action(path))
            failOn(QLatin1String(failure), path);
        parms.Result().SetAsByte(0);
    };
}

int attributesOf(const QFileInfo &file)
{
    int attributes = archiveAttribute;
    if (!file.isWritable())
        attributes |= readOnlyAttribute;
    if (file.fileName().startsWith(u'.'))
        attributes |= hiddenAttribute;
    return attributes;
}

// Date and time packed in 32 bits as the file routines give them: seconds in two-second steps,
// years from 1980 to 2107.
int32_t packedTimeOf(const QFileInfo &file)
{
    const QDateTime stamp = file.lastModified();
    const QDate date = stamp.date();
    const QTime time = stamp.time();
    const uint32_t year = uint32_t(std::clamp(date.year(), 1980, 2107) - 1980);
    const uint32_t packed = year << 25 | uint32_t(date.month()) << 21 | uint32_t(date.day()) << 16
        | uint32_t(time.hour()) << 11 | uint32_t(time.minute()) << 5 | uint32_t(time.second() / 2);
    return int32_t(packed);
}

// A string literal of the script language: quotes inside are doubled.
std::string quoted(const std::string &text)
{
    std::string literal = "\"";
    for (const char c : text) {
        literal += c;
        if (c == '"')
            literal += c;
    }
    return literal + "\"";
}

} // namespace

void TDirectoryLibrary::ForEachFile(std::string_view mask, std::string_view function, bool recurse)
{
    const std::string name(function.substr(0, std::min(function.size(), maxFunctionName)));
    const QFileInfo expanded(HostPath(mask));
    QString pattern = expanded.fileName();
    // "*.*" means every file, those without an extension too.
    if (pattern == QLatin1String("*.*"))
        pattern = QStringLiteral("*");
    std::deque<QString> folders {expanded.absolutePath() + u'/'};
    bool goOn = true;
    while (!folders.empty() && goOn) {
        const QDir folder(folders.front());
        folders.pop_front();
        if (recurse) {
            // Linked folders are not followed, so the walk ends even where links form a cycle.
            for (const QString &sub : folder.entryList(
                     QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden,
                     QDir::Name))
                folders.push_back(folder.filePath(sub) + u'/');
        }
        if (pattern.isEmpty())
            continue;
        const QFileInfoList files = folder.entryInfoList(
            {pattern}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        for (const QFileInfo &file : files) {
            std::string statement = name + "(" + quoted(ScriptText(file.filePath())) + ","
                + std::to_string(attributesOf(file)) + "," + std::to_string(packedTimeOf(file))
                + "," + std::to_string(file.size()) + ")";
            // A statement is a short string: a longer one is cut, and the engine reports the cut
            // statement as it reports any bad one, while the walk goes on.
            statement.resize(std::min(statement.size(), maxStatement));
            goOn = m_runner(statement);
            if (!goOn)
                break;
        }
    }
}

void TDirectoryLibrary::RegisterProcs()
{
    if (!m_runner) {
        m_runner = [&engine = *ScriptEngine](const std::string &statement) {
            engine.ExecuteStatement(statement);
            return engine.RunState() != TBasicInterpreter::Stopped
                && ResultSlot(engine, ty::Boolean).GetAsBoolean();
        };
    }
    m_routines.Register(*ScriptEngine, [this] { return Routines(); });
}

THostRoutines TDirectoryLibrary::Routines()
{
    return {
        {"function ChDir(s : string) : byte",
            folderRoutine(QDir::setCurrent, "Cannot change to folder")},
        {"function MKDir(s : string) : byte",
            folderRoutine(
                [](const QString &path) { return QDir().mkdir(path); }, "Cannot create folder")},
        {"function RmKDir(s : string) : byte",
            folderRoutine(
                [](const QString &path) { return QDir().rmdir(path); }, "Cannot remove folder")},
        {"function GetDir(d : byte) : string",
            [](TProcParms &parms) {
                // One tree of folders, whatever drive is asked for.
                parms.Result().SetAsString(ScriptText(QDir::currentPath()));
            }},
        {"procedure ForEachFile(mask : String, FuncName : String, recurse : boolean)",
            [this](TProcParms &parms) {
                ForEachFile(parms.GetParameter(1).GetAsString(),
                    parms.GetParameter(2).GetAsString(), parms.GetParameter(3).GetAsBoolean());
            }},
    };
}

} // namespace interp
