#include "stand-ins/commserver/world/SimLoggerClock.h"

namespace commserver {

TSimLoggerClock::TSimLoggerClock(qint64 offsetMs, qint64 driftPpm, const QDateTime &reference)
    : m_offsetMs(offsetMs)
    , m_driftPpm(driftPpm)
    , m_reference(reference)
{
}

QDateTime TSimLoggerClock::loggerTime(const QDateTime &serverNow) const
{
    const qint64 elapsedMs = m_reference.msecsTo(serverNow);
    return serverNow.addMSecs(m_offsetMs + elapsedMs * m_driftPpm / 1000000);
}

void TSimLoggerClock::set(const QDateTime &serverNow, qint64 offsetMs)
{
    m_offsetMs = offsetMs;
    m_reference = serverNow;
}

} // namespace commserver
