#pragma once
// Reads a station's communication path from the local network map and the device settings: its
// connection type, worked out from the shape of its device chain, and the settings of every
// device of the chain that a path record holds.
#include "client/compath/ComPath.h"

#include <QList>
#include <bitset>

class TDeviceSettings;
class TNetmapDeviceList;
struct TNetMapDevice;

// Device types whose presence above a station makes its path one the builder cannot edit.
using TDeviceTypeSet = std::bitset<64>;

class TComPathReader
{
public:
    // No map: every station's connection type is ctUndefined. No settings: the path holds the
    // map's shape only.
    TComPathReader(const TNetmapDeviceList *map, const TDeviceSettings *settings,
        const TDeviceTypeSet &usDeviceTypes, bool shareZorvikPorts);

    const TNetmapDeviceList *Map() const { return FMap; }
    const TDeviceSettings *Settings() const { return FSettings; }

    TComType GetTessaroConnectionType(const QString &station) const;
    // Fields that the map and settings do not give keep the values the record had.
    void getTessaroComPath(const QString &station, TComPath &path) const;
    // A device of exactly that name (with case) on the chain from the datalogger up to its root.
    bool isDeviceInLoggerChain(const QString &device, const QString &logger) const;

    // The direct children of a device, from the shape of the map (its levels).
    static QList<TNetMapDevice *> childrenOf(
        const TNetmapDeviceList &map, const TNetMapDevice &device);
    // The device's parent; none for a root.
    static TNetMapDevice *parentOf(const TNetmapDeviceList &map, const TNetMapDevice &device);

private:
    TNetMapDevice *parentOf(const TNetMapDevice &device) const { return parentOf(*FMap, device); }
    int childCount(const TNetMapDevice &device) const
    {
        return int(childrenOf(*FMap, device).size());
    }
    bool commEnabled(const TNetMapDevice &device) const;
    // The type the chain above the station gives by its shape alone.
    TComType typeOfChain(const TNetMapDevice &station) const;
    TComType typeBelowRadio(const TNetMapDevice &radioRemote) const;
    bool dialStringsSupported(const TNetMapDevice &phoneRemote) const;
    void readDevice(const TNetMapDevice &device, TComPath &path) const;

    const TNetmapDeviceList *FMap;
    const TDeviceSettings *FSettings;
    TDeviceTypeSet FUSDeviceTypes;
    bool FShareZorvikPorts;
};
