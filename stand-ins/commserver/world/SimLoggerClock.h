#pragma once
// A datalogger's own clock: it stands off the server's clock, so a check finds a difference, and
// a set brings it back to the server's time (in the logger's time zone), from which it runs at its
// own rate and drifts away again. A logger's records, its status and its clock page all read it.
#include <QDateTime>

namespace commserver {

class TSimLoggerClock
{
public:
    // offsetMs: how far the logger is ahead of the server at the reference time; driftPpm: how
    // many millionths faster it runs from then on. reference: the server's time (its one clock,
    // never the real one) when the offset held; without one the clock keeps its offset until it
    // is first set, so that it reads the same whenever it is looked at first.
    TSimLoggerClock(qint64 offsetMs, qint64 driftPpm, const QDateTime &reference = QDateTime());
    TSimLoggerClock() = default;

    // The logger's time when the server's clock shows serverNow.
    QDateTime loggerTime(const QDateTime &serverNow) const;
    // The same in server time units.
    qint64 loggerTime(qint64 serverNow) const;
    // The server's time when the logger shows the time: within a millisecond, and never before.
    qint64 serverTime(qint64 shown) const;
    // The logger now shows serverNow, offsetMs ahead when its time zone is.
    void set(const QDateTime &serverNow, qint64 offsetMs = 0);

    qint64 offsetMs() const { return m_offsetMs; }
    qint64 driftPpm() const { return m_driftPpm; }
    const QDateTime &reference() const { return m_reference; }
    bool operator==(const TSimLoggerClock &other) const;

private:
    // Milliseconds the logger is ahead at the server time.
    qint64 aheadMs(qint64 serverNow) const;

    qint64 m_offsetMs = 0;
    qint64 m_driftPpm = 0;
    QDateTime m_reference;
};

} // namespace commserver
