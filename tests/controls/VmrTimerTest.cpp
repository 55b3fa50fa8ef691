/*
 * Checks a repeating timer that works through single events in a shared one-shot queue. An enabled
 * timer with a nonzero interval has one event pending, none while its handler runs, and a new one
 * after the handler returns. The queue is shared, so the tests compare its count with the one
 * taken at their start.
 */
#include "controls/VmrTimer.h"
#include "messaging/core/VmrOneShot.h"
#include "tests/support/WaitFor.h"

#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

namespace {

int pending()
{
    return TVmrOneShot::instance()->pendingCount();
}

TEST(VmrTimerTest, RepeatsWithExactlyOnePendingEvent)
{
    const int before = pending();
    TVmrTimer timer;
    QSignalSpy fired(&timer, &TVmrTimer::OnTimer);
    timer.SetInterval(20);
    EXPECT_EQ(pending(), before); // not enabled yet
    timer.SetEnabled(true);
    // Enabling twice must not queue a second event, and the later interval change must replace the
    // pending one.
    timer.SetEnabled(true);
    EXPECT_EQ(pending(), before + 1);
    timer.SetInterval(30);
    EXPECT_EQ(pending(), before + 1);

    // A handler slower than the interval: the next period starts after it returns.
    QObject::connect(&timer, &TVmrTimer::OnTimer, [&] {
        QThread::msleep(50);
        EXPECT_EQ(pending(), before);
    });
    ASSERT_TRUE(waitFor([&] { return fired.count() >= 3; }));
    EXPECT_EQ(fired.first().first().value<TVmrTimer *>(), &timer);
    EXPECT_EQ(pending(), before + 1);

    timer.SetEnabled(false);
    EXPECT_EQ(pending(), before);
    timer.SetInterval(10);
    EXPECT_EQ(pending(), before);
}

TEST(VmrTimerTest, HandlersMayStopChangeOrFreeTheTimer)
{
    const int before = pending();
    TVmrTimer stopping;
    QObject::connect(&stopping, &TVmrTimer::OnTimer, [&] { stopping.SetEnabled(false); });
    QSignalSpy stopped(&stopping, &TVmrTimer::OnTimer);
    stopping.SetInterval(10);
    stopping.SetEnabled(true);

    TVmrTimer changing;
    QObject::connect(&changing, &TVmrTimer::OnTimer, [&] {
        changing.SetInterval(15);
        changing.SetEnabled(true);
    });
    QSignalSpy changed(&changing, &TVmrTimer::OnTimer);
    changing.SetInterval(10);
    changing.SetEnabled(true);

    auto *freed = new TVmrTimer;
    // The handler deletes the timer that is calling it, so the timer must not touch its own
    // members after the signal if it was freed.
    QObject::connect(freed, &TVmrTimer::OnTimer, [&] { delete freed; });
    freed->SetInterval(10);
    freed->SetEnabled(true);

    // Three firings take about 10 + 15 + 15 ms, long enough for the stopped timer to show a wrong
    // second one.
    ASSERT_TRUE(waitFor([&] { return changed.count() >= 3; }));
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_EQ(pending(), before + 1); // only the changing timer's event
    EXPECT_EQ(changing.Interval(), 15u);
}

TEST(VmrTimerTest, ZeroIntervalOrDestructionLeavesNothingPending)
{
    const int before = pending();
    {
        TVmrTimer timer;
        // The interval is still zero, so enabling queues nothing until one is set.
        timer.SetEnabled(true);
        EXPECT_EQ(pending(), before);
        timer.SetInterval(1000);
        EXPECT_EQ(pending(), before + 1);
    }
    EXPECT_EQ(pending(), before);
}

} // namespace
