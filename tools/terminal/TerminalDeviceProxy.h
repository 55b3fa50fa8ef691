#pragma once
// The terminal's session with one device: it follows the device's settings for its fastest baud
// rate and carries the device's terminal. Each of the two runs under its own transaction.
#include "messaging/proxies/VmrTessaroDeviceProxy.h"
#include "tools/terminal/Emulator.h"

#include <QPointer>

class TTerminalDeviceProxy : public TVmrTessaroDeviceProxy
{
public:
    static constexpr quint32 MaxBaudRateSetting = 70;

    TTerminalDeviceProxy(TEmulator *owner, const QString &name, TDeviceTypeId type);

    const QString &Name() const { return FName; }
    int BaudRate() const { return FBaudRate; }
    bool ToDelete() const { return FToDelete; }
    quint32 SettingsTransNum() const { return settingsTransNum; }
    quint32 TerminalTransNum() const { return terminalTransNum; }

    void startTerminal(int rate);
    void send(QChar character);
    void stopTerminal();
    // Ends following the settings; the proxy is about to go.
    void stopSettings();

protected:
    void VmrMsgWasNotHandled(TVmrMsg *msg) override;
    void MessageRejectedNotification(
        quint32 code, const QString &reason, TVmrMsg *rejected) override;
    void SessionClosedNotification(quint32 code, const QString &reason) override;
    void SettingsEnumerateNotification(quint32 tran, TVmrMsg *msg) override;
    void SettingsEnumerateStoppedNotification(quint32 tran, quint32 outcome) override;
    void TerminalEmulationStartAck(quint32 tran, quint32 outcome) override;
    void TerminalEmulationSendAck(quint32 tran, quint32 outcome) override;
    void TerminalEmulationReceiveNotification(quint32 tran, TVmrMsg *msg) override;
    void DeviceAnnounceAccessLevel(quint32 level) override;

private:
    // A released proxy lives on until the server's answers to its last commands have come (the
    // stop of its settings among them), which may be after its terminal has gone: it then tells
    // no one.
    QPointer<TEmulator> myOwner;
    quint32 settingsTransNum = 0;
    quint32 terminalTransNum = 0;
    QString FName;
    int FBaudRate = 0;
    bool FToDelete = false;
};
