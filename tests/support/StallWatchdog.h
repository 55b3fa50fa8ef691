#pragma once
// Watches the user-interface thread while a test runs its events: a short timer measures how
// long the thread went without running it. A handler that computes or blocks (on a lock, a
// join, a disc write) shows as a long gap. What a busy machine adds and the program cannot help
// is left out, so that the figure holds on a loaded machine: compare it with BudgetMs.
// - The time the thread waited for a processor (the kernel's schedstat).
// - The time it sat idle in the event loop's own wait for events. A machine whose processors are
//   themselves shared (a virtual one) may wake it long after the timer is due without the thread
//   ever counting as waiting. The test program's own poll() (StallWatchdog.cpp) times each wait
//   of the event loop; a wait of the program's own (a blocking read, a lock, a sleep) still
//   counts.
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

class StallWatchdog
{
public:
    // The longest the window may go without answering before a user sees it held up.
    static constexpr qint64 BudgetMs = 100;
    // How often it looks: the event loop of the thread never waits longer for events.
    static constexpr int IntervalMs = 5;

    StallWatchdog()
        : m_schedstat(QStringLiteral("/proc/self/task/%1/schedstat").arg(::syscall(SYS_gettid)))
    {
        watchThisThread(1);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        reset();
        m_timer.start(IntervalMs);
    }
    ~StallWatchdog() { watchThisThread(-1); }
    StallWatchdog(const StallWatchdog &) = delete;
    StallWatchdog &operator=(const StallWatchdog &) = delete;

    // The longest gap seen since the last reset, in milliseconds.
    qint64 longest()
    {
        look();
        return m_longest;
    }
    void reset()
    {
        m_longest = 0;
        m_last = sample();
        m_lastIdleNs = idleInEventLoopNs();
        m_clock.start();
    }

private:
    // The event loop's time waiting for events on this thread, counted while a watchdog lives.
    static void watchThisThread(int change);
    static qint64 idleInEventLoopNs();

    // What the kernel counted for the thread, in nanoseconds.
    struct Sample
    {
        qint64 running = 0;
        qint64 waiting = 0; // runnable, but no processor served it
    };

    void look()
    {
        const Sample now = sample();
        const qint64 idleNs = idleInEventLoopNs();
        const qint64 wallMs = m_clock.restart();
        const qint64 waitedMs = (now.waiting - m_last.waiting) / 1000000;
        const qint64 runningMs = (now.running - m_last.running) / 1000000;
        const qint64 idleMs = (idleNs - m_lastIdleNs) / 1000000;
        m_last = now;
        m_lastIdleNs = idleNs;
        // A wake-up from the event loop's wait counts both as idle and as waiting: only what
        // waiting exceeds idle surely came while the thread was busy.
        const qint64 gap = wallMs - idleMs - std::max<qint64>(0, waitedMs - idleMs);
        if (gap <= m_longest)
            return;
        m_longest = gap;
        // A gap over budget says what it was made of, for the failure that follows.
        if (gap >= BudgetMs)
            std::fprintf(stderr,
                "StallWatchdog: %lld ms without the thread: %lld ms on a processor, the rest "
                "asleep or blocked; %lld ms waiting for a processor and %lld ms idle in the event "
                "loop left out\n",
                static_cast<long long>(gap), static_cast<long long>(runningMs),
                static_cast<long long>(waitedMs), static_cast<long long>(idleMs));
    }
    Sample sample() const
    {
        QFile file(m_schedstat);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QList<QByteArray> fields = file.readAll().split(' ');
        if (fields.size() < 2)
            return {};
        return {fields[0].toLongLong(), fields[1].toLongLong()};
    }

    QString m_schedstat;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
    Sample m_last;
    qint64 m_lastIdleNs = 0;
};
