#include "tests/model/DeviceFixture.h"

class RoomCheck : public DeviceFixture
{
};

TEST_F(RoomCheck, RunsOfFreeChannels)
{
    auto device = singleEnded(12);
    // Free 1-4, 6-10 and 12; channels 5 and 11 taken.
    for (const int taken : {5, 11})
        ASSERT_TRUE(connect(*device, "SE", taken, 1, 9));
    EXPECT_EQ(device->RoomCount(QStringLiteral("se"), 1), 5);
    EXPECT_EQ(device->FirstRunStart(5), 6);
    EXPECT_EQ(device->FirstRunStart(4), 1);
    EXPECT_EQ(device->FirstRunStart(6), 0);
    // Halves count two a channel: a channel half in use still holds one more.
    ASSERT_TRUE(connect(*device, "SE", 2, 0.5, 8));
    EXPECT_EQ(device->RoomCount(QStringLiteral("SE"), 0.5), 10);
    EXPECT_EQ(device->RoomCount(QStringLiteral("SE"), 1), 5);
    // A share of 0 fits even a full channel, which then counts 255; so do tiny shares.
    EXPECT_EQ(device->RoomCount(QStringLiteral("SE"), 0), 12 * 255);
    EXPECT_EQ(device->RoomCount(QStringLiteral("SE"), 0.001), 5 * 255);
    EXPECT_EQ(device->RoomCount(QStringLiteral("Unknown"), 1), 0);
}

TEST_F(RoomCheck, ChannelsOutsideTheTablesStayOut)
{
    writeDefinition(QStringLiteral("Wide.MUX"),
        {QStringLiteral("Wide"), QStringLiteral("PhysicalsBegin"), QStringLiteral("A,B,C"),
            QStringLiteral("PHYSICALSEND"),
            QStringLiteral("SE,2,1,1,1001|1,1,0,0|3,1,2,1|4,1,9,2")});
    TMultiplexer device {QString()};
    device.LoadDefinition(QStringLiteral("Wide.MUX"));
    // Only channel 1 is in the tables with room: channel 2 names no terminal of the device.
    EXPECT_EQ(device.RoomCount(QStringLiteral("SE"), 1), 1);
    EXPECT_EQ(device.FindFreeChannel(0, 1, 1), 1001);
}

TEST_F(RoomCheck, SensorFilesAskForEachOfTheirRequests)
{
    auto device = singleEnded(8);
    ASSERT_TRUE(connect(*device, "SE", 4, 1, 9));
    const struct
    {
        const char *label;
        QStringList allocate;
        int needed;
        bool result;
        int count;
        const char *typeName;
        QList<int> starts;
    } cases[] = {
        {"one whole channel a sensor", {"  ReqConnection(\"SE\", \"H\", \"Red\");"}, 0, true, 4,
            "SE", {1}},
        {"halves", {"ReqPartialConnection('SE', 'H', 'Red', 0.5)"}, 0, true, 8, "SE", {1}},
        {"three wanted", {"ReqPartialConnection(\"SE\",\"H\",\"Red\",0.5)"}, 3, true, 8, "SE", {1}},
        {"a share that is no number counts as whole", {"ReqPartialConnection(SE,H,Red,half)"}, 0,
            true, 4, "SE", {1}},
        {"the fewest of the requests",
            {"Req2LeadConnection(\"SE\",\"H\",\"L\")",
                "ReqPartialConnection(\"SE\",\"H\",\"Red\",0.25)"},
            0, true, 4, "SE", {1, 1}},
        {"the second does not fit", {"ReqConnection(SE,H,Red)", "ReqConnection(NONE,H,Red)"}, 1,
            false, 0, "NONE", {1}},
        {"more than fit", {"ReqConnection(SE,H,Red)"}, 5, false, 4, "SE", {}},
        {"other routines are not counted", {"ReqConnection(SE,H,Red)", "ReqJumper(SE,1)"}, 0, true,
            4, "", {1}},
        {"no requests", {"x = 1"}, 0, false, 0, "", {}},
    };
    for (const auto &c : cases) {
        const QString file = sensorFile(QStringLiteral("Probe.KZS"), c.allocate);
        int count = -1;
        QString typeName = QStringLiteral("stale");
        EXPECT_EQ(device->CheckRoomForSensor(file, c.needed, count, typeName), c.result) << c.label;
        EXPECT_EQ(count, c.count) << c.label;
        EXPECT_EQ(typeName, c.typeName) << c.label;
        EXPECT_EQ(drain(*device), c.starts) << c.label;
    }
    int count = -1;
    QString typeName;
    EXPECT_FALSE(device->CheckRoomForSensor(programFolder() + "Gone.KZS", 0, count, typeName));
    EXPECT_EQ(count, 0);
}

