// The communication path builder against the stand-in server: every connection type it can
// build, alone and with a packet-network port or router in front of the station, is built, read
// back, changed and deleted; the server keeps only the devices of the path.
#include "ComPathFixture.h"

namespace {

struct BuildCase
{
    TComType type;
    Packet packet;
};

// GoogleTest prints a failing case's parameter through this operator. Packet is a scoped enum and
// does not convert to a number by itself, hence the casts.
std::ostream &operator<<(std::ostream &os, const BuildCase &c)
{
    return os << "type " << int(c.type) << " packet " << int(c.packet);
}

class ComPathBuildTest : public ComPathFixture, public testing::WithParamInterface<BuildCase>
{
protected:
    // Every device the server has beyond the seeded ones lies on the station's chain.
    testing::AssertionResult onlyTheChainAdded(const QStringList &seeded, const QString &station)
    {
        // The copy keeps the loop on one state of the network. A seeded device is matched by name,
        // type and level together, so one whose type or level has changed no longer counts as
        // seeded and must lie on the chain.
        const commserver::TSimNetwork network = server.state().network();
        for (const commserver::TSimDevice &device : network.devices())
            if (!seeded.contains(deviceText(device))
                && !manipulator.isDeviceInLoggerChain(device.name, station))
                return testing::AssertionFailure()
                    << device.name.toStdString()
                    << " is left over: " << serverDevices().join(", ").toStdString();
        return testing::AssertionSuccess();
    }
};

// One station goes through its whole life here, and each step starts from what the step before
// left on the server. The steps therefore use ASSERT: after a failed build, the results of the
// change and the deletion would mean nothing.
TEST_P(ComPathBuildTest, BuildReadChangeAndDelete)
{
    const BuildCase c = GetParam();
    const QStringList seeded = serverDevices();

    // pathFor starts from the defaults and replaces the whole record, so the station name has to
    // be set after it.
    ASSERT_TRUE(run(QStringLiteral("Station"), cpAdd, [&](TComPath &path) {
        path = pathFor(c.type, c.packet, 0, defaults());
        path.StationName = QStringLiteral("Station");
    }));
    // Copied because the next task works on the manipulator's own record, while the name built
    // here is still needed to start that task.
    const TComPath built = manipulator.ComPath();
    EXPECT_EQ(built.StationName, QStringLiteral("Station"));
    ASSERT_TRUE(readsBack(readBackOf(built)));
    EXPECT_TRUE(onlyTheChainAdded(seeded, built.StationName));

    // Each type changes into the next one in the list and the last wraps to the first: ctMx4 at
    // index 8 gives (8 + 1) % 9 = 0, ctDirect. Seed 1 changes the values along with the type,
    // while the packet part stays the same.
    const TComType next = kBuildable[(kBuildable.indexOf(c.type) + 1) % kBuildable.size()];
    ASSERT_TRUE(run(built.StationName, cpChange, [&](TComPath &path) {
        path = pathFor(next, c.packet, 1, defaults());
        path.StationName = QStringLiteral("Moved");
    }));
    ASSERT_TRUE(readsBack(readBackOf(manipulator.ComPath())));
    EXPECT_EQ(map.IndexOf(QStringLiteral("Station")), -1);
    EXPECT_TRUE(onlyTheChainAdded(seeded, QStringLiteral("Moved")));

    ASSERT_TRUE(run(QStringLiteral("Moved"), cpDelete));
    // The lists are compared whole, so the seeded devices must also keep their order, types and
    // levels.
    EXPECT_EQ(serverDevices(), seeded);
    // The log is cleared whenever run begins, so this covers the messages of the deletion alone.
    EXPECT_TRUE(log.filter("error").isEmpty()) << log.join(", ").toStdString();
}

// Nine types with three packet variants make 27 cases, the packet varying fastest: case 4 is ctIP
// with Packet::Port.
std::vector<BuildCase> buildCases()
{
    std::vector<BuildCase> cases;
    for (TComType type : kBuildable)
        for (Packet packet : {Packet::None, Packet::Port, Packet::Router})
            cases.push_back({type, packet});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryType, ComPathBuildTest, testing::ValuesIn(buildCases()));

using ComPathEditTest = ComPathFixture;

// The types built as one shape and read back as another, and the fields the builder never writes:
// each read as the server keeps it.
TEST_F(ComPathEditTest, WhatIsNotReadBackAsBuilt)
{
    // set changes the path before it is sent and may be null. readAs changes the expected path
    // afterwards and is called unchecked, so each case must supply it.
    struct Case
    {
        const char *what;
        TComType type;
        TDeviceTypeId station;
        std::function<void(TComPath &)> set;
        std::function<void(TComPath &)> readAs;
    };
    const QList<Case> cases = {
        {"short haul reads as direct", ctShortHaul, ldiQL95, nullptr,
            [](TComPath &read) { read.ComType = ctDirect; }},
        {"phone to RW7 has no type", ctPhoneToRW7, ldiQL95, nullptr,
            [](TComPath &read) { read.ComType = ctUndefined; }},
        {"TAPI to RW7 has no type", ctTAPIToRW7, ldiQL95, nullptr,
            [](TComPath &read) { read.ComType = ctUndefined; }},
        {"radio options", ctRW2, ldiQL95,
            [](TComPath &path) { path.RFUseF = path.RFUseU = path.RFUseW = true; },
            [](TComPath &read) { read.RFUseF = read.RFUseU = read.RFUseW = false; }},
        {"attention character", ctRW7, ldiQL95, [](TComPath &path) { path.RW7AttentionChar = 'A'; },
            [](TComPath &read) { read.RW7AttentionChar = ' '; }},
        {"dial strings", ctPhoneModem, ldiQL95,
            [](TComPath &path) {
                path.DialStrList.Add(QStringLiteral("ATDT"), 0);
                path.DialStrList.Add(QStringLiteral("99"), 2);
            },
            [](TComPath &read) {
                read.DialStrList.Clear();
                read.DialStrList.Add(read.PhoneNum, 0);
            }},
        {"packet address of a logger outside the packet network", ctDirect, ldiQL95,
            [](TComPath &path) { path.ZorvikID = 9; }, [](TComPath &read) { read.ZorvikID = 0; }},
        {"table policy of an array-based logger", ctDirect, ldiQL5,
            [](TComPath &path) { path.TableDefsPolicy = 3; },
            [](TComPath &read) { read.TableDefsPolicy = 1; }},
    };
    // Stations are named by their place in the list, and the deletion at the end relies on Odd2
    // being the phone to RW7 case. A case inserted before it would shift that name.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("Odd%1").arg(++n);
        ASSERT_TRUE(run(name, cpAdd, [&](TComPath &path) {
            path = pathFor(c.type, Packet::None, 0, defaults());
            path.StationName = name;
            // pathFor gives ldiQL95 when there is no packet part, so the case's station type must
            // be set after it. The case's own changes come last and can override anything.
            path.StationType = c.station;
            if (c.set)
                c.set(path);
        }));
        // readBackOf has to see the type as built: for ctPhoneToRW7 it sets the dial string and
        // the attention character. Running readAs first would turn the type into ctUndefined and
        // skip both.
        TComPath expected = readBackOf(manipulator.ComPath());
        c.readAs(expected);
        EXPECT_TRUE(readsBack(expected));
    }
    // A station whose chain has no known shape is still deleted, not added a second time.
    ASSERT_TRUE(run("Odd2", cpDelete));
    EXPECT_EQ(map.IndexOf("Odd2"), -1);
    EXPECT_EQ(map.IndexOf("Odd2_2"), -1);
}

