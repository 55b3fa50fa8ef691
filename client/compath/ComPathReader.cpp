/*
 * Walks the network map from a station up to its root to find how the station is connected and to
 * fill a TComPath with the settings along the way. GetTessaroConnectionType first tests the
 * conditions that settle the type early, then leaves the rest to typeOfChain, which hands chains
 * with a radio remote to typeBelowRadio. getTessaroComPath stores that type and passes each
 * ancestor to readDevice; settings are read whatever the type turned out to be. Map and settings
 * may each be null: without a map the type is undefined, and without settings devices count as
 * enabled.
 */
#include "client/compath/ComPathReader.h"

#include "client/netmap/NetmapDeviceList.h"
#include "client/settings/DeviceSettings.h"

namespace {

// Null is accepted, so callers can ask about a parent or grandparent beyond the root.
bool hasType(const TNetMapDevice *device, TDeviceTypeId type)
{
    return device && device->DeviceType == type;
}

} // namespace

TComPathReader::TComPathReader(const TNetmapDeviceList *map, const TDeviceSettings *settings,
    const TDeviceTypeSet &usDeviceTypes, bool shareZorvikPorts)
    : FMap(map)
    , FSettings(settings)
    , FUSDeviceTypes(usDeviceTypes)
    , FShareZorvikPorts(shareZorvikPorts)
{
}

TNetMapDevice *TComPathReader::parentOf(const TNetmapDeviceList &map, const TNetMapDevice &device)
{
    // A device at level 0 is a root, so its ParentID is not looked up. The null returned here is
    // what ends the upward walks.
    return device.Level == 0 ? nullptr : map.GetDevice(device.ParentID);
}

QList<TNetMapDevice *> TComPathReader::childrenOf(
    const TNetmapDeviceList &map, const TNetMapDevice &device)
{
    QList<TNetMapDevice *> children;
    // The map is a flat list in which a device's descendants follow it with higher levels. For
    // levels 0, 1, 2, 1, 0 the first device has the two level 1 entries as children: the level 2
    // entry is passed over, and the second 0 ends the search.
    for (int i = map.IndexOf(&device) + 1; i < map.Count(); ++i) {
        TNetMapDevice *entry = map.GetItem(i);
        if (entry->Level <= device.Level)
            break;
        if (entry->Level == device.Level + 1)
            children.append(entry);
    }
    return children;
}

bool TComPathReader::commEnabled(const TNetMapDevice &device) const
{
    return !FSettings || FSettings->GetCommEnabled(device.name);
}

// The order of the tests decides which type is reported when several conditions hold: a station
// with children gives ctUSChildren even if its communication is disabled too.
TComType TComPathReader::GetTessaroConnectionType(const QString &station) const
{
    const TNetMapDevice *logger = FMap ? FMap->GetDevice(station) : nullptr;
    if (!logger)
        return ctUndefined;
    if (childCount(*logger) > 0)
        return ctUSChildren;
    const TNetMapDevice *parent = parentOf(*logger);
    // The parent's count includes this logger, so more than one means that it has a sibling, of
    // whatever type. FShareZorvikPorts turns this test off.
    if (!FShareZorvikPorts && TTessaroDevice::IsZorvikLogger(logger->DeviceType) && parent
        && childCount(*parent) > 1)
        return ctUSZorvikSiblings;
    // The walk starts at the logger itself, so one disabled device anywhere from the station to
    // the root is enough.
    for (const TNetMapDevice *device = logger; device; device = parentOf(*device))
        if (!commEnabled(*device))
            return ctUSCommDisabled;
    // This walk starts at the parent, so the logger's own type is not tested. The range checks
    // come first because a type below zero or past the end of the set has no bit to test.
    for (const TNetMapDevice *device = parent; device; device = parentOf(*device))
        if (int(device->DeviceType) >= 0 && size_t(device->DeviceType) < FUSDeviceTypes.size()
            && FUSDeviceTypes.test(size_t(device->DeviceType)))
            return ctUSParentDevice;
    return typeOfChain(*logger);
}

