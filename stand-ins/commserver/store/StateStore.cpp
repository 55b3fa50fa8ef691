/*
 * Keeps the server's state as files in one folder, held by a single server at a time through a
 * lock on a file in it. open comes first, as it sets the folder the other operations build their
 * paths from; reading, saving and removing take an empty folder name as nothing to do, not as an
 * error. Stored lines are read through nextLine, whose three outcomes let readLine give up the
 * whole file while readItems gives up one item. Damaged files end in setAside, whose notices last
 * until the next open.
 */
#include "stand-ins/commserver/store/StateStore.h"

#include "messaging/core/Trace.h"
#include "platform/FileWrites.h"
#include "platform/Paths.h"
#include "platform/SetAside.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <sys/file.h>
#include <unistd.h>

namespace commserver {

TStateStore::~TStateStore()
{
    close();
}

QString TStateStore::open(const QString &folder)
{
    // The old lock has to go first: flock ties a lock to the opened file, so opening the same
    // folder again would otherwise be refused by this store's own lock.
    close();
    m_folder = folder;
    m_notices.clear();
    if (m_folder.isEmpty())
        return {};
    // The server's stored state (the stations' security codes among it) is its user's alone.
    if (!Paths::ensurePrivateFolder(m_folder))
        return QStringLiteral("Cannot create the working directory %1").arg(m_folder);
    const int lock = FileWrites::OpenPrivate(path(LockFile));
    if (lock < 0)
        return QStringLiteral("Cannot lock the working directory %1: %2")
            .arg(m_folder, QString::fromLocal8Bit(strerror(errno)));
    // LOCK_NB fails at once instead of waiting for the other server. The lock goes with the
    // descriptor, not with the file's existence, so a lock file left by a crash does not keep the
    // next server out.
    if (flock(lock, LOCK_EX | LOCK_NB) != 0) {
        // Kept before the close below, which may change errno.
        const int error = errno;
        ::close(lock);
        return error == EWOULDBLOCK
            ? QStringLiteral("Another communication server uses the working directory %1")
                  .arg(m_folder)
            : QStringLiteral("Cannot lock the working directory %1: %2")
                  .arg(m_folder, QString::fromLocal8Bit(strerror(error)));
    }
    m_lock = lock;
    return {};
}

void TStateStore::close()
{
    if (m_lock >= 0)
        ::close(m_lock);
    // Marks the lock as released, so that the destructor after an explicit close does not close a
    // descriptor number that may since belong to something else.
    m_lock = -1;
}

QString TStateStore::path(const char *fileName) const
{
    return QDir(m_folder).filePath(QLatin1String(fileName));
}

TStateStore::Found TStateStore::openForReading(QFile &file, QString &error) const
{
    if (m_folder.isEmpty() || !file.exists())
        return Found::Missing;
    // A file that is there but cannot be opened is kept apart from a missing one: its error text
    // stops load from writing the default value over it.
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot read %1: %2").arg(file.fileName(), file.errorString());
        return Found::Unreadable;
    }
    return Found::Contents;
}

TStateStore::Line TStateStore::nextLine(QIODevice &file, QByteArray &line)
{
    if (file.atEnd())
        return Line::End;
    // The extra byte is for the line end: 65536 characters and their newline still fit, while one
    // character more comes back without a newline and counts as damaged.
    line = file.readLine(MaxLineLength + 1);
    if (line.endsWith('\n')) {
        line.chop(1);
        return Line::Read;
    }
    // The rest of a line too long goes with it.
    while (!file.atEnd() && !file.readLine(MaxLineLength + 1).endsWith('\n')) { }
    return Line::Damaged;
}

bool TStateStore::readLine(QIODevice &file, QByteArray &line, bool &damaged)
{
    switch (nextLine(file, line)) {
    case Line::Read:
        return true;
    case Line::Damaged:
        // The flag is only ever set here, so the caller must start it as false.
        damaged = true;
        return false;
    case Line::End:
        return false;
    }
    return false;
}

QByteArray TStateStore::hexOrDash(const QByteArray &bytes)
{
    return bytes.isEmpty() ? QByteArray("-") : bytes.toHex();
}

std::optional<QByteArray> TStateStore::fromHexOrDash(const QByteArray &field)
{
    if (field == "-")
        return QByteArray();
    return fromHex(field);
}

std::optional<QByteArray> TStateStore::fromHex(const QByteArray &field)
{
    // A field is hexadecimal when it is what its bytes write: an odd count of digits, or anything
    // else in it, is not.
    QByteArray bytes = QByteArray::fromHex(field);
    // Lowering the field lets capitals through, as toHex writes small letters. "abc" decodes to
    // the bytes 0a bc, which write back as "0abc", and "4g1" loses its g and writes back as "41";
    // both are refused.
    if (bytes.toHex() != field.toLower())
        return std::nullopt;
    return bytes;
}

bool TStateStore::save(const char *fileName, const QByteArray &contents) const
{
    if (m_folder.isEmpty())
        return true;
    // A temporary file beside the old one, synced to disk, then renamed over it: a crash at any
    // point leaves either the old file or the new one.
    QSaveFile file(path(fileName));
    // The file is made private before any contents go in. If a step fails, commit is not reached
    // or fails itself, and QSaveFile drops the temporary file.
    if (file.open(QIODevice::WriteOnly) && FileWrites::MakePrivate(file)
        && file.write(contents) == contents.size() && file.commit())
        return true;
    trace(
        QStringLiteral("commserver: cannot store %1: %2").arg(file.fileName(), file.errorString()));
    return false;
}

bool TStateStore::remove(const char *fileName) const
{
    if (m_folder.isEmpty())
        return true;
    QFile file(path(fileName));
    if (!file.exists() || file.remove())
        return true;
    trace(QStringLiteral("commserver: cannot remove %1: %2")
              .arg(file.fileName(), file.errorString()));
    return false;
}

QString TStateStore::setAside(const char *fileName)
{
    QFile file(path(fileName));
    return setAside(file, {});
}

QString TStateStore::setAside(QFile &file, const QSet<quint32> &items)
{
    file.close();
    const QFileInfo damaged(file.fileName());
    QString error;
    const QString name = StoredFile::SetAside(damaged.filePath(), &error);
    // This error also keeps load from saving over the damaged file that is still in place.
    if (name.isEmpty())
        return QStringLiteral("The file %1 is damaged and cannot be set aside: %2")
            .arg(damaged.filePath(), error);
    trace(QStringLiteral("commserver: %1 was damaged and is set aside as %2 in %3")
              .arg(damaged.fileName(), name, m_folder));
    m_notices.append({damaged.fileName(), name, m_folder, items});
    return {};
}

} // namespace commserver
