#pragma once
// A program as a logger runs it: from its start, scan after scan, each scan working out what the
// program carries to the next (a counter, a running total, a port a condition switches) from its
// measurements and what the scan before left, every value 0 before the first. What a sensor
// measures is a function of the world's time, so the state after any scan follows from the start
// alone, however long ago that was and whether the server ran meanwhile. The run keeps the state
// at checkpoints along the way and where it was last asked, so that a read steps on from the
// nearest state before it: the next read a scan later costs a scan, and a table's records read in
// order cost what their scans cost. Its memory stays bounded however long the program runs: the
// checkpoints thin out as they grow. A value a user writes into a carried value is an event of the
// run: the scans after it go on from it. A run may start from a state kept before (a server that
// stopped and started again), so that it steps on from there instead of from the program's start.
// Safe to read from any thread.
#include "stand-ins/commserver/world/SimCalculation.h"
#include "stand-ins/commserver/world/SimValueSource.h"

#include <QMutex>
#include <QtGlobal>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace commserver {

// A value written into one of the program's carried slots: it holds it once the given number of
// scans ended, and the scan after reads it.
struct TSimSlotWrite
{
    qint64 scans = 0;
    qint32 slot = 0;
    double value = 0;
};

// What the carried slots held once a number of scans ended.
struct TSimRunState
{
    qint64 scans = 0;
    std::vector<double> values;
    bool operator==(const TSimRunState &) const = default;
};

class TSimProgramRun
{
public:
    // The program started at the world's time started and scans every scan from origin, the
    // boundary of its scans at or before its start (a logger scans at the multiples of its scan
    // by its own clock), its first scan ending at the first boundary after the start. It carries
    // what carried says; its measurements follow from the seed.
    // It goes on from kept where that is a state of it (as many values as it carries); the
    // writes happened as they say.
    TSimProgramRun(std::shared_ptr<const TSimCarried> carried, quint64 seed, qint64 started,
        qint64 origin, qint64 scan, std::vector<TSimSlotWrite> writes = {},
        const std::optional<TSimRunState> &kept = std::nullopt);

    qint64 started() const { return m_started; }
    qint64 scan() const { return m_scan; }
    // The same run, with the write made: it keeps what this run worked out before it.
    std::shared_ptr<const TSimProgramRun> withWrite(const TSimSlotWrite &write) const;
    // The latest state the run has worked out.
    TSimRunState latest() const;
    // What the carried values held at the end of the last scan that ended before worldTime: what
    // a scan that ends at worldTime reads of the scan before.
    std::vector<double> before(qint64 worldTime) const;

    // Checkpoints kept at most; past them every other one goes and the rest are twice as far apart.
    static constexpr std::size_t MostCheckpoints = 1024;
    // Scans between checkpoints at first.
    static constexpr qint64 FirstSpacing = 64;
    // States kept where reads were last asked, so that reads that go on in step (a table's fields
    // one after the other, record after record) each go on from their own.
    static constexpr std::size_t Cursors = 4;

private:
    struct Cursor
    {
        qint64 scans = 0;
        std::vector<double> state;
        quint64 used = 0;
    };

    // The state after the given number of scans; the caller holds the lock.
    std::vector<double> stateAfter(qint64 scans) const;
    // The writes of the scans given change the state after them.
    void applyWrites(qint64 scans, std::vector<double> &state) const;
    void keepCheckpoint(qint64 scans, const std::vector<double> &state) const;

    std::shared_ptr<const TSimCarried> m_carried;
    quint64 m_seed;
    qint64 m_started;
    qint64 m_origin;
    qint64 m_scan;
    // In the order they were made, so that a later write to a slot wins over an earlier one.
    std::vector<TSimSlotWrite> m_writes;

    mutable QMutex m_mutex;
    // It keeps the sensors it judges, so that each is judged once, not once a scan.
    TSimValueSource m_source;
    // By the count of scans they follow; the one after none (every value 0) is always there.
    mutable std::map<qint64, std::vector<double>> m_checkpoints;
    mutable qint64 m_spacing = FirstSpacing;
    mutable std::vector<Cursor> m_cursors;
    mutable quint64 m_reads = 0;
};

} // namespace commserver
