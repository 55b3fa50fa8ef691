#include "stand-ins/commserver/world/SimLoggerClock.h"

#include "messaging/wire/VmrTypes.h"

#include <limits>

namespace commserver {

namespace {

constexpr qint64 LoggerClockMillisecond = 1000000;

} // namespace

TSimLoggerClock::TSimLoggerClock(qint64 offsetMs, qint64 driftPpm, const QDateTime &reference)
    : m_offsetMs(offsetMs)
    , m_driftPpm(driftPpm)
    , m_reference(reference)
{
}

qint64 TSimLoggerClock::aheadMs(qint64 serverNow) const
{
    if (!m_reference.isValid())
        return m_offsetMs;
    const qint64 elapsedMs = (serverNow - DateTimeToVmrTime(m_reference)) / LoggerClockMillisecond;
    return m_offsetMs + elapsedMs * m_driftPpm / 1000000;
}

QDateTime TSimLoggerClock::loggerTime(const QDateTime &serverNow) const
{
    return VmrTimetoDateTime(loggerTime(DateTimeToVmrTime(serverNow)));
}

qint64 TSimLoggerClock::loggerTime(qint64 serverNow) const
{
    return serverNow + aheadMs(serverNow) * LoggerClockMillisecond;
}

qint64 TSimLoggerClock::serverTime(qint64 shown) const
{
    // The logger runs a few millionths off the server: two steps come within a millisecond.
    // Times beyond any logger's life stay where they are.
    qint64 server = 0;
    if (__builtin_sub_overflow(shown, aheadMs(shown) * LoggerClockMillisecond, &server)
        || __builtin_sub_overflow(shown, aheadMs(server) * LoggerClockMillisecond, &server))
        return shown;
    // Never a moment early: what is due at the logger's time is there when the server's comes.
    for (int step = 0; step < 4 && loggerTime(server) < shown
         && server <= std::numeric_limits<qint64>::max() - LoggerClockMillisecond;
         ++step)
        server += LoggerClockMillisecond;
    return server;
}

void TSimLoggerClock::set(const QDateTime &serverNow, qint64 offsetMs)
{
    m_offsetMs = offsetMs;
    m_reference = serverNow;
}

bool TSimLoggerClock::operator==(const TSimLoggerClock &other) const
{
    return m_offsetMs == other.m_offsetMs && m_driftPpm == other.m_driftPpm
        && m_reference == other.m_reference;
}

} // namespace commserver
