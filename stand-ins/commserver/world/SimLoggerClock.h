#pragma once
// A datalogger's own clock: it runs at its own rate and stands off the server's clock, so a
// check finds a difference, and a set brings it back to the server's time, from which it drifts
// away again.
#include <QDateTime>

namespace commserver {

class TSimLoggerClock
{
public:
    // offsetMs: how far the logger is ahead of the server at the reference time; driftPpm: how
    // many millionths faster it runs.
    TSimLoggerClock(qint64 offsetMs = 0, qint64 driftPpm = 0,
        const QDateTime &reference = QDateTime::currentDateTimeUtc());

    // The logger's time when the server's clock shows serverNow.
    QDateTime loggerTime(const QDateTime &serverNow) const;
    // The logger now shows serverNow.
    void set(const QDateTime &serverNow);

    qint64 offsetMs() const { return m_offsetMs; }
    qint64 driftPpm() const { return m_driftPpm; }
    const QDateTime &reference() const { return m_reference; }

private:
    qint64 m_offsetMs;
    qint64 m_driftPpm;
    QDateTime m_reference;
};

} // namespace commserver
