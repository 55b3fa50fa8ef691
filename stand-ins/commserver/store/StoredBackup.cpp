/*
 * Packs the stored network map, the settings and the files a client named into one backup file,
 * and unpacks it again. collect gathers the files, write lays everything out in sequence, and read
 * takes the same fields in the same order, so those two must change together. restorePath then
 * decides for an entry whether it may go back and where; the writing itself is left to the caller.
 */
#include "stand-ins/commserver/store/StoredBackup.h"

#include "messaging/wire/VmrStream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace commserver::StoredBackup {

namespace {

const QString Magic = QStringLiteral("Orvane stand-in backup");
constexpr quint32 Version = 1;

} // namespace

bool collect(const QStringList &patterns, QList<TBackupFile> &files)
{
    qint64 size = 0;
    for (const QString &pattern : patterns) {
        const QFileInfo named(pattern);
        const QDir folder = named.dir();
        for (const QFileInfo &found :
            folder.entryInfoList({named.fileName()}, QDir::Files | QDir::Hidden, QDir::Name)) {
            QFile file(found.filePath());
            // The size is added up over all patterns and tested before the file is read, so too
            // large a selection is refused without loading the file that exceeds it. Half of
            // MaxSize, 32 MiB, leaves room for the map, the settings and the names. On false,
            // files may already hold some entries.
            size += found.size();
            if (size > MaxSize / 2)
                return false;
            // Reading at most the size counted above keeps a file that has grown since within the
            // sum. A file that cannot be opened is left out.
            if (file.open(QIODevice::ReadOnly))
                files.append({folder.absolutePath(), found.fileName(), file.read(found.size())});
        }
    }
    return true;
}

bool write(const QString &path, const TBackup &backup)
{
    TVmrStream body;
    body.appendAsciiString(Magic);
    body.appendUInt4(Version);
    body.appendByteArray(backup.network);
    body.appendByteArray(backup.settings);
    body.appendUInt4(quint32(backup.files.size()));
    for (const TBackupFile &file : backup.files) {
        body.appendUnicodeString(file.folder);
        body.appendUnicodeString(file.name);
        body.appendByteArray(file.contents);
    }
    QSaveFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(body.data()) == body.data().size()
        && out.commit();
}

// Fills backup as it goes and appends to its files, so pass an empty one and use it only when the
// outcome is Read.
ReadOutcome read(const QString &path, TBackup &backup)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ReadOutcome::Missing;
    if (file.size() > MaxSize)
        return ReadOutcome::Corrupt;
    TVmrStream body(file.read(MaxSize));
    if (body.readAsciiString() != Magic)
        return ReadOutcome::Corrupt;
    // Checked before the rest is read, since the layout below holds for this version alone.
    if (body.readUInt4() != Version)
        return ReadOutcome::Unsupported;
    backup.network = body.readByteArray();
    backup.settings = body.readByteArray();
    // With 120 bytes remaining, at most 120 / 12 = 10 entries are accepted.
    const quint32 count = body.readUInt4();
    // Each entry takes at least its three counts, which bounds a hostile count.
    if (body.overrun() || count > quint32(body.remaining() / 12))
        return ReadOutcome::Corrupt;
    for (quint32 i = 0; i < count; ++i) {
        TBackupFile entry;
        entry.folder = body.readUnicodeString();
        entry.name = body.readUnicodeString();
        entry.contents = body.readByteArray();
        backup.files.append(entry);
    }
    // The loop checks no entry by itself; this final test judges them all.
    return body.allRead() ? ReadOutcome::Read : ReadOutcome::Corrupt;
}

QString restorePath(const QString &root, const TBackupFile &file)
{
    const QString base = QDir::cleanPath(root);
    const QString folder = QDir::cleanPath(file.folder);
    // Both paths are cleaned first, so "/w/sys/../x" is compared as "/w/x". The added slash keeps
    // "/w/system" from passing as inside "/w/sys".
    const bool inside = QDir::isAbsolutePath(base) && QDir::isAbsolutePath(folder)
        && (folder == base || folder.startsWith(base + QLatin1Char('/')));
    // The name is joined on after the folder was checked, so it must be a single path component.
    const bool plain = !file.name.isEmpty() && file.name != QLatin1String(".")
        && file.name != QLatin1String("..") && !file.name.contains(QLatin1Char('/'))
        && !file.name.contains(QLatin1Char('\\')) && !file.name.contains(QChar(0));
    return inside && plain ? folder + QLatin1Char('/') + file.name : QString();
}

} // namespace commserver::StoredBackup
