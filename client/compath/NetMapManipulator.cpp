/*
 * Creates, changes, renames or deletes the chain of map devices that leads to one station, and
 * writes the path's settings to that chain. BeginUpdate reads the station's path into FComPath and
 * keeps a copy; EndUpdate compares the two, edits the map and starts an apply. The rest is driven
 * by notifications: the map reports the apply, the settings component reports that it knows the
 * new map, and only then are the settings written and OnUpdated raised. FEditRefused collects a
 * refusal from any step of an edit, which ends in OnUpdateFailed instead.
 */
#include "client/compath/NetMapManipulator.h"

#include "client/summary/PathSummary.h"
#include "messaging/core/Trace.h"

namespace {

const QString kChannel = QStringLiteral("NetMapManipulator");

// The name a trace gives a device type that the builder reports on, empty for the others.
QString tracedName(TDeviceTypeId type, bool failed)
{
    switch (type) {
    case ldiComPort:
        return failed ? QStringLiteral("Error Adding ComPort:") : QStringLiteral("Adding ComPort:");
    case ldiPHModem:
        return failed ? QStringLiteral("Error adding PhoneBase:")
                      : QStringLiteral("Adding PhoneBase:");
    case ldiPHModemPass:
        return failed ? QStringLiteral("Error adding PhoneRemote:")
                      : QStringLiteral("Adding PhoneRemote:");
    default:
        if (TTessaroDevice::IsALogger(type))
            return failed ? QStringLiteral("Error adding Logger:")
                          : QStringLiteral("Adding Logger:");
        return {};
    }
}

// Port, line and modem names are compared without case, so com1 finds a device set to COM1.
bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// These are starting values for a station that is not in the map yet: BeginUpdate reads into this
// same record, and what the reader does not give stays as it is.
TNetMapManipulator::TNetMapManipulator(QObject *owner)
    : QObject(owner)
{
    FComPath.BaudRate = 9600;
    FComPath.TableDefsPolicy = 2;
    FComPath.ComType = ctDirect;
    FComPath.ComPort = QStringLiteral("COM1");
    FComPath.Modem = QStringLiteral("<default modem>");
    FComPath.TapiCountry.countryCode = 1;
    FComPath.UseTapiDialing = true;
    FComPath.ZorvikID = 1;
    FComPath.ZVRouterID = 1;
}

// The map holds this object as a subscriber and the settings hold a callback that captures it, so
// both must be detached before it goes.
TNetMapManipulator::~TNetMapManipulator()
{
    SetVmrNetworkMap(nullptr);
    SetDeviceSettings(nullptr);
}

void TNetMapManipulator::SetVmrNetworkMap(TVmrNetworkMap *value)
{
    if (FVmrNetworkMap)
        FVmrNetworkMap->UnSubscribe(this);
    FVmrNetworkMap = value;
    if (value)
        value->Subscribe(this);
}

// Chooses the settings component to work with. The overload without arguments is a different
// operation: it writes FComPath to the devices.
void TNetMapManipulator::SetDeviceSettings(TDeviceSettings *value)
{
    if (FDeviceSettings)
        FDeviceSettings->OnMapSettings = nullptr;
    FDeviceSettings = value;
    if (value)
        value->OnMapSettings = [this](QObject *) { mapSettingsAvailable(); };
}

void TNetMapManipulator::SetComPathTask(TComPathTask task)
{
    FComPathTask = task;
    CustomTrace(kChannel, QStringLiteral("SettingComPathTask:%1").arg(int(task)));
}

// A reader is made for each call, so it works on the map, settings and options of that moment and
// need not be told when they change.
TComPathReader TNetMapManipulator::reader() const
{
    return TComPathReader(FVmrNetworkMap ? FVmrNetworkMap->DeviceList() : nullptr, FDeviceSettings,
        USDeviceTypes, FShareZorvikPorts);
}

void TNetMapManipulator::getTessaroComPath(const QString &station, TComPath &path) const
{
    reader().getTessaroComPath(station, path);
}

TComType TNetMapManipulator::GetTessaroConnectionType(const QString &station) const
{
    return reader().GetTessaroConnectionType(station);
}

bool TNetMapManipulator::isDeviceInLoggerChain(const QString &device, const QString &logger) const
{
    return reader().isDeviceInLoggerChain(device, logger);
}

// The summary comes from the map and settings through a new reader, so edits waiting in FComPath
// do not show in it.
bool TNetMapManipulator::summarizePath(QTextEdit *target, const QString &station,
    const QSet<int> &settings, bool loggerInfo, bool schedule, bool newSummary,
    const QSet<TComType> &excluded, const QString &reportedStationName, bool reportedNameValid,
    bool settingsPart) const
{
    TPathSummary summary(reader());
    summary.ReportedStationName = reportedStationName;
    summary.ReportStationName = reportedNameValid;
    summary.LoggerInfo = loggerInfo;
    summary.Schedule = schedule;
    summary.SettingsPart = settingsPart;
    summary.Settings = settings;
    summary.Excluded = excluded;
    return summary.write(target, station, newSummary);
}

void TNetMapManipulator::BeginUpdate(const QString &station, TComPathTask task)
{
    SetComPathTask(task);
    renaming = false;
    getTessaroComPath(station, FComPath);
    // Only a station the map lacks is added: one whose chain has no known shape is still there to
    // be changed or deleted, and adding it again would make a second station.
    const TNetmapDeviceList *map = FVmrNetworkMap ? FVmrNetworkMap->DeviceList() : nullptr;
    if (FComPath.ComType == ctUndefined && !(map && map->GetDevice(station)))
        SetComPathTask(cpAdd);
    // The baseline for EndUpdate: pathChanged compares against it, and a rename takes the old name
    // from it.
    OrigComPath.CopyFrom(FComPath);
}

// Starts the edit chosen in BeginUpdate. The result comes through OnUpdated or OnUpdateFailed, and
// that can happen before this returns: a change of settings alone needs no apply, and a refused
// edit fails at once.
void TNetMapManipulator::EndUpdate()
{
    VmrNetworkMapUpdated = false;
    DeviceSettingsUpdated = false;
    FEditRefused = false;
    switch (FComPathTask) {
    case cpAdd:
        createPath();
        break;
    case cpChange:
        if (FComPath.StationName == OrigComPath.StationName) {
            applyChanges();
        } else if (FVmrNetworkMap
            && FVmrNetworkMap->RenameDevice(OrigComPath.StationName, FComPath.StationName)) {
            // A rename with other changes takes two steps. The new name is applied alone first,
            // and mapApplied then queues applyChanges for the rest, which finds the station under
            // its new name.
            renaming = true;
            applyMap();
        } else {
            // The station keeps its name: the rest of the change is made to it as it is.
            FComPath.StationName = OrigComPath.StationName;
            applyChanges();
        }
        break;
    case cpDelete:
        CleanUpBranch(FComPath.StationName);
        applyMap();
        break;
    case cpNone:
        break;
    }
}

// The chain comes first because the station needs a parent to hang from. The unique name is stored
// back in FComPath, since SetDeviceSettings later looks the station up by it.
void TNetMapManipulator::createPath()
{
    const QString parent = buildChain();
    if (!FEditRefused && FVmrNetworkMap) {
        FComPath.StationName = FVmrNetworkMap->GetUniqueName(FComPath.StationName);
        addDevice(FComPath.StationType, FComPath.StationName, parent);
    }
    applyMap();
}

// Tells whether the chain must be built anew. Fields left out here are plain settings that can be
// written to the devices already there: a baud rate going from 9600 to 19200 gives false, while
// COM1 going to COM2 gives true. The comparison is with case, so com1 for COM1 also counts as a
// change.
bool TNetMapManipulator::pathChanged() const
{
    return FComPath.ComPort != OrigComPath.ComPort || FComPath.ComType != OrigComPath.ComType
        || FComPath.delayCommsAfterOpen != OrigComPath.delayCommsAfterOpen
        || FComPath.UseZVRouter != OrigComPath.UseZVRouter
        || FComPath.ZVRouterID != OrigComPath.ZVRouterID
        || FComPath.RFRepeaterList != OrigComPath.RFRepeaterList;
}

void TNetMapManipulator::applyChanges()
{
    // No apply will run and no settings report is waited for, so both flags are set by hand to let
    // checkUpdated finish the update.
    if (!pathChanged()) {
        SetDeviceSettings();
        VmrNetworkMapUpdated = true;
        DeviceSettingsUpdated = true;
        checkUpdated();
        return;
    }
    TNetmapDeviceList *map = FVmrNetworkMap ? FVmrNetworkMap->DeviceList() : nullptr;
    const TNetMapDevice *station = map ? map->GetDevice(FComPath.StationName) : nullptr;
    // The former parent has to be read before the move, after which parentOf would give the new
    // one. A station at the root has none, and the empty name makes CleanUpBranch do nothing.
    const TNetMapDevice *former = station ? TComPathReader::parentOf(*map, *station) : nullptr;
    const QString formerParent = former ? former->name : QString();
    const QString parent = buildChain();
    // The map pointer needs no test of its own here, because buildChain sets FEditRefused when
    // there is no map.
    if (!FEditRefused && !FVmrNetworkMap->MoveBranch(FComPath.StationName, parent, acLastChild))
        FEditRefused = true;
    // This must follow the move: while the station still hangs below its former parent,
    // CleanUpBranch finds a child there and leaves the old chain standing. If the new chain ends
    // at the same parent, it has a child again and stays.
    if (!FEditRefused)
        CleanUpBranch(formerParent);
    applyMap();
}

// The name comes back even when the map refuses the device, so success is told by FEditRefused and
// not by the result.
QString TNetMapManipulator::addDevice(
    TDeviceTypeId type, const QString &name, const QString &parent)
{
    const bool added = FVmrNetworkMap->AddDevice(name, acLastChild, parent, type);
    if (const QString traced = tracedName(type, !added); !traced.isEmpty())
        CustomTrace(kChannel,
            traced + name + (parent.isEmpty() ? QString() : QStringLiteral(" to ") + parent));
    if (!added)
        FEditRefused = true;
    return name;
}

// Gives the name of a device of the type that passes the test, or adds a new one below the parent.
// An empty test means that nothing is reused. Once an edit is refused it does nothing more, so
// buildChain can nest its steps without checking each.
QString TNetMapManipulator::reuseOrAdd(TDeviceTypeId type, const QString &parent,
    const std::function<bool(const TNetMapDevice &)> &fits)
{
    if (FEditRefused)
        return {};
    const TNetmapDeviceList &map = *FVmrNetworkMap->DeviceList();
    // A root device may be reused from anywhere in the map, any other only below its parent.
    QList<TNetMapDevice *> candidates;
    // A parent that is named but not found leaves the list empty, so a device is added rather than
    // one picked from elsewhere in the map.
    if (const TNetMapDevice *anchor = parent.isEmpty() ? nullptr : map.GetDevice(parent))
        candidates = TComPathReader::childrenOf(map, *anchor);
    else if (parent.isEmpty())
        for (int i = 0; i < map.Count(); ++i)
            candidates.append(map.GetItem(i));
    if (fits)
        for (const TNetMapDevice *device : candidates)
            if (device->DeviceType == type && fits(*device))
                return device->name;
    // A serial port is named after its port, other devices after their type.
    const QString start
        = type == ldiComPort ? FComPath.ComPort : FVmrNetworkMap->GetUniqueName(type);
    QString name = start;
    // The station's own name is avoided as well as those in the map, because createPath adds the
    // station only after its chain.
    for (int n = 2; map.IndexOf(name) >= 0 || name == FComPath.StationName; ++n)
        name = TVmrNetworkMap::NumberedName(start, n);
    return addDevice(type, name, parent);
}

// Builds the chain from the root down and returns the name of its last device, which becomes the
// station's parent. The nested calls run from the inside out: ctPhoneToRW2 is radio(phone()),
// which makes the serial port, the phone base and the phone remote, then the radio base and its
// remotes. Existing devices are reused where the tests allow.
QString TNetMapManipulator::buildChain()
{
    if (!FVmrNetworkMap || !FVmrNetworkMap->DeviceList()) {
        FEditRefused = true;
        return {};
    }
    const TDeviceSettings *settings = FDeviceSettings;
    // Without settings a device counts as enabled, so a radio base can still be reused by its type
    // alone.
    const auto enabled = [settings](const TNetMapDevice &device) {
        return !settings || settings->GetCommEnabled(device.name);
    };
    // Settings are what tell one port or modem from another; without them nothing is reused.
    const auto withSettings = [settings](const std::function<bool(const TNetMapDevice &)> &fits) {
        return settings ? fits : std::function<bool(const TNetMapDevice &)>();
    };
    const TComPath &path = FComPath;
    // The port ID, the delay and the enabled state must all match. A path on COM1 with another
    // delay therefore gets a port device of its own, under a numbered name if COM1 is taken.
    const auto comPort = [&] {
        return reuseOrAdd(ldiComPort, QString(), withSettings([&](const TNetMapDevice &device) {
            return sameText(settings->GetComPortID(device.name), path.ComPort)
                && settings->getDelayCommsAfterOpen(device.name) == path.delayCommsAfterOpen
                && enabled(device);
        }));
    };
    const auto tapiPort = [&] {
        return reuseOrAdd(ldiTapiPort, QString(), withSettings([&](const TNetMapDevice &device) {
            return sameText(settings->GetComPortID(device.name), path.TapiLine) && enabled(device);
        }));
    };
    const auto phoneBase = [&](const QString &parent) {
        return reuseOrAdd(ldiPHModem, parent, withSettings([&](const TNetMapDevice &device) {
            return sameText(settings->GetPhoneModemType(device.name), path.Modem)
                && enabled(device);
        }));
    };
    const auto base = [&](TDeviceTypeId type, const QString &parent) {
        return reuseOrAdd(type, parent, enabled);
    };
    // Unlike base, this adds a device each time; it serves the remotes and the IP port, which
    // belong to one path.
    const auto added = [&](TDeviceTypeId type, const QString &parent) {
        return reuseOrAdd(type, parent, nullptr);
    };
    // The list runs from the base to the station. With 10, 20 and 30, a remote set to 10 is sought
    // below the base, one set to 20 below that, and the one for 30 is added new. IDs are compared
    // as text, so 010 does not match 10. An empty list leaves the station directly below the base.
    const auto radio = [&](const QString &parent) {
        QString last = base(ldiRW2, parent);
        for (qsizetype i = 0; i < path.RFRepeaterList.size(); ++i) {
            const QString line = path.RFRepeaterList[i];
            // The remote next to the station is always its own.
            const bool lastLine = i == path.RFRepeaterList.size() - 1;
            last = reuseOrAdd(ldiRW2Pass, last,
                lastLine ? nullptr : withSettings([&](const TNetMapDevice &device) {
                    return QString::number(settings->GetSwitchId(device.name)) == line
                        && enabled(device);
                }));
        }
        return last;
    };
    const auto rw7
        = [&](const QString &parent) { return added(ldiRW7Remote, base(ldiRW7, parent)); };
    const auto phone = [&] { return added(ldiPHModemPass, phoneBase(comPort())); };
    const auto tapi = [&] { return added(ldiTapiRemote, tapiPort()); };

    QString last;
    switch (path.ComType) {
    case ctDirect:
    case ctShortHaul:
        last = comPort();
        break;
    case ctIP:
        last = added(ldiIPComPort, QString());
        break;
    case ctRW2:
        last = radio(comPort());
        break;
    case ctRW7:
        last = rw7(comPort());
        break;
    case ctPhoneModem:
        last = phone();
        break;
    case ctPhoneToRW2:
        last = radio(phone());
        break;
    case ctPhoneToRW7:
        last = rw7(phone());
        break;
    case ctTAPI:
        last = tapi();
        break;
    case ctTAPIToRW2:
        last = radio(tapi());
        break;
    case ctTAPIToRW7:
        last = rw7(tapi());
        break;
    case ctMx4:
        last = added(ldiMX4Pass, base(ldiMX4, comPort()));
        break;
    default:
        // Nothing the builder knows how to make.
        FEditRefused = true;
        return {};
    }
    // These loggers do not hang from the link itself: a packet-network port goes between, of the
    // HD type when the link ends in an RW2 radio.
    if (TTessaroDevice::IsZorvikLogger(path.StationType)) {
        const bool highSpeed
            = path.ComType == ctRW2 || path.ComType == ctPhoneToRW2 || path.ComType == ctTAPIToRW2;
        const TDeviceTypeId portType = highSpeed ? ldiZorvikPortHD : ldiZorvikPort;
        // Sharing takes effect only where the device above was itself reused, as with a serial
        // port. Below a remote just added there is no port to find, so a new one is made.
        last = reuseOrAdd(portType, last,
            FShareZorvikPorts ? [](const TNetMapDevice &) { return true; }
                              : std::function<bool(const TNetMapDevice &)>());
        if (path.UseZVRouter)
            last = reuseOrAdd(ldizvRouter, last, withSettings([&](const TNetMapDevice &device) {
                return settings->GetZorvikNodeIdentifier(device.name) == path.ZVRouterID;
            }));
    }
    return last;
}

// Removes a childless device together with the ancestors that served it alone. In a chain of
// serial port, phone base and phone remote, the climb starts at the remote and reaches the port,
// and one DeleteBranch takes all three. If the port has a second child, the climb stops at the
// phone base and the port stays. An unknown name or a device with children changes nothing.
void TNetMapManipulator::CleanUpBranch(const QString &name)
{
    const TNetmapDeviceList *map = FVmrNetworkMap ? FVmrNetworkMap->DeviceList() : nullptr;
    const TNetMapDevice *device = map && !name.isEmpty() ? map->GetDevice(name) : nullptr;
    if (!device || !TComPathReader::childrenOf(*map, *device).isEmpty())
        return;
    // Every ancestor that led only to the device goes with it.
    while (device->Level > 0) {
        const TNetMapDevice *parent = TComPathReader::parentOf(*map, *device);
        if (!parent || TComPathReader::childrenOf(*map, *parent).size() > 1)
            break;
        device = parent;
    }
    FVmrNetworkMap->DeleteBranch(device->name);
}

void TNetMapManipulator::applyMap()
{
    if (FEditRefused || !FVmrNetworkMap) {
        // What was shown of the edit is taken back, so nothing half made reaches the server.
        if (FVmrNetworkMap)
            FVmrNetworkMap->Cancel();
        fail();
        return;
    }
    // Set before the call, so that a notification raised from inside Apply already finds it.
    FAwaitingApply = true;
    FVmrNetworkMap->Apply();
}

void TNetMapManipulator::ObserverNotify(QObject *, int code, const QVariant &)
{
    static const QString channel = QStringLiteral("netMapManipulator");
    CustomTrace(
        channel, QStringLiteral("NetMapManipulator.ObserverNotify_Begin code:%1").arg(code));
    if (code == TVmrNetworkMap::nmMapCurrent)
        mapApplied();
    CustomTrace(channel, QStringLiteral("NetMapManipulator.ObserverNotify_End"));
}

// ObserverNotify acts on this one code; handling another means adding it in both places.
TMessageSet TNetMapManipulator::GetSubscribedMessages() const
{
    TMessageSet codes;
    codes.set(TVmrNetworkMap::nmMapCurrent);
    return codes;
}

void TNetMapManipulator::mapApplied()
{
    // Maps taken in while no apply of ours runs (another client's edits) complete nothing.
    if (!FAwaitingApply || !FVmrNetworkMap || FVmrNetworkMap->Applying())
        return;
    // Cleared before the outcome is handled, because the second step of a rename sets it again for
    // an apply of its own.
    FAwaitingApply = false;
    if (FVmrNetworkMap->LastApplyOutcome() != 0) {
        fail();
        return;
    }
    if (renaming) {
        renaming = false;
        // After the map component has finished ending the apply that gave the new name, not
        // from inside it.
        QMetaObject::invokeMethod(
            this, [this] { applyChanges(); }, Qt::QueuedConnection);
        return;
    }
    if (VmrNetworkMapUpdated)
        return;
    // This has to be set before the settings are looked at, since mapSettingsAvailable ignores any
    // report that comes without it. If the settings are not current yet, checkUpdated does nothing
    // and the update waits for OnMapSettings; with no settings component it finishes there.
    VmrNetworkMapUpdated = true;
    // The settings of the applied map may be in already: the settings component reports a map
    // whose devices it knows at once, which can be before the apply's last acknowledgement.
    if (settingsCurrent())
        mapSettingsAvailable();
    else
        checkUpdated();
}

// One device that is not up to date is enough for false. An empty map gives true, so deleting the
// last station does not wait for settings.
bool TNetMapManipulator::settingsCurrent() const
{
    const TNetmapDeviceList *map = FVmrNetworkMap ? FVmrNetworkMap->DeviceList() : nullptr;
    if (!FDeviceSettings || !map)
        return false;
    for (int i = 0; i < map->Count(); ++i)
        if (!FDeviceSettings->IsUpToDate(map->GetItem(i)->name))
            return false;
    return true;
}

void TNetMapManipulator::mapSettingsAvailable()
{
    CustomTrace(kChannel, QStringLiteral("NetMapManipulator.DeviceSettingsMapSettings_Begin"));
    // Settings of the maps shown while the apply runs belong to a map that is not yet the
    // server's: only those that follow the apply count.
    if (VmrNetworkMapUpdated && !DeviceSettingsUpdated && FComPathTask != cpNone) {
        // A deleted station has nothing to write, but the flag below is still set for it, or
        // checkUpdated would not finish the deletion.
        if (FComPathTask == cpAdd || FComPathTask == cpChange)
            SetDeviceSettings();
        DeviceSettingsUpdated = true;
        checkUpdated();
    }
    CustomTrace(kChannel, QStringLiteral("NetMapManipulator.DeviceSettingsMapSettings_End"));
}

void TNetMapManipulator::checkUpdated()
{
    CustomTrace(kChannel, QStringLiteral("NetMapManipulator.CheckUpdated_Begin"));
    if (VmrNetworkMapUpdated && (!FDeviceSettings || DeviceSettingsUpdated)
        && FComPathTask != cpNone) {
        // The task is still set while the handlers run and is cleared afterwards, so later reports
        // do not raise OnUpdated again for the same update.
        OnUpdated(this);
        SetComPathTask(cpNone);
    }
    CustomTrace(kChannel, QStringLiteral("NetMapManipulator.CheckUpdated_End"));
}

// Ends the update whatever step it had reached. With the flag and the task cleared, a late map or
// settings report completes nothing.
void TNetMapManipulator::fail()
{
    FAwaitingApply = false;
    renaming = false;
    OnUpdateFailed(this);
    SetComPathTask(cpNone);
}

// Writes FComPath to the station and every ancestor up to the root, each device taking the fields
// that suit its type. Devices shared with other stations are written too, so a reused phone base
// takes this path's extra response time. Without settings, or if the map lacks the station,
// nothing is written.
void TNetMapManipulator::SetDeviceSettings()
{
    TDeviceSettings *settings = FDeviceSettings;
    const TNetmapDeviceList *map = FVmrNetworkMap ? FVmrNetworkMap->DeviceList() : nullptr;
    const TNetMapDevice *device = map ? map->GetDevice(FComPath.StationName) : nullptr;
    if (!settings || !device)
        return;
    const TComPath &path = FComPath;
    // Radio remotes take the repeater lines from the station's end of the list.
    qsizetype repeater = path.RFRepeaterList.size();
    for (; device; device = TComPathReader::parentOf(*map, *device)) {
        const QString &name = device->name;
        switch (device->DeviceType) {
        case ldiComPort:
            settings->SetComPortID(name, path.ComPort);
            settings->setDelayCommsAfterOpen(name, path.delayCommsAfterOpen);
            break;
        case ldiPHModem:
            settings->SetPhoneModemType(name, path.Modem);
            settings->SetExtraRespTime(name, path.PhoneExtraRespTime);
            break;
        // The port ID holds the serial port, the IP address or the TAPI line, depending on the
        // type of the port device.
        case ldiIPComPort:
            settings->SetComPortID(name, path.IPAddress);
            break;
        case ldiPHModemPass: {
            // A single string with no delay keeps the path editable; the reader has a separate
            // type, ctUSDelayDialString, for other lists.
            TGXDdialStrList dialStrings;
            dialStrings.Add(path.PhoneNum, 0);
            settings->SetDialStrList(name, dialStrings);
            break;
        }
        case ldiRW2Pass:
            if (--repeater >= 0)
                settings->SetSwitchId(name, path.RFRepeaterList[repeater].toUInt());
            break;
        case ldiMX4Pass:
            settings->SetSwitchId(name, path.MX4Address);
            break;
        case ldiZorvikPort:
        case ldiZorvikPortHD:
            settings->SetZorvikPortIsDialed(name, true);
            settings->setZorvikBeaconInterval(name, 0);
            settings->SetMaxBaudRate(name, path.BaudRate);
            settings->SetExtraRespTime(name, path.ExtraResponseTime);
            settings->SetMaxTimeOnLine(name, path.MaxTimeOnline, false);
            break;
        case ldiTapiPort:
            settings->SetComPortID(name, path.TapiLine);
            settings->SetExtraRespTime(name, path.PhoneExtraRespTime);
            break;
        case ldiTapiRemote:
            settings->SetTAPIDialString(name, path.PhoneNum);
            settings->SetUseTAPIDialingProperties(name, path.UseTapiDialing);
            settings->SetTapiCountryCode(name, path.TapiCountry);
            settings->SetTapiAreaCode(name, path.TapiAreaCode);
            break;
        case ldizvRouter:
            settings->SetZorvikNodeIdentifier(name, quint16(path.ZVRouterID));
            break;
        case ldiRW7Remote:
            // The casts set the ranges: 0 to 255 for the network ID and 0 to 65535 for the radio
            // ID. Higher bits are dropped, so 300 as a network ID would become 44.
            settings->SetRW7NetworkId(name, quint8(path.RW7NetworkID));
            settings->SetRW7RadioId(name, quint16(path.RW7RadioID));
            break;
        default:
            // Bases and other types without a case of their own are passed over; from here on only
            // dataloggers are written.
            if (!TTessaroDevice::IsALogger(device->DeviceType))
                break;
            settings->SetMaxBaudRate(name, path.BaudRate);
            settings->SetExtraRespTime(name, path.ExtraResponseTime);
            settings->SetMaxTimeOnLine(name, path.MaxTimeOnline, false);
            settings->SetSecurityCode(name, path.SecurityCode);
            if (TTessaroDevice::IsTableBased(device->DeviceType))
                settings->SetTableDefsPolicy(name, path.TableDefsPolicy);
            if (TTessaroDevice::IsZorvikLogger(device->DeviceType))
                settings->SetZorvikNodeIdentifier(name, quint16(path.ZorvikID));
        }
    }
}
