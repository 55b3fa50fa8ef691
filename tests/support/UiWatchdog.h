#pragma once
// Watches the user-interface thread for stalls: a timer on that thread stamps the time at each
// tick, and a thread of the watchdog's own looks at the stamp between ticks, so that a stall is
// measured while it lasts (also one that never ends) rather than only once the next tick came.
// A behaviour check, not a speed figure: it answers whether the window could have answered input.
// The time the thread spent ready to run but waiting for a processor, as the kernel counts it per
// thread, is left out: that is the machine's load, not the program holding its window up.
#include <QObject>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sys/types.h>
#include <thread>

class TUiWatchdog : public QObject
{
public:
    // Made and destroyed on the user-interface thread; it watches from when it is made.
    TUiWatchdog();
    ~TUiWatchdog() override;

    // The longest time the thread went without its timer's tick, the tick's own period left out.
    std::chrono::milliseconds LongestStall() const;

private:
    static constexpr std::chrono::milliseconds tick {5};
    // Wall time less the thread's waiting for a processor, in nanoseconds.
    qint64 OwnTimeNs() const;
    void Watch();

    const pid_t m_thread;
    QTimer m_timer;
    mutable std::mutex m_mutex;
    qint64 m_stamp = 0;
    qint64 m_longest = 0;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_watcher;
};
