#include "platform/FileWrites.h"

#include "platform/WorkerThread.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include <unistd.h>

namespace {

// Unlinks the name on a thread of its own; names still waiting when the program ends are removed
// before it goes.
void freeAside(QByteArray name)
{
    static TWorkerThread remover;
    remover.Post([name = std::move(name)] { ::unlink(name.constData()); });
}

// A name beside the file that no other file has.
QByteArray asideName(const QByteArray &fileName)
{
    static std::atomic<unsigned> counter {0};
    return fileName + '.' + QByteArray::number(QCoreApplication::applicationPid()) + '-'
        + QByteArray::number(++counter) + ".gone";
}

} // namespace

namespace FileWrites {

int Replace(const QString &fileName, const QByteArray &bytes)
{
    const QFileInfo info(fileName);
    const QString target = info.isSymLink() ? info.symLinkTarget() : fileName;
    QTemporaryFile file(target + QStringLiteral(".XXXXXX"));
    errno = 0;
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
        return errno ? errno : EIO;
    // A temporary file is its owner's alone; the file keeps the access it had.
    const QFileInfo existing(target);
    constexpr QFile::Permissions fresh = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
        | QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther;
    file.setPermissions(existing.exists() ? existing.permissions() : fresh);
    const QByteArray to = QFile::encodeName(target);
    // The file replaced keeps a name of its own until the remover frees it.
    const QByteArray aside = asideName(to);
    const bool kept = ::link(to.constData(), aside.constData()) == 0;
    if (std::rename(QFile::encodeName(file.fileName()).constData(), to.constData()) != 0) {
        const int error = errno;
        if (kept)
            ::unlink(aside.constData());
        return error;
    }
    file.setAutoRemove(false);
    if (kept)
        freeAside(aside);
    return 0;
}

bool Remove(const QString &fileName)
{
    if (QFileInfo(fileName).isDir())
        return false;
    const QByteArray name = QFile::encodeName(fileName);
    const QByteArray aside = asideName(name);
    if (std::rename(name.constData(), aside.constData()) != 0)
        return QFile::remove(fileName);
    freeAside(aside);
    return true;
}

} // namespace FileWrites
