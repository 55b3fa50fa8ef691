/*
 * Keeps a proxy for the devices of the network map and turns what their sessions receive into
 * cached settings and callbacks. A successful logon requests the map; NetworkMapNotification then
 * matches it against DeviceList and starts a settings enumeration for new devices. Getters answer
 * from the cached copy without asking the server, and setters only send a command, so a new value
 * shows up in a getter once a notification has brought it. OnMapSettings follows a map when its
 * listed devices have either reported their settings or settled without them.
 */
#include "client/settings/DeviceSettings.h"

#include "client/netmap/NetmapDeviceList.h"
#include "client/settings/SettingsStream.h"
#include "messaging/core/Trace.h"
#include "messaging/core/VmrAsynchronous.h"
#include "messaging/proxies/VmrTessaroProxy.h"
#include "messaging/wire/VmrMsg.h"

#include <algorithm>

namespace {

// Returned in place of a value by most text getters, so callers that must tell the two apart
// should ask GetSettings for null first. GetTapiAreaCode is the exception and returns an empty
// text.
const QString kDeviceNotFound = QStringLiteral("Device not found.");
const QString kInvalidResponse = QStringLiteral("Internal error! Invalid response code");

// The helper used by a setter has to match the read that apply makes for the same id: a value sent
// by byteValue is read by readByte, one sent by uint4Value by readUInt4.
TVmrStream uint4Value(quint32 v)
{
    return SettingsStream::encoded([v](TVmrStream &s) { s.appendUInt4(v); });
}
TVmrStream uint2Value(quint16 v)
{
    return SettingsStream::encoded([v](TVmrStream &s) { s.appendUint2(v); });
}
TVmrStream boolValue(bool v)
{
    return SettingsStream::encoded([v](TVmrStream &s) { s.appendBool(v); });
}
TVmrStream byteValue(quint8 v)
{
    return SettingsStream::encoded([v](TVmrStream &s) { s.appendByte(v); });
}
// For settings that apply reads with readAsciiString. The modem type is a Unicode text and is
// encoded in its own setter.
TVmrStream asciiValue(const QString &v)
{
    return SettingsStream::encoded([&v](TVmrStream &s) { s.appendAsciiString(v); });
}

// Texts of the per-setting outcomes of a set (first) and an override (second) acknowledgement.
QString outcomeText(quint32 outcome, bool overrideAck)
{
    // Override acknowledgements number their outcomes one higher, because 1 is their success where
    // a set uses 0. An override outcome of 3 thus becomes 2, the range error. An override outcome
    // of 0 wraps around to the largest unsigned number and matches no case.
    switch (overrideAck ? outcome - 1 : outcome) {
    case 1:
        return QStringLiteral("Unknown setting id number was specified");
    case 2:
        return QStringLiteral("Invalid format or setting value was out of range");
    case 3:
        return overrideAck ? QStringLiteral("The setting cannot be overridden")
                           : QStringLiteral("The setting is read only or locked");
    }
    // The empty text tells settingsAck that the outcome code is not a known one.
    return {};
}

} // namespace

TDeviceSettings::TDeviceSettings(QObject *owner)
    : TVmrClientBase(owner)
{
}

TDeviceSettings::~TDeviceSettings() = default;

// Ignores case and returns a borrowed pointer, null if no name matches. A device whose session has
// closed is still found, since it stays in the list until the next map notification.
TDeviceProxy *TDeviceSettings::find(const QString &device) const
{
    for (const auto &proxy : DeviceList)
        if (proxy->FName.compare(device, Qt::CaseInsensitive) == 0)
            return proxy.get();
    return nullptr;
}

// T is deduced from the field and from the fallback, so both must have exactly the same type. That
// is why GetTimeZoneDiff casts UnknownNumber and getDelayCommsAfterOpen passes 0u, and why the
// getters of one-byte and two-byte fields use find and widen the result themselves.
template<typename T>
T TDeviceSettings::value(const QString &device, T TDeviceSettingValues::*field, T unknown) const
{
    const TDeviceProxy *proxy = find(device);
    return proxy ? proxy->Values.*field : unknown;
}

