#pragma once
// The server's backup file: one file holding the network map and the server settings in their
// stored forms, and the further files a client named, each with the folder it came from. A
// backup is outside input when it comes back: its size, counts and names are checked, and a
// kept file goes back only into a folder inside the one the server allows, under a plain name.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace commserver::StoredBackup {

struct TBackupFile
{
    QString folder;
    QString name;
    QByteArray contents;
};

struct TBackup
{
    QByteArray network;
    QByteArray settings;
    QList<TBackupFile> files;
};

// No backup this server writes is larger; a larger file is not read.
constexpr qint64 MaxSize = 64 * 1024 * 1024;

// The files each pattern names: a folder and a name pattern ("/w/sys/inifiles/*.*"), its
// subfolders left out. False when they would make the backup too large.
bool collect(const QStringList &patterns, QList<TBackupFile> &files);
// Writes the backup through a temporary file; false when it cannot.
bool write(const QString &path, const TBackup &backup);

enum class ReadOutcome { Read, Missing, Unsupported, Corrupt };
ReadOutcome read(const QString &path, TBackup &backup);

// Where a kept file goes back: empty when its folder lies outside root or its name is more than
// a plain file name.
QString restorePath(const QString &root, const TBackupFile &file);

} // namespace commserver::StoredBackup
