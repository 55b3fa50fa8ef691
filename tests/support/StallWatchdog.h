#pragma once
// Watches the user-interface thread while a test runs its events: a short timer measures how
// long the thread went without running it. A handler that computes or blocks (on a lock, a
// join, a disc write) shows as a long gap. The time the thread only waited for a processor, which
// a busy machine adds and the program cannot help, is left out (the kernel's schedstat).
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <sys/syscall.h>
#include <unistd.h>

class StallWatchdog
{
public:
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
        m_waited = runQueueWaitMs();
        m_clock.start();
    }

private:
    void look()
    {
        const qint64 waited = runQueueWaitMs();
        m_longest = qMax(m_longest, m_clock.restart() - (waited - m_waited));
        m_waited = waited;
    }
    // Milliseconds the thread spent runnable but waiting for a processor.
    qint64 runQueueWaitMs() const
    {
        QFile file(m_schedstat);
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        const QList<QByteArray> fields = file.readAll().split(' ');
        return fields.size() > 1 ? fields[1].toLongLong() / 1000000 : 0;
    }

    QString m_schedstat;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
    qint64 m_waited = 0;
};
