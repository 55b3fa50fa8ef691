#pragma once
// For tests that count a table's records and times from the moment they start the server's
// clock: every logger of the network shows the server's time exactly, as a logger left standing
// off it or drifting never does, and starts its program when the clock starts.
#include "messaging/wire/TessaroDevice.h"
#include "stand-ins/commserver/ServerState.h"

inline void startClockShownByEveryLogger(commserver::TServerState &state, qint64 time)
{
    // The network is a copy: held here, or the loop would walk the devices of a destroyed one.
    const commserver::TSimNetwork network = state.network();
    for (const commserver::TSimDevice &device : network.devices())
        if (TTessaroDevice::IsALogger(TDeviceTypeId(device.type)))
            state.station(
                device.name, [](commserver::TSimStation &station, const commserver::TSimDevice &) {
                    station.clock = commserver::TSimLoggerClock();
                    return true;
                });
    // Made anew on their stations' clocks.
    state.startClockAt(time);
}
