#include "tests/support/UiWatchdog.h"

#include <QFile>

#include <algorithm>
#include <unistd.h>

namespace {

qint64 wallNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The second figure of the thread's scheduler statistics: nanoseconds spent waiting to run.
qint64 waitingNs(pid_t thread)
{
    QFile file(QStringLiteral("/proc/self/task/%1/schedstat").arg(thread));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().split(' ').value(1).toLongLong();
}

} // namespace

TUiWatchdog::TUiWatchdog()
    : m_thread(gettid())
    , m_stamp(OwnTimeNs())
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(tick);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
        const qint64 now = OwnTimeNs();
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stamp = now;
    });
    m_timer.start();
    m_watcher = std::thread([this] { Watch(); });
}

TUiWatchdog::~TUiWatchdog()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_watcher.join();
}

qint64 TUiWatchdog::OwnTimeNs() const
{
    return wallNs() - waitingNs(m_thread);
}

std::chrono::milliseconds TUiWatchdog::LongestStall() const
{
    // A stall still under way counts as far as it has come.
    const qint64 now = OwnTimeNs();
    const std::lock_guard<std::mutex> lock(m_mutex);
    const qint64 longest = std::max(m_longest, now - m_stamp);
    const auto stall
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds(longest));
    return std::max(std::chrono::milliseconds(0), stall - tick);
}

void TUiWatchdog::Watch()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Looks a few times per tick: often enough to see a stall grow, seldom enough to stay quiet.
    while (!m_wake.wait_for(lock, tick / 2, [this] { return m_stop; })) {
        lock.unlock();
        const qint64 now = OwnTimeNs();
        lock.lock();
        m_longest = std::max(m_longest, now - m_stamp);
    }
}
