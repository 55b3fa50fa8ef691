#pragma once
// The stand-in's own clock, in server time (nanoseconds since 1990). In the running server it
// follows the real clock; a test makes it manual and advances it, so that the loggers' records
// accrue exactly when the test says. Safe to read and advance from any thread.
#include <QtGlobal>

#include <atomic>

namespace commserver {

class TSimClock
{
public:
    qint64 now() const;
    // From now on the clock stands at time and moves only when advanced.
    void setManual(qint64 time);
    // Moves a manual clock forward; a clock that follows the real one ignores this.
    void advance(qint64 nanoseconds);
    bool isManual() const { return m_manual; }
    // A clock that follows the real one stands that far ahead of it: tests of the programs that
    // host the server let the simulated world live through hours while they wait seconds.
    void setOffset(qint64 nanoseconds) { m_offset = nanoseconds; }

    static constexpr qint64 Second = 1000000000;

private:
    std::atomic<bool> m_manual = false;
    std::atomic<qint64> m_manualTime = 0;
    std::atomic<qint64> m_offset = 0;
};

} // namespace commserver
