/*
 * Builds folder paths, creates folders with access for their user alone, and finds files whose
 * names were written for a system that ignores letter case. The functions build on each other:
 * fromWindows changes the separators, withTrailingDelimiter makes a folder ready for a name to be
 * appended, and programFile turns a Windows name into candidates that findNoCase looks up.
 */
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace Paths {

QString withTrailingDelimiter(const QString &folder)
{
    // Adding a '/' to an empty folder would turn it into the root of the file system.
    if (folder.isEmpty())
        return folder;
    QString result = folder;
    // The loop stops at one character, so "///" ends as "/" while "a//" becomes "a" and gets its
    // single '/' back below.
    while (result.size() > 1 && result.endsWith(u'/'))
        result.chop(1);
    return result == QStringLiteral("/") ? result : result + u'/';
}

QString fromWindows(const QString &relativePath)
{
    return QString(relativePath).replace(u'\\', u'/');
}

QString defaultWorkDir(const QString &product, const QString &version)
{
    return withTrailingDelimiter(
        QDir::homePath() + QStringLiteral("/Velmorrtek/") + product + u'/' + version);
}

QString settingsDir(const QString &workDir)
{
    return withTrailingDelimiter(workDir) + fromWindows(QStringLiteral("sys\\inifiles\\"));
}

bool ensureFolder(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    // The path must be absolute and without a trailing '/', so that each step up in the loop below
    // reaches the real parent.
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    QStringList missing;
    // Walks up to the nearest existing folder. Prepending puts parents first, the order mkdir
    // needs: for "/a/b/c" with only "/a" there, the list is "/a/b", "/a/b/c".
    for (QString at = path; !QFileInfo::exists(at); at = QFileInfo(at).path()) {
        missing.prepend(at);
        if (QFileInfo(at).path() == at)
            break;
    }
    for (const QString &part : std::as_const(missing)) {
        // EEXIST is not a failure, since another process may have made the folder after the search
        // above.
        const QByteArray name = QFile::encodeName(part);
        // The umask may take bits away from 0700, never add; chmod makes it exactly that.
        if (::mkdir(name.constData(), S_IRWXU) != 0 && errno != EEXIST)
            return false;
        ::chmod(name.constData(), S_IRWXU);
    }
    // A regular file at this path leaves nothing to create, yet must still give false.
    return QFileInfo(path).isDir();
}

bool ensurePrivateFolder(const QString &folder)
{
    return ensureFolder(folder) && ::chmod(QFile::encodeName(folder).constData(), S_IRWXU) == 0;
}

QString findNoCase(const QString &folder, const QString &name)
{
    QString current = withTrailingDelimiter(folder.isEmpty() ? QStringLiteral(".") : folder);
    const QStringList parts = fromWindows(name).split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    for (const QString &part : parts) {
        QString found;
        // Trying the exact spelling first makes it win over a neighbour that differs in case, and
        // spares listing the folder.
        if (QFileInfo::exists(current + part)) {
            found = part;
        } else {
            const QStringList entries = QDir(current).entryList(
                QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (const QString &entry : entries) {
                if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                    found = entry;
                    break;
                }
            }
        }
        if (found.isEmpty())
            return {};
        // The next part is searched in the folder just found, under its real spelling. There is no
        // going back: if "Sys" and "SYS" both match, only the first one listed is entered.
        current += found + u'/';
    }
    current.chop(1);
    return current;
}

QString withExtension(const QString &path, const QString &extension)
{
    const QFileInfo named(path);
    if (extension.isEmpty() || !named.suffix().isEmpty() || named.isDir())
        return path;
    const QString given = path + u'.' + extension;
    if (QFileInfo::exists(given))
        return given;
    // The name itself must match in case, the extension need not: "prog" with "kzw" finds
    // "prog.KZW" and returns it with that spelling.
    const QString stem = named.fileName() + u'.';
    for (const QString &entry : named.dir().entryList(QDir::Files | QDir::Hidden)) {
        if (entry.startsWith(stem)
            && entry.mid(stem.size()).compare(extension, Qt::CaseInsensitive) == 0)
            return path + u'.' + entry.mid(stem.size());
    }
    return given;
}

QString programFolder()
{
    return withTrailingDelimiter(QCoreApplication::applicationDirPath());
}

QString programFile(const QString &windowsName, const QString &folder)
{
    const QString base = withTrailingDelimiter(folder.isEmpty() ? programFolder() : folder);
    const QString name = fromWindows(windowsName);
    // Used only for names ending in ".exe" or ".dll", so there is always a full stop to cut at.
    const auto stem = [&name] { return name.left(name.lastIndexOf(u'.')); };
    QStringList candidates;
    if (name.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive))
        candidates << stem();
    else if (name.endsWith(QStringLiteral(".dll"), Qt::CaseInsensitive))
        candidates << QStringLiteral("lib") + stem() + QStringLiteral(".so")
                   << stem() + QStringLiteral(".so");
    else
        candidates << name;
    for (const QString &candidate : std::as_const(candidates)) {
        const QString found = findNoCase(base, candidate);
        if (!found.isEmpty())
            return found;
    }
    return base + candidates.first();
}

} // namespace Paths
