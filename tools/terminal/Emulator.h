#pragma once
// The terminal's server client: one device session per device of the network map, each knowing
// its device's fastest baud rate; a terminal runs on one device at a time under a transaction of
// its own, so that neither the device's settings nor an earlier terminal can be taken for it.
// Operations name a device by its network-map name and return false, sending nothing, for a name
// that is not listed.
#include "messaging/server/VmrClientBase.h"
#include "messaging/wire/TessaroDevice.h"

#include <memory>
#include <vector>

class TTerminalDeviceProxy;

class TEmulator : public TVmrClientBase
{
    Q_OBJECT
public:
    enum ErrorCode {
        ecLogOnFailed = 0,
        ecSessionFailed = 1,
        ecNotHandled = 2,
        ecNotAtEnd = 3,
        ecServerRejected = 4,
    };

    explicit TEmulator(QObject *owner = nullptr);
    ~TEmulator() override;

    // rate -1 starts without one.
    bool StartTerminalEmulation(const QString &device, int rate);
    bool SendToLogger(QChar character, const QString &device);
    bool StopTerminalEmulation(const QString &device);
    TTerminalDeviceProxy *GetDevice(const QString &name) const;
    // One name per line, in map order.
    QString Devices() const;
    QStringList GetDeviceList() const;
    // The device's fastest baud rate; 0 when unknown.
    int GetBaudRate(const QString &name) const;

    TVmrEvent<QObject *, quint32> OnMapChanged;
    // device, text, more
    TVmrEvent<QObject *, const QString &, const QString &, bool> OnServerSend;
    TVmrEvent<QObject *, const QString &> OnEmulationStarted;
    // The device's session stopped following its settings: the device went from the map.
    TVmrEvent<QObject *, const QString &> OnEmulationStopped;
    TVmrEvent<QObject *, const QString &, quint32> OnEmulationFailed;
    TVmrEvent<QObject *, quint32> OnAnnounceAccessLevel;
    TVmrEvent<QObject *, const QString &, quint32> OnDeviceAccessLevel;

protected:
    void MessageRejectedNotification(TVmrMsg *rejected, quint32 code, const QString &text) override;
    void LogOnAck(quint32 tran, bool success, bool admin) override;
    void NetworkMapNotification(TVmrMsg *msg) override;
    void AnnounceAccessLevel(quint32 level) override;

private:
    friend class TTerminalDeviceProxy;
    void release(std::unique_ptr<TTerminalDeviceProxy> proxy);

    std::vector<std::unique_ptr<TTerminalDeviceProxy>> DeviceList;
};
