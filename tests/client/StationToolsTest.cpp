// Station tools against the stand-in server: the station list follows the network map, and each
// operation's events fire in order with the server's codes.
#include "StandInFixture.h"

#include "client/station/StationTools.h"

namespace {

class StationToolsTest : public StandInFixture
{
protected:
    void SetUp() override
    {
        StandInFixture::SetUp();
        tools.OnMapChanged = [this](QObject *, int) { log.append("map"); };
        tools.OnError = [this](QObject *, int code, const QString &text) {
            log.append(QStringLiteral("error %1 %2").arg(code).arg(text));
        };
        tools.OnConnected = [this](QObject *, const QString &station, int code) {
            log.append(QStringLiteral("connected %1 %2").arg(station).arg(code));
        };
        tools.OnClockChecked = [this](QObject *, const QString &station, qint64 server,
                                   qint64 logger, qint64 difference, int code) {
            log.append(QStringLiteral("checked %1 %2").arg(station).arg(code));
            clock = {server, logger, difference};
        };
        tools.OnClockSet = [this](QObject *, const QString &station, qint64 server, qint64 logger,
                               qint64 difference, int code) {
            log.append(QStringLiteral("set %1 %2").arg(station).arg(code));
            clock = {server, logger, difference};
        };
        tools.SetMonitorSettings(false);
        tools.SetServerConnection(&*connection);
        connection->Connect();
        ASSERT_TRUE(waitForLog("map"));
        log.clear();
    }
    void TearDown() override
    {
        tools.SetServerConnection(nullptr);
        StandInFixture::TearDown();
    }

    TStationTools tools;
    struct
    {
        qint64 server = 0, logger = 0, difference = 0;
    } clock;
};

TEST_F(StationToolsTest, ListsTheLoggersOfTheMap)
{
    EXPECT_EQ(tools.Stations(), "QL95_Field\r\nQL7XTD_Pump\r\nQL5_Weir\r\nQL60_Ridge\r\n");
    EXPECT_EQ(tools.GetStationType("ql95_field"), ldiQL95);
    EXPECT_EQ(tools.GetStationType("IPPort_1"), ldiNull);
}

TEST_F(StationToolsTest, UnknownStationsAreRefusedWithoutEvents)
{
    const QString name = QStringLiteral("IPPort_1");
    EXPECT_FALSE(tools.ConnectToStation(name, true));
    EXPECT_FALSE(tools.DisconnectFromStation(name));
    EXPECT_FALSE(tools.CheckClock(name));
    EXPECT_FALSE(tools.SetClock(name));
    EXPECT_FALSE(tools.SendProgramToStation(name, work.file("none")));
    EXPECT_FALSE(tools.AssociateProgamWithStation(name, work.file("none"), false));
    EXPECT_FALSE(tools.GetProgramFromStation(name, work.file("out.dld"), false));
    EXPECT_FALSE(tools.UpdateTableDefs(name, 1));
    EXPECT_TRUE(tools.GetCompileResults(name).isEmpty());
    runEventsFor(50);
    EXPECT_TRUE(log.isEmpty()) << log.join(", ").toStdString();
}

TEST_F(StationToolsTest, ChecksTheClock)
{
    ASSERT_TRUE(tools.CheckClock("QL95_Field"));
    ASSERT_TRUE(waitForLog("checked QL95_Field 1"));
    EXPECT_EQ(clock.server, clock.logger + clock.difference);
    EXPECT_NE(clock.logger, 0);
}

} // namespace
