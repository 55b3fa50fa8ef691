/*
 * One loop serves all three waits: it tests the condition, then handles events or sleeps until
 * some come.
 */
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace {

// How often a condition changed by another thread, with no event of ours, is looked at again.
constexpr int recheckMs = 5;

} // namespace

bool runEventsUntil(const std::function<bool()> &condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    QTimer recheck;
    // Wakes the WaitForMoreEvents sleep below, so the deadline is noticed even without other
    // events.
    recheck.start(recheckMs);
    for (;;) {
        // Tested before the deadline, so an already true condition succeeds even with a timeout of
        // 0.
        if (condition())
            return true;
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // processEvents() alone leaves deleteLater() objects pending.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

testing::AssertionResult waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    if (runEventsUntil(condition, timeoutMs))
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
        << "the condition did not come true within " << timeoutMs << " ms";
}

void runEventsFor(int ms)
{
    // Never true, so only the deadline ends the loop.
    runEventsUntil([] { return false; }, ms);
}
