/*
 * Pins down what the device type functions answer for each type number: predicates, names,
 * security code digits, storage areas and input table names. The tests are table-driven and mostly
 * walk whole ranges of numbers, so a type wrongly added to a group fails just like one left out.
 * Numbers become type ids through IntToDevType, also where no such type exists. The functions are
 * static and nothing is shared between tests except the constant predicate table.
 */
#include "messaging/wire/TessaroDevice.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

// One predicate with the complete set of type numbers it accepts; a number missing from the set is
// expected to give false.
struct PredicateCase
{
    const char *name;
    std::function<bool(TDeviceTypeId)> predicate;
    std::set<int> trueFor;
};

// Both ends of a range belong to it: {{1, 5}, {10, 10}} gives 1 to 5 and 10. The ranges may
// overlap, as the set keeps each number once.
std::set<int> ids(std::initializer_list<std::pair<int, int>> ranges)
{
    std::set<int> result;
    for (auto [first, last] : ranges)
        for (int id = first; id <= last; ++id)
            result.insert(id);
    return result;
}

// A new device type has to be entered in each row whose predicate accepts it, or the test fails
// for its number.
const PredicateCase predicateCases[] = {
    {"IsALogger", TTessaroDevice::IsALogger, ids({{1, 8}, {18, 22}, {32, 34}, {40, 44}, {52, 56}})},
    {"IsArrayBased", TTessaroDevice::IsArrayBased, ids({{1, 5}, {10, 10}, {18, 18}, {20, 20}})},
    {"IsTableBased", TTessaroDevice::IsTableBased,
        ids({{6, 8}, {19, 19}, {21, 22}, {32, 34}, {40, 44}, {52, 56}})},
    {"IsTxl1Logger", TTessaroDevice::IsTxl1Logger, ids({{6, 6}, {19, 19}, {21, 22}})},
    {"IsTxl5Logger", TTessaroDevice::IsTxl5Logger, ids({{7, 8}, {44, 44}, {52, 56}})},
    {"IsZorvikLogger", TTessaroDevice::IsZorvikLogger, ids({{40, 44}, {52, 52}, {54, 56}})},
    {"supportsFileSystem", TTessaroDevice::supportsFileSystem, ids({{7, 8}, {43, 44}, {52, 56}})},
    {"supportsCalibration", TTessaroDevice::supportsCalibration, ids({{7, 8}, {44, 44}, {52, 56}})},
    {"hasStatusStationName", TTessaroDevice::hasStatusStationName,
        ids({{7, 8}, {44, 44}, {52, 56}})},
    {"reportsRunningProgram", TTessaroDevice::reportsRunningProgram,
        ids({{7, 8}, {43, 44}, {52, 56}})},
};

} // namespace

TEST(TessaroDevice, PredicatesHoldExactlyForTheirTypes)
{
    for (const PredicateCase &c : predicateCases) {
        // Runs past both ends of the numbers in the table, so that a negative or unassigned number
        // is shown to belong to no group. The 1000 below does the same for one far outside.
        for (int id = -1; id <= 70; ++id)
            EXPECT_EQ(c.predicate(TTessaroDevice::IntToDevType(id)), c.trueFor.count(id) == 1)
                << c.name << " for " << id;
        EXPECT_FALSE(c.predicate(TTessaroDevice::IntToDevType(1000))) << c.name;
    }
}

TEST(TessaroDevice, StorageModuleIsArrayBasedButNoLoggerAndRouterIsNeither)
{
    // By the table above, 10 is the only array-based number that is not a logger, so code must not
    // take array-based to mean logger.
    EXPECT_TRUE(TTessaroDevice::IsArrayBased(ldiSM));
    EXPECT_FALSE(TTessaroDevice::IsALogger(ldiSM));
    EXPECT_FALSE(TTessaroDevice::IsALogger(ldizvRouter));
    EXPECT_FALSE(TTessaroDevice::IsArrayBased(ldizvRouter));
    EXPECT_FALSE(TTessaroDevice::IsTableBased(ldizvRouter));
}

