#pragma once
// The state behind the code templates' keywords, and the repetition and duplication state that
// the script routines and the devices read while sensors are added. The main window's session
// holds the one instance.
#include <QString>

class TKeyWords
{
public:
    // Back to the state of no program; the last terminal name stays.
    void Reset()
    {
        const QString lastTerminal = LastTerminalName;
        *this = TKeyWords();
        LastTerminalName = lastTerminal;
    }

    // The repetition being added: 0 for a sensor added once, else 1 to the count.
    int RepIndex = 0;
    // A repetition copy is being made.
    bool Duplicating = false;
    QString OverrideInterval;
    bool IntervalOverride = false;
    int Reps = 1;
    QString Source;
    int TableIndex = 0;
    // The terminal the last connection used.
    QString LastTerminalName;
    bool RepsEnabled = true;
};
