/*
 * Checks when and in what order one-shot callbacks run, and the tick arithmetic they are timed by.
 * The fixture replaces the tick source with fakeNow, starts callbacks bound to a Recorder and
 * moves the clock with advance; the letters gathered in calls then show what ran and in which
 * order. Tests without the fixture either wait on the real event loop or install and remove the
 * fake source themselves, because that source is shared by the whole process.
 */
#include "messaging/core/VmrOneShot.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>
#include <string>

namespace {

quint32 fakeNow = 0;
quint32 fakeTicks()
{
    return fakeNow;
}

struct Recorder
{
    std::string calls;
    void a() { calls += 'a'; }
    void b() { calls += 'b'; }
    void c() { calls += 'c'; }
};

// Drives the process-wide service with a clock that moves only when the test says so.
class OneShotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fakeNow = 1000;
        TVmrCounter::setTickSource(&fakeTicks);
    }
    void TearDown() override
    {
        // The service outlives the fixture, so a start left pending would keep pointing at a
        // Recorder that is gone.
        for (TVmrMethod m : {A(), B(), C()})
            TVmrOneShot::cancel(m);
        TVmrCounter::setTickSource(nullptr);
    }
    void advance(quint32 ms)
    {
        // CheckTimer is called directly, so due callbacks have run by the time advance returns and
        // no event loop is needed.
        fakeNow += ms;
        TVmrOneShot::instance()->CheckTimer();
    }
    TVmrMethod A() { return TVmrMethod::of<&Recorder::a>(&rec); }
    TVmrMethod B() { return TVmrMethod::of<&Recorder::b>(&rec); }
    TVmrMethod C() { return TVmrMethod::of<&Recorder::c>(&rec); }

    Recorder rec;
};

} // namespace

TEST_F(OneShotTest, EqualDelaysFireInStartOrder)
{
    TVmrOneShot::start(B(), 100);
    TVmrOneShot::start(A(), 100);
    TVmrOneShot::start(C(), 50);
    // C is due at 1050 and has fired by 1099; B and A share 1100 and keep their start order.
    advance(99);
    EXPECT_EQ(rec.calls, "c");
    advance(1);
    EXPECT_EQ(rec.calls, "cba");
}

TEST_F(OneShotTest, LaterStartCountsFromItsOwnStartTime)
{
    TVmrOneShot::start(A(), 300);
    // The clock moves without CheckTimer: A stays due at 1300, while B, started at 1200, is due at
    // 1250.
    fakeNow += 200;
    TVmrOneShot::start(B(), 50);
    advance(50);
    EXPECT_EQ(rec.calls, "b");
    advance(49);
    EXPECT_EQ(rec.calls, "b");
    advance(1);
    EXPECT_EQ(rec.calls, "ba");
}

TEST_F(OneShotTest, LongDelayOutlastsTheCappedTimer)
{
    TVmrOneShot::start(A(), 90000);
    // The interval is capped at 60000, so the first expiry finds nothing due and the timer is set
    // again for 90000 - 60000 = 30000.
    EXPECT_EQ(TVmrOneShot::instance()->timerInterval(), 60000);
    advance(60000);
    EXPECT_EQ(rec.calls, "");
    EXPECT_EQ(TVmrOneShot::instance()->timerInterval(), 30000);
    advance(30000);
    EXPECT_EQ(rec.calls, "a");
    EXPECT_EQ(TVmrOneShot::instance()->pendingCount(), 0);
}

TEST_F(OneShotTest, CancelRemovesEveryStartOfTheMethod)
{
    TVmrOneShot::start(A(), 10);
    TVmrOneShot::start(B(), 10);
    TVmrOneShot::start(A(), 20);
    EXPECT_TRUE(TVmrOneShot::cancel(A()));
    EXPECT_FALSE(TVmrOneShot::cancel(A()));
    // The same function on another object is a different method, so this cancel must leave B
    // pending.
    Recorder other;
    EXPECT_FALSE(TVmrOneShot::cancel(TVmrMethod::of<&Recorder::b>(&other)));
    advance(20);
    EXPECT_EQ(rec.calls, "b");
}

