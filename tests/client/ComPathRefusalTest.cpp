// A step of the path's apply that the server refuses makes the builder report a failure, never
// an update.
#include "FakeServerFixture.h"

#include "client/compath/NetMapManipulator.h"
#include "client/netmap/VmrNetworkMap.h"

namespace {

using ComPathRefusalTest = FakeServerFixture;

TEST_F(ComPathRefusalTest, ARefusedStepIsReportedAsAFailure)
{
    // The port the path will use is already in the map as a root.
    serveMap({{ldiComPort, 1, "ttyS2", 0}});
    server.on(913, [](const FakeFrame &request) {
        return std::vector<FakeFrame> {
            answer(request, 914, relationBody({{ldiComPort, {RelationSlot {{ldiQL95}}}}}).data())};
    });
    // The server's outcome code reaches the map's OnError unchanged, hence "map error 108" below.
    constexpr quint32 unableToAttach = 108;
    server.on(106, [](const FakeFrame &request) {
        return std::vector<FakeFrame> {answer(request, 107, FakeServer::uint4(unableToAttach))};
    });
    TVmrNetworkMap map;
    TNetMapManipulator manipulator;
    manipulator.SetVmrNetworkMap(&map);
    manipulator.OnUpdated = [this](QObject *) { log.append("updated"); };
    // The task is read inside the handler because it is still set at that moment; once the update
    // is over it reads cpNone.
    manipulator.OnUpdateFailed = [&](QObject *) {
        log.append(QStringLiteral("failed %1").arg(int(manipulator.ComPathTask())));
    };
    map.OnError = [this](QObject *, int code, const QString &) {
        log.append(QStringLiteral("map error %1").arg(code));
    };
    connectComponent(map);
    // The update works on the device list and the relation map, so both must have arrived before
    // it begins.
    ASSERT_TRUE(waitFor([&] { return map.DeviceList() && map.DeviceRelationMap(); }));

    // The path's values are filled in between BeginUpdate and EndUpdate, and EndUpdate sets the
    // work going.
    manipulator.BeginUpdate("Station", cpAdd);
    manipulator.ComPath().ComType = ctDirect;
    manipulator.ComPath().StationType = ldiQL95;
    manipulator.ComPath().ComPort = QStringLiteral("ttyS2");
    manipulator.EndUpdate();
    EXPECT_TRUE(logHas({"map error 108", "failed 1"}));
    // The extra wait gives a late "updated" or a second failure time to show up, so that the exact
    // comparison can catch it.
    runEventsFor(100);
    EXPECT_EQ(log, (QStringList {"map error 108", "failed 1"}));
    EXPECT_EQ(manipulator.ComPathTask(), cpNone);
    // The manipulator lets go of the map first and the map of the connection next, while all three
    // still exist.
    manipulator.SetVmrNetworkMap(nullptr);
    map.SetServerConnection(nullptr);
}

} // namespace
