#pragma once
// Watches the user-interface thread while a test runs its events: a short timer measures how
// long the thread went without running it. A handler that computes or blocks (on a lock, a
// join, a disc write) shows as a long gap. The time the thread only waited for a processor, which
// a busy machine adds and the program cannot help, is left out (the kernel's schedstat), so the
// figure holds on a loaded machine: compare it with BudgetMs.
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>

class StallWatchdog
{
public:
    // The longest the window may go without answering before a user sees it held up.
    static constexpr qint64 BudgetMs = 100;

    StallWatchdog()
        : m_schedstat(QStringLiteral("/proc/self/task/%1/schedstat").arg(::syscall(SYS_gettid)))
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        reset();
        m_timer.start(5);
    }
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
        m_clock.start();
    }

private:
    // What the kernel counted for the thread, in nanoseconds.
    struct Sample
    {
        qint64 running = 0;
        qint64 waiting = 0; // runnable, but no processor served it
    };

    void look()
    {
        const Sample now = sample();
        const qint64 wallMs = m_clock.restart();
        const qint64 waitedMs = (now.waiting - m_last.waiting) / 1000000;
        const qint64 runningMs = (now.running - m_last.running) / 1000000;
        m_last = now;
        const qint64 gap = wallMs - waitedMs;
        if (gap <= m_longest)
            return;
        m_longest = gap;
        // A gap over budget says what it was made of, for the failure that follows.
        if (gap >= BudgetMs)
            std::fprintf(stderr,
                "StallWatchdog: %lld ms without the thread: %lld ms on a processor, the rest "
                "asleep or blocked; %lld ms waiting for a processor left out\n",
                static_cast<long long>(gap), static_cast<long long>(runningMs),
                static_cast<long long>(waitedMs));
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
};
