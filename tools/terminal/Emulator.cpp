/*
 * Keeps a list of device proxies in step with the server's network map and passes terminal
 * commands to them by name. A successful logon requests the map, and each map that arrives
 * rebuilds DeviceList, after which the lookups and commands work on the new list. Proxies leave
 * through release, both here and on destruction.
 */
#include "tools/terminal/Emulator.h"

#include "client/netmap/NetmapDeviceList.h"
#include "messaging/core/VmrAsynchronous.h"
#include "messaging/proxies/VmrTessaroProxy.h"
#include "messaging/wire/VmrMsg.h"
#include "tools/terminal/TerminalDeviceProxy.h"

TEmulator::TEmulator(QObject *owner)
    : TVmrClientBase(owner)
{
}

TEmulator::~TEmulator()
{
    for (auto &proxy : DeviceList)
        release(std::move(proxy));
}

// Dereferences each entry, so DeviceList must hold no null pointers when this is called.
TTerminalDeviceProxy *TEmulator::GetDevice(const QString &name) const
{
    for (const auto &proxy : DeviceList)
        if (proxy->Name().compare(name, Qt::CaseInsensitive) == 0)
            return proxy.get();
    return nullptr;
}

QStringList TEmulator::GetDeviceList() const
{
    QStringList names;
    for (const auto &proxy : DeviceList)
        names.append(proxy->Name());
    return names;
}

QString TEmulator::Devices() const
{
    return GetDeviceList().join(QLatin1String("\r\n"));
}

int TEmulator::GetBaudRate(const QString &name) const
{
    const TTerminalDeviceProxy *proxy = GetDevice(name);
    return proxy ? proxy->BaudRate() : 0;
}

// True means that the start was requested. The outcome comes later through OnEmulationStarted or
// OnEmulationFailed.
bool TEmulator::StartTerminalEmulation(const QString &device, int rate)
{
    TTerminalDeviceProxy *proxy = GetDevice(device);
    if (!proxy)
        return false;
    proxy->startTerminal(rate);
    return true;
}

bool TEmulator::SendToLogger(QChar character, const QString &device)
{
    TTerminalDeviceProxy *proxy = GetDevice(device);
    if (!proxy)
        return false;
    proxy->send(character);
    return true;
}

bool TEmulator::StopTerminalEmulation(const QString &device)
{
    TTerminalDeviceProxy *proxy = GetDevice(device);
    if (!proxy)
        return false;
    proxy->stopTerminal();
    return true;
}

void TEmulator::release(std::unique_ptr<TTerminalDeviceProxy> proxy)
{
    if (!proxy)
        return;
    // The stop command is sent only over a live connection; the proxy is freed either way.
    if (Server() && Server()->isConnected())
        proxy->stopSettings();
    // A proxy may go from inside one of its own events.
    AsynchronousFree(proxy.release());
}

void TEmulator::LogOnAck(quint32, bool success, bool)
{
    if (!success) {
        OnError(this, ecLogOnFailed, QStringLiteral("Failed to log on to the server."));
        return;
    }
    Server()->EnumerateNetworkMapCmd();
}

// Builds the new list in map order. With A and B listed and a map of B and C, B is moved over, C
// gets a new proxy and A is released.
void TEmulator::NetworkMapNotification(TVmrMsg *msg)
{
    TNetmapDeviceList map;
    map.ReadFromMessage(*msg);
    std::vector<std::unique_ptr<TTerminalDeviceProxy>> kept;
    for (int i = 0; i < map.Count(); ++i) {
        const TNetMapDevice &device = *map.GetItem(i);
        auto old = std::find_if(DeviceList.begin(), DeviceList.end(), [&](const auto &proxy) {
            // Entries already moved to the new list are null here and must be skipped.
            return proxy && proxy->Name().compare(device.name, Qt::CaseInsensitive) == 0;
        });
        // A proxy whose session has closed is not reused; the device gets a new one.
        if (old != DeviceList.end() && !(*old)->ToDelete()) {
            kept.push_back(std::move(*old));
            continue;
        }
        // A device whose proxy cannot be created is reported and left out; the others still go in,
        // and a later map tries it again.
        try {
            kept.push_back(
                std::make_unique<TTerminalDeviceProxy>(this, device.name, device.DeviceType));
        } catch (const ELgrDeviceProxy &error) {
            OnError(this, ecSessionFailed, error.message());
        }
    }
    for (auto &proxy : DeviceList)
        release(std::move(proxy));
    // Replaced before OnMapChanged, so a handler that asks for the devices sees the new list.
    DeviceList = std::move(kept);
    OnMapChanged(this, map.AgentTranID());
}

void TEmulator::AnnounceAccessLevel(quint32 level)
{
    OnAnnounceAccessLevel(this, level);
}

void TEmulator::MessageRejectedNotification(TVmrMsg *, quint32, const QString &text)
{
    OnError(this, ecServerRejected, text);
}