TComType TComPathReader::typeOfChain(const TNetMapDevice &station) const
{
    // The nearest ancestor with a deciding type settles the answer, and types without a case are
    // passed over unless they are loggers. A port therefore gives ctDirect only when nothing
    // between it and the station decided first.
    for (const TNetMapDevice *device = parentOf(station); device; device = parentOf(*device)) {
        const TNetMapDevice *parent = parentOf(*device);
        const TNetMapDevice *grandParent = parent ? parentOf(*parent) : nullptr;
        switch (device->DeviceType) {
        case ldiComPort:
            return ctDirect;
        case ldiIPComPort:
            return ctIP;
        case ldiPHModemPass:
            // The modem must be the direct parent and the port directly above it; another device
            // in between makes the type undefined.
            if (!hasType(parent, ldiPHModem) || !hasType(grandParent, ldiComPort))
                return ctUndefined;
            return dialStringsSupported(*device) ? ctPhoneModem : ctUSDelayDialString;
        case ldiRW2Pass:
            return typeBelowRadio(*device);
        case ldiMX4Pass:
            return hasType(parent, ldiMX4) && hasType(grandParent, ldiComPort) ? ctMx4
                                                                               : ctUndefined;
        case ldiTapiRemote:
            return ctTAPI;
        case ldiRW7Remote:
            return hasType(parent, ldiRW7) && hasType(grandParent, ldiComPort) ? ctRW7
                                                                               : ctUndefined;
        default:
            if (TTessaroDevice::IsALogger(device->DeviceType))
                return ctUSHasLoggerParent;
        }
    }
    // Reached when the root is passed and no ancestor decided.
    return ctUndefined;
}

TComType TComPathReader::typeBelowRadio(const TNetMapDevice &radioRemote) const
{
    // Radio devices and the port let the walk go on, and continue moves the for loop to the next
    // parent. Two remotes, a base and a port thus end in ctRW2, while a phone or TAPI remote
    // further up gives the combined type, and any other device, an IP port included, gives
    // ctUSMultipleHop.
    for (const TNetMapDevice *device = &radioRemote; device; device = parentOf(*device)) {
        switch (device->DeviceType) {
        case ldiRW2Pass:
        case ldiRW2:
        case ldiComPort:
            continue;
        case ldiPHModemPass:
            return ctPhoneToRW2;
        case ldiTapiRemote:
            return ctTAPIToRW2;
        default:
            return ctUSMultipleHop;
        }
    }
    return ctRW2;
}

bool TComPathReader::dialStringsSupported(const TNetMapDevice &phoneRemote) const
{
    if (!FSettings)
        return true;
    TGXDdialStrList dialStrings;
    FSettings->GetDialStrList(phoneRemote.name, dialStrings);
    // No dial string, or a single one with no delay, is supported; a second string or a delay is
    // not.
    return dialStrings.Count() == 0 || (dialStrings.Count() == 1 && dialStrings.GetDelay(0) == 0);
}

void TComPathReader::getTessaroComPath(const QString &station, TComPath &path) const
{
    path.StationName = station;
    path.ComType = GetTessaroConnectionType(station);
    // These three fields are set before the early return, so an unknown station leaves its name,
    // ctUndefined and an empty list, with the other fields as the caller passed them. The list
    // must be emptied because readDevice adds to it, and a reused path would keep old entries.
    path.RFRepeaterList.clear();
    const TNetMapDevice *logger = FMap ? FMap->GetDevice(station) : nullptr;
    if (!logger)
        return;
    path.StationType = logger->DeviceType;
    // The station's own values come first because a port read later in the walk may replace some
    // of them.
    if (FSettings) {
        path.ZorvikID = FSettings->GetZorvikNodeIdentifier(station);
        path.SecurityCode = FSettings->GetSecurityCode(station);
        path.BaudRate = FSettings->GetMaxBaudRate(station);
        path.ExtraResponseTime = FSettings->GetExtraRespTime(station);
        path.MaxTimeOnline = FSettings->GetMaxTimeOnLine(station);
        path.TableDefsPolicy = FSettings->GetTableDefsPolicy(station);
    }
    // readDevice only ever sets this flag to true, so it has to be reset here.
    path.UseZVRouter = false;
    for (const TNetMapDevice *device = parentOf(*logger); device; device = parentOf(*device))
        readDevice(*device, path);
}

