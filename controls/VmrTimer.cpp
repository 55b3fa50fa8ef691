/*
 * A pending event is cancelled before another starts, and both calls build the callback from the
 * same object and method, so repeated restarts leave one period running.
 */
#include "controls/VmrTimer.h"

#include "messaging/core/VmrOneShot.h"

#include <QPointer>

namespace {

TVmrMethod callbackOf(TVmrTimer *timer)
{
    return TVmrMethod::of<&TVmrTimer::DoTimer>(timer);
}

} // namespace

TVmrTimer::TVmrTimer(QObject *owner)
    : QObject(owner)
{
}

TVmrTimer::~TVmrTimer()
{
    // An event left pending would call DoTimer on a destroyed object.
    TVmrOneShot::cancel(callbackOf(this));
}

void TVmrTimer::SetEnabled(bool enabled)
{
    FEnabled = enabled;
    restart();
}

void TVmrTimer::SetInterval(quint32 msec)
{
    FInterval = msec;
    if (FEnabled)
        restart();
}

// Leaves exactly one pending event while enabled, none otherwise.
void TVmrTimer::restart()
{
    TVmrOneShot::cancel(callbackOf(this));
    if (FEnabled && FInterval > 0)
        TVmrOneShot::start(callbackOf(this), FInterval);
}

void TVmrTimer::DoTimer()
{
    // The handler may free the timer.
    const QPointer<TVmrTimer> self(this);
    emit OnTimer(this);
    if (self && FEnabled)
        restart();
}
