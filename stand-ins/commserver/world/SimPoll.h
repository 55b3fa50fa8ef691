#pragma once
// How far one poll has got: per collect area a run of records of its table, counted in values,
// taken a step at a time as the link to the logger carries them. Knows nothing of messages or
// files.
#include <QList>
#include <QString>
#include <QStringList>

namespace commserver {

// Records of an area's table: the first and how many, and the values each record holds.
struct TSimPolledRecords
{
    QString area;
    QString table;
    quint32 first = 0;
    quint32 count = 0;
    quint32 valuesPerRecord = 0;
    // The first records of a poll: an area that replaces its file with each poll does so now.
    bool startsPoll = true;
};

class TSimPoll
{
public:
    // The poll collects these records too.
    void add(const TSimPolledRecords &records);

    quint32 expected() const { return m_expected; }
    quint32 stored() const { return m_stored; }
    bool done() const { return m_stored == m_expected; }
    // The areas the poll collects.
    QStringList areas() const;
    // Takes whole records worth at most maxValues values, at least one record while any is left.
    QList<TSimPolledRecords> take(quint32 maxValues);

private:
    struct Part
    {
        TSimPolledRecords records;
        quint32 taken = 0;
    };
    QList<Part> m_parts;
    quint32 m_expected = 0;
    quint32 m_stored = 0;
};

} // namespace commserver
