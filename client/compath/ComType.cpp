/*
 * Translates connection types to display text and back. Both directions rest on one switch, which
 * pairs a type with a translation key and an English text that go to getStr. The reverse lookup
 * compares translated texts, so a text is recognised only while the language that produced it is
 * in use.
 */
#include "client/compath/ComType.h"

#include "controls/StringLoader.h"

namespace {

struct TComTypeText
{
    const char *key;
    const char *text;
};

// Shared by ctUndefined and by the types from 13 up, so the display text does not tell these
// apart.
const TComTypeText kUnsupported = {"STR_Unsupported", "Unsupported Connection Type"};

TComTypeText textOf(TComType type)
{
    switch (type) {
    case ctDirect:
        return {"STR_Direct", "Direct Connect"};
    case ctIP:
        return {"STR_IP", "IP Port"};
    case ctShortHaul:
        return {"STR_ShortHaul", "Short Haul"};
    case ctRW2:
        return {"STR_RW2", "RW2/RW5XX"};
    case ctRW7:
        return {"STR_RW7", "RW7XX (Non-Zorvik)"};
    case ctPhoneModem:
        return {"STR_PhoneModem", "Phone Modem"};
    case ctPhoneToRW2:
        return {"STR_PhoneToRW2", "Phone to RW2/RW5XX"};
    case ctPhoneToRW7:
        return {"STR_PhoneToRW7", "Phone to RW7XX"};
    case ctTAPI:
        return {"STR_TAPI", "TAPI"};
    case ctTAPIToRW2:
        return {"STR_TAPIToRW2", "TAPI to RW2/RW5XX"};
    case ctTAPIToRW7:
        return {"STR_TAPIToRW7", "TAPI to RW7XX"};
    case ctMx4:
        return {"STR_MX4", "MX4"};
    default:
        return kUnsupported;
    }
}

} // namespace

QString ComTypeToStr(TComType type)
{
    const TComTypeText text = textOf(type);
    return getStr(
        QLatin1String(text.key), QStringLiteral("NetMapManipulator"), QLatin1String(text.text));
}

// The unsupported types are not in the list, so they do not survive a round trip: ctUSChildren
// gives the unsupported text, and that text comes back as ctUndefined unless a translation makes
// it equal to a listed one.
TComType StrToComType(const QString &text)
{
    // The order in which a text is matched; a translation that gives two types one text takes
    // the first.
    static const TComType order[] = {ctDirect, ctShortHaul, ctPhoneModem, ctRW2, ctRW7,
        ctPhoneToRW2, ctPhoneToRW7, ctTAPI, ctTAPIToRW2, ctTAPIToRW7, ctIP, ctMx4};
    for (TComType type : order)
        if (ComTypeToStr(type) == text)
            return type;
    return ctUndefined;
}

bool isApplicableToLogger(TDeviceTypeId deviceType)
{
    return TTessaroDevice::IsALogger(deviceType) || deviceType == ldiZorvikPort
        || deviceType == ldiZorvikPortHD;
}
