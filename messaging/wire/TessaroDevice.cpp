/*
 * Answers questions about a device type number from constant data: a table of names indexed by the
 * number, and 64-bit masks in which bit n stands for type n. The name getters go through namesOf()
 * and the predicates through inSet(); both check the range first, because IntToDevType() casts
 * without a check. Nothing here changes at run time, so the calls need no particular order. A new
 * type needs its enumerator, its table row, a new DeviceTypeCount and a place in each mask that
 * applies to it.
 */
#include "messaging/wire/TessaroDevice.h"

#include <cstdint>
#include <initializer_list>

namespace {

struct TypeNames
{
    const char *typeName;
    const char *shortName;
    const char *description;
};

// Row n belongs to type number n, so unused numbers need their "Null" row to keep the later ones
// in place. A row missing at the end would still compile and leave null pointers. Names are not
// unique: "QL95" stands in rows 7 and 56, so a name does not identify a number.
constexpr TypeNames typeTable[TTessaroDevice::DeviceTypeCount] = {
    {"Null", "Null", "Null"},
    {"QL7", "QL7", "QL7 DataLogger"},
    {"QL2X", "QL2XW", "QL2X DataLogger"},
    {"QL3X", "QL3", "QL3X DataLogger"},
    {"QL7X", "QL7X", "QL7X DataLogger"},
    {"QL4", "QL4", "QL4 DataLogger"},
    {"QL7T", "QL7T", "QL7T DataLogger"},
    {"QL95", "QL95", "QL95 DataLogger"},
    {"QL85", "QL85", "QL85 DataLogger"},
    {"Null", "Null", "Null"},
    {"SM", "SM", "Storage Module"},
    {"ComPort", "ComPort", "Serial Port"},
    {"PhoneBase", "PhoneBase", "Phone Modem"},
    {"RFBase", "RFBase", "RW3 RF Base"},
    {"MX4Base", "MX4Base", "MX4 Base"},
    {"Generic", "Generic", "Generic"},
    {"RFBase-TD", "RFBase-TD", "RW3T Table RF Base"},
    {"Null", "Null", "Null"},
    {"QL5", "QL5", "QL5 DataLogger"},
    {"QL5TD", "QL5TD", "QL5TD DataLogger"},
    {"QL9X", "QL9X", "QL9X DataLogger"},
    {"QL9XTD", "QL9XTD", "QL9XTD DataLogger"},
    {"QL7XTD", "QL7XTD", "QL7XTD DataLogger"},
    {"IPPort", "IPPort", "IPPort"},
    {"Null", "Null", "Null"},
    {"PhoneRemote", "PhoneRemote", "Passive Phone Modem"},
    {"RFRemote", "RFRemote", "Passive RW3 RF Base"},
    {"MX4Remote", "MX4Remote", "Passive MX4 Base"},
    {"GenericPass", "GenericPass", "GenericPass"},
    {"RFRemote-TD", "RFRemote-TD", "RFRemote-TD"},
    {"Qtracs", "Qtracs", "Null"},
    {"Null", "Null", "Null"},
    {"QL5TDU", "QL5TDU", "QL5TDU"},
    {"QL7XTDU", "QL7XTDU", "QL7XTDU"},
    {"QL9XTDU", "QL9XTDU", "QL9XTDU"},
    {"Null", "Null", "Null"},
    {"ZorvikPort", "ZorvikPort", "Zorvik Port"},
    {"ZorvikLogger", "ZorvikLogger", "Zorvik DataLogger"},
    {"TAPIPort", "TAPIPort", "TAPI Port"},
    {"TAPIRemote", "TAPIRemote", "TAPI Remote Phone Target"},
    {"QL7XZV", "QL7XZV", "QL7XZV DataLogger"},
    {"QL5ZV", "QL5ZV", "QL5ZV DataLogger"},
    {"QL9XZV", "QL9XZV", "QL9XZV DataLogger"},
    {"QL1Series", "QL1xx", "QL1 Series DataLogger"},
    {"QL60", "QL60", "QL60 DataLogger"},
    {"zvRouter", "zvRouter", "Zorvik Router"},
    {"RW7", "RW7", "RW7 Base"},
    {"RW7Remote", "RW7Remote", "RW7 Remote"},
    {"Null", "Null", "Null"},
    {"RFRemote-ZV", "RFRemote-ZV", "RFRemote-ZV"},
    {"ZorvikPortHD", "ZorvikPortHD", "Zorvik Port-HD"},
    {"Null", "Null", "Null"},
    {"QL80", "QL80", "QL80"},
    {"QL95X", "QL95X", "QL95X DataLogger"},
    {"QL40Series", "QL4xx", "QL40 Series DataLogger"},
    {"QL85", "QL85", "QL85 DataLogger"},
    {"QL95", "QL95", "QL95 DataLogger"},
};

// Both ends are included; a single type n is written {n, n}.
struct Range
{
    int first;
    int last;
};

// A set of device types as a bit mask; the predicates are membership tests on these sets.
constexpr std::uint64_t typeSet(std::initializer_list<Range> ranges)
{
    std::uint64_t mask = 0;
    // {1, 8} sets bits 1 to 8, which gives 0x1FE. Ranges may overlap, but ids must stay within 0
    // to 63, the bits of the mask.
    for (const Range &range : ranges)
        for (int id = range.first; id <= range.last; ++id)
            mask |= std::uint64_t(1) << id;
    return mask;
}

// Each logger is in exactly one of arrayBased and tableBased. The reverse does not hold: type 10,
// the storage module, is array-based without being a logger.
constexpr std::uint64_t loggers = typeSet({{1, 8}, {18, 22}, {32, 34}, {40, 44}, {52, 56}});
constexpr std::uint64_t arrayBased = typeSet({{1, 5}, {10, 10}, {18, 18}, {20, 20}});
constexpr std::uint64_t tableBased
    = typeSet({{6, 8}, {19, 19}, {21, 22}, {32, 34}, {40, 44}, {52, 56}});
constexpr std::uint64_t txl1Loggers = typeSet({{6, 6}, {19, 19}, {21, 22}});
constexpr std::uint64_t txl5Loggers = typeSet({{7, 8}, {44, 44}, {52, 56}});
// Overlaps txl5Loggers in 44, 52 and 54 to 56, so a type can belong to both; 40 to 43 are only
// here, and 7, 8 and 53 only there.
constexpr std::uint64_t zorvikLoggers = typeSet({{40, 44}, {52, 52}, {54, 56}});
constexpr std::uint64_t noSecurityCode = typeSet({{7, 8}, {43, 43}, {53, 53}, {55, 56}});
constexpr std::uint64_t fiveDigitSecurityCode = typeSet({{44, 44}, {52, 52}, {54, 54}});
// Shares no type with oneFinalStorageArea; together the two hold the array-based loggers, that is
// arrayBased without type 10.
constexpr std::uint64_t twoFinalStorageAreas = typeSet({{1, 1}, {4, 4}, {18, 18}, {20, 20}});
constexpr std::uint64_t oneFinalStorageArea = typeSet({{2, 3}, {5, 5}});
constexpr std::uint64_t publicInputLocations = typeSet({{7, 8}, {43, 44}, {52, 54}, {56, 56}});
constexpr std::uint64_t fileSystem = typeSet({{7, 8}, {43, 44}, {52, 56}});
// The types of fileSystem except 43.
constexpr std::uint64_t calibration = typeSet({{7, 8}, {44, 44}, {52, 56}});
// This set and the next are aliases: a type added to calibration or fileSystem also changes
// hasStatusStationName() or reportsRunningProgram().
constexpr std::uint64_t statusStationName = calibration;
constexpr std::uint64_t runningProgram = fileSystem;

bool inSet(std::uint64_t set, TDeviceTypeId id)
{
    const int value = static_cast<int>(id);
    // The range is tested before the shift, since shifting a 64-bit value by a negative count or
    // by 64 and more is undefined. Numbers 57 to 63 pass the test and find their bit clear.
    return value >= 0 && value < 64 && (set >> value) & 1;
}

const TypeNames *namesOf(TDeviceTypeId id)
{
    const int value = static_cast<int>(id);
    // Callers must test for the null pointer that a number outside the table gives.
    if (value < 0 || value >= TTessaroDevice::DeviceTypeCount)
        return nullptr;
    return &typeTable[value];
}

} // namespace

