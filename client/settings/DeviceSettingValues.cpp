/*
 * Converts setting values between the encoding of the settings stream and the typed fields of a
 * device's cached copy. Incoming values go through apply, which picks the field by setting id and
 * reads the value in place; outgoing structured values are built by the SettingValue functions and
 * returned as a stream holding the value alone, without its id. Nothing in an encoded value names
 * its parts, so reads and appends have to agree in order and width. A change to one side of a
 * structured value therefore needs the same change on the other.
 */
#include "client/settings/DeviceSettingValues.h"

#include "messaging/wire/VmrStream.h"

namespace {

// Texts of the logger program setting are kept to the length the server's records allow.
constexpr qsizetype MaxProgramText = 255;

// The whole text is read before it is cut, so the stream stands behind it and the next field is
// still read from the right place. A text of 300 characters keeps its first 255.
QString shortText(TVmrStream &value)
{
    return value.readAsciiString().left(MaxProgramText);
}

} // namespace

namespace SettingValue {

// Six fields go out in the order that readCollectSchedule takes them in. A field added to one of
// the two must be added at the same place in the other, or the fields after it are decoded from
// the wrong bytes.
TVmrStream collectSchedule(const TGXDPollSched &schedule)
{
    TVmrStream value;
    value.appendBool(schedule.pollOn);
    value.appendInt8(schedule.pollBase);
    value.appendUInt4(schedule.pollInt);
    value.appendUInt4(schedule.primPollInt);
    value.appendUInt4(schedule.primMaxRetryCnt);
    value.appendUInt4(schedule.secPollInt);
    return value;
}

// The fields are read in separate statements because the order of the reads is the order on the
// wire.
TGXDPollSched readCollectSchedule(TVmrStream &value)
{
    TGXDPollSched schedule;
    schedule.pollOn = value.readBool();
    schedule.pollBase = value.readInt8();
    schedule.pollInt = value.readUInt4();
    schedule.primPollInt = value.readUInt4();
    schedule.primMaxRetryCnt = value.readUInt4();
    schedule.secPollInt = value.readUInt4();
    return schedule;
}

// The count goes first and then one pair per entry, with the delay ahead of the text, although Add
// takes the text first. An empty list is sent as a lone zero count, which apply decodes as an
// empty list.
TVmrStream dialStrList(const TGXDdialStrList &list)
{
    TVmrStream value;
    value.appendInt4(list.Count());
    for (int i = 0; i < list.Count(); ++i) {
        value.appendInt4(list.GetDelay(i));
        value.appendAsciiString(list.Strings(i));
    }
    return value;
}

// Code first, then name, as the siTapiCountryCode case of apply reads them.
TVmrStream tapiCountryCode(const TGXDtapiCountryCode &country)
{
    TVmrStream value;
    value.appendUInt4(country.countryCode);
    value.appendAsciiString(country.countryName);
    return value;
}

} // namespace SettingValue