QStringList TDeviceSettings::DeviceNames() const
{
    QStringList names;
    for (const auto &proxy : DeviceList)
        names.append(proxy->FName);
    return names;
}

TDeviceTypeId TDeviceSettings::GetDevType(const QString &device) const
{
    const TDeviceProxy *proxy = find(device);
    return proxy ? proxy->DevType() : ldiNull;
}

// False for an unknown device as well as for one still waiting. An override notification sets the
// flag too, not just a normal one.
bool TDeviceSettings::IsUpToDate(const QString &device) const
{
    const TDeviceProxy *proxy = find(device);
    return proxy && proxy->FUpToDate;
}

// The pointer leads into the proxy itself: later notifications change what it shows, and it
// dangles once the proxy is freed after leaving the map. Use it at once or copy the values.
const TDeviceSettingValues *TDeviceSettings::GetSettings(const QString &device) const
{
    const TDeviceProxy *proxy = find(device);
    return proxy ? &proxy->Values : nullptr;
}

const TOverriddenSettings *TDeviceSettings::GetOverriddenSettings(const QString &device) const
{
    const TDeviceProxy *proxy = find(device);
    return proxy ? &proxy->FOverriddenSettings : nullptr;
}

// An unknown device yields a default schedule, which looks the same as that of a device that has
// not reported yet.
TGXDClkSched TDeviceSettings::GetClockSchedule(const QString &device) const
{
    return value(device, &TDeviceSettingValues::FclockSchedule, TGXDClkSched());
}

quint32 TDeviceSettings::GetMaxTimeOnLine(const QString &device) const
{
    return value(device, &TDeviceSettingValues::FmaxTime, UnknownNumber);
}

// With override set, the value goes out under the device's override transaction and stays tied to
// it until StopSettingsOverride; otherwise it is a plain set command.
bool TDeviceSettings::SetMaxTimeOnLine(const QString &device, quint32 ms, bool override)
{
    return setSetting(device, siMaxTimeOnLine, uint4Value(ms), override);
}

quint32 TDeviceSettings::GetExtraRespTime(const QString &device) const
{
    return value(device, &TDeviceSettingValues::FExtraRespTime, UnknownNumber);
}

bool TDeviceSettings::SetExtraRespTime(const QString &device, quint32 value)
{
    return setSetting(device, siExtraRespTime, uint4Value(value));
}

TGXDPollSched TDeviceSettings::GetCollectSchedule(const QString &device) const
{
    return value(device, &TDeviceSettingValues::FcollectSchedule, TGXDPollSched());
}

bool TDeviceSettings::SetCollectSchedule(
    const QString &device, const TGXDPollSched &schedule, bool override)
{
    return setSetting(device, siCollectSchedule, SettingValue::collectSchedule(schedule), override);
}

QString TDeviceSettings::GetSecurityCode(const QString &device) const
{
    return value(device, &TDeviceSettingValues::FSecurityCode, kDeviceNotFound);
}

bool TDeviceSettings::SetSecurityCode(const QString &device, const QString &code)
{
    return setSetting(device, siSecurityCode, asciiValue(code));
}

// Widened to 32 bits so that UnknownNumber can be returned beside the one-byte ids.
quint32 TDeviceSettings::GetSwitchId(const QString &device) const
{
    const TDeviceProxy *proxy = find(device);
    return proxy ? proxy->Values.FSwitchID : UnknownNumber;
}

// Just the low byte is sent, so an id of 300 goes out as 44.
bool TDeviceSettings::SetSwitchId(const QString &device, quint32 id)
{
    return setSetting(device, siSwitchId, byteValue(quint8(id & 0xFF)));
}

// The name is nested inside FloggerProgram, out of reach of the member pointer that value takes.
QString TDeviceSettings::GetFileName(const QString &device) const
{
    const TDeviceProxy *proxy = find(device);
    return proxy ? proxy->Values.FloggerProgram.progName : kDeviceNotFound;
}

QString TDeviceSettings::GetComPortID(const QString &device) const
{
    return value(device, &TDeviceSettingValues::FComPortID, kDeviceNotFound);
}

bool TDeviceSettings::SetComPortID(const QString &device, const QString &port)
{
    return setSetting(device, siComPortId, asciiValue(port));
}

