#pragma once
// A datalogger's own clock: it runs at its own rate and stands off the server's clock, so a
// check finds a difference, and a set brings it back to the server's time (in the logger's time
// zone), from which it drifts away again.
#include <QDateTime>

namespace commserver {

class TSimLoggerClock
{
public:
    // offsetMs: how far the logger is ahead of the server at the reference time; driftPpm: how
    // many millionths faster it runs.
    // reference: the server's time (its one clock, never the real one) when the offset held.
    TSimLoggerClock(qint64 offsetMs, qint64 driftPpm, const QDateTime &reference);
    TSimLoggerClock() = default;

    // The logger's time when the server's clock shows serverNow.
    QDateTime loggerTime(const QDateTime &serverNow) const;
    // The logger now shows serverNow, offsetMs ahead when its time zone is.
    void set(const QDateTime &serverNow, qint64 offsetMs = 0);

    qint64 offsetMs() const { return m_offsetMs; }
    qint64 driftPpm() const { return m_driftPpm; }
    const QDateTime &reference() const { return m_reference; }

private:
    qint64 m_offsetMs = 0;
    qint64 m_driftPpm = 0;
    QDateTime m_reference;
};

} // namespace commserver
