/*
 * Gives server time from the system clock plus an offset, or from a value that callers set and
 * advance.
 */
#include "stand-ins/commserver/world/SimClock.h"

#include "messaging/wire/VmrTypes.h"

#include <QDateTime>

namespace commserver {

qint64 TSimClock::now() const
{
    if (m_manual)
        return m_manualTime;
    return DateTimeToVmrTime(QDateTime::currentDateTimeUtc()) + m_offset;
}

void TSimClock::setManual(qint64 time)
{
    // Stored before the flag, so a thread that sees the clock as manual finds this time in place.
    m_manualTime = time;
    m_manual = true;
}

void TSimClock::advance(qint64 nanoseconds)
{
    if (m_manual)
        m_manualTime += nanoseconds;
}

} // namespace commserver