qint32 TDeviceSettings::GetTimeZoneDiff(const QString &device) const
{
    return value(device, &TDeviceSettingValues::FtimeZoneDiff, qint32(UnknownNumber));
}

bool TDeviceSettings::SetTimeZoneDiff(const QString &device, qint32 ms)
{
    return setSetting(
        device, siTimeZoneDiff, SettingsStream::encoded([ms](TVmrStream &s) { s.appendInt4(ms); }));
}

// An unknown device counts as enabled here, while the other yes-or-no getters answer false for it.
// A listed device that has not reported yet gives false, the default of the field.
bool TDeviceSettings::GetCommEnabled(const QString &device) const
{
    return value(device, &TDeviceSettingValues::FCommunicationEnabled, true);
}

// Clearing first gives the caller an empty list for an unknown device instead of whatever the list
// held before.
void TDeviceSettings::GetDialStrList(const QString &device, TGXDdialStrList &list) const
{
    list.Clear();
    if (const TDeviceProxy *proxy = find(device))
        list = proxy->Values.FDialStrList;
}

bool TDeviceSettings::SetDialStrList(const QString &device, const TGXDdialStrList &list)
{
    return setSetting(device, siDialStrList, SettingValue::dialStrList(list));
}

QString TDeviceSettings::GetPhoneModemType(const QString &device) const
{
    return value(device, &TDeviceSettingValues::FPhoneModemType, kDeviceNotFound);
}

bool TDeviceSettings::SetPhoneModemType(const QString &device, const QString &type)
{
    return setSetting(device, siPhoneModemType,
        SettingsStream::encoded([&type](TVmrStream &s) { s.appendUnicodeString(type); }));
}

bool TDeviceSettings::GetRFUseF(const QString &device) const
{
    return value(device, &TDeviceSettingValues::FRFUseF, false);
}

bool TDeviceSettings::GetRFUseU(const QString &device) const
{
    return value(device, &TDeviceSettingValues::FRFUseU, false);
}

bool TDeviceSettings::GetRFUseW(const QString &device) const
{
    return value(device, &TDeviceSettingValues::FRFUseW, false);
}

quint32 TDeviceSettings::GetZorvikNodeIdentifier(const QString &device) const
{
    const TDeviceProxy *proxy = find(device);
    return proxy ? proxy->Values.FZorvikNodeIdentifier : UnknownNumber;
}

bool TDeviceSettings::SetZorvikNodeIdentifier(const QString &device, quint16 address)
{
    return setSetting(device, siZorvikNodeIdentifier, uint2Value(address));
}

bool TDeviceSettings::GetUseTAPIDialingProperties(const QString &device) const
{
    return value(device, &TDeviceSettingValues::FUseTAPIDialingProperties, false);
}

bool TDeviceSettings::SetUseTAPIDialingProperties(const QString &device, bool use)
{
    return setSetting(device, siUseTAPIDialingProperties, boolValue(use));
}

// Unlike GetDialStrList, this leaves the caller's structure untouched when the device is unknown,
// so it should be initialised beforehand.
void TDeviceSettings::GetTapiCountryCode(const QString &device, TGXDtapiCountryCode &country) const
{
    if (const TDeviceProxy *proxy = find(device))
        country = proxy->Values.FTapiCountryCode;
}

bool TDeviceSettings::SetTapiCountryCode(const QString &device, const TGXDtapiCountryCode &country)
{
    return setSetting(device, siTapiCountryCode, SettingValue::tapiCountryCode(country));
}

QString TDeviceSettings::GetTapiAreaCode(const QString &device) const
{
    return value(device, &TDeviceSettingValues::FTapiAreaCode, QString());
}

bool TDeviceSettings::SetTapiAreaCode(const QString &device, const QString &code)
{
    return setSetting(device, siTapiAreaCode, asciiValue(code));
}

QString TDeviceSettings::GetTAPIDialString(const QString &device) const
{
    return value(device, &TDeviceSettingValues::FTAPIDialString, kDeviceNotFound);
}

bool TDeviceSettings::SetTAPIDialString(const QString &device, const QString &dial)
{
    return setSetting(device, siTAPIDialString, asciiValue(dial));
}

