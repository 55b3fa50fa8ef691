/*
 * Measures elapsed milliseconds as the difference between two 32-bit stamps, taken either from the
 * UTC time of day or from a steady clock that a tick source can replace. Both stamps must come
 * from the same clock.
 */
#include "messaging/core/VmrCounter.h"

#include <atomic>
#include <chrono>

namespace {

constexpr quint32 msPerDay = 86400000;

std::atomic<TVmrCounter::TickSource> tickSource {nullptr};

quint32 systemTicks()
{
    const auto up = std::chrono::steady_clock::now().time_since_epoch();
    return quint32(std::chrono::duration_cast<std::chrono::milliseconds>(up).count());
}

quint32 msIntoDayUtc()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    return quint32(ms % msPerDay);
}

} // namespace

void TVmrCounter::setTickSource(TickSource source)
{
    tickSource.store(source);
}

TVmrCounter::TVmrCounter()
{
    start = stamp();
}

void TVmrCounter::SetCounterType(TCounterType type)
{
    FCounterType = type;
    // Restarts the count, since a stamp of the previous clock means nothing on the new one.
    start = stamp();
}

quint32 TVmrCounter::stamp() const
{
    if (FCounterType == ctMsIntoDay)
        return msIntoDayUtc();
    const TickSource source = tickSource.load();
    return source ? source() : systemTicks();
}

quint32 TVmrCounter::diff(quint32 now, quint32 earlier) const
{
    if (now >= earlier)
        return now - earlier;
    // Midnight has passed: from 86399000 to 500 gives 86400000 - 86399000 + 500 = 1500 ms.
    if (FCounterType == ctMsIntoDay)
        return msPerDay - earlier + now;
    return (4294967295u - earlier) + now;
}

quint32 TVmrCounter::elapsed() const
{
    return diff(stamp(), start);
}

quint32 TVmrCounter::reset()
{
    // One stamp ends the old span and starts the new one, so no time is lost between them.
    const quint32 now = stamp();
    const quint32 result = diff(now, start);
    start = now;
    return result;
}
