#include "platform/FileWrites.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace {

// Unlinks the names it is given, one after another, on its own thread; what it still holds when
// the program ends is removed before the program goes.
class TRemover
{
public:
    static TRemover &Instance()
    {
        static TRemover remover;
        return remover;
    }
    void Take(QByteArray name)
    {
        {
            const std::lock_guard guard(m_lock);
            m_names.push_back(std::move(name));
        }
        m_changed.notify_one();
    }

private:
    TRemover()
        : m_thread([this] { run(); })
    {
    }
    ~TRemover()
    {
        {
            const std::lock_guard guard(m_lock);
            m_stopping = true;
        }
        m_changed.notify_one();
        m_thread.join();
    }
    void run()
    {
        std::unique_lock guard(m_lock);
        for (;;) {
            m_changed.wait(guard, [this] { return m_stopping || !m_names.empty(); });
            if (m_names.empty())
                return;
            const QByteArray name = std::move(m_names.front());
            m_names.pop_front();
            guard.unlock();
            ::unlink(name.constData());
            guard.lock();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_names;
    bool m_stopping = false;
    std::thread m_thread;
};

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
        TRemover::Instance().Take(aside);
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
    TRemover::Instance().Take(aside);
    return true;
}

} // namespace FileWrites
