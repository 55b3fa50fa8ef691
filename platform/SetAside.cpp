/*
 * Renames a damaged file to a dated name in its own folder, so its contents remain available.
 */
#include "platform/SetAside.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace StoredFile {

QString SetAside(const QString &path, QString *error)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QFileInfo damaged(path);
    QString name = damaged.fileName() + QStringLiteral(".damaged-") + stamp;
    // The stamp counts whole seconds, so a second file in the same second needs a number.
    for (int n = 2; QFileInfo::exists(damaged.dir().filePath(name)); ++n)
        name = damaged.fileName() + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
    QFile file(path);
    // QFile::rename refuses a target that already exists, so a name taken since the check above is
    // not overwritten.
    if (file.rename(damaged.dir().filePath(name)))
        return name;
    if (error)
        *error = file.errorString();
    return {};
}

} // namespace StoredFile
