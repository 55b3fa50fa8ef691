#pragma once
// The stand-in's clock as the tests count it: its second, and the server time the tests' worlds
// start at.
#include "platform/ServerTime.h"
#include "stand-ins/commserver/world/SimClock.h"

constexpr qint64 Second = commserver::TSimClock::Second;
constexpr qint64 Minute = 60 * Second;
constexpr qint64 Hour = 60 * Minute;

// Noon of 1 June 2026.
inline qint64 startTime()
{
    qint64 time = 0;
    vmrSetTimeComponents(&time, 2026, 6, 1, 12, 0, 0, 0);
    return time;
}
