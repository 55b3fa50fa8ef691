#pragma once
// The state behind the code templates' keywords, and the repetition and duplication state that
// the script routines and the devices read while sensors are added. The main window's session
// holds the one instance.
#include <QString>

#include <functional>

class TKeyWords
{
public:
    // Back to the state of no program; the last terminal name stays.
    void Reset();

    // The repetition being added: 0 for a sensor added once, else 1 to the count.
    int RepIndex = 0;
    // A repetition copy is being made.
    bool Duplicating = false;
    QString OverrideInterval;
    bool IntervalOverride = false;
    int Reps = 1;
    QString Source;
    // Negative: the table the outputs page shows.
    int TableIndex = 0;
    // The terminal the last connection used.
    QString LastTerminalName;
    bool RepsEnabled = true;

    // The index of the outputs page's selected table tab, negative without page or tab.
    static inline std::function<int()> OutputsPageTab;

    void SetReps(int reps);
    void SetSource(const QString &name) { Source = name.left(255); }
    QString GetSource() const { return Source; }
    void SetTableIndex(int index) { TableIndex = index; }
    int GetTableIndex() const;

    static bool IsKeyWord(const QString &name);
    // The keyword's value now, from the open program; empty for any other name. A table
    // keyword of a table without entry is empty ("_SIZE_" gives "0").
    QString GetValue(const QString &name) const;

    QString GetArrayId() const;
    QString GetSize() const;
    QString GetTrigger() const;
    QString GetLapses() const;
    QString GetInterval() const;
    QString GetIntervalUnits() const;
    QString GetReps() const { return QString::number(Reps); }
    QString GetSourceValue() const;
    QString GetTableName() const;
    QString GetTimeToInt() const;
    QString GetTableNumberAdjusted() const { return QString::number(GetTableIndex() + 1); }
};