TEST_F(ComPathEditTest, ChainsShareThePortsAndRepeatersTheyMay)
{
    // These stations differ only in their name and the delay after opening the port, so the delay
    // alone decides whether ttyS5 is shared.
    const auto direct = [&](const QString &name, quint32 delay) {
        return build(name, ctDirect, Packet::None, [&](TComPath &path) {
            path.ComPort = QStringLiteral("ttyS5");
            path.delayCommsAfterOpen = delay;
        });
    };
    // A device without a parent gives an empty name, so no null pointer is followed.
    const auto parentOf = [&](const QString &name) {
        const TNetMapDevice *parent = map.GetDeviceParent(name);
        return parent ? parent->name : QString();
    };
    ASSERT_TRUE(direct("First", 0));
    ASSERT_TRUE(direct("Second", 0));
    EXPECT_EQ(parentOf("Second"), QStringLiteral("ttyS5"));
    // A delay of 50 cannot live on a port device that already has 0, so the third station gets a
    // second device for the same port.
    ASSERT_TRUE(direct("Third", 50));
    EXPECT_EQ(parentOf("Third"), QStringLiteral("ttyS5_2"));

    // Repeater lines 5 and 7: the remote for 5 is shared, the one next to the station never.
    ASSERT_TRUE(build("RadioOne", ctRW2, Packet::None));
    ASSERT_TRUE(build("RadioTwo", ctRW2, Packet::None));
    EXPECT_EQ(parentOf(parentOf("RadioTwo")), parentOf(parentOf("RadioOne")));
    EXPECT_NE(parentOf("RadioTwo"), parentOf("RadioOne"));
}

