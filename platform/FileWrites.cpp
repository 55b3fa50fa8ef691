#include "platform/FileWrites.h"

#include "platform/WorkerThread.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Unlinks the name on a thread of its own; names still waiting when the program ends are removed
// before it goes.
void freeAside(QByteArray name)
{
    static TWorkerThread remover;
    remover.Post([name = std::move(name)] { ::unlink(name.constData()); });
}

// A name beside the file that no other file of this process has.
QByteArray besideName(const QByteArray &fileName, const char *ending)
{
    static std::atomic<unsigned> counter {0};
    return fileName + '.' + QByteArray::number(QCoreApplication::applicationPid()) + '-'
        + QByteArray::number(++counter) + ending;
}

QByteArray asideName(const QByteArray &fileName)
{
    return besideName(fileName, ".gone");
}

bool writeAll(int descriptor, const QByteArray &bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written = ::write(descriptor, bytes.constData() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

} // namespace

namespace FileWrites {

int Refusal(const QString &fileName)
{
    return RefusalHook ? RefusalHook(fileName) : 0;
}

int Replace(const QString &fileName, const QByteArray &bytes, Access access)
{
    if (const int refused = Refusal(fileName))
        return refused;
    const QFileInfo info(fileName);
    const QByteArray to = QFile::encodeName(info.isSymLink() ? info.symLinkTarget() : fileName);
    // The new contents go to a file beside the target, made as a new file of that name would be
    // (the umask decides for a file of the user's), then given the access the target needs.
    QByteArray fresh;
    int descriptor = -1;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        fresh = besideName(to, ".new");
        descriptor = ::open(fresh.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST)
            break;
    }
    if (descriptor < 0)
        return errno;
    struct stat existing
    {
    };
    const bool exists = ::stat(to.constData(), &existing) == 0;
    bool written = true;
    if (access == Access::Private)
        written = ::fchmod(descriptor, S_IRUSR | S_IWUSR) == 0;
    else if (exists)
        written = ::fchmod(descriptor, existing.st_mode & 07777) == 0;
    written = written && writeAll(descriptor, bytes);
    const int writeError = errno;
    ::close(descriptor);
    if (!written) {
        ::unlink(fresh.constData());
        return writeError ? writeError : EIO;
    }
    // The file replaced keeps a name of its own until the remover frees it.
    const QByteArray aside = asideName(to);
    const bool kept = ::link(to.constData(), aside.constData()) == 0;
    if (std::rename(fresh.constData(), to.constData()) != 0) {
        const int error = errno;
        if (kept)
            ::unlink(aside.constData());
        ::unlink(fresh.constData());
        return error;
    }
    if (kept)
        freeAside(aside);
    return 0;
}

bool MakePrivate(QFileDevice &file)
{
    return ::fchmod(file.handle(), S_IRUSR | S_IWUSR) == 0;
}

int OpenPrivate(const QString &fileName)
{
    const int descriptor
        = ::open(QFile::encodeName(fileName).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // One made before, with more access, becomes the user's alone as well.
    if (descriptor >= 0)
        ::fchmod(descriptor, S_IRUSR | S_IWUSR);
    return descriptor;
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
