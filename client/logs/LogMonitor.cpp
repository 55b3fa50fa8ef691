/*
 * Keeps a device session for each root device and logger of the server's network map and asks them
 * for their link messages on request. A successful log-on requests the map; a map message then
 * drops closed sessions, opens missing ones and lets go of roots that have left the top level.
 * Answers arrive at the device sessions, which raise this object's events.
 */
#include "client/logs/LogMonitor.h"

#include "client/logs/LowLogDevice.h"
#include "client/netmap/NetmapDeviceList.h"
#include "messaging/core/VmrAsynchronous.h"
#include "messaging/proxies/VmrTessaroProxy.h"
#include "messaging/wire/VmrMsg.h"

TLogMonitor::TLogMonitor(QObject *owner)
    : TVmrClientBase(owner)
    , FNetworkMap(std::make_unique<TNetmapDeviceList>())
{
}

TLogMonitor::~TLogMonitor() = default;

TLowLogDevice *TLogMonitor::find(const TDeviceList &list, const QString &name)
{
    for (const auto &device : list)
        if (device->FDevName.compare(name, Qt::CaseInsensitive) == 0)
            return device.get();
    return nullptr;
}

bool TLogMonitor::GetWarningFaultMessages(const QString &station)
{
    // Root devices are searched first, so a name in both lists is asked for as a root device.
    TLowLogDevice *device = find(DeviceList, station);
    if (!device)
        device = find(LoggerList, station);
    if (!device)
        return false;
    device->GetLinkWFMsgsCmd(device->FTransNum);
    return true;
}

QString TLogMonitor::RootDevices() const
{
    QStringList names;
    for (const auto &device : DeviceList)
        names.append(device->FDevName);
    return names.join(QLatin1String("\r\n"));
}

// The list must be empty on entry, because its whole size is compared with the count. A count of 3
// with only two messages in the body gives false, and those two stay in the list.
bool TLogMonitor::ReadMessages(TVmrMsg &msg, QList<TLinkMessage> &messages)
{
    const quint32 count = msg.readUInt4();
    // Each message takes at least 20 bytes, which bounds a hostile count.
    for (quint32 i = 0; i < count && msg.remaining() >= 20; ++i) {
        TLinkMessage message;
        message.device = msg.readUnicodeString();
        message.time = msg.readInt8();
        message.kind = msg.readUInt4();
        message.text = msg.readAsciiString();
        if (msg.overrun())
            return false;
        messages.append(message);
    }
    return quint32(messages.size()) == count && msg.allRead();
}

void TLogMonitor::LogOnAck(quint32, bool success, bool)
{
    // Without a log-on no map is requested, so no sessions are opened.
    if (!success) {
        OnError(this, ecLogOnFailed, QStringLiteral("Failed to log on to the server."));
        return;
    }
    Server()->EnumerateNetworkMapCmd();
}

void TLogMonitor::dropClosed(TDeviceList &list)
{
    // Runs backwards, so that erasing an entry does not move those still to be checked.
    for (qsizetype i = qsizetype(list.size()) - 1; i >= 0; --i)
        if (list[size_t(i)]->FHasBeenClosed) {
            // A session may go from inside one of its own events.
            AsynchronousFree(list[size_t(i)].release());
            // The pointer was emptied by release(), so erasing it does not delete the session a
            // second time.
            list.erase(list.begin() + i);
        }
}

// A device already in the list keeps its session. If the session cannot be made, the error is
// reported and the list stays as it was.
void TLogMonitor::add(TDeviceList &list, const QString &name, TDeviceTypeId type)
{
    if (find(list, name))
        return;
    try {
        list.push_back(std::make_unique<TLowLogDevice>(this, Server(), name, type));
    } catch (const ELgrDeviceProxy &error) {
        OnError(this, ecNotHandled, error.message());
    }
}

void TLogMonitor::NetworkMapNotification(TVmrMsg *msg)
{
    // Closed sessions must go first: add would otherwise find the old entry by its name and open
    // no new one.
    dropClosed(DeviceList);
    // Loggers stay for the component's lifetime, but not with a session the server closed.
    dropClosed(LoggerList);
    auto read = std::make_unique<TNetmapDeviceList>();
    read->ReadFromMessage(*msg);
    // The previous map is destroyed here, and references taken earlier from NetworkMap() end with
    // it.
    FNetworkMap = std::move(read);
    const TNetmapDeviceList &map = *FNetworkMap;
    QStringList roots;
    for (int i = 0; i < map.Count(); ++i) {
        const TNetMapDevice &device = *map.GetItem(i);
        // A logger at level 0 counts as a root device only and does not enter LoggerList.
        if (device.Level == 0) {
            roots.append(device.name);
            add(DeviceList, device.name, device.DeviceType);
        } else if (TTessaroDevice::IsALogger(device.DeviceType)) {
            add(LoggerList, device.name, device.DeviceType);
        }
    }
    for (qsizetype i = qsizetype(DeviceList.size()) - 1; i >= 0; --i)
        if (!roots.contains(DeviceList[size_t(i)]->FDevName, Qt::CaseInsensitive)) {
            AsynchronousFree(DeviceList[size_t(i)].release());
            DeviceList.erase(DeviceList.begin() + i);
        }
    // Raised last, so that handlers find the new map and the updated lists.
    OnNetworkMap(this, map.AgentTranID());
}

void TLogMonitor::AnnounceAccessLevel(quint32 level)
{
    OnAnnounceAccessLevel(this, level);
}

void TLogMonitor::MessageRejectedNotification(TVmrMsg *, quint32, const QString &text)
{
    OnError(this, ecMessageRejected, text);
}

void TLogMonitor::VmrMsgWasNotHandled(TVmrMsg *)
{
    OnError(this, ecNotHandled,
        QStringLiteral("The server could not handle a message from the client."));
}
