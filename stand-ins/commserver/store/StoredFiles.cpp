/*
 * Keeps the files of each simulated logger as real files, in a folder per logger with one folder
 * per storage device, beside an index of their names, flags and times. read rebuilds a file system
 * from the index and fetches the contents line by line; write compares two states, stores what
 * changed, deletes what went and replaces the index last. Both locate contents through path, which
 * answers with an empty string for a name it refuses. A file on disk that the index does not list
 * is not loaded.
 */
#include "stand-ins/commserver/store/StoredFiles.h"

#include "messaging/core/Trace.h"
#include "platform/FileWrites.h"
#include "platform/Paths.h"
#include "platform/SetAside.h"
#include "stand-ins/commserver/store/StateStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace commserver::StoredFiles {

namespace {

const QString IndexFile = QStringLiteral("Files.txt");

// These values are stored in the index as a sum, so changing one would change the meaning of
// existing indexes: RunNow with ReadOnly is 1 + 4 = 5.
enum Flag { RunNow = 1, RunOnPowerUp = 2, ReadOnly = 4, Paused = 8 };

int flagsOf(const TSimFile &file)
{
    return (file.runNow ? RunNow : 0) | (file.runOnPowerUp ? RunOnPowerUp : 0)
        | (file.readOnly ? ReadOnly : 0) | (file.paused ? Paused : 0);
}

// Writes a line of four fields per file, parted by spaces. Percent-encoding keeps spaces and line
// ends in a file name from breaking that: "my file.dat" becomes "my%20file.dat".
QByteArray index(const TSimFileSystem &system)
{
    QByteArray text;
    for (const TSimStorageDevice &device : system.devices())
        for (const TSimFile &file : device.files)
            text += device.name.toLatin1() + ' ' + QByteArray::number(flagsOf(file)) + ' '
                + QByteArray::number(file.lastUpdate) + ' ' + QUrl::toPercentEncoding(file.name)
                + '\n';
    return text;
}

bool writeFile(const QString &path, const QByteArray &contents)
{
    // An empty path is a name that path refused, and counts as a failed write.
    if (path.isEmpty() || !Paths::ensureFolder(QFileInfo(path).path()))
        return false;
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && FileWrites::MakePrivate(file)
        && file.write(contents) == contents.size() && file.commit())
        return true;
    trace(QStringLiteral("commserver: cannot store %1: %2").arg(path, file.errorString()));
    return false;
}

// The contents of a kept file, none when missing or larger than its device.
std::optional<QByteArray> readContents(const QString &path, qint64 capacity)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > capacity)
        return std::nullopt;
    const QByteArray contents = file.read(capacity);
    // A read that fails midway gives none, so partial contents are not taken for the file.
    return file.error() == QFile::NoError ? std::optional(contents) : std::nullopt;
}

void setAside(const QString &path)
{
    if (StoredFile::SetAside(path).isEmpty())
        trace(QStringLiteral("commserver: cannot set aside %1").arg(path));
}

// One index line into the system; false when the line is damaged.
bool readLine(const QString &loggerFolder, const QByteArray &line, TSimFileSystem &system)
{
    const QList<QByteArray> parts = line.split(' ');
    bool flagsRead = false, timeRead = false;
    if (parts.size() != 4)
        return false;
    const int flags = parts[1].toInt(&flagsRead);
    const qint64 lastUpdate = parts[2].toLongLong(&timeRead);
    const QString name = QUrl::fromPercentEncoding(parts[3]);
    // The device must already be in the system; a line does not create one, and an unknown name
    // makes the line damaged.
    TSimStorageDevice *device = system.device(QString::fromLatin1(parts[0]));
    if (!flagsRead || !timeRead || !device || !TSimFileSystem::validFileName(name))
        return false;
    const std::optional<QByteArray> contents
        = readContents(path(loggerFolder, device->name, name), device->freeBytes());
    // Missing or oversized contents cost this file only. Returning false here would make read give
    // up the entire index.
    if (!contents)
        return true;
    device->files.append({name, *contents, bool(flags & RunNow), bool(flags & RunOnPowerUp),
        bool(flags & ReadOnly), bool(flags & Paused), lastUpdate});
    return true;
}

} // namespace

QString folder(const QString &workingDirectory, quint32 deviceId)
{
    return QDir(workingDirectory).filePath(QStringLiteral("LoggerFiles/%1").arg(deviceId));
}

// The reverse of folder: lists the ids that have one, passing over folder names that are not
// numbers. Without a LoggerFiles folder the list is empty.
QList<quint32> deviceIds(const QString &workingDirectory)
{
    QList<quint32> ids;
    const QDir loggers(QDir(workingDirectory).filePath(QStringLiteral("LoggerFiles")));
    for (const QString &name : loggers.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const quint32 id = name.toUInt(&ok);
        if (ok)
            ids.append(id);
    }
    return ids;
}

QString path(const QString &loggerFolder, const QString &device, const QString &fileName)
{
    if (!TSimFileSystem::validFileName(fileName) || !TSimFileSystem::validFileName(device))
        return {};
    const QString root = QDir::cleanPath(loggerFolder) + QLatin1Char('/');
    const QString path = QDir::cleanPath(root + device + QLatin1Char('/') + fileName);
    // The root ends in a slash, so for logger 7 a path under "LoggerFiles/70" does not match.
    return path.startsWith(root) ? path : QString();
}

// Gives none both for an index that cannot be opened and for a damaged one, which is set aside
// first. A single damaged line is enough, and the files read before it are dropped too.
std::optional<TSimFileSystem> read(const QString &loggerFolder)
{
    QFile file(QDir(loggerFolder).filePath(IndexFile));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    TSimFileSystem system;
    QByteArray line;
    bool damaged = file.size() > TStateStore::MaxFileSize;
    // Two readers meet here: the store's takes the next line and sets damaged for one that is cut
    // short or too long, and the local one parses it.
    while (!damaged && TStateStore::readLine(file, line, damaged))
        damaged = !readLine(loggerFolder, line, system);
    if (!damaged)
        return system;
    file.close();
    setAside(file.fileName());
    return std::nullopt;
}

bool write(const QString &loggerFolder, const TSimFileSystem &before, const TSimFileSystem &after)
{
    // writeFile stands to the left of "&& written" below, so the remaining files are still stored
    // after one has failed, and the result stays false.
    bool written = true;
    for (const TSimStorageDevice &device : after.devices()) {
        // Stays null for a device that before did not have, and then all of its files are written.
        const TSimStorageDevice *old = nullptr;
        for (const TSimStorageDevice &d : before.devices())
            if (d.name == device.name)
                old = &d;
        for (const TSimFile &file : device.files) {
            const TSimFile *kept = old ? old->find(file.name) : nullptr;
            // Contents are shared until changed, so an untouched file costs no comparison.
            if (!kept || !kept->contents.isSharedWith(file.contents))
                written = writeFile(path(loggerFolder, device.name, file.name), file.contents)
                    && written;
        }
        // Deletion comes before the new index. Should the server stop in between, the old index
        // names a file that is gone, which readLine passes over.
        if (old)
            for (const TSimFile &file : old->files)
                if (!device.find(file.name))
                    QFile::remove(path(loggerFolder, device.name, file.name));
    }
    // Written last, so that new contents are in place before the index names them, and written
    // even when a file above failed.
    return writeFile(QDir(loggerFolder).filePath(IndexFile), index(after)) && written;
}

} // namespace commserver::StoredFiles
