#include "stand-ins/commserver/world/SimProgramRun.h"

#include <QMutexLocker>

#include <algorithm>

namespace commserver {

TSimProgramRun::TSimProgramRun(std::shared_ptr<const TSimCarried> carried, quint64 seed,
    qint64 started, qint64 origin, qint64 scan)
    : m_carried(std::move(carried))
    , m_started(started)
    , m_origin(origin)
    , m_scan(qMax<qint64>(scan, 1))
    , m_source(seed, TSimValueSource::KeepsSensors)
{
    m_checkpoints.emplace(0, std::vector<double>(m_carried->ends.size(), 0.0));
}

std::vector<double> TSimProgramRun::before(qint64 worldTime) const
{
    // The scans that ended before the time.
    const qint64 scans = worldTime <= m_origin ? 0 : (worldTime - m_origin - 1) / m_scan;
    QMutexLocker lock(&m_mutex);
    return stateAfter(scans);
}

std::vector<double> TSimProgramRun::stateAfter(qint64 scans) const
{
    ++m_reads;
    // Go on from the latest state kept at or before it: a checkpoint, or where a read was asked.
    auto checkpoint = std::prev(m_checkpoints.upper_bound(scans));
    qint64 from = checkpoint->first;
    const std::vector<double> *state = &checkpoint->second;
    Cursor *cursor = nullptr;
    for (Cursor &kept : m_cursors)
        if (kept.scans <= scans && kept.scans >= from) {
            from = kept.scans;
            state = &kept.state;
            cursor = &kept;
        }
    std::vector<double> now = *state;
    std::vector<double> next;
    for (qint64 scan = from + 1; scan <= scans; ++scan) {
        m_source.scanned(*m_carried, m_origin + scan * m_scan, m_scan, now, next);
        now.swap(next);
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
    m_spacing *= 2;
    std::erase_if(m_checkpoints, [&](const auto &kept) { return kept.first % m_spacing != 0; });
}

} // namespace commserver
