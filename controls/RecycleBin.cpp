#include "controls/RecycleBin.h"

#include <QFile>
#include <QFileInfo>

bool SendFileToRecycleBin(const QString &path, QWidget *owner, QString *errorText)
{
    Q_UNUSED(owner);
    QString reason;
    if (path.isEmpty())
        reason = QStringLiteral("No file was named.");
    else if (!QFileInfo::exists(path))
        reason = QStringLiteral("The file \"%1\" does not exist.").arg(path);
    else {
        QFile file(path);
        if (file.moveToTrash())
            return true;
        reason = QStringLiteral("The file \"%1\" could not be moved to the trash: %2")
                     .arg(path, file.errorString());
    }
    if (errorText)
        *errorText = reason;
    return false;
}