TEST_F(ComPathEditTest, PacketLoggersShareAPortOnlyWhenAllowed)
{
    manipulator.SetShareZorvikPorts(true);
    ASSERT_TRUE(build("ZvOne", ctDirect, Packet::Port));
    ASSERT_TRUE(build("ZvTwo", ctDirect, Packet::Port));
    EXPECT_EQ(map.GetDeviceParent("ZvOne")->name, map.GetDeviceParent("ZvTwo")->name);
    // Nothing is rebuilt here. The same chain is judged again under the new flag, and two loggers
    // on one port become a shape that is not supported.
    manipulator.SetShareZorvikPorts(false);
    EXPECT_EQ(manipulator.GetTessaroConnectionType("ZvTwo"), ctUSZorvikSiblings);
}

TEST_F(ComPathEditTest, AChangeOfSettingsAloneEditsNoDevice)
{
    ASSERT_TRUE(build("Station", ctPhoneModem, Packet::None));
    TComPath expected = readBackOf(manipulator.ComPath());
    const quint32 version = server.state().network().version();

    // run is not used because it waits for the report, and the log has to be read straight after
    // EndUpdate to show that none was needed. The log is cleared late so that only the messages of
    // EndUpdate count.
    manipulator.BeginUpdate("Station", cpChange);
    manipulator.ComPath().SecurityCode = QStringLiteral("7777");
    manipulator.ComPath().PhoneNum = QStringLiteral("5550177");
    log.clear();
    manipulator.EndUpdate();
    // Reported at once: there is no map edit to wait for.
    EXPECT_EQ(log, QStringList {"updated 2"});
    expected.SecurityCode = QStringLiteral("7777");
    expected.PhoneNum = QStringLiteral("5550177");
    expected.DialStrList.Clear();
    expected.DialStrList.Add(expected.PhoneNum, 0);
    EXPECT_TRUE(readsBack(expected));
    // Compared only after the settings have read back, so a device edit sent along with them would
    // have raised the version by now.
    EXPECT_EQ(server.state().network().version(), version);
}

TEST_F(ComPathEditTest, ShapesTheBuilderCannotEditAreRecognised)
{
    ASSERT_TRUE(build("Phone", ctPhoneModem, Packet::None));
    const QString remote = map.GetDeviceParent("Phone")->name;
    TGXDdialStrList dialStrings;
    // A path's phone number comes to a single string with delay 0. A second string with a delay of
    // 3 goes beyond that.
    dialStrings.Add(QStringLiteral("5550100"), 0);
    dialStrings.Add(QStringLiteral("12"), 3);
    ASSERT_TRUE(settings.SetDialStrList(remote, dialStrings));
    EXPECT_TRUE(waitFor(
        [&] { return manipulator.GetTessaroConnectionType("Phone") == ctUSDelayDialString; }));

    TVmrStream disabled;
    disabled.appendUInt4(1);
    disabled.appendUInt4(siCommEnabled);
    disabled.appendUInt4(1);
    disabled.appendBool(false);
    ASSERT_TRUE(settings.SetDeviceSetting(remote, disabled, false));
    // The delayed dial strings are still in place, so this also shows that disabled communication
    // takes precedence over them.
    EXPECT_TRUE(
        waitFor([&] { return manipulator.GetTessaroConnectionType("Phone") == ctUSCommDisabled; }));
    EXPECT_EQ(ComTypeToStr(ctUSCommDisabled), QStringLiteral("Unsupported Connection Type"));
}

TEST_F(ComPathEditTest, ARefusedDeviceLeavesTheServerAsItWas)
{
    const QStringList seeded = serverDevices();
    log.clear();
    manipulator.BeginUpdate(QStringLiteral("bad.name"), cpAdd);
    manipulator.ComPath() = pathFor(ctPhoneModem, Packet::None, 0, defaults());
    manipulator.ComPath().StationName = QStringLiteral("bad.name");
    manipulator.EndUpdate();
    // The 1 is the task still set while the callback runs; once EndUpdate returns, the task is
    // back to cpNone and no command is queued.
    EXPECT_EQ(log.filter("failed 1").size(), 1) << log.join(", ").toStdString();
    EXPECT_EQ(log.filter("map error 102").size(), 1) << log.join(", ").toStdString();
    EXPECT_EQ(manipulator.ComPathTask(), cpNone);
    EXPECT_EQ(map.CommandCount(), 0);
    EXPECT_EQ(map.IndexOf(QStringLiteral("PhoneBase")), -1);
    // Events run for a while before the comparison, so that a command already on its way would
    // have reached the server and a late success would be in the log.
    runEventsFor(200);
    EXPECT_EQ(serverDevices(), seeded);
    EXPECT_TRUE(log.filter("updated").isEmpty());
}

} // namespace