bool TDeviceSettings::GetSecondaryCollectEnabled(const QString &device) const
{
    return value(device, &TDeviceSettingValues::FSecondaryCollectEnabled, false);
}

bool TDeviceSettings::SetSecondaryCollectEnabled(const QString &device, bool enabled)
{
    return setSetting(device, siSecondaryCollectEnabled, boolValue(enabled));
}

quint32 TDeviceSettings::GetMaxBaudRate(const QString &device) const
{
    return value(device, &TDeviceSettingValues::FMaxBaudRate, UnknownNumber);
}

bool TDeviceSettings::SetMaxBaudRate(const QString &device, quint32 rate)
{
    return setSetting(device, siMaxBaudRate, uint4Value(rate));
}

bool TDeviceSettings::SetZorvikPortIsDialed(const QString &device, bool dialed)
{
    return setSetting(device, siZorvikPortIsDialed, boolValue(dialed));
}

quint32 TDeviceSettings::GetRW7NetworkId(const QString &device) const
{
    const TDeviceProxy *proxy = find(device);
    return proxy ? proxy->Values.FRW7NetworkId : UnknownNumber;
}

bool TDeviceSettings::SetRW7NetworkId(const QString &device, quint8 id)
{
    return setSetting(device, siRW7NetworkId, byteValue(id));
}

quint32 TDeviceSettings::GetRW7RadioId(const QString &device) const
{
    const TDeviceProxy *proxy = find(device);
    return proxy ? proxy->Values.FRW7RadioId : UnknownNumber;
}

bool TDeviceSettings::SetRW7RadioId(const QString &device, quint16 id)
{
    return setSetting(device, siRW7RadioId, uint2Value(id));
}

char TDeviceSettings::GetRW7AttentionChar(const QString &device) const
{
    return value(device, &TDeviceSettingValues::FRW7AttentionChar, ' ');
}

quint32 TDeviceSettings::GetTableDefsPolicy(const QString &device) const
{
    return value(device, &TDeviceSettingValues::FTableDefsPolicy, UnknownNumber);
}

bool TDeviceSettings::SetTableDefsPolicy(const QString &device, quint32 policy)
{
    return setSetting(device, siTableDefsPolicy, uint4Value(policy));
}

// The fallback of 0 equals the default of the field, so the result does not reveal whether the
// device exists.
quint32 TDeviceSettings::getDelayCommsAfterOpen(const QString &device) const
{
    return value(device, &TDeviceSettingValues::FDelayCommsAfterOpen, 0u);
}

bool TDeviceSettings::setDelayCommsAfterOpen(const QString &device, quint32 delay)
{
    return setSetting(device, siDelayCommsAfterOpen, uint4Value(delay));
}

// There is no cached counterpart: apply has no case for this id, and the value sent cannot be read
// back through GetSettings.
bool TDeviceSettings::setZorvikBeaconInterval(const QString &device, quint16 interval)
{
    return setSetting(device, siZorvikBeaconInterval, uint2Value(interval));
}

bool TDeviceSettings::setZorvikComputerID(const QString &device, quint16 id)
{
    return setSetting(device, siZorvikComputerID, uint2Value(id));
}

// The level lives in the proxy and not among the setting values; it is 0 until something has been
// stored there.
quint32 TDeviceSettings::getAccessLevel(const QString &device) const
{
    const TDeviceProxy *proxy = find(device);
    return proxy ? proxy->FAccessLevel : UnknownNumber;
}

bool TDeviceSettings::setSetting(
    const QString &device, quint32 id, const TVmrStream &value, bool override)
{
    return SetDeviceSetting(device, SettingsStream::single(id, value), override);
}

// True means that the command was handed to the device's proxy, not that the server accepted it.
// Refusals arrive later, setting by setting, through settingsAck and OnSettingsError.
bool TDeviceSettings::SetDeviceSetting(
    const QString &device, const TVmrStream &stream, bool override)
{
    TDeviceProxy *proxy = find(device);
    if (!proxy)
        return false;
    if (!override) {
        proxy->SetSettingsCmd(GetTransNum(), stream);
        return true;
    }
    // Zero stands for no override in progress. The first override takes a number and later ones
    // reuse it, so a single stop ends them together: if the first gets 57, the second is also sent
    // under 57 and the stop names 57.
    if (proxy->FOverTransNum == 0)
        proxy->FOverTransNum = GetTransNum();
    proxy->OverrideSettingsStartCmd(proxy->FOverTransNum, stream);
    return true;
}