// The stream must stand at the start of the value that belongs to the id. The result is void, so a
// value that ends too early is not reported here; settingsNotification makes its check on the
// message as a whole.
void TDeviceSettingValues::apply(quint32 id, TVmrStream &value)
{
    switch (id) {
    case siClockSchedule:
        FclockSchedule.clkChkOn = value.readBool();
        FclockSchedule.clkStart = value.readInt8();
        FclockSchedule.clkInterval = value.readUInt4();
        FclockSchedule.clkMaxDev = value.readUInt4();
        break;
    case siMaxTimeOnLine:
        FmaxTime = value.readUInt4();
        break;
    case siMaxPacketSize:
        FpacketSize = value.readUInt4();
        break;
    case siExtraRespTime:
        FExtraRespTime = value.readUInt4();
        break;
    case siCollectSchedule:
        FcollectSchedule = SettingValue::readCollectSchedule(value);
        break;
    case siSecurityCode:
        FSecurityCode = value.readAsciiString();
        break;
    case siDoHoleCollect:
        FdoHoleCollect = value.readBool();
        break;
    case siBaudRate:
        FBaudRate = value.readUInt4();
        break;
    case siSwitchId:
        FSwitchID = value.readByte();
        break;
    case siLoggerProgram:
        // Four parts in wire order. Both texts pass through shortText, so neither exceeds 255
        // characters in the cached copy.
        FloggerProgram.respCode = value.readInt4();
        FloggerProgram.progName = shortText(value);
        FloggerProgram.when = value.readInt8();
        FloggerProgram.resultText = shortText(value);
        break;
    case siComPortId:
        FComPortID = value.readAsciiString();
        break;
    case siCollectViaAdvise:
        FcollectViaAdvise = value.readBool();
        break;
    case siTimeZoneDiff:
        FtimeZoneDiff = value.readInt4();
        break;
    case siTableSizeFactor:
        FtableSizeFactor = value.readUInt4();
        break;
    case siCommEnabled:
        FCommunicationEnabled = value.readBool();
        break;
    case siDialStrList: {
        // A notification carries the whole list, so the old entries go first; otherwise a second
        // notification would append to them.
        FDialStrList.Clear();
        const qint32 count = value.readInt4();
        // The count comes from the message and is not trusted alone: the loop also ends once a
        // read has gone past the data. With a count of 1000 and data for two entries, the third
        // pass overruns and the loop stops there. A negative count runs no pass.
        for (qint32 i = 0; i < count && !value.overrun(); ++i) {
            const qint32 delay = value.readInt4();
            const QString dial = value.readAsciiString();
            // An entry whose reads ran past the end is dropped, so a half-read pair does not reach
            // the list.
            if (!value.overrun())
                FDialStrList.Add(dial, delay);
        }
        break;
    }
    case siPhoneModemType:
        FPhoneModemType = value.readUnicodeString();
        break;
    case siDataCollectionEnabled:
        FDataCollectionEnabled = value.readBool();
        break;
    case siDataBrokerId:
        FdataBrokerId = value.readUInt4();
        break;
    case siMaxInlocsPerRequest:
        FmaxInlocsPerRequest = value.readUInt4();
        break;
    case siCallBackEnabled:
        FcallBackEnabled = value.readBool();
        break;
    case siCallBackIdentifier:
        FcallBackIdentifier = value.readUInt4();
        break;
    case siInLocLabels: {
        FInLocList.clear();
        // The number precedes the label on the wire, while the map is keyed by label. Should a
        // label occur twice, the later number replaces the earlier one.
        const qint32 count = value.readInt4();
        for (qint32 i = 0; i < count && !value.overrun(); ++i) {
            const quint16 location = value.readUint2();
            const QString label = value.readUnicodeString();
            if (!value.overrun())
                FInLocList.insert(label, location);
        }
        break;
    }
    case siRFUseF:
        FRFUseF = value.readBool();
        break;
    case siRFUseU:
        FRFUseU = value.readBool();
        break;
    case siRFUseW:
        FRFUseW = value.readBool();
        break;
    case siZorvikNodeIdentifier:
        FZorvikNodeIdentifier = value.readUint2();
        break;
    case siDefaultScheduleEnabled:
        FDefaultScheduleEnabled = value.readBool();
        break;
    case siDefaultCacheData:
        FDefaultCacheData = value.readBool();
        break;
    case siDefaultDataFileOutputOption:
        FDefaultDataFileOutputOption = value.readInt4();
        break;
    case siDefaultDataFileOutputName:
        FDefaultDataFileOutputName = value.readAsciiString();
        break;
    case siDefaultDataFileTimeStampResolution:
        FDefaultDataFileTimeStampResolution = value.readInt4();
        break;
    case siDefaultDataFileOutputFormat:
        FDefaultDataFileOutputFormat = value.readInt4();
        break;
    case siDefaultDataFileQxaHeaderFormat:
        FDefaultDataFileQxaHeaderFormat = value.readInt4();
        break;
    case siUseTAPIDialingProperties:
        FUseTAPIDialingProperties = value.readBool();
        break;
    case siTapiCountryCode:
        FTapiCountryCode.countryCode = value.readUInt4();
        FTapiCountryCode.countryName = value.readAsciiString();
        break;
    case siTapiAreaCode:
        FTapiAreaCode = value.readAsciiString();
        break;
    case siTAPIDialString:
        FTAPIDialString = value.readAsciiString();
        break;
    case siSecondaryCollectEnabled:
        FSecondaryCollectEnabled = value.readBool();
        break;
    case siStayOnCollectSchedule:
        FStayOnCollectSchedule = value.readBool();
        break;
    case siMaxBaudRate:
        FMaxBaudRate = value.readUInt4();
        break;
    case siZorvikPortIsDialed:
        FZorvikPortIsDialed = value.readBool();
        break;
    case siRW7NetworkId:
        FRW7NetworkId = value.readByte();
        break;
    case siRW7RadioId:
        FRW7RadioId = value.readUint2();
        break;
    case siRW7AttentionChar:
        // The setting travels as a byte; the cast keeps its bit pattern, so values above 127 turn
        // negative where char is signed.
        FRW7AttentionChar = char(value.readByte());
        break;
    case siTableDefsPolicy:
        FTableDefsPolicy = value.readUInt4();
        break;
    case siDefaultTableFileFormat:
        FDefaultTableFileFormat = value.readUInt4();
        break;
    case siDelayHangup:
        FDelayHangup = value.readUInt4();
        break;
    case siCollectPortsandFlags:
        FCollectPortsandFlags = value.readBool();
        break;
    case siDelayCommsAfterOpen:
        FDelayCommsAfterOpen = value.readUInt4();
        break;
    case siZorvikRouterName:
        FZorvikRouterName = value.readUnicodeString();
        break;
    case siCacheIPAddress:
        FcacheIPAddress = value.readBool();
        break;
    case siCurrentProgramName:
        FCurrentProgramName = value.readAsciiString();
        break;
    case siMaxCacheTableSize:
        FMaxCacheTableSize = value.readUInt4();
        break;
    case siCreateCacheTablesOnlyInMemory:
        FCreateCacheTablesOnlyInMemory = value.readBool();
        break;
    // Ids without a case leave both the fields and the stream position alone. Among them are
    // siZorvikBeaconInterval and siZorvikComputerID, which have setters but no field to decode
    // into.
    default:
        break;
    }
}
