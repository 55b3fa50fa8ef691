/*
 * Turns the body of a settings notification into the fields of one collect area.
 * SettingsStream::read walks the body and calls the lambda with an id and a stream; the switch
 * picks the field and the matching read call. Fields whose ids do not occur in a body keep their
 * value, while the two lists are emptied first and so replaced as a whole. The area manager calls
 * ReadSettings when a notification's transaction leads it to the area, then raises its event, so
 * handlers see the new values.
 */
#include "client/areas/CollectArea.h"

#include "client/settings/SettingsStream.h"

namespace {

// Setting ids of collect areas.
enum : quint32 {
    // These numbers are the ids on the wire, so they are spelled out and must not be renumbered;
    // 4, 5 and 7 have no entry. The setters in CollectAreaManager.cpp send the same numbers as
    // plain literals, for example 16 for caDataFileOption.
    caTablesWritten = 1,
    caScheduleEnabled = 2,
    caFsArea = 3,
    caFsOutputFormat = 6,
    caFsCollectMode = 8,
    caFsCollectAllOnFirstPoll = 9,
    caFsArraysToCollectOnFirstPoll = 10,
    caFsMaxArraysToPoll = 11,
    caFsCurrentLoc = 12,
    caTableLastRecNo = 13,
    caInlocIds = 14,
    caCacheData = 15,
    caDataFileOption = 16,
    caDataFileOutputName = 17,
    caDataFileTimeStampResolution = 18,
    caDataFileOutputFormat = 19,
    caDataFileQxaHeaderFormat = 20,
    caExtendedDataFileOutputName = 21,
    caUseDefaultDataFileOutputName = 22,
    caFsValuesToPoll = 23,
    caTableCollectMode = 24,
    caTableCollectAllOnFirstPoll = 25,
    caTableRecordsToCollectOnFirstPoll = 26,
    caTableMaxRecordsToPoll = 27,
    caTableFileFormat = 28,
    caLoggerTableNum = 29,
    caTableFileFormatOptions = 30,
};

} // namespace

void TCollectArea::ReadSettings(TVmrStream &body)
{
    SettingsStream::read(body, [this](quint32 id, TVmrStream &v) {
        switch (id) {
        case caTablesWritten: {
            // Emptied before reading, so a count of 0 leaves no table names behind. AreaOrTable in
            // the manager searches this list to find an area by one of its tables.
            FTablesWritten.clear();
            const qint32 count = v.readInt4();
            // Each name takes at least its 4-byte length.
            for (qint32 i = 0; i < count && v.remaining() >= 4; ++i)
                FTablesWritten.append(v.readUnicodeString());
            break;
        }
        case caScheduleEnabled:
            FScheduleEnabled = v.readBool();
            break;
        case caFsArea:
            FFsArea = v.readInt4();
            break;
        case caFsOutputFormat:
            FFsOutputFormat = v.readInt4();
            break;
        case caFsCollectMode:
            FFsCollectMode = v.readInt4();
            break;
        case caFsCollectAllOnFirstPoll:
            FFsCollectAllOnFirstPoll = v.readBool();
            break;
        case caFsArraysToCollectOnFirstPoll:
            FFsArraysToCollectOnFirstPoll = v.readInt4();
            break;
        case caFsMaxArraysToPoll:
            FFsMaxArraysToPoll = v.readInt4();
            break;
        case caFsCurrentLoc:
            FFsCurrentLoc = v.readInt4();
            break;
        case caTableLastRecNo:
            // Unsigned like the appendUInt4 in SetTableLastRecNo, so record numbers above
            // 2147483647 keep their value.
            FTableLastRecNo = v.readUInt4();
            break;
        case caInlocIds: {
            // Each notification carries the whole list.
            FInlocIds.clear();
            const qint32 count = v.readInt4();
            // Each label takes at least its 2-byte id and 4-byte length.
            for (qint32 i = 0; i < count && v.remaining() >= 6; ++i) {
                TGenericRec label;
                // The id is two bytes wide here, unlike the four-byte numbers around it;
                // SetInlocIds writes it with the same width, followed by the name.
                label.Number = v.readUint2();
                label.Name = v.readUnicodeString();
                FInlocIds.append(label);
            }
            break;
        }
        case caCacheData:
            FCacheData = v.readBool();
            break;
        case caDataFileOption:
            FDataFileOption = v.readInt4();
            break;
        case caDataFileOutputName:
            // File names are read as ASCII strings, as SetDataFileOutputName writes them; table
            // names and labels above use the Unicode form.
            FDataFileOutputName = v.readAsciiString();
            break;
        case caDataFileTimeStampResolution:
            FDataFileTimeStampResolution = v.readInt4();
            break;
        case caDataFileOutputFormat:
            FDataFileOutputFormat = v.readInt4();
            break;
        case caDataFileQxaHeaderFormat:
            FDataFileQxaHeaderFormat = v.readInt4();
            break;
        case caExtendedDataFileOutputName:
            FExtendedDataFileOutputName = v.readAsciiString();
            break;
        case caUseDefaultDataFileOutputName:
            FUseDefaultDataFileOutputName = v.readBool();
            break;
        case caFsValuesToPoll:
            FFSValuesToPoll = v.readUInt4();
            break;
        case caTableCollectMode:
            FTableCollectMode = v.readUInt4();
            break;
        case caTableCollectAllOnFirstPoll:
            FTableCollectAllOnFirstPoll = v.readBool();
            break;
        case caTableRecordsToCollectOnFirstPoll:
            FTableRecordsToCollectOnFirstPoll = v.readUInt4();
            break;
        case caTableMaxRecordsToPoll:
            FTableMaxRecordsToPoll = v.readUInt4();
            break;
        case caTableFileFormat:
            FTableFileFormat = v.readUInt4();
            break;
        case caLoggerTableNum:
            FLoggerTableNum = v.readUInt4();
            break;
        case caTableFileFormatOptions:
            FTableFileFormatOptions = v.readUInt4();
            break;
        }
    });
}