// Stopping when nothing is overridden succeeds without sending anything; false is returned just
// for an unknown device.
bool TDeviceSettings::StopSettingsOverride(const QString &device)
{
    TDeviceProxy *proxy = find(device);
    if (!proxy)
        return false;
    if (proxy->FOverTransNum != 0) {
        proxy->OverrideSettingsStopCmd(proxy->FOverTransNum);
        // Cleared so that the next override starts under a new transaction number.
        proxy->FOverTransNum = 0;
    }
    return true;
}

// An index outside the list, including the -1 of GetCountryIndex, gives a default entry with code
// 0 and an empty name.
TGXDtapiCountryCode TDeviceSettings::GetCountry(int index) const
{
    return FCountryList.value(index);
}

// The comparison is case-sensitive, unlike the one for device names, and the first match wins. An
// index holds until the next country acknowledgement, which rebuilds the list.
int TDeviceSettings::GetCountryIndex(const QString &country) const
{
    for (int i = 0; i < FCountryList.size(); ++i)
        if (FCountryList[i].countryName == country)
            return i;
    return -1;
}

void TDeviceSettings::listComports()
{
    if (Server())
        Server()->ListComPortsCmd(GetTransNum());
}

void TDeviceSettings::TranslateDialingString(
    const QString &line, quint32 countryCode, const QString &areaCode, const QString &number)
{
    // A request that cannot be sent is answered at once with an empty text, so the caller still
    // gets its callback. The handler then runs before this method returns.
    if (number.isEmpty() || line.isEmpty() || !Server()) {
        OnDialingStringTranslated(this, QString());
        return;
    }
    Server()->TranslateDialingStringCmd(GetTransNum(), line, countryCode, areaCode, number);
}

// One transaction covers all requested types, but just the first type is remembered for it. The
// acknowledgement is therefore reported under the first type, whatever the length of the list.
void TDeviceSettings::listDefaultSettings(const QList<TDeviceTypeId> &types)
{
    if (types.isEmpty() || !Server())
        return;
    const quint32 tran = GetTransNum();
    // Recorded before the command is sent, so that listDeviceDefaultSettingsAck can find the entry
    // whenever the answer comes.
    TransNumMapList.append({tran, types.first()});
    QList<qint32> numbers;
    for (TDeviceTypeId type : types)
        numbers.append(qint32(type));
    Server()->ListDeviceDefaultSettingsCmd(tran, numbers);
}

bool TDeviceSettings::identifyLoggerProtocol(const QString &device)
{
    TDeviceProxy *proxy = find(device);
    if (!proxy)
        return false;
    // A repeated call replaces the stored number, so StopIdentifyLoggerProtocol refers to the
    // latest identification.
    proxy->LoggerProtocolTransNum = GetTransNum();
    proxy->IdentifyLoggerProtocolCmd(proxy->LoggerProtocolTransNum);
    return true;
}

bool TDeviceSettings::StopIdentifyLoggerProtocol(const QString &device)
{
    TDeviceProxy *proxy = find(device);
    if (!proxy)
        return false;
    proxy->IdentifyLoggerProtocolStopCmd(proxy->LoggerProtocolTransNum);
    return true;
}

// A failed logon requests nothing. After a successful one, the answers come back independently:
// the map through NetworkMapNotification, and lines, countries and ports through their own
// handlers below.
void TDeviceSettings::LogOnAck(quint32, bool success, bool)
{
    if (!success)
        return;
    Server()->EnumerateNetworkMapCmd();
    Server()->EnumerateTAPILinesStartCmd(GetTransNum());
    Server()->EnumerateCountriesCmd(GetTransNum());
    Server()->ListComPortsCmd(GetTransNum());
}