TEST(TessaroDevice, NamesComeFromTheTable)
{
    // The three names are separate columns and can differ, as for ldi_QL2X. "Null" is a real text
    // here: ldiNull has it as its name and ldiQtracs as its description.
    struct
    {
        TDeviceTypeId id;
        const char *typeName;
        const char *shortName;
        const char *description;
    } const cases[] = {
        {ldiNull, "Null", "Null", "Null"},
        {ldi_QL2X, "QL2X", "QL2XW", "QL2X DataLogger"},
        {ldiComPort, "ComPort", "ComPort", "Serial Port"},
        {ldiIPComPort, "IPPort", "IPPort", "IPPort"},
        {ldiQtracs, "Qtracs", "Qtracs", "Null"},
        {ldiQL1, "QL1Series", "QL1xx", "QL1 Series DataLogger"},
        {ldiZorvikPortHD, "ZorvikPortHD", "ZorvikPortHD", "Zorvik Port-HD"},
        {ldiQL40, "QL40Series", "QL4xx", "QL40 Series DataLogger"},
        {ldiQL95ZV, "QL95", "QL95", "QL95 DataLogger"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TTessaroDevice::GetDeviceTypeName(c.id), QString::fromLatin1(c.typeName));
        EXPECT_EQ(TTessaroDevice::GetDeviceShortName(c.id), QString::fromLatin1(c.shortName));
        EXPECT_EQ(TTessaroDevice::GetDeviceDescription(c.id), QString::fromLatin1(c.description));
    }
    EXPECT_EQ(
        TTessaroDevice::GetDeviceTypeName(ldiQL85), TTessaroDevice::GetDeviceTypeName(ldiQL85ZV));
    EXPECT_EQ(
        TTessaroDevice::GetDeviceTypeName(ldiQL95), TTessaroDevice::GetDeviceTypeName(ldiQL95ZV));
    // A number without a table entry gives an empty name, not the "Null" of ldiNull.
    EXPECT_TRUE(TTessaroDevice::GetDeviceTypeName(TTessaroDevice::IntToDevType(57)).isEmpty());
    EXPECT_TRUE(TTessaroDevice::GetDeviceTypeName(TTessaroDevice::IntToDevType(-1)).isEmpty());
}

TEST(TessaroDevice, SecurityCodeDigits)
{
    for (int id = 0; id <= 60; ++id) {
        const std::set<int> none = {7, 8, 43, 53, 55, 56}, five = {44, 52, 54};
        // Four digits is the general answer, also for 0 and for types that are no loggers; only
        // the listed types have five or none.
        const int expected = none.count(id) ? 0 : five.count(id) ? 5 : 4;
        EXPECT_EQ(
            TTessaroDevice::getSecurityCodeDigitCount(TTessaroDevice::IntToDevType(id)), expected)
            << id;
    }
}

TEST(TessaroDevice, FinalStorageAreas)
{
    for (int id = 0; id <= 60; ++id) {
        const std::set<int> both = {1, 4, 18, 20}, first = {2, 3, 5};
        // The areas are bit flags: 1 is the first, 2 the second, so 3 means both. Type 18 gives 3,
        // type 2 gives 1, and a type without such areas gives 0.
        const int expected = both.count(id) ? 3 : first.count(id) ? 1 : 0;
        EXPECT_EQ(int(TTessaroDevice::getFSAreas(TTessaroDevice::IntToDevType(id))), expected)
            << id;
    }
    EXPECT_TRUE(TTessaroDevice::getFSAreas(ldiQL7).testFlag(FS2));
}

TEST(TessaroDevice, InputLocationTable)
{
    // Related types can differ here: ldiQL5 and ldiQL5T have different tables. ldiComPort, which
    // is no logger, still gets a name.
    const std::pair<TDeviceTypeId, const char *> cases[] = {
        {ldiQL95, "Public"},
        {ldiQL1, "Public"},
        {ldiQL95X, "Public"},
        {ldiQL95ZV, "Public"},
        {ldiQL85ZV, "Inlocs"},
        {ldiQL5, "Input_Locations"},
        {ldiSM, "Input_Locations"},
        {ldiQL5T, "Inlocs"},
        {ldiComPort, "Inlocs"},
    };
    for (const auto &[id, table] : cases)
        EXPECT_EQ(TTessaroDevice::getInputLocationTable(id), QString::fromLatin1(table)) << id;
}

TEST(TessaroDevice, ConversionKeepsTheNumber)
{
    EXPECT_EQ(TTessaroDevice::DevTypeToInt(ldiQL9XZV), 42);
    EXPECT_EQ(TTessaroDevice::IntToDevType(45), ldizvRouter);
}
