/*
 * Replays a program's scans to find what its carried slots held at a given time. A read turns the
 * time into a count of finished scans, then steps forward from the nearest earlier checkpoint or
 * cursor, leaving new ones behind for later reads. A write yields a new run that takes over the
 * history before it. These caches change inside const methods, so the mutex must be held around
 * them.
 */
#include "stand-ins/commserver/world/SimProgramRun.h"

#include <QMutexLocker>

#include <algorithm>

namespace commserver {

// A scan length below 1 is raised to 1, since before() divides by it.
TSimProgramRun::TSimProgramRun(std::shared_ptr<const TSimCarried> carried, quint64 seed,
    qint64 started, qint64 origin, qint64 scan, std::vector<TSimSlotWrite> writes,
    const std::optional<TSimRunState> &kept)
    : m_carried(std::move(carried))
    , m_seed(seed)
    , m_started(started)
    , m_origin(origin)
    , m_scan(qMax<qint64>(scan, 1))
    , m_writes(std::move(writes))
    , m_source(seed, TSimValueSource::KeepsSensors)
{
    std::vector<double> first(m_carried->ends.size(), 0.0);
    applyWrites(0, first);
    // Count 0 must be present from here on: stateAfter steps back from upper_bound without
    // checking that an entry lies before it.
    m_checkpoints.emplace(0, std::move(first));
    if (kept && kept->scans > 0 && kept->values.size() == m_carried->ends.size())
        m_cursors.push_back({kept->scans, kept->values, 0});
}

// A scan that ends exactly at the time is left out: with origin 0 and scan 10, time 20 gives 1
// scan and time 21 gives 2.
std::vector<double> TSimProgramRun::before(qint64 worldTime) const
{
    // The scans that ended before the time.
    const qint64 scans = worldTime <= m_origin ? 0 : (worldTime - m_origin - 1) / m_scan;
    QMutexLocker lock(&m_mutex);
    return stateAfter(scans);
}

std::shared_ptr<const TSimProgramRun> TSimProgramRun::withWrite(const TSimSlotWrite &write) const
{
    const qint64 scans = write.scans;
    std::vector<TSimSlotWrite> writes = m_writes;
    writes.push_back(write);
    auto run = std::make_shared<TSimProgramRun>(
        m_carried, m_seed, m_started, m_origin, m_scan, std::move(writes));
    // What was worked out before the write holds; from it on the run goes another way.
    QMutexLocker lock(&m_mutex);
    // Count 0 is skipped because the new run's constructor has already built it with its own
    // writes applied.
    for (const auto &[after, state] : m_checkpoints)
        if (after > 0 && after < scans)
            run->m_checkpoints.emplace(after, state);
    for (const Cursor &cursor : m_cursors)
        if (cursor.scans < scans)
            run->m_cursors.push_back(cursor);
    run->m_spacing = m_spacing;
    return run;
}

TSimRunState TSimProgramRun::latest() const
{
    QMutexLocker lock(&m_mutex);
    TSimRunState latest {m_checkpoints.rbegin()->first, m_checkpoints.rbegin()->second};
    for (const Cursor &cursor : m_cursors)
        if (cursor.scans > latest.scans)
            latest = {cursor.scans, cursor.state};
    return latest;
}

void TSimProgramRun::applyWrites(qint64 scans, std::vector<double> &state) const
{
    for (const TSimSlotWrite &write : m_writes)
        if (write.scans == scans && write.slot >= 0 && std::size_t(write.slot) < state.size())
            state[std::size_t(write.slot)] = write.value;
}

std::vector<double> TSimProgramRun::stateAfter(qint64 scans) const
{
    ++m_reads;
    // Go on from the latest state kept at or before it: a checkpoint, or where a read was asked.
    auto checkpoint = std::prev(m_checkpoints.upper_bound(scans));
    qint64 from = checkpoint->first;
    const std::vector<double> *state = &checkpoint->second;
    Cursor *cursor = nullptr;
    // On a tie the cursor wins over the checkpoint, so the read moves it instead of evicting
    // another.
    for (Cursor &kept : m_cursors)
        if (kept.scans <= scans && kept.scans >= from) {
            from = kept.scans;
            state = &kept.state;
            cursor = &kept;
        }
    // This has to be a copy, because keepCheckpoint may erase the checkpoint that state points
    // into.
    std::vector<double> now = *state;
    std::vector<double> next;
    for (qint64 scan = from + 1; scan <= scans; ++scan) {
        m_source.scanned(*m_carried, m_origin + scan * m_scan, m_scan, now, next);
        now.swap(next);
        if (!m_writes.empty())
            applyWrites(scan, now);
        if (scan % m_spacing == 0)
            keepCheckpoint(scan, now);
    }
    // The read moves the cursor it went on from, or takes the place of the one used longest ago.
    if (!cursor) {
        if (m_cursors.size() < Cursors)
            cursor = &m_cursors.emplace_back();
        else
            cursor = &*std::min_element(m_cursors.begin(), m_cursors.end(),
                [](const Cursor &a, const Cursor &b) { return a.used < b.used; });
    }
    *cursor = {scans, now, m_reads};
    return now;
}

void TSimProgramRun::keepCheckpoint(qint64 scans, const std::vector<double> &state) const
{
    m_checkpoints.insert_or_assign(scans, state);
    if (m_checkpoints.size() <= MostCheckpoints)
        return;
    // Checkpoints at 0, 64 and so on up to 65536 make 1025; doubling the spacing to 128 leaves
    // 513. Count 0 is a multiple of any spacing, so it survives.
    m_spacing *= 2;
    std::erase_if(m_checkpoints, [&](const auto &kept) { return kept.first % m_spacing != 0; });
}

} // namespace commserver
