/*
 * Walks a tree and compares exact mode bits, judging a symbolic link itself and not its target.
 */
#include "tests/support/PrivateTree.h"

#include <QDirIterator>
#include <QFile>

#include <sys/stat.h>

QStringList notPrivate(const QString &root)
{
    QStringList found;
    const auto check = [&](const QString &path) {
        struct stat entry
        {
        };
        if (::lstat(QFile::encodeName(path).constData(), &entry) != 0) {
            found << path + " (gone)";
            return;
        }
        // The mask keeps the setuid, setgid and sticky bits, so a folder at 02700 is reported.
        const mode_t access = entry.st_mode & 07777;
        // Links and sockets are neither folder nor regular file and pass.
        if (S_ISDIR(entry.st_mode) ? access != 0700 : S_ISREG(entry.st_mode) && access != 0600)
            found << QStringLiteral("%1 %2").arg(access, 0, 8).arg(path);
    };
    check(root);
    QDirIterator entries(root,
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (entries.hasNext())
        check(entries.next());
    return found;
}
