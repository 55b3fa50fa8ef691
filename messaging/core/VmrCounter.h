#pragma once
// Millisecond clock of the one-shot timers. Stamps are 32-bit and wrap; `diff` knows how.
#include <QtGlobal>

enum TCounterType {
    ctMsIntoDay = 0, // milliseconds since midnight, UTC
    ctMsSystemUp = 1 // milliseconds since system start (wraps after 49.7 days)
};

class TVmrCounter
{
public:
    // Tests replace the system-up clock to drive timers without waiting; nullptr restores it.
    using TickSource = quint32 (*)();
    static void setTickSource(TickSource source);

    TVmrCounter();

    void SetCounterType(TCounterType type);
    TCounterType counterType() const { return FCounterType; }

    quint32 stamp() const;
    quint32 diff(quint32 now, quint32 earlier) const;
    quint32 elapsed() const;
    // Milliseconds since the last reset; the counter restarts now.
    quint32 reset();

private:
    quint32 start = 0;
    TCounterType FCounterType = ctMsIntoDay;
};
