// The network map component against a scripted server, for answers the stand-in never gives: a
// server that holds its map messages back during a batch, and outcomes an edit should not get.
#include "FakeServerFixture.h"

#include "client/netmap/VmrNetworkMap.h"

namespace {

class VmrNetworkMapAnswersTest : public FakeServerFixture
{
protected:
    void SetUp() override
    {
        // An entry holds type, id, name and level: two devices one level below COM1. The scripted
        // renames do not change this map.
        serveMap({{ldiComPort, 1, "COM1", 0}, {ldiQL95, 2, "L1", 1}, {ldiQL40, 3, "L2", 1}});
        // Types 169 and 171 open and close a batch. Both are answered with an empty body under the
        // next type number, 170 and 172.
        for (quint32 type : {169u, 171u})
            server.on(type, [](const FakeFrame &request) {
                return std::vector<FakeFrame> {answer(request, request.type + 1, {})};
            });
        map.SetUseBatchMode(true);
        map.OnError = [this](QObject *, int code, const QString &text) {
            log.append(QStringLiteral("error %1: %2").arg(code).arg(text));
        };
        map.OnApplyFinished = [this](QObject *) { log.append("finished"); };
        connectComponent(map);
        ASSERT_TRUE(waitFor([&] { return map.DeviceList() != nullptr; }));
    }

    // Renames answered with these outcomes in turn, without any map message.
    void answerRenames(QList<quint32> outcomes)
    {
        // The handler outlives this method and takes outcomes off the list as requests come in, so
        // it holds the list through a shared pointer. Once the list is empty, further renames are
        // accepted with 0.
        auto pending = std::make_shared<QList<quint32>>(outcomes);
        server.on(110, [pending](const FakeFrame &request) {
            const quint32 outcome = pending->isEmpty() ? 0 : pending->takeFirst();
            return std::vector<FakeFrame> {answer(request, 111, FakeServer::uint4(outcome))};
        });
    }

    QList<quint32> versionsSent(quint32 type) const
    {
        QList<quint32> versions;
        for (const FakeFrame &frame : server.received())
            if (frame.type == type) {
                TVmrStream fields(frame.body);
                // The version is the second number of the body, so the first is read just to get
                // past it.
                fields.readUInt4();
                versions.append(fields.readUInt4());
            }
        return versions;
    }

    TVmrNetworkMap map;
};

TEST_F(VmrNetworkMapAnswersTest, EachEditOfABatchCarriesTheVersionTheOneBeforeMade)
{
    answerRenames({0, 0, 0});
    ASSERT_TRUE(map.RenameDevice("L1", "A"));
    ASSERT_TRUE(map.RenameDevice("L2", "B"));
    ASSERT_TRUE(map.RenameDevice("COM1", "C"));
    map.Apply();
    ASSERT_TRUE(logHas({"finished"}));
    // No map message tells the new version during the batch, so the component has to count on by
    // itself from 7.
    EXPECT_EQ(versionsSent(110), QList<quint32>({7, 8, 9}));
    EXPECT_EQ(map.LastApplyOutcome(), 0u);
    EXPECT_TRUE(server.waitForReceived(171, 1, 2000));
}

// Whatever a refused step carries, the apply ends: the rest is not sent, the batch is closed,
// and the map is asked for again.
TEST_F(VmrNetworkMapAnswersTest, ARefusedStepEndsTheApplyWithItsOutcome)
{
    // The first two outcomes have texts of their own. 105 gets a general text that carries its
    // number.
    const struct
    {
        quint32 outcome;
        QString error;
    } cases[] = {
        {104,
            "error 104: The specified device is associate with another transaction that will "
            "modify the network map."},
        {108, "error 108: The device cannot be attached where specified."},
        {105, "error 105: The server refused the change of the network map (105)."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.outcome);
        log.clear();
        // The cases run against one server, so the counts are taken before each apply and compared
        // as differences.
        const int renames = server.receivedCount(110);
        // Here 104 is the type of the message that asks for the map. It has nothing to do with
        // outcome 104 in the table.
        const int enumerations = server.receivedCount(104);
        const int stops = server.receivedCount(171);
        // Only the first rename gets the refusal. A second one would be accepted with 0 and would
        // show in the count of renames below.
        answerRenames({c.outcome});
        ASSERT_TRUE(map.RenameDevice("L1", "A"));
        ASSERT_TRUE(map.RenameDevice("L2", "B"));
        map.Apply();
        ASSERT_TRUE(logHas({c.error, "finished"}));
        EXPECT_EQ(map.LastApplyOutcome(), c.outcome);
        EXPECT_FALSE(map.Applying());
        EXPECT_EQ(map.CommandCount(), 0);
        EXPECT_TRUE(server.waitForReceived(104, enumerations + 1, 2000));
        // The edit showed L1 as A, so L1 can be found again only once the map has been replaced.
        ASSERT_TRUE(waitFor([&] { return map.GetDevice("L1") != nullptr; }))
            << "the server's map replaces the one shown";
        EXPECT_EQ(server.receivedCount(110), renames + 1);
        EXPECT_EQ(server.receivedCount(171), stops + 1);
    }
}

} // namespace
