#include "controls/RecycleBin.h"

#include "controls/StringLoader.h"
#include "platform/Paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

const QString InfoSuffix = QStringLiteral(".trashinfo");
// Names a file may take in the trash beside others of its name: "old.dat", "old.dat-0001" ...
constexpr int MaxSameNames = 9999;

QString binText(const char *key, const char *def)
{
    return getStr(QLatin1String(key), QStringLiteral("RecycleBin"), QLatin1String(def));
}

// The user's trash as the desktop keeps it, with its two folders, made when missing.
bool makeHomeTrash(QDir &trash, QString &reason)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || QDir::isRelativePath(data)) {
        reason = binText("STR_NoTrash", "There is no trash folder for this user.");
        return false;
    }
    trash.setPath(QDir(data).filePath(QStringLiteral("Trash")));
    for (const QString &folder : {QStringLiteral("files"), QStringLiteral("info")}) {
        if (!Paths::ensureFolder(trash.filePath(folder))) {
            reason = binText("STR_TrashNotMade", "The trash folder \"%1\" could not be made.")
                         .arg(trash.filePath(folder));
            return false;
        }
    }
    return true;
}

bool taken(const QString &path)
{
    const QFileInfo entry(path);
    return entry.exists() || entry.isSymLink();
}

// Moves the file into the trash as the desktop's trash keeps files: the description of where it
// came from is made first, under a name no other file there has, which reserves that name for the
// file. Every name tried fits in a file name and their number is bounded, so the move ends
// whatever the trash holds; the file stays where it is when it cannot go.
bool moveIntoTrash(const QString &path, const QDir &trash, QString &reason)
{
    const QFileInfo source(path);
    const auto notMoved = [&](const QString &why) {
        reason = binText("STR_NotMoved", "The file \"%1\" could not be moved to the trash: %2")
                     .arg(path, why);
        return false;
    };
    for (int same = 0; same <= MaxSameNames; ++same) {
        const QString name = same == 0
            ? source.fileName()
            : QStringLiteral("%1-%2").arg(source.fileName()).arg(same, 4, 10, QLatin1Char('0'));
        if (QFile::encodeName(name + InfoSuffix).size() > NAME_MAX)
            return notMoved(binText("STR_NameTooLong", "its name is too long for the trash."));
        const QString target = trash.filePath(QStringLiteral("files/") + name);
        if (taken(target))
            continue;
        QFile info(trash.filePath(QStringLiteral("info/") + name + InfoSuffix));
        if (!info.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (taken(info.fileName()))
                continue;
            return notMoved(info.errorString());
        }
        const QByteArray description = "[Trash Info]\nPath="
            + QUrl::toPercentEncoding(source.absoluteFilePath(), "/") + "\nDeletionDate="
            + QDateTime::currentDateTime()
                  .toString(QStringLiteral("yyyy-MM-ddThh:mm:ss"))
                  .toLatin1()
            + '\n';
        if (info.write(description) != description.size() || !info.flush()) {
            const QString why = info.errorString();
            info.remove();
            return notMoved(why);
        }
        info.close();
        if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData())
            == 0)
            return true;
        const int error = errno;
        info.remove();
        return notMoved(error == EXDEV
                ? binText("STR_OtherDisk", "it is on another disk than the trash.")
                : QString::fromLocal8Bit(std::strerror(error)));
    }
    return notMoved(binText("STR_TooManyOfName", "the trash holds too many files of its name."));
}

} // namespace

bool SendFileToRecycleBin(const QString &path, QWidget *owner, QString *errorText)
{
    Q_UNUSED(owner);
    QString reason;
    QDir trash;
    if (path.isEmpty())
        reason = binText("STR_NoFile", "No file was named.");
    else if (!taken(path))
        reason = binText("STR_FileMissing", "The file \"%1\" does not exist.").arg(path);
    else if (makeHomeTrash(trash, reason) && moveIntoTrash(path, trash, reason))
        return true;
    if (errorText)
        *errorText = reason;
    return false;
}
