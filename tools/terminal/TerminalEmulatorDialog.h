#pragma once
// The terminal window's component: creates the window with itself, keeps its settings in the
// section "TerminalEmulator" of the caller's settings file, and shows it, modally when asked.
#include "messaging/server/ServerConnection.h"

#include <QObject>
#include <QPointer>

class TIniFile;
class TTerminalForm;

class TTerminalEmulatorDialog : public QObject
{
    Q_OBJECT
public:
    explicit TTerminalEmulatorDialog(QObject *owner = nullptr);
    ~TTerminalEmulatorDialog() override;

    // Modal: true when the window was closed with OK; otherwise whether the window shows.
    bool Execute(bool modal);
    TIniFile *IniFile() const { return FIniFile; }
    // Applies the file's section to the window.
    void SetIniFile(TIniFile *file);
    void SetSelectedDevice(const QString &device);
    QString SelectedDevice() const;
    void SetBaudRate(int rate);
    int BaudRate() const;
    bool Showing() const;
    TServerConnection *ServerConnection() const { return FServerConnection; }
    void SetServerConnection(TServerConnection *connection);
    TTerminalForm *TerminalEmulator() const { return FTerminalEmulator; }

private:
    void windowClosed();

    QPointer<TServerConnection> FServerConnection;
    TIniFile *FIniFile = nullptr;
    TTerminalForm *FTerminalEmulator;
};