void TDeviceSettings::NetworkMapNotification(TVmrMsg *msg)
{
    // Closed sessions are dropped before the comparison, so a device that is still in the map
    // counts as new and gets a fresh session. Running backwards keeps the indexes of the entries
    // still to be visited valid after an erase.
    for (qsizetype i = qsizetype(DeviceList.size()) - 1; i >= 0; --i)
        if (DeviceList[size_t(i)]->FHasClosed) {
            // release gives up ownership first; otherwise the erase below would delete the proxy
            // directly instead of leaving that to AsynchronousFree.
            AsynchronousFree(DeviceList[size_t(i)].release());
            DeviceList.erase(DeviceList.begin() + i);
        }

    TNetmapDeviceList map;
    // The result is kept for later: the devices that could be read are still processed, and the
    // complaint about the message follows after OnMapChanged.
    const bool wellFormed = map.ReadFromMessage(*msg);
    std::vector<std::unique_ptr<TDeviceProxy>> kept;
    for (int i = 0; i < map.Count(); ++i) {
        const TNetMapDevice &device = *map.GetItem(i);
        // The null test is needed because proxies already matched have been moved out and leave
        // empty pointers behind.
        auto known = std::find_if(DeviceList.begin(), DeviceList.end(), [&](const auto &proxy) {
            return proxy && proxy->FName.compare(device.name, Qt::CaseInsensitive) == 0;
        });
        if (known != DeviceList.end()) {
            // A known device keeps its session, cached values and flags, and no new enumeration is
            // started for it.
            kept.push_back(std::move(*known));
            continue;
        }
        // A session that cannot be set up is reported and skipped, and the remaining devices are
        // still handled. The device is then missing from the list, so getters treat it as unknown
        // and the settings report does not wait for it.
        try {
            auto proxy = std::make_unique<TDeviceProxy>(
                this, Server(), device.name, device.DeviceType, device.DevObjID, device.Level);
            // Stored before the start command goes out under the same number.
            proxy->FEnumTransNum = GetTransNum();
            proxy->SettingsEnumerateStartCmd(proxy->FEnumTransNum, true);
            kept.push_back(std::move(proxy));
        } catch (const ELgrDeviceProxy &error) {
            OnError(this, 4, error.message());
        }
    }
    // What is left in the old list is no longer in the map.
    for (auto &proxy : DeviceList)
        if (proxy)
            AsynchronousFree(proxy.release());
    // Done before the callbacks below, so that their handlers look up devices in the new list and
    // not among moved-out pointers.
    DeviceList = std::move(kept);

    OnMapChanged(this, map.AgentTranID());
    if (!wellFormed)
        notAtEnd("NetworkMapNotification");
    // With no devices there is no notification to wait for, so the settings report is made at
    // once.
    if (DeviceList.empty()) {
        WaitingForMapSettings = false;
        OnMapSettings(this);
    } else {
        // The check runs immediately because a map of nothing but known, up-to-date devices brings
        // no further notification that would trigger it. A single new device is enough to keep the
        // report waiting.
        WaitingForMapSettings = true;
        checkMapSettings();
    }
}

void TDeviceSettings::notAtEnd(const char *handler)
{
    reportNotAtEnd(4, handler);
}

// Called after each event that may complete a device. With three devices, two up to date and one
// refused, the report goes out as soon as the third is marked settled.
void TDeviceSettings::checkMapSettings()
{
    if (!WaitingForMapSettings)
        return;
    for (const auto &proxy : DeviceList)
        if (!proxy->FUpToDate && !proxy->FSettled)
            return;
    // Cleared ahead of the callback, so one map gives one report even if the handler causes
    // another check.
    WaitingForMapSettings = false;
    OnMapSettings(this);
}

