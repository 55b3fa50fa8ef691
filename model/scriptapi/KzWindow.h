#pragma once
// What the generator's model asks of its main window: a status line, message boxes, the
// hourglass and the beep. The model holds no window of its own, so it builds and runs under tests
// with a stand-in for this interface.
#include <QString>
#include <QStringList>

struct TSecurityRequest;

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

    // The program settings dialogs: true after OK with the entered values. A window that has no
    // dialogs answers as Cancel would.
    virtual bool ExecuteSecurityDialog(TSecurityRequest &) { return false; }
    virtual bool ExecutePowerUpDialog(int &) { return false; }
    virtual bool ExecuteLoggerIDDialog(int &) { return false; }
    // Why a definition file's version stops the generation, as lines. Without a dialog of its
    // own the window says so in a box.
    virtual void ShowVersionConflict(const QStringList &lines);
};
