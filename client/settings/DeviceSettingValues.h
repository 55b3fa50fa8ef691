/*
 * Defines the typed store for one device's settings together with the setting ids that select its
 * fields. Incoming values reach the store through apply, while the SettingValue functions encode
 * structured values on their way to the server. The structs hold plain data with default values,
 * so a fresh store can be read before anything has been decoded into it.
 */
#pragma once
// A decoded copy of one device's settings, as the server reports them in the settings stream, and
// the value types that some settings hold.
#include "messaging/proxies/GXDdialStrList.h"

#include <QMap>
#include <QString>

// A forward declaration is enough, since the stream appears here just as a reference parameter or
// a return type of declared functions.
class TVmrStream;

struct TGXDClkSched
{
    bool clkChkOn = false;
    qint64 clkStart = 0;
    quint32 clkInterval = 0;
    quint32 clkMaxDev = 0;
};

// The defaulted comparison covers a new member by itself, but the encoder and decoder in
// SettingValue list the members by hand and must be extended together.
struct TGXDPollSched
{
    bool pollOn = false;
    qint64 pollBase = 0;
    quint32 pollInt = 0;
    quint32 primPollInt = 0;
    quint32 primMaxRetryCnt = 0;
    quint32 secPollInt = 0;
    bool operator==(const TGXDPollSched &) const = default;
};

// Filled by apply alone among the functions here: the structure has a decoding case but no
// encoder.
struct TGXDLgrProgInf
{
    qint32 respCode = 0;
    QString progName;
    qint64 when = 0;
    QString resultText;
};

struct TGXDtapiCountryCode
{
    quint32 countryCode = 0;
    QString countryName;
    bool operator==(const TGXDtapiCountryCode &) const = default;
};

// Values in force while settings are overridden. Override notifications fill them one at a time,
// and overrideStopped assigns all three by position, so the order of the members matters.
struct TOverriddenSettings
{
    quint32 maxTimeOnline = 0;
    bool doHoleCollect = false;
    bool CommEnabled = false;
};

// Setting ids of the settings stream that the program reads or writes.
enum TSettingId : quint32 {
    // The numbers are part of the message format and must not be renumbered. They have gaps, for
    // example between 6 and 10; an id from a gap ends in the default case of apply and changes
    // nothing.
    siClockSchedule = 1,
    siMaxTimeOnLine = 2,
    siMaxPacketSize = 3,
    siExtraRespTime = 4,
    siCollectSchedule = 5,
    siSecurityCode = 6,
    siDoHoleCollect = 10,
    siBaudRate = 11,
    siSwitchId = 12,
    siLoggerProgram = 13,
    siComPortId = 15,
    siCollectViaAdvise = 18,
    siTimeZoneDiff = 20,
    siTableSizeFactor = 21,
    siCommEnabled = 22,
    siDialStrList = 24,
    siPhoneModemType = 25,
    siDataCollectionEnabled = 28,
    siDataBrokerId = 34,
    siMaxInlocsPerRequest = 35,
    siCallBackEnabled = 36,
    siCallBackIdentifier = 37,
    siInLocLabels = 38,
    siRFUseF = 39,
    siRFUseU = 40,
    siRFUseW = 41,
    siZorvikNodeIdentifier = 55,
    siDefaultScheduleEnabled = 56,
    siDefaultCacheData = 57,
    siDefaultDataFileOutputOption = 58,
    siDefaultDataFileOutputName = 59,
    siDefaultDataFileTimeStampResolution = 60,
    siDefaultDataFileOutputFormat = 61,
    siDefaultDataFileQxaHeaderFormat = 62,
    siUseTAPIDialingProperties = 63,
    siTapiCountryCode = 64,
    siTapiAreaCode = 65,
    siTAPIDialString = 66,
    siSecondaryCollectEnabled = 67,
    siStayOnCollectSchedule = 68,
    siMaxBaudRate = 70,
    // Can be sent but has no field in TDeviceSettingValues, so a value reported by the server is
    // not kept.
    siZorvikBeaconInterval = 71,
    siZorvikPortIsDialed = 72,
    siRW7NetworkId = 73,
    siRW7RadioId = 74,
    siRW7AttentionChar = 75,
    siTableDefsPolicy = 78,
    // Sent without being cached, like siZorvikBeaconInterval.
    siZorvikComputerID = 79,
    siDefaultTableFileFormat = 81,
    siDelayHangup = 83,
    siCollectPortsandFlags = 84,
    siDelayCommsAfterOpen = 85,
    siZorvikRouterName = 86,
    siCacheIPAddress = 88,
    siCurrentProgramName = 89,
    siMaxCacheTableSize = 91,
    siCreateCacheTablesOnlyInMemory = 92,
};