// Serves normal and override notifications. A normal one goes to the device's own values through
// apply; an override one updates just the three settings in TOverriddenSettings and ignores other
// ids, leaving the normal values as they were.
void TDeviceSettings::settingsNotification(TDeviceProxy &device, TVmrMsg *msg, bool overridden)
{
    const bool complete = SettingsStream::read(*msg, [&](quint32 id, TVmrStream &value) {
        if (!overridden) {
            device.Values.apply(id, value);
        } else if (id == siMaxTimeOnLine) {
            device.FOverriddenSettings.maxTimeOnline = value.readUInt4();
        } else if (id == siDoHoleCollect) {
            device.FOverriddenSettings.doHoleCollect = value.readBool();
        } else if (id == siCommEnabled) {
            device.FOverriddenSettings.CommEnabled = value.readBool();
        }
    });
    // Covers both a message that broke off and one with data left over. Moving to the end marks
    // the rest as read before the problem is reported. Values decoded up to that point stay, and
    // the device still counts as up to date.
    if (!complete || !msg->allRead()) {
        msg->setPosition(msg->size());
        notAtEnd(
            overridden ? "SettingsEnumerateOverrideNotification" : "SettingsEnumerateNotification");
    }
    // Set before the callback, so a handler that asks IsUpToDate gets true.
    device.FUpToDate = true;
    // The handler receives a copy of the name, which stays valid whatever happens to the proxy
    // during the call. The device is not used again after it.
    const QString name = device.FName;
    OnDeviceSettings(this, name, overridden);
    checkMapSettings();
}

void TDeviceSettings::overrideStopped(TDeviceProxy &device)
{
    // Without an override the effective values are the normal ones, so they are copied back. The
    // three values are matched by position to maxTimeOnline, doHoleCollect and CommEnabled.
    device.FOverriddenSettings = {
        device.Values.FmaxTime, device.Values.FdoHoleCollect, device.Values.FCommunicationEnabled};
    OnOverrideStopped(this, device.FName);
}

// An ended enumeration counts as settled whatever its outcome, since the map's report would
// otherwise wait forever for this device. Outcome 2 is also reported as an error that belongs to
// no setting, with id 0; its final argument 3 sets it apart from the 1 and 2 that settingsAck
// passes.
void TDeviceSettings::enumerationStopped(TDeviceProxy &device, quint32 outcome)
{
    device.FSettled = true;
    if (outcome == 2)
        OnSettingsError(this, device.FName, QStringLiteral("NoSetting"),
            QStringLiteral("Invalid transaction number specified"), 0, 3);
    checkMapSettings();
}

// The message lists pairs of setting id and outcome, of which just the failures are passed on.
// Success is 0 for a set and 1 for an override, and the last argument of OnSettingsError tells the
// handler which of the two was acknowledged.
void TDeviceSettings::settingsAck(TDeviceProxy &device, TVmrMsg *msg, bool overrideAck)
{
    const QString name = device.FName;
    const quint32 success = overrideAck ? 1 : 0;
    const int code = overrideAck ? 2 : 1;
    const qint32 count = msg->readInt4();
    for (qint32 i = 0; i < count && !msg->overrun(); ++i) {
        const quint32 id = msg->readUInt4();
        const quint32 outcome = msg->readUInt4();
        // Tested after both reads, so a pair cut off in the middle is not reported as a failure.
        if (msg->overrun() || outcome == success)
            continue;
        QString text = outcomeText(outcome, overrideAck);
        // An unlisted outcome, such as 7, raises a general error and is also reported against its
        // setting, so a caller waiting on that setting still hears of it.
        if (text.isEmpty()) {
            OnError(this, 4, kInvalidResponse);
            text = kInvalidResponse;
        }
        OnSettingsError(this, name, SettingsStream::SettingName(id), text, int(id), code);
    }
    if (!msg->allRead()) {
        msg->setPosition(msg->size());
        notAtEnd(overrideAck ? "OverrideSettingsStartAck" : "SetSettingsAck");
    }
}

void TDeviceSettings::deviceRejected(TDeviceProxy &device, TVmrMsg *rejected, const QString &reason)
{
    // A refused identification is reported as a stopped one with zero results, so whoever started
    // it gets its usual final callback. No general error follows.
    if (rejected->msgType == 1003) {
        OnIdentifyProtocolStopped(this, device.FName, IdentifyRejected, 0, 0, 0);
        return;
    }
    // A refused enumeration must not hold up the map's settings report.
    if (rejected->msgType == 304) {
        // Settling comes first, and the rejection is still reported as an error afterwards.
        device.FSettled = true;
        checkMapSettings();
    }
    OnError(this, 6,
        QStringLiteral("Message was rejected. %1 Msg Type: %2").arg(reason).arg(rejected->msgType));
}

