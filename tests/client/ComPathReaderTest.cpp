// A station's connection type from the shape of its device chain, read from a map alone, and the
// display texts of the types.
#include "NetMapBodies.h"

#include "client/compath/ComPathReader.h"
#include "client/netmap/NetmapDeviceList.h"

#include <gtest/gtest.h>

namespace {

// A chain from a root down to the station "L", one level each, named after the types.
QList<MapRecord> chain(const QList<TDeviceTypeId> &types, TDeviceTypeId station = ldiQL95)
{
    // The types are taken from the root downward, so each one sits one level below the type before
    // it.
    QList<MapRecord> records;
    quint32 level = 0;
    for (TDeviceTypeId type : types) {
        // With {ldiComPort, ldiRW2} this gives number 1 "D0" at level 0 and number 2 "D1" at level
        // 1; the station then follows at level 2.
        records.append({type, level + 1, QStringLiteral("D%1").arg(level), level});
        ++level;
    }
    // Number 100 stays clear of the chain's own numbers, which start at 1. With no types the loop
    // adds nothing and the station itself is the root at level 0.
    records.append({station, 100, QStringLiteral("L"), level});
    return records;
}

TEST(ComPathReaderTest, TheConnectionTypeFollowsTheChainsShape)
{
    struct Case
    {
        const char *what;
        QList<MapRecord> map;
        TComType type;
    };
    // The type depends on the whole chain and not on the port alone: a radio below ldiComPort is
    // ctRW2, while the same radio below ldiIPComPort is an unsupported hop. The last two maps are
    // written out because they are no single chain: one has a device below the station, the other
    // a second logger at the station's level.
    const QList<Case> cases = {
        {"direct", chain({ldiComPort}), ctDirect},
        {"IP", chain({ldiIPComPort}), ctIP},
        {"radio", chain({ldiComPort, ldiRW2, ldiRW2Pass, ldiRW2Pass}), ctRW2},
        {"RW7", chain({ldiComPort, ldiRW7, ldiRW7Remote}), ctRW7},
        {"RW7 below a phone", chain({ldiComPort, ldiPHModem, ldiPHModemPass, ldiRW7, ldiRW7Remote}),
            ctUndefined},
        {"phone", chain({ldiComPort, ldiPHModem, ldiPHModemPass}), ctPhoneModem},
        {"phone remote below an IP port", chain({ldiIPComPort, ldiPHModemPass}), ctUndefined},
        {"phone to radio", chain({ldiComPort, ldiPHModem, ldiPHModemPass, ldiRW2, ldiRW2Pass}),
            ctPhoneToRW2},
        {"TAPI", chain({ldiTapiPort, ldiTapiRemote}), ctTAPI},
        {"TAPI to radio", chain({ldiTapiPort, ldiTapiRemote, ldiRW2, ldiRW2Pass}), ctTAPIToRW2},
        {"radio below an IP port", chain({ldiIPComPort, ldiRW2, ldiRW2Pass}), ctUSMultipleHop},
        {"MX4", chain({ldiComPort, ldiMX4, ldiMX4Pass}), ctMx4},
        {"MX4 remote below an IP port", chain({ldiIPComPort, ldiMX4Pass}), ctUndefined},
        {"packet port and router", chain({ldiComPort, ldiZorvikPort, ldizvRouter}, ldiQL60),
            ctDirect},
        {"below a logger", chain({ldiComPort, ldiQL5}), ctUSHasLoggerParent},
        {"a root logger", chain({}), ctUndefined},
        {"with children", {{ldiComPort, 1, "C", 0}, {ldiQL95, 2, "L", 1}, {ldiQL5, 3, "Below", 2}},
            ctUSChildren},
        {"packet logger with a neighbour",
            {{ldiComPort, 1, "C", 0}, {ldiZorvikPort, 2, "P", 1}, {ldiQL60, 3, "L", 2},
                {ldiQL60, 4, "Other", 2}},
            ctUSZorvikSiblings},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TNetmapDeviceList map;
        TVmrStream body = networkMapBody(c.map);
        // A map that fails to read ends the whole test here, since a connection type taken from it
        // would mean nothing.
        ASSERT_TRUE(map.ReadFromMessage(body));
        // Null, an empty set and false leave the map as the only source of the answer.
        EXPECT_EQ(TComPathReader(&map, nullptr, {}, false).GetTessaroConnectionType("L"), c.type);
    }
}

TEST(ComPathReaderTest, SharedPortsListedTypesAndMissingStations)
{
    TNetmapDeviceList map;
    TVmrStream body = networkMapBody({{ldiComPort, 1, "C", 0}, {ldiZorvikPort, 2, "P", 1},
        {ldiQL60, 3, "L", 2}, {ldiQL60, 4, "Other", 2}});
    ASSERT_TRUE(map.ReadFromMessage(body));
    // This is the neighbour map of the test above, which gave ctUSZorvikSiblings with false as the
    // last argument. With true, the second logger on the port no longer counts against the
    // station.
    EXPECT_EQ(TComPathReader(&map, nullptr, {}, true).GetTessaroConnectionType("L"), ctDirect);
    TDeviceTypeSet listed;
    // A parent whose type is in the set makes the station unsupported, even though the shared port
    // alone is accepted here.
    listed.set(ldiZorvikPort);
    EXPECT_EQ(TComPathReader(&map, nullptr, listed, true).GetTessaroConnectionType("L"),
        ctUSParentDevice);
    EXPECT_EQ(
        TComPathReader(&map, nullptr, {}, true).GetTessaroConnectionType("Nowhere"), ctUndefined);
    // A null map is allowed and gives the same answer as a station the map does not hold.
    EXPECT_EQ(
        TComPathReader(nullptr, nullptr, {}, true).GetTessaroConnectionType("L"), ctUndefined);

    // The chain runs from the root to the station and includes the station itself. The device's
    // name must match in case, so "c" is not "C", and a neighbour on the same port is outside the
    // chain.
    const TComPathReader reader(&map, nullptr, {}, true);
    EXPECT_TRUE(reader.isDeviceInLoggerChain("C", "L"));
    EXPECT_TRUE(reader.isDeviceInLoggerChain("L", "L"));
    EXPECT_FALSE(reader.isDeviceInLoggerChain("c", "L"));
    EXPECT_FALSE(reader.isDeviceInLoggerChain("Other", "L"));

    // A station the map lacks keeps every value but its name, type and repeaters.
    TComPath path;
    // Both values are set beforehand to tell what is kept from what is cleared: the port must
    // survive the call, the repeaters must not.
    path.ComPort = QStringLiteral("ttyS4");
    path.RFRepeaterList = QStringList {"3"};
    reader.getTessaroComPath("Nowhere", path);
    EXPECT_EQ(path.StationName, QStringLiteral("Nowhere"));
    EXPECT_EQ(path.ComType, ctUndefined);
    EXPECT_EQ(path.ComPort, QStringLiteral("ttyS4"));
    EXPECT_TRUE(path.RFRepeaterList.isEmpty());
}

TEST(ComPathReaderTest, DisplayTextsMatchTheirTypes)
{
    // Each supported type has a text of its own, so the text leads back to the type. The loop
    // steps through the codes as numbers, from ctDirect to ctMx4.
    for (int code = ctDirect; code <= ctMx4; ++code)
        EXPECT_EQ(StrToComType(ComTypeToStr(TComType(code))), TComType(code)) << code;
    EXPECT_EQ(ComTypeToStr(ctUSChildren), QStringLiteral("Unsupported Connection Type"));
    EXPECT_EQ(ComTypeToStr(ctPhoneToRW2), QStringLiteral("Phone to RW2/RW5XX"));
    // A text that is not one of the supported types' own gives ctUndefined. That includes the
    // unsupported text, so ctUSChildren does not come back from its text.
    EXPECT_EQ(StrToComType(QStringLiteral("direct connect")), ctUndefined);
    EXPECT_EQ(StrToComType(QStringLiteral("Unsupported Connection Type")), ctUndefined);
    EXPECT_TRUE(isApplicableToLogger(ldiZorvikPortHD));
    EXPECT_TRUE(isApplicableToLogger(ldiQL95));
    EXPECT_FALSE(isApplicableToLogger(ldizvRouter));
}

} // namespace