// The defaults are what a getter returns for a listed device whose settings have not arrived. They
// can differ from the answer for an unlisted device: FmaxTime gives 0 in the first case and
// UnknownNumber in the second.
struct TDeviceSettingValues
{
    TGXDClkSched FclockSchedule;
    quint32 FmaxTime = 0;
    quint32 FpacketSize = 0;
    quint32 FExtraRespTime = 0;
    TGXDPollSched FcollectSchedule;
    QString FSecurityCode;
    bool FdoHoleCollect = false;
    quint32 FBaudRate = 0;
    quint8 FSwitchID = 0;
    TGXDLgrProgInf FloggerProgram;
    QString FComPortID;
    bool FcollectViaAdvise = false;
    qint32 FtimeZoneDiff = 0;
    quint32 FtableSizeFactor = 0;
    bool FCommunicationEnabled = false;
    TGXDdialStrList FDialStrList;
    QString FPhoneModemType;
    bool FDataCollectionEnabled = false;
    quint32 FdataBrokerId = 0;
    quint32 FmaxInlocsPerRequest = 0;
    bool FcallBackEnabled = false;
    quint32 FcallBackIdentifier = 0;
    // Label to input location number.
    QMap<QString, quint16> FInLocList;
    bool FRFUseF = false;
    bool FRFUseU = false;
    bool FRFUseW = false;
    quint16 FZorvikNodeIdentifier = 0;
    bool FDefaultScheduleEnabled = false;
    bool FDefaultCacheData = false;
    qint32 FDefaultDataFileOutputOption = 0;
    QString FDefaultDataFileOutputName;
    qint32 FDefaultDataFileTimeStampResolution = 0;
    qint32 FDefaultDataFileOutputFormat = 0;
    qint32 FDefaultDataFileQxaHeaderFormat = 0;
    bool FUseTAPIDialingProperties = false;
    TGXDtapiCountryCode FTapiCountryCode;
    QString FTapiAreaCode;
    QString FTAPIDialString;
    bool FSecondaryCollectEnabled = false;
    bool FStayOnCollectSchedule = false;
    quint32 FMaxBaudRate = 0;
    bool FZorvikPortIsDialed = false;
    quint8 FRW7NetworkId = 0;
    quint16 FRW7RadioId = 0;
    // GetRW7AttentionChar also answers a space for an unknown device, so the space alone does not
    // tell whether a value was received.
    char FRW7AttentionChar = ' ';
    quint32 FTableDefsPolicy = 0;
    quint32 FDefaultTableFileFormat = 0;
    quint32 FDelayHangup = 0;
    bool FCollectPortsandFlags = false;
    quint32 FDelayCommsAfterOpen = 0;
    QString FZorvikRouterName;
    bool FcacheIPAddress = false;
    QString FCurrentProgramName;
    quint32 FMaxCacheTableSize = 0;
    bool FCreateCacheTablesOnlyInMemory = false;

    // Stores the value of a setting id the program knows; other ids change nothing.
    void apply(quint32 id, TVmrStream &value);
};

// Encodings of the values that setters send.
namespace SettingValue {
// The result is the bare value; setSetting joins it with its id through SettingsStream::single.
TVmrStream collectSchedule(const TGXDPollSched &schedule);
TVmrStream dialStrList(const TGXDdialStrList &list);
TVmrStream tapiCountryCode(const TGXDtapiCountryCode &country);
// Reads from the current position and leaves the stream behind the last field of the schedule.
TGXDPollSched readCollectSchedule(TVmrStream &value);
} // namespace SettingValue
