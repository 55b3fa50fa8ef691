#pragma once
// The server's network map as the main window shows it, kept current from every network map
// message the server sends after the component's session has logged on.
#include "client/netmap/NetmapDeviceList.h"
#include "messaging/server/VmrClientBase.h"

#include <memory>

class TDataloggerList : public TVmrClientBase
{
    Q_OBJECT
public:
    using TVmrClientBase::TVmrClientBase;

    const TNetmapDeviceList &Devices() const { return *FDevices; }
    // Reads a network map body; false (and the map unchanged) when the body is malformed.
    bool ReadNetworkMap(TVmrStream &body);

    TVmrEvent<TDataloggerList *> OnChanged;

protected:
    void LogOnAck(quint32 tran, bool success, bool admin) override;
    void NetworkMapNotification(TVmrMsg *msg) override;

private:
    std::unique_ptr<TNetmapDeviceList> FDevices = std::make_unique<TNetmapDeviceList>();
};