void TComPathReader::readDevice(const TNetMapDevice &device, TComPath &path) const
{
    const QString &name = device.name;
    // This comes before the settings test because the map alone shows that there is a router.
    if (device.DeviceType == ldizvRouter)
        path.UseZVRouter = true;
    if (!FSettings)
        return;
    switch (device.DeviceType) {
    case ldiComPort:
        path.ComPort = FSettings->GetComPortID(name);
        path.delayCommsAfterOpen = FSettings->getDelayCommsAfterOpen(name);
        break;
    case ldiPHModem:
        path.Modem = FSettings->GetPhoneModemType(name);
        path.PhoneExtraRespTime = FSettings->GetExtraRespTime(name);
        break;
    case ldiIPComPort:
        path.IPAddress = FSettings->GetComPortID(name);
        break;
    case ldiPHModemPass:
        FSettings->GetDialStrList(name, path.DialStrList);
        // The first dial string serves as the phone number; with no strings, PhoneNum keeps its
        // earlier value.
        if (path.DialStrList.Count() > 0)
            path.PhoneNum = path.DialStrList.Strings(0);
        break;
    // With remote 10 nearest the base and 20 below it, the walk meets 20 first, and prepending
    // gives 10, 20. The three flags are overwritten at each remote, so those of the one nearest
    // the base remain.
    case ldiRW2Pass:
        // The list is root side first and the walk goes up from the station.
        path.RFRepeaterList.prepend(QString::number(FSettings->GetSwitchId(name)));
        path.RFUseF = FSettings->GetRFUseF(name);
        path.RFUseU = FSettings->GetRFUseU(name);
        path.RFUseW = FSettings->GetRFUseW(name);
        break;
    case ldiMX4Pass:
        path.MX4Address = FSettings->GetSwitchId(name);
        break;
    case ldiZorvikPort:
    case ldiZorvikPortHD:
        // These three replace the values read from the station, since the walk reaches the port
        // after them.
        path.BaudRate = FSettings->GetMaxBaudRate(name);
        path.ExtraResponseTime = FSettings->GetExtraRespTime(name);
        path.MaxTimeOnline = FSettings->GetMaxTimeOnLine(name);
        break;
    case ldiTapiPort:
        path.TapiLine = FSettings->GetComPortID(name);
        path.PhoneExtraRespTime = FSettings->GetExtraRespTime(name);
        break;
    case ldiTapiRemote:
        path.PhoneNum = FSettings->GetTAPIDialString(name);
        path.UseTapiDialing = FSettings->GetUseTAPIDialingProperties(name);
        FSettings->GetTapiCountryCode(name, path.TapiCountry);
        path.TapiAreaCode = FSettings->GetTapiAreaCode(name);
        break;
    case ldizvRouter:
        path.ZVRouterID = FSettings->GetZorvikNodeIdentifier(name);
        break;
    case ldiRW7Remote:
        path.RW7NetworkID = FSettings->GetRW7NetworkId(name);
        path.RW7RadioID = FSettings->GetRW7RadioId(name);
        path.RW7AttentionChar = FSettings->GetRW7AttentionChar(name);
        break;
    default:
        break;
    }
}

bool TComPathReader::isDeviceInLoggerChain(const QString &device, const QString &logger) const
{
    // The walk starts at the logger, so a logger belongs to its own chain. Names must match
    // exactly, and a missing map or unknown logger gives false.
    for (const TNetMapDevice *entry = FMap ? FMap->GetDevice(logger) : nullptr; entry;
         entry = parentOf(*entry))
        if (entry->name == device)
            return true;
    return false;
}
