#include "controls/RecycleBin.h"

#include "controls/StringLoader.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString binText(const char *key, const char *def)
{
    return getStr(QLatin1String(key), QStringLiteral("RecycleBin"), QLatin1String(def));
}

// The user's trash as the desktop keeps it, with its two folders, made when missing. Qt's move to
// the trash makes only the last folder of it, and without the user's data folder puts the two in
// the current folder instead.
bool makeHomeTrash(QString &reason)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || QDir::isRelativePath(data)) {
        reason = binText("STR_NoTrash", "There is no trash folder for this user.");
        return false;
    }
    const QDir trash(QDir(data).filePath(QStringLiteral("Trash")));
    for (const QString &folder : {QStringLiteral("files"), QStringLiteral("info")}) {
        if (!Paths::ensureFolder(trash.filePath(folder))) {
            reason = binText("STR_TrashNotMade", "The trash folder \"%1\" could not be made.")
                         .arg(trash.filePath(folder));
            return false;
        }
    }
    return true;
}

} // namespace

bool SendFileToRecycleBin(const QString &path, QWidget *owner, QString *errorText)
{
    Q_UNUSED(owner);
    QString reason;
    if (path.isEmpty())
        reason = binText("STR_NoFile", "No file was named.");
    else if (!QFileInfo::exists(path))
        reason = binText("STR_FileMissing", "The file \"%1\" does not exist.").arg(path);
    else if (makeHomeTrash(reason)) {
        QFile file(path);
        if (file.moveToTrash())
            return true;
        reason = binText("STR_NotMoved", "The file \"%1\" could not be moved to the trash: %2")
                     .arg(path, file.errorString());
    }
    if (errorText)
        *errorText = reason;
    return false;
}
