#pragma once
// What the generator's model asks of its main window: a status line, message boxes, the
// hourglass and the beep. The model holds no window of its own, so it builds and runs under tests
// with a stand-in for this interface.
#include <QString>

class TMeasurementBase;

class TKzWindow
{
public:
    virtual ~TKzWindow() = default;

    virtual void ShowStatus(const QString &text) = 0;
    // Windows message-box flags in, an ID... answer out (platform/MessageBox.h).
    virtual int MessageBox(const QString &text, const QString &caption, unsigned flags) = 0;
    // The busy cursor while long work runs.
    virtual void SetHourglass(bool busy) = 0;
    // The system's default beep.
    virtual void Beep() = 0;
    // Generation stops because the measurement's definition file now has the detected version,
    // not the one the program recorded. Without a dialog of its own the window says so in a box.
    virtual void ShowVersionConflict(
        const TMeasurementBase &measurement, const QString &detectedVersion);
};
