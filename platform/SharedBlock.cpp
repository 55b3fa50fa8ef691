#include "platform/SharedBlock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// The owner's process id lives after the content, on an 8-byte boundary.
qsizetype trailerOffset(qsizetype size)
{
    return (size + 7) & ~qsizetype(7);
}

qsizetype mappedSize(qsizetype size)
{
    return trailerOffset(size) + qsizetype(sizeof(qint64));
}

int lockRetryingInterrupts(int fd, int operation)
{
    int result;
    do {
        result = ::flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

bool hasLiveOwner(int fd)
{
    if (lockRetryingInterrupts(fd, LOCK_SH | LOCK_NB) == 0) {
        ::flock(fd, LOCK_UN);
        return false;
    }
    return errno == EWOULDBLOCK;
}

qsizetype fileSize(int fd)
{
    struct stat st
    {
    };
    return ::fstat(fd, &st) == 0 ? qsizetype(st.st_size) : -1;
}

} // namespace

SharedBlock::~SharedBlock()
{
    close();
}

QByteArray SharedBlock::systemName(const QString &name)
{
    QString local = name;
    const QString global = QStringLiteral("Global\\");
    if (local.startsWith(global, Qt::CaseInsensitive))
        local.remove(0, global.size());
    // A run of programs under test keeps its blocks apart from every other run's.
    const QString space = qEnvironmentVariable("ORVANE_SHM_NAMESPACE");
    if (!space.isEmpty())
        local = space + QLatin1Char('_') + local;
    local.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    return '/' + local.toUtf8();
}

bool SharedBlock::open(const QString &name, qsizetype size)
{
    close();
    const QByteArray posixName = systemName(name);
    const int fd = ::shm_open(posixName.constData(), O_RDWR, 0);
    if (fd < 0)
        return false;
    if (!hasLiveOwner(fd) || fileSize(fd) < mappedSize(size) || !map(fd, size)) {
        ::close(fd);
        return false;
    }
    m_name = posixName;
    return true;
}

bool SharedBlock::create(const QString &name, qsizetype size)
{
    close();
    const QByteArray posixName = systemName(name);
    const int fd = ::shm_open(posixName.constData(), O_RDWR | O_CREAT, 0600);
    if (fd < 0)
        return false;

    // Someone opening the block tests the lock for a moment; only a lock held through several
    // attempts means a live owner.
    constexpr int attempts = 20;
    bool owner = false;
    for (int attempt = 0; attempt < attempts && !owner; ++attempt) {
        owner = lockRetryingInterrupts(fd, LOCK_EX | LOCK_NB) == 0;
        if (!owner && errno != EWOULDBLOCK)
            break;
        if (!owner)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const qsizetype present = fileSize(fd);
    const bool ready = owner ? present >= mappedSize(size) || ::ftruncate(fd, mappedSize(size)) == 0
                             : present >= mappedSize(size);
    if (!ready || !map(fd, size)) {
        ::close(fd);
        return false;
    }
    m_owner = owner;
    m_name = posixName;
    if (owner) {
        // A fresh block, or the block of an owner that ended: start again from zeros. Clearing in
        // place (not truncating) keeps the pages valid for processes that still map the old one.
        std::memset(m_data, 0, size_t(mappedSize(size)));
        const qint64 pid = ::getpid();
        std::memcpy(static_cast<char *>(m_data) + trailerOffset(size), &pid, sizeof pid);
    }
    return true;
}

bool SharedBlock::map(int fd, qsizetype size)
{
    void *data
        = ::mmap(nullptr, size_t(mappedSize(size)), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED)
        return false;
    m_fd = fd;
    m_data = data;
    m_size = size;
    return true;
}

void SharedBlock::close()
{
    if (!m_data)
        return;
    ::munmap(m_data, size_t(mappedSize(m_size)));
    if (m_owner)
        ::shm_unlink(m_name.constData());
    ::close(m_fd); // drops the owner's lock
    m_fd = -1;
    m_data = nullptr;
    m_size = 0;
    m_owner = false;
    m_name.clear();
}

qint64 SharedBlock::ownerProcessId() const
{
    if (!m_data)
        return 0;
    qint64 pid = 0;
    std::memcpy(&pid, static_cast<const char *>(m_data) + trailerOffset(m_size), sizeof pid);
    return pid;
}
