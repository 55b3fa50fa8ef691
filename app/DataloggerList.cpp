/*
 * Requests the network map at logon acknowledgement and swaps in each map that reads completely,
 * then tells OnChanged.
 */
#include "app/DataloggerList.h"

#include "messaging/proxies/VmrTessaroProxy.h"
#include "messaging/wire/VmrMsg.h"

bool TDataloggerList::ReadNetworkMap(TVmrStream &body)
{
    auto devices = std::make_unique<TNetmapDeviceList>();
    if (!devices->ReadFromMessage(body))
        return false;
    // The old list dies here, so a reference kept from Devices() dangles.
    FDevices = std::move(devices);
    return true;
}

void TDataloggerList::LogOnAck(quint32, bool, bool)
{
    Server()->EnumerateNetworkMapCmd();
}

void TDataloggerList::NetworkMapNotification(TVmrMsg *msg)
{
    if (!ReadNetworkMap(*msg)) {
        reportNotAtEnd(1, "NetworkMapNotification");
        return;
    }
    OnChanged(this);
}