QString TTessaroDevice::GetDeviceTypeName(TDeviceTypeId id)
{
    const TypeNames *names = namesOf(id);
    // An unused number inside the table, such as 9, yields the text "Null", so an empty result
    // does not detect those.
    return names ? QString::fromLatin1(names->typeName) : QString();
}

QString TTessaroDevice::GetDeviceShortName(TDeviceTypeId id)
{
    const TypeNames *names = namesOf(id);
    return names ? QString::fromLatin1(names->shortName) : QString();
}

QString TTessaroDevice::GetDeviceDescription(TDeviceTypeId id)
{
    const TypeNames *names = namesOf(id);
    return names ? QString::fromLatin1(names->description) : QString();
}

bool TTessaroDevice::IsALogger(TDeviceTypeId id)
{
    return inSet(loggers, id);
}

bool TTessaroDevice::IsArrayBased(TDeviceTypeId id)
{
    return inSet(arrayBased, id);
}

bool TTessaroDevice::IsTableBased(TDeviceTypeId id)
{
    return inSet(tableBased, id);
}

bool TTessaroDevice::IsTxl1Logger(TDeviceTypeId id)
{
    return inSet(txl1Loggers, id);
}

bool TTessaroDevice::IsTxl5Logger(TDeviceTypeId id)
{
    return inSet(txl5Loggers, id);
}