// A group that may not bridge takes its shares of one channel: what fits is what the best channel
// holds, and the group starts on the first channel that holds all of it.
TEST_F(RoomCheck, AGroupThatMayNotBridgeCountsOneChannel)
{
    auto device = singleEnded(3);
    ASSERT_TRUE(connect(*device, "SE", 1, 0.5, 8));
    ASSERT_TRUE(connect(*device, "SE", 3, 1, 9));
    const QString file = sensorFile(QStringLiteral("Probe.KZS"),
        {QStringLiteral("ReqPartialConnectionNoBridge('SE', 'H', 'Red', 0.25)")});
    const struct
    {
        int needed;
        bool result;
        int count;
        QList<int> starts;
    } cases[] = {{0, true, 4, {2}}, {2, true, 4, {1}}, {3, true, 4, {2}}, {5, false, 4, {}}};
    for (const auto &c : cases) {
        int count = -1;
        QString typeName;
        EXPECT_EQ(device->CheckRoomForSensor(file, c.needed, count, typeName), c.result)
            << c.needed;
        EXPECT_EQ(count, c.count) << c.needed;
        EXPECT_EQ(drain(*device), c.starts) << c.needed;
    }
}

// A sensor of an attached device also asks the datalogger for terminals: those requests are
// counted on the datalogger's channels, and a parent request connects nothing for a sensor of the
// datalogger itself. The device has 4 channels free; the datalogger 2 outputs, one half in use.
TEST_F(RoomCheck, RequestsMadeOnTheDataloggerAreCountedThere)
{
    writeDefinition(QStringLiteral("Logger.DLF"),
        {QStringLiteral("Logger"), QStringLiteral("1"), QStringLiteral("PhysicalsBegin"),
            QStringLiteral("E1,E2"), QStringLiteral("PHYSICALSEND"),
            QStringLiteral("EXCITE,1,1,0,1|2,1,1,2")});
    const std::unique_ptr<TDatalogger> logger = TDatalogger::CreateFromFile("Logger.DLF");
    session->CurrentDatalogger = logger.get();
    ASSERT_TRUE(connect(*logger, "EXCITE", 1, 0.5, 7));
    auto device = singleEnded(4);
    const struct
    {
        const char *label;
        const char *request;
        int onDevice;
        int onLogger;
    } cases[] = {
        {"a group's shares keep to one output",
            "ReqPartialParentConnection('EXCITE', 'X', 'G', 0.125)", 8, 0},
        {"a whole output each", "ReqParentConnection('EXCITE', 'X', 'G')", 1, 0},
        {"a special connection", "ReqSpecialConnectionFromLogger('EXCITE', 'X', 'G', 'Box')", 1, 1},
        {"the device's own", "ReqConnection('SE', 'X', 'G')", 4, 0},
    };
    for (const auto &c : cases) {
        const QString file = sensorFile(QStringLiteral("Probe.KZS"), {QLatin1String(c.request)});
        int count = -1;
        QString typeName;
        device->CheckRoomForSensor(file, 0, count, typeName);
        EXPECT_EQ(count, c.onDevice) << c.label << " on the device";
        const bool counted = logger->CheckRoomForSensor(file, 0, count, typeName);
        EXPECT_EQ(counted ? count : 0, c.onLogger) << c.label << " on the datalogger";
    }
}

