#pragma once
// Dial strings, each with a delay (in the unit of the network map's dial-string settings): what
// device settings and the communication path builder exchange.
#include <QList>
#include <QString>

class TGXDdialStrList
{
public:
    int Count() const { return int(m_entries.size()); }
    // Appends the entry and returns its index.
    int Add(const QString &dialString, int delay = 0);
    void Delete(int index);
    void Clear() { m_entries.clear(); }

    // An index outside 0..Count()-1 raises EVmrException "List index out of bounds (index)".
    QString Strings(int index) const;
    int GetDelay(int index) const;
    void SetDelay(int index, int delay);
    int Delays(int index) const { return GetDelay(index); }

    bool operator==(const TGXDdialStrList &other) const = default;

private:
    struct Entry
    {
        QString dialString;
        int delay = 0;
        bool operator==(const Entry &other) const = default;
    };
    const Entry &at(int index) const;
    Entry &at(int index);

    QList<Entry> m_entries;
};
