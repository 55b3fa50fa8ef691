#include "tests/support/StallWatchdog.h"

#include <dlfcn.h>
#include <poll.h>
#include <time.h>

namespace {

thread_local int watchers = 0;
thread_local qint64 idleNs = 0;

qint64 monotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

void StallWatchdog::watchThisThread(int change)
{
    watchers += change;
}

qint64 StallWatchdog::idleInEventLoopNs()
{
    return idleNs;
}

// Stands in front of the C library's poll() for the whole test program, Qt's event loop
// included: on a watched thread, a wait with a timeout within the watchdog's interval is the
// event loop's own (its timer never lets it wait longer), and its length is idle time.
extern "C" int poll(struct pollfd *descriptors, nfds_t count, int timeoutMs)
{
    using Poll = int (*)(struct pollfd *, nfds_t, int);
    static const Poll next = reinterpret_cast<Poll>(dlsym(RTLD_NEXT, "poll"));
    if (watchers == 0 || timeoutMs < 0 || timeoutMs > StallWatchdog::IntervalMs)
        return next(descriptors, count, timeoutMs);
    const qint64 before = monotonicNs();
    const int result = next(descriptors, count, timeoutMs);
    idleNs += monotonicNs() - before;
    return result;
}