class ModularRoomCheck : public DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        writeDefinition(QStringLiteral("QL95X.DLF"),
            {QStringLiteral("QL95X"), QStringLiteral("1"), QStringLiteral("PhysicalsBegin"),
                QStringLiteral("G1,G2"), QStringLiteral("PHYSICALSEND"),
                QStringLiteral("SE,1,1,0,1|2,1,1,2")});
        for (const char *card : {"QL7423", "QL7428", "QL8463"}) {
            writeDefinition(QLatin1String(card) + ".CRD",
                {QLatin1String(card), QStringLiteral("PhysicalsBegin"),
                    QStringLiteral("C1,C2,C3,C4"), QStringLiteral("PHYSICALSEND"),
                    QStringLiteral("SE,1,1,0,1|2,1,1,2|3,1,2,3|4,1,3,4"),
                    QStringLiteral("[CardFile]")});
        }
        logger = TDatalogger::CreateFromFile(QStringLiteral("QL95X.DLF"));
        session->CurrentDatalogger = logger.get();
        logger->AddCard(
            QStringLiteral("QL7423"), QStringLiteral("A"), 4, QStringLiteral("QL7423.CRD"));
        logger->AddCard(
            QStringLiteral("QL7428"), QStringLiteral("B"), 5, QStringLiteral("QL7428.CRD"));
        logger->AddCard(
            QStringLiteral("QL8463"), QStringLiteral("C"), 6, QStringLiteral("QL8463.CRD"));
    }

    std::unique_ptr<TDatalogger> logger;
};

TEST_F(ModularRoomCheck, RunsSpanOnlyNeighbouringCardsOfOneModel)
{
    // The datalogger's own channels 1-2 lie on no slot; the cards hold 3-6, 7-10 and 11-14.
    EXPECT_EQ(logger->ModularRoomCount(QStringLiteral("SE"), true, 1), 8);
    EXPECT_EQ(logger->ModularRunStart(0), 3);
    // The slot that leaves the least over wins when a number is needed.
    EXPECT_EQ(logger->ModularRunStart(4), 11);
    EXPECT_EQ(logger->ModularRunStart(6), 3);
    EXPECT_EQ(logger->ModularRoomCount(QStringLiteral("SE"), false, 1), 4);
    EXPECT_EQ(logger->ModularRunStart(0), 3);
    EXPECT_EQ(logger->ModularRunStart(4), 3);
    // Shared channels count once for each sensor they take; the run still begins at channel 3.
    EXPECT_EQ(logger->ModularRoomCount(QStringLiteral("SE"), true, 0.25), 32);
    EXPECT_EQ(logger->ModularRunStart(0), 3);
    EXPECT_EQ(logger->ModularRunStart(16), 11);

    // A channel in use splits its card's run.
    logger->NextSensorID = 9;
    ASSERT_TRUE(logger->Connect(0, 9, QString(), {QStringLiteral("Red")}, 100, QString(), 0, 1));
    EXPECT_EQ(logger->ModularRoomCount(QStringLiteral("SE"), true, 1), 6);
    EXPECT_EQ(logger->ModularRunStart(0), 3);
}

TEST_F(ModularRoomCheck, SensorsThatMayNotSpanStayOnOneCard)
{
    int count = 0;
    QString typeName;
    const QString spanning
        = sensorFile(QStringLiteral("Wide.KZS"), {QStringLiteral("ReqConnection(SE,H,Red)")});
    EXPECT_TRUE(logger->CheckRoomForSensor(spanning, 6, count, typeName));
    EXPECT_EQ(count, 8);
    EXPECT_EQ(logger->StartQueue().Pop(), 3);
    writeFile(programFolder() + "Narrow.KZS",
        {QStringLiteral("[SensorFile]"), QStringLiteral("Span = False"),
            QStringLiteral("Procedure Allocate"), QStringLiteral("ReqConnection(SE,H,Red)"),
            QStringLiteral("EndProc")});
    EXPECT_FALSE(logger->CheckRoomForSensor(programFolder() + "Narrow.KZS", 6, count, typeName));
    EXPECT_EQ(count, 4);
}