bool TTessaroDevice::IsZorvikLogger(TDeviceTypeId id)
{
    return inSet(zorvikLoggers, id);
}

int TTessaroDevice::getSecurityCodeDigitCount(TDeviceTypeId id)
{
    if (inSet(noSecurityCode, id))
        return 0;
    if (inSet(fiveDigitSecurityCode, id))
        return 5;
    // Also the answer for types that are not loggers and for unknown numbers: 11 and 99 both give
    // 4. Use IsALogger() to tell them apart.
    return 4;
}

TFSAreaSet TTessaroDevice::getFSAreas(TDeviceTypeId id)
{
    // Type 4 gets both areas (value 3) and type 2 gets FS1 (value 1); table-based loggers, other
    // devices and unknown numbers get the empty set.
    if (inSet(twoFinalStorageAreas, id))
        return TFSAreaSet(FS1) | FS2;
    if (inSet(oneFinalStorageArea, id))
        return FS1;
    return {};
}

QString TTessaroDevice::getInputLocationTable(TDeviceTypeId id)
{
    // Type 7 gives "Public", type 1 "Input_Locations" and type 6 "Inlocs". The last is also the
    // fallback for unknown numbers, so the result is never empty.
    if (inSet(publicInputLocations, id))
        return QStringLiteral("Public");
    if (IsArrayBased(id))
        return QStringLiteral("Input_Locations");
    return QStringLiteral("Inlocs");
}

bool TTessaroDevice::supportsFileSystem(TDeviceTypeId id)
{
    return inSet(fileSystem, id);
}

bool TTessaroDevice::supportsCalibration(TDeviceTypeId id)
{
    return inSet(calibration, id);
}

bool TTessaroDevice::hasStatusStationName(TDeviceTypeId id)
{
    return inSet(statusStationName, id);
}

bool TTessaroDevice::reportsRunningProgram(TDeviceTypeId id)
{
    return inSet(runningProgram, id);
}
