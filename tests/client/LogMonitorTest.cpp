// The log monitor against the stand-in server: a failed link leaves messages for the station
// and for the port its path starts from, and a logger deleted and added again is asked on a
// session of its own.
#include "StandInFixture.h"

#include "client/logs/LogMonitor.h"
#include "client/station/StationTools.h"
#include "messaging/wire/VmrMsg.h"

namespace {

// Each monitor event becomes a line of text in the log, and the tests wait on those lines instead
// of on the calls. A request only returns whether it was taken; its answer arrives later through
// the handlers set here.
class LogMonitorTest : public StandInFixture
{
protected:
    void SetUp() override
    {
        StandInFixture::SetUp();
        monitor.OnNetworkMap = [this](QObject *, quint32) { log.append("map"); };
        monitor.OnError = [this](QObject *, int code, const QString &text) {
            log.append(QStringLiteral("error %1 %2").arg(code).arg(text));
        };
        // The line ends in 1 only when ReadMessages took the whole body, so a wait for "messages
        // IPPort_1 1" also checks that the answer was well formed. The list is kept under the
        // device name, and a later answer replaces it.
        monitor.OnWarningFaultMessages = [this](QObject *, const QString &device, TVmrMsg *msg) {
            QList<TLinkMessage> read;
            const bool wellFormed = TLogMonitor::ReadMessages(*msg, read);
            log.append(QStringLiteral("messages %1 %2").arg(device).arg(wellFormed));
            messages[device] = read;
        };
        // The monitor is attached before Connect so that it sees the first map. Clearing the log
        // afterwards keeps that "map" line from satisfying a later wait.
        monitor.SetServerConnection(&*connection);
        connection->Connect();
        ASSERT_TRUE(waitForLog("map"));
        log.clear();
    }
    void TearDown() override
    {
        // The monitor was given a plain pointer to the fixture's connection, so it lets go before
        // the base class tears down.
        monitor.SetServerConnection(nullptr);
        StandInFixture::TearDown();
    }

    // Applies one edit against the server's current map version and returns once the monitor has
    // reported the resulting map. The log is cleared first, so an earlier "map" cannot end the
    // wait.
    void editMap(
        const std::function<commserver::TSimNetwork::Outcome(commserver::TSimNetwork &)> &edit)
    {
        log.clear();
        ASSERT_EQ(server.state().editNetwork(server.state().network().version(), edit),
            commserver::TSimNetwork::Done);
        ASSERT_TRUE(waitForLog("map"));
    }

    TLogMonitor monitor;
    QMap<QString, QList<TLinkMessage>> messages;
};

TEST_F(LogMonitorTest, AsksRootDevicesAndLoggersOnly)
{
    EXPECT_EQ(monitor.RootDevices(), "IPPort_1\r\nComPort_1\r\nComPort_2\r\nComPort_3");
    EXPECT_FALSE(monitor.GetWarningFaultMessages("ZorvikBase_1"));
    EXPECT_FALSE(monitor.GetWarningFaultMessages("nowhere"));
    // The name is found whatever its case, and the answer carries the spelling of the map. With no
    // failed link yet, the list is well formed but empty.
    ASSERT_TRUE(monitor.GetWarningFaultMessages("ql95_field"));
    ASSERT_TRUE(waitForLog("messages QL95_Field 1"));
    EXPECT_TRUE(messages["QL95_Field"].isEmpty());
}

TEST_F(LogMonitorTest, AFailedLinkLeavesMessagesForTheStationAndItsPort)
{
    TStationTools tools;
    tools.SetServerConnection(&*connection);
    tools.Connect();
    tools.OnClockChecked = [this](QObject *, const QString &, qint64, qint64, qint64, int code) {
        log.append(QStringLiteral("checked %1").arg(code));
    };
    ASSERT_TRUE(waitFor([&] { return !tools.Stations().isEmpty(); }));
    // The failure must be in place before the clock check, because the check is what makes the
    // server try the link. The messages are asked for only after "checked 3", when the attempt has
    // ended.
    failStation("QL95_Field", commserver::TSimFailure::Unreachable);
    ASSERT_TRUE(tools.CheckClock("QL95_Field"));
    ASSERT_TRUE(waitForLog("checked 3"));

    // Both requests are open at once. The handler files each answer by device, so the checks below
    // do not depend on which came first.
    ASSERT_TRUE(monitor.GetWarningFaultMessages("QL95_Field"));
    ASSERT_TRUE(monitor.GetWarningFaultMessages("IPPort_1"));
    ASSERT_TRUE(waitForLog("messages IPPort_1 1"));
    ASSERT_TRUE(waitForLog("messages QL95_Field 1"));
    const QList<TLinkMessage> station = messages["QL95_Field"];
    ASSERT_EQ(station.size(), 2);
    EXPECT_EQ(station[0].kind, 1u);
    EXPECT_EQ(station[1].kind, 2u);
    EXPECT_EQ(station[1].device, "QL95_Field");
    EXPECT_EQ(station[1].text, "Communication with QL95_Field failed");
    EXPECT_GT(station[1].time, 0);
    const QList<TLinkMessage> port = messages["IPPort_1"];
    ASSERT_EQ(port.size(), 1);
    EXPECT_EQ(port[0].device, "IPPort_1");
    EXPECT_EQ(port[0].text, "The link through IPPort_1 to QL95_Field failed");
    // These tools are local to the test and are detached before they go out of scope, while the
    // connection still exists.
    tools.SetServerConnection(nullptr);
}

TEST_F(LogMonitorTest, ALoggerDeletedAndAddedAgainGetsASessionOfItsOwn)
{
    editMap([](commserver::TSimNetwork &network) { return network.deleteBranch(7, "QL60_Ridge"); });
    // A new map at the client does not prove that the server has let go of the logger, so the
    // server's own state is polled before the same name is added again.
    ASSERT_TRUE(waitFor([&] { return !server.state().device("QL60_Ridge"); }));
    // The closed session is dropped with the next map, whatever it lists.
    editMap([](commserver::TSimNetwork &network) {
        return network.addDevice(
            8, "ZorvikBase_1", commserver::TSimNetwork::LastChildOfAnchor, ldiQL60, "QL60_Ridge");
    });
    log.clear();
    ASSERT_TRUE(monitor.GetWarningFaultMessages("QL60_Ridge"));
    ASSERT_TRUE(waitForLog("messages QL60_Ridge 1"));
    // A request sent on the session of the deleted logger would show up as an error line, so the
    // answer alone is not enough.
    EXPECT_FALSE(log.join(",").contains("error")) << log.join(", ").toStdString();
}

} // namespace
