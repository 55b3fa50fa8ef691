#pragma once
// One program flag of the datalogger.
#include "model/program/Properties.h"

class TFlag
{
public:
    static const TPropertyTable &Properties();

    explicit TFlag(int number = 0)
        : FlagNumber(number)
    {
    }

    int FlagNumber;
    // The sensor that holds the flag; 0 for none.
    int SensorID = 0;
    // Taken during the script run under way, so a failed run can give it back.
    bool Undoable = false;
    bool Enabled = true;

    bool Used() const { return m_used; }
    // A flag given back may be used again.
    void SetUsed(bool used)
    {
        m_used = used;
        if (!used)
            Enabled = true;
    }

private:
    bool m_used = false;
};