TEST_F(OneShotTest, ZeroDelayArmsTheTimerForOneMillisecond)
{
    TVmrOneShot::start(A(), 0);
    EXPECT_TRUE(TVmrOneShot::instance()->timerActive());
    EXPECT_EQ(TVmrOneShot::instance()->timerInterval(), 1);
}

// A callback that frees an object cancels that object's one-shots; one already due must not run.
TEST_F(OneShotTest, CallbackCancelsAnotherDueEvent)
{
    struct Canceller
    {
        Recorder *rec;
        void run()
        {
            rec->calls += 'x';
            TVmrOneShot::cancel(TVmrMethod::of<&Recorder::b>(rec));
        }
    } canceller {&rec};
    // Started first with an equal delay, so it runs first, while b is due but still waiting.
    TVmrOneShot::start(TVmrMethod::of<&Canceller::run>(&canceller), 10);
    TVmrOneShot::start(B(), 10);
    advance(10);
    EXPECT_EQ(rec.calls, "x");
}

TEST(OneShotRealTimer, FiresFromTheEventLoop)
{
    Recorder rec;
    TVmrOneShot::start(TVmrMethod::of<&Recorder::a>(&rec), 0);
    TVmrOneShot::start(TVmrMethod::of<&Recorder::b>(&rec), 30);
    EXPECT_TRUE(waitFor([&] { return rec.calls == "ab"; }, 5000));
}

TEST(ThreadContextOneShot, FiresDueEventsLastMovedFirst)
{
    fakeNow = 500;
    TVmrCounter::setTickSource(&fakeTicks);
    Recorder rec;
    TThreadContextOneShot list;
    EXPECT_EQ(list.msecUntilNext(), -1);
    list.start(TVmrMethod::of<&Recorder::a>(&rec), 10);
    list.start(TVmrMethod::of<&Recorder::b>(&rec), 20);
    list.start(TVmrMethod::of<&Recorder::c>(&rec), 30);
    // The due times are 510, 520 and 530. At 504 the nearest is 6 away; at 520 a and b are due and
    // run in reverse order, leaving c with 10.
    fakeNow += 4;
    EXPECT_EQ(list.msecUntilNext(), 6);
    fakeNow += 16;
    EXPECT_EQ(list.msecUntilNext(), 0);
    list.CheckTimer();
    EXPECT_EQ(rec.calls, "ba");
    EXPECT_EQ(list.msecUntilNext(), 10);
    EXPECT_TRUE(list.cancel(TVmrMethod::of<&Recorder::c>(&rec)));
    EXPECT_EQ(list.msecUntilNext(), -1);
    fakeNow += 20;
    list.CheckTimer();
    EXPECT_EQ(rec.calls, "ba");
    TVmrCounter::setTickSource(nullptr);
}

TEST(VmrCounter, DiffWrapsAtMidnightAndAtTheTickLimit)
{
    TVmrCounter counter;
    // The later reading comes first: 86400000 - 86399000 + 1000 = 2000.
    EXPECT_EQ(counter.diff(1000, 86399000), 2000u);
    EXPECT_EQ(counter.diff(5, 3), 2u);
    counter.SetCounterType(ctMsSystemUp);
    // Wrapping at 4294967295 leaves 5 before the limit plus 10 after it; plain unsigned
    // subtraction would give 16.
    EXPECT_EQ(counter.diff(10, 4294967290u), 15u);
}

TEST(VmrCounter, ResetReturnsElapsedAndRestarts)
{
    fakeNow = 100;
    TVmrCounter::setTickSource(&fakeTicks);
    TVmrCounter counter;
    counter.SetCounterType(ctMsSystemUp);
    fakeNow = 350;
    EXPECT_EQ(counter.elapsed(), 250u);
    EXPECT_EQ(counter.reset(), 250u);
    EXPECT_EQ(counter.elapsed(), 0u);
    TVmrCounter::setTickSource(nullptr);
}

TEST(VmrCounter, MsIntoDayStaysWithinOneDay)
{
    TVmrCounter counter;
    EXPECT_EQ(counter.counterType(), ctMsIntoDay);
    EXPECT_LT(counter.stamp(), 86400000u);
}
