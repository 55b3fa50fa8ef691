#pragma once
// Device types of the server's network map and the decisions the program takes from them.
#include <QFlags>
#include <QString>

// The server sends these numbers on the wire; the gaps named ldiNull* are unused numbers.
enum TDeviceTypeId : int {
    ldiNull = 0,
    ldiQL7 = 1,
    ldi_QL2X = 2,
    ldiQL3X = 3,
    ldiQL7X = 4,
    ldiQL4 = 5,
    ldiQL7T = 6,
    ldiQL95 = 7,
    ldiQL85 = 8,
    ldiBQR = 9,
    ldiSM = 10,
    ldiComPort = 11,
    ldiPHModem = 12,
    ldiRW2 = 13,
    ldiMX4 = 14,
    ldiGeneric = 15,
    ldiRW2T = 16,
    ldiNull2 = 17,
    ldiQL5 = 18,
    ldiQL5T = 19,
    ldiQL9X = 20,
    ldiQL9XT = 21,
    ldiQL7XT = 22,
    ldiIPComPort = 23,
    ldiNull3 = 24,
    ldiPHModemPass = 25,
    ldiRW2Pass = 26,
    ldiMX4Pass = 27,
    ldiGenericPass = 28,
    ldiRW2TPass = 29,
    ldiQtracs = 30,
    ldiQtracsPass = 31,
    ldiQL5TDU = 32,
    ldiQL7XTDU = 33,
    ldiQL9XTDU = 34,
    ldiNull9 = 35,
    ldiZorvikPort = 36,
    ldiZorvikLogger = 37,
    ldiTapiPort = 38,
    ldiTapiRemote = 39,
    ldiQL7XZV = 40,
    ldiQL5ZV = 41,
    ldiQL9XZV = 42,
    ldiQL1 = 43,
    ldiQL60 = 44,
    ldizvRouter = 45,
    ldiRW7 = 46,
    ldiRW7Remote = 47,
    ldiNull10 = 48,
    ldiRW2TZV = 49,
    ldiZorvikPortHD = 50,
    ldiNull11 = 51,
    ldiQL80 = 52,
    ldiQL95X = 53,
    ldiQL40 = 54,
    ldiQL85ZV = 55,
    ldiQL95ZV = 56,
};

// Final-storage areas of an array-based logger; the set's value is 1 for FS1 and 3 for both.
enum TFSAreas { FS1 = 0x1, FS2 = 0x2 };
Q_DECLARE_FLAGS(TFSAreaSet, TFSAreas)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFSAreaSet)

// Class-level operations only; never instantiated. Every predicate is false for a number
// outside the table, so a number from a newer server is treated as a device we know nothing of.
class TTessaroDevice
{
public:
    TTessaroDevice() = delete;

    static constexpr int DeviceTypeCount = 57;

    // An empty text for a number outside the table.
    static QString GetDeviceTypeName(TDeviceTypeId id);
    static QString GetDeviceShortName(TDeviceTypeId id);
    static QString GetDeviceDescription(TDeviceTypeId id);

    static TDeviceTypeId IntToDevType(int value) { return static_cast<TDeviceTypeId>(value); }
    static int DevTypeToInt(TDeviceTypeId id) { return static_cast<int>(id); }

    static bool IsALogger(TDeviceTypeId id);
    static bool IsArrayBased(TDeviceTypeId id);
    static bool IsTableBased(TDeviceTypeId id);
    static bool IsTxl1Logger(TDeviceTypeId id);
    static bool IsTxl5Logger(TDeviceTypeId id);
    static bool IsZorvikLogger(TDeviceTypeId id);
    static int getSecurityCodeDigitCount(TDeviceTypeId id);
    static TFSAreaSet getFSAreas(TDeviceTypeId id);
    static QString getInputLocationTable(TDeviceTypeId id);
    static bool supportsFileSystem(TDeviceTypeId id);
    static bool supportsCalibration(TDeviceTypeId id);
    static bool hasStatusStationName(TDeviceTypeId id);
    static bool reportsRunningProgram(TDeviceTypeId id);
};