// The proxy is just marked here, and its cached values remain readable. NetworkMapNotification
// removes it when the next map arrives.
void TDeviceSettings::deviceClosed(TDeviceProxy &device)
{
    device.FHasClosed = true;
    device.FSettled = true;
    checkMapSettings();
}

void TDeviceSettings::identifyStopped(TDeviceProxy &device, quint32 outcome, TVmrMsg *msg)
{
    // The outcome decides which fields are present, and they must be read in this order. Outcome 2
    // carries protocol, address and model; outcome 1 carries protocol and address; other outcomes
    // carry the address alone. Absent fields are passed on as 0.
    const quint32 protocol = outcome == 1 || outcome == 2 ? msg->readUInt4() : 0;
    const quint32 address = msg->readUint2();
    const quint32 model = outcome == 2 ? msg->readUInt4() : 0;
    if (!msg->allRead()) {
        msg->setPosition(msg->size());
        notAtEnd("IdentifyLoggerProtocolStoppedNotification");
    }
    OnIdentifyProtocolStopped(this, device.FName, outcome, protocol, address, model);
}

void TDeviceSettings::MessageRejectedNotification(TVmrMsg *, quint32, const QString &text)
{
    OnError(this, 4, text);
}

void TDeviceSettings::EnumerateTAPILinesLineAddedNotification(quint32, TVmrMsg *msg)
{
    FTapiLines.append(msg->readAsciiString());
    OnTapiLinesChanged(this);
}

// Takes out the first equal entry; if a name was added twice, one copy stays. The callback is made
// even when nothing matched.
void TDeviceSettings::EnumerateTAPILinesLineRemovedNotification(quint32, TVmrMsg *msg)
{
    FTapiLines.removeOne(msg->readAsciiString());
    OnTapiLinesChanged(this);
}

void TDeviceSettings::EnumerateCountriesAck(quint32, quint32 outcome, TVmrMsg *msg)
{
    // Cleared whatever the outcome, so a failed request leaves an empty list. OnCountriesAvailable
    // is still called, and a handler has to expect no entries.
    FCountryList.clear();
    if (outcome == 1) {
        const qint32 count = msg->readUInt31();
        for (qint32 i = 0; i < count && !msg->overrun(); ++i) {
            TGXDtapiCountryCode country;
            country.countryCode = msg->readUInt4();
            country.countryName = msg->readAsciiString();
            if (!msg->overrun())
                FCountryList.append(country);
        }
    }
    OnCountriesAvailable(this);
}

// The outcome is not looked at: the list is rebuilt from the message, and an entry that ran past
// the end is left out.
void TDeviceSettings::ListComPortsAck(quint32, quint32, TVmrMsg *msg)
{
    FComPortList.clear();
    const qint32 count = msg->readUInt31();
    for (qint32 i = 0; i < count && !msg->overrun(); ++i) {
        const QString port = msg->readAsciiString();
        if (!msg->overrun())
            FComPortList.append(port);
    }
    OnComPortsAvailable(this);
}

void TDeviceSettings::TranslateDialingStringAck(quint32, quint32, TVmrMsg *msg)
{
    if (OnDialingStringTranslated)
        OnDialingStringTranslated(this, msg->readAsciiString());
    else
        msg->setPosition(msg->size());
}

void TDeviceSettings::listDeviceDefaultSettingsAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
{
    TDeviceTypeId type = ldiNull;
    for (qsizetype i = 0; i < TransNumMapList.size(); ++i)
        if (TransNumMapList[i].TransNum == tran) {
            // Taking the entry out ends the transaction, so the list holds just requests that are
            // still unanswered.
            type = TransNumMapList.takeAt(i).DevType;
            break;
        }
    // An unmatched number is traced, yet the handler is still called, with ldiNull as the type.
    if (type == ldiNull)
        trace(QStringLiteral("DeviceSettings: default settings of an unknown transaction %1")
                  .arg(tran));
    // The handler gets the message undecoded and has to read what it needs during the call.
    // Afterwards the position moves to the end, so parts it left alone do not count as unread.
    OnDefaultSettings(this, type, outcome, msg);
    msg->setPosition(msg->size());
}
