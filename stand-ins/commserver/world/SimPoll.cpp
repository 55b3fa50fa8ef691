/*
 * Hands out a poll's records in steps sized in values. Areas queue in the order add receives them,
 * and each take resumes where the last one stopped, reaching the next area only once the current
 * one is used up.
 */
#include "stand-ins/commserver/world/SimPoll.h"

namespace commserver {

void TSimPoll::add(const TSimPolledRecords &records)
{
    m_expected += records.count * records.valuesPerRecord;
    m_parts.append({records, 0});
}

QStringList TSimPoll::areas() const
{
    QStringList names;
    for (const Part &part : m_parts)
        names.append(part.records.area);
    return names;
}

QList<TSimPolledRecords> TSimPoll::take(quint32 maxValues)
{
    QList<TSimPolledRecords> taken;
    quint32 room = maxValues;
    for (Part &part : m_parts) {
        const TSimPolledRecords &records = part.records;
        const quint32 left = records.count - part.taken;
        if (left == 0)
            continue;
        const quint32 perRecord = qMax(records.valuesPerRecord, 1u);
        quint32 count = qMin(left, room / perRecord);
        // A record wider than the whole allowance still goes alone, or the poll would stall: with
        // 10 values allowed, 4-value records go two a step, 12-value ones singly.
        if (count == 0 && taken.isEmpty())
            count = 1;
        if (count == 0)
            break;
        taken.append({records.area, records.table, records.first + part.taken, count,
            records.valuesPerRecord, part.taken == 0});
        part.taken += count;
        m_stored += count * records.valuesPerRecord;
        room -= qMin(room, count * perRecord);
        if (part.taken < records.count)
            break;
    }
    return taken;
}

} // namespace commserver
