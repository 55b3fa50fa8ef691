#pragma once
// Connection types of a station's communication path: 1 to 12 are the shapes the path builder
// can create and edit, 13 to 19 the shapes it recognises but cannot edit.
#include "messaging/wire/TessaroDevice.h"

#include <QString>

enum TComType : int {
    ctUndefined = 0,
    ctDirect = 1,
    ctIP = 2,
    ctShortHaul = 3,
    ctRW2 = 4,
    ctRW7 = 5,
    ctPhoneModem = 6,
    ctPhoneToRW2 = 7,
    ctPhoneToRW7 = 8,
    ctTAPI = 9,
    ctTAPIToRW2 = 10,
    ctTAPIToRW7 = 11,
    ctMx4 = 12,
    // The station has children.
    ctUSChildren = 13,
    // A radio chain hangs below something other than a phone or TAPI remote.
    ctUSMultipleHop = 14,
    // Its packet-network port serves other stations too.
    ctUSZorvikSiblings = 15,
    // The phone remote's dial strings are more than one string without delay.
    ctUSDelayDialString = 16,
    ctUSHasLoggerParent = 17,
    ctUSCommDisabled = 18,
    ctUSParentDevice = 19,
};

// The translated display text of a connection type.
QString ComTypeToStr(TComType type);
// The buildable type whose display text equals the text (with case); ctUndefined for none.
TComType StrToComType(const QString &text);
// True for the device types that may stand at the end of a path: dataloggers and packet-network
// ports.
bool isApplicableToLogger(TDeviceTypeId deviceType);
