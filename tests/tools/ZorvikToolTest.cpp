// The packet-network neighbour tool against the stand-in server: routers and their links as the
// server reports them, neighbour searches with their outcomes and found addresses, the global
// router; against a scripted server the answers the stand-in never gives (a search the server
// says is still running, a stop left unanswered, settings of odd sizes).
#include "tests/client/FakeServerFixture.h"
#include "tests/client/StandInFixture.h"

#include "messaging/proxies/VmrTessaroProxy.h"
#include "tools/zorvik/FormZorvikFound.h"
#include "tools/zorvik/ZorvikTool.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// Encodes a two-byte value as the message stream does, the form in which settings such as 11 and
// 55 hold an address.
QByteArray uint2(quint16 value)
{
    TVmrStream stream;
    stream.appendUint2(value);
    return stream.data();
}

// One report of OnFindNeighborsStopped. These go into a list of their own, so the log of router,
// link and node events can be compared as a whole.
struct SearchEnd
{
    quint32 outcome = 0;
    // The addresses joined with a comma and a space, sorted as text, so 10 comes before 2.
    QString found;
    QString port;
};

// Records what the tool tells, one line per event.
void record(TZorvikTool &tool, QStringList &log, QList<SearchEnd> &ends)
{
    tool.OnRouterAdded = [&log](QObject *, const QString &router) { log << "router+ " + router; };
    tool.OnRouterDeleted = [&log](QObject *, const QString &router) { log << "router- " + router; };
    const auto linkEvent = [&log](const char *what) {
        return [&log, what](QObject *, const QString &router, const TLink &link) {
            log << QStringLiteral("%1 %2 %3").arg(router, what, link.toStringWithNetMapID());
        };
    };
    tool.OnLinkAdded = linkEvent("link+");
    tool.OnLinkDeleted = linkEvent("link-");
    tool.OnLinkChanged = linkEvent("link~");
    const auto nodeEvent = [&log](const char *what) {
        return [&log, what](QObject *, const QString &router, const TNode &node) {
            log << QStringLiteral("%1 %2 %3").arg(router, what, node.toString());
        };
    };
    tool.OnNodeAdded = nodeEvent("node+");
    tool.OnNodeDeleted = nodeEvent("node-");
    tool.OnError = [&log](QObject *, int code, const QString &text) {
        log << QStringLiteral("error %1: %2").arg(code).arg(text);
    };
    tool.OnFindNeighborsStopped
        = [&ends](QObject *, quint32 outcome, const QString &found, const QString &port) {
              ends.append({outcome, found, port});
          };
}

class ZorvikToolTest : public StandInFixture
{
protected:
    void SetUp() override
    {
        StandInFixture::SetUp();
        record(tool, log, ends);
    }
    void TearDown() override
    {
        // Detaches the tool while the targets of its handlers still exist: they refer to log and
        // ends, and ends is declared after the tool and so is destroyed before it.
        tool.SetServerConnection(nullptr);
        StandInFixture::TearDown();
    }

    // Connects the tool and waits for the routers of both packet-network ports, each with its
    // configured logger and their link: what a test then logs comes from what it did, not from
    // the other port's router arriving late.
    testing::AssertionResult connectTool()
    {
        tool.SetServerConnection(&*connection);
        connection->Connect();
        return waitFor([&] {
            return std::all_of(std::begin(Ports), std::end(Ports), [&](const QString &port) {
                // Both conditions are needed, as nodes are reported before the link that brings
                // them. The plus sign is escaped for the pattern, and the ^ keeps the match to
                // lines of this port.
                return tool.getNodeCount(port) >= 2
                    && !log.filter(QRegularExpression("^" + port + " link\\+ ")).isEmpty();
            });
        });
    }

    testing::AssertionResult searchEnded(qsizetype count = 1)
    {
        testing::AssertionResult ended = waitFor([&] { return ends.size() >= count; }, 10000);
        return ended << log.join(", ").toStdString();
    }

    QStringList nodes(const QString &router) const
    {
        QStringList addresses;
        for (quint32 i = 0; i < tool.getNodeCount(router); ++i)
            addresses << tool.getNode(router, i)->toString();
        return addresses;
    }

    // Stays above Ports, whose initializer reads it; static members defined here are initialized
    // in the order they stand.
    static inline const QString Port = QStringLiteral("ZorvikBase_1");
    // QL40_Meadow's own port, as the set-up form lays out an "Orvane 3.0".
    static inline const QString Ports[] = {Port, QStringLiteral("ZorvikPort")};
    TZorvikTool tool;
    QList<SearchEnd> ends;
};

} // namespace

TEST_F(ZorvikToolTest, FollowsTheRoutersOfThePortsAndTheirLinks)
{
    ASSERT_TRUE(connectTool()) << log.join(", ").toStdString();
    // The router's base is the server computer; QL60_Ridge (device 7) sits below the port.
    EXPECT_EQ(tool.zorvikComputerId(), 4094u);
    EXPECT_FALSE(tool.useGlobalZorvikRouter());
    EXPECT_TRUE(log.contains("router+ ZorvikBase_1"));
    // Each end reads address:device, so 107:7 is the logger at address 107 with device id 7.
    EXPECT_TRUE(log.contains("ZorvikBase_1 link+ 4094:6 - 107:7"));
    EXPECT_EQ(nodes(Port), QStringList({"107", "4094"}));
    EXPECT_TRUE(tool.getNode(Port, 1)->isRouter);
    // Two nodes take the indexes 0 and 1; an index past them gives null, and an unknown router
    // counts no nodes.
    EXPECT_EQ(tool.getNode(Port, 2), nullptr);
    EXPECT_EQ(tool.getNodeCount("NoSuchRouter"), 0u);

    // The logger gets another address: its old link goes, the new one comes.
    log.clear();
    server.state().station("QL60_Ridge", [](commserver::TSimStation &station, auto &) {
        station.settings[55] = uint2(108);
        return true;
    });
    // Six lines are awaited because the base's node goes and comes back too: the deleted link was
    // its last one, so 4094 is dropped with 107 and added again with 108.
    ASSERT_TRUE(waitFor([&] { return log.size() >= 6; })) << log.join(", ").toStdString();
    EXPECT_EQ(log,
        QStringList({"ZorvikBase_1 node- 4094", "ZorvikBase_1 node- 107",
            "ZorvikBase_1 link- 4094:6 - 107:7", "ZorvikBase_1 node+ 4094",
            "ZorvikBase_1 node+ 108", "ZorvikBase_1 link+ 4094:6 - 108:7"}));
}

TEST_F(ZorvikToolTest, LinkNotificationsTable)
{
    ASSERT_TRUE(connectTool());
    struct Step
    {
        // 1 adds a link, 2 deletes it and 3 changes it; an unknown value such as 9 is ignored.
        qint16 kind;
        quint16 from;
        quint16 to;
        quint32 responseTime = 2000;
    };
    // The rule behind the events: a node lives while some link uses it. With links 1-2 and 1-3,
    // deleting 1-2 drops node 2 but keeps 1. A change drops and adds again the nodes no other link
    // holds, then reports the link; a change to an unknown link acts as an addition.
    const struct
    {
        const char *name;
        QList<Step> steps;
        QStringList events;
        QStringList nodesLeft;
    } cases[] = {
        {"added", {{1, 1, 2}}, {"node+ 1", "node+ 2", "link+ 1:0 - 2:0"}, {"1", "2"}},
        {"second link shares a node", {{1, 1, 2}, {1, 1, 3}},
            {"node+ 1", "node+ 2", "link+ 1:0 - 2:0", "node+ 3", "link+ 1:0 - 3:0"},
            {"1", "2", "3"}},
        {"only link deleted", {{1, 1, 2}, {2, 1, 2}},
            {"node+ 1", "node+ 2", "link+ 1:0 - 2:0", "node- 1", "node- 2", "link- 1:0 - 2:0"}, {}},
        {"a shared node stays", {{1, 1, 2}, {1, 1, 3}, {2, 1, 2}},
            {"node+ 1", "node+ 2", "link+ 1:0 - 2:0", "node+ 3", "link+ 1:0 - 3:0", "node- 2",
                "link- 1:0 - 2:0"},
            {"1", "3"}},
        {"changed, same nodes", {{1, 1, 2}, {3, 1, 2, 900}},
            {"node+ 1", "node+ 2", "link+ 1:0 - 2:0", "node- 1", "node- 2", "node+ 1", "node+ 2",
                "link~ 1:0 - 2:0"},
            {"1", "2"}},
        {"changed, one node shared", {{1, 1, 2}, {1, 1, 3}, {3, 1, 2, 900}},
            {"node+ 1", "node+ 2", "link+ 1:0 - 2:0", "node+ 3", "link+ 1:0 - 3:0", "node- 2",
                "node+ 2", "link~ 1:0 - 2:0"},
            {"1", "2", "3"}},
        {"changed but unknown is added", {{3, 1, 5}}, {"node+ 1", "node+ 5", "link+ 1:0 - 5:0"},
            {"1", "5"}},
        {"deleting an unknown link", {{2, 7, 8}}, {}, {}},
        {"unknown change", {{9, 1, 2}}, {}, {}},
        {"keys order as text", {{1, 2, 10}, {1, 2, 1}},
            {"node+ 2", "node+ 10", "link+ 2:0 - 10:0", "node+ 1", "link+ 2:0 - 1:0"},
            {"1", "10", "2"}},
    };
    for (const auto &c : cases) {
        log.clear();
        // A new proxy for each case starts with empty lists. It reports through the tool's
        // handlers under the name Bench, which keeps its lines apart from those of the real ports.
        TZorvikProxy router(tool.Server(), "Bench", &tool);
        for (const Step &step : c.steps) {
            // The record is built by hand: address, a zero device id and a flag for each end, then
            // the response time. The zero ids are why the events read 1:0 and 2:0.
            TVmrMsg *msg = TVmrMsg::createMsg(509);
            for (quint16 address : {step.from, step.to}) {
                msg->appendUint2(address);
                msg->appendUInt4(0);
                msg->appendBool(false);
            }
            msg->appendUInt4(step.responseTime);
            msg->setPosition(0);
            router.ZorvikLinksEnumerateLinksNotification(1, step.kind, msg);
            msg->release();
        }
        QStringList events = log.filter("Bench ");
        events.replaceInStrings("Bench ", "");
        EXPECT_EQ(events, c.events) << c.name;
        EXPECT_EQ(router.nodeList.keys(), c.nodesLeft) << c.name;
    }

    // A record cut short changes nothing and is reported.
    log.clear();
    TZorvikProxy router(tool.Server(), "Bench", &tool);
    TVmrMsg *msg = TVmrMsg::createMsg(509);
    // The record stops after the first address, so reading the rest fails before a link is made.
    msg->appendUint2(1);
    msg->setPosition(0);
    router.ZorvikLinksEnumerateLinksNotification(1, 1, msg);
    msg->release();
    EXPECT_TRUE(router.linkList.isEmpty());
    ASSERT_EQ(log.filter("error").size(), 1) << log.join(", ").toStdString();
}

TEST_F(ZorvikToolTest, ASearchReportsTheAddressesFoundOtherThanTheStationsAndTheServers)
{
    server.state().applySettings({{11, uint2(50)}});
    server.state().setPacketNodesOnLine(Port, {1, 2, 10, 50});
    server.state().setPacketSearchTime(50 * commserver::TSimClock::Second / 1000);
    ASSERT_TRUE(connectTool());
    EXPECT_EQ(tool.zorvikComputerId(), 50u);

    ASSERT_TRUE(tool.FindZorvikNeighbors(Port, 2, 0));
    EXPECT_FALSE(tool.FindZorvikNeighbors(Port, 2, 0)) << "one search per port";
    ASSERT_TRUE(searchEnded());
    EXPECT_EQ(ends[0].outcome, 1u);
    // On line are 1, 2, 10 and 50, and the port's own logger at 107. Leaving out 2, the station
    // address passed in, and the server's 50 gives 1, 10 and 107.
    EXPECT_EQ(ends[0].found, "1, 10, 107");
    EXPECT_EQ(ends[0].port, Port);
    // The found nodes stay with the router, in key-text order, the logger's with its device.
    EXPECT_EQ(nodes(Port), QStringList({"1", "10", "107", "2", "50"}));
    // Index 2 in the order above is 107, which belongs to device 7; index 0 is address 1, found by
    // the search without a device, so its id is 0.
    EXPECT_EQ(tool.getNode(Port, 2)->netMapID, 7u);
    EXPECT_EQ(tool.getNode(Port, 0)->netMapID, 0u);
    EXPECT_FALSE(tool.stopFindingZorvikNeighbors(Port, 0)) << "the search has ended";

    // The ended search's session is gone; the next search gets a new one.
    ASSERT_TRUE(tool.FindZorvikNeighbors(Port, 107, 0));
    ASSERT_TRUE(searchEnded(2));
    EXPECT_EQ(ends[1].found, "1, 10, 2");
}

TEST_F(ZorvikToolTest, SearchOutcomesTable)
{
    ASSERT_TRUE(connectTool());
    constexpr qint64 Millisecond = commserver::TSimClock::Second / 1000;
    const struct
    {
        const char *name;
        QString port;
        quint32 timeLimit;
        qint64 searchTime;
        // 1 when the server ended the search by itself, 4 when it was stopped, by the limit or on
        // request. SearchRejected stands for a device that is no packet-network port,
        // SearchSessionLost for one that does not exist or a server that went away.
        quint32 outcome;
        QString found;
    } cases[] = {
        {"the server ends it", Port, 0, 30 * Millisecond, 1, "107"},
        {"the time limit stops it", Port, 200, 60000 * Millisecond, 4, "107"},
        {"a time limit beyond the search", Port, 20000, 30 * Millisecond, 1, "107"},
        {"no packet-network port", "QL5_Weir", 0, 30 * Millisecond, TZorvikTool::SearchRejected,
            ""},
        {"no such device", "Gone_Port", 0, 30 * Millisecond, TZorvikTool::SearchSessionLost, ""},
    };
    for (const auto &c : cases) {
        ends.clear();
        server.state().setPacketSearchTime(c.searchTime);
        // An unsuitable or unknown port still starts with true; its failure arrives later through
        // the end report.
        ASSERT_TRUE(tool.FindZorvikNeighbors(c.port, 0, c.timeLimit)) << c.name;
        ASSERT_TRUE(searchEnded()) << c.name;
        // Events run on for a moment to catch a second report of the same search.
        runEventsFor(50);
        ASSERT_EQ(ends.size(), 1) << c.name;
        EXPECT_EQ(ends[0].outcome, c.outcome) << c.name;
        EXPECT_EQ(ends[0].found, c.found) << c.name;
        EXPECT_EQ(ends[0].port, c.port) << c.name;
    }

    // Stopped on request, at once or after a delay.
    server.state().setPacketSearchTime(60000 * Millisecond);
    // The search time is far beyond the test's wait, so the stop is what ends the search.
    for (quint32 delay : {0u, 100u}) {
        ends.clear();
        ASSERT_TRUE(tool.FindZorvikNeighbors(Port, 0, 0));
        EXPECT_TRUE(tool.stopFindingZorvikNeighbors(Port, delay));
        ASSERT_TRUE(searchEnded()) << delay;
        EXPECT_EQ(ends[0].outcome, 4u) << delay;
    }
    EXPECT_FALSE(tool.stopFindingZorvikNeighbors("QL5_Weir", 0));
}

TEST_F(ZorvikToolTest, ASearchEndsWhenTheServerGoes)
{
    ASSERT_TRUE(connectTool());
    server.state().setPacketSearchTime(60 * commserver::TSimClock::Second);
    ASSERT_TRUE(tool.FindZorvikNeighbors(Port, 0, 0));
    runEventsFor(100);
    server.stop();
    ASSERT_TRUE(searchEnded());
    EXPECT_EQ(ends[0].outcome, TZorvikTool::SearchSessionLost);
    EXPECT_EQ(ends[0].found, "");
    // Without a server the call itself returns false, unlike a port the server does not know,
    // where the end report tells of the failure.
    EXPECT_FALSE(tool.FindZorvikNeighbors(Port, 0, 0)) << "nothing to search with";
}

TEST_F(ZorvikToolTest, OneGlobalRouterServesEveryPort)
{
    ASSERT_TRUE(connectTool());
    // The edit names the map version it is based on; Done confirms that the second port was added
    // before the test goes on.
    ASSERT_EQ(server.state().editNetwork(server.state().network().version(),
                  [](commserver::TSimNetwork &network) {
                      return network.addDevice(1, "ComPort_1",
                          commserver::TSimNetwork::LastChildOfAnchor, ldiZorvikPort,
                          "ZorvikBase_2");
                  }),
        commserver::TSimNetwork::Done);
    server.state().setPacketNodesOnLine("ZorvikBase_2", {20});
    ASSERT_TRUE(waitFor([&] { return log.contains("router+ ZorvikBase_2"); }));

    log.clear();
    TVmrStream on;
    on.appendBool(true);
    server.state().applySettings({{12, on.data()}});
    // The computer's base and the loggers of every port: QL60_Ridge and QL40_Meadow.
    ASSERT_TRUE(waitFor([&] { return tool.getNodeCount("__global__") == 3; }))
        << log.join(", ").toStdString();
    EXPECT_TRUE(tool.useGlobalZorvikRouter());
    EXPECT_TRUE(log.contains("router- ZorvikBase_1"));
    EXPECT_TRUE(log.contains("router- ZorvikBase_2"));
    EXPECT_TRUE(log.contains("router+ __global__"));
    EXPECT_EQ(tool.getZorvikProxy("ZorvikBase_1"), nullptr);

    server.state().setPacketSearchTime(0);
    ASSERT_TRUE(tool.FindZorvikNeighbors("ZorvikBase_2", 0, 0));
    ASSERT_TRUE(searchEnded());
    EXPECT_EQ(ends[0].outcome, 1u);
    // The search went through the second port, where 20 is on line, but also reports 1 and 107,
    // the loggers of the other ports, because the router is shared. The computer's own address is
    // left out.
    EXPECT_EQ(ends[0].found, "1, 107, 20");
}

namespace {

// The answers only a scripted server gives.
class ZorvikToolScriptedTest : public FakeServerFixture
{
protected:
    void SetUp() override
    {
        record(tool, log, ends);
        connectComponent(tool);
        // Once message 192 has arrived the tool has a server and a session, which sendSettings()
        // relies on for its frames.
        ASSERT_TRUE(waitFor([&] { return server.receivedCount(192) == 1; }));
    }
    void TearDown() override
    {
        FakeServerFixture::TearDown();
        tool.SetServerConnection(nullptr);
    }

    void sendSettings(const QList<std::pair<quint32, QByteArray>> &settings, int cut = 0)
    {
        // The count, then id, length and bytes for each setting. A cut takes bytes off the end
        // without correcting the lengths, so the last setting promises more than it holds.
        QByteArray body = FakeServer::uint4(quint32(settings.size()));
        for (const auto &[id, value] : settings)
            body += FakeServer::uint4(id) + FakeServer::uint4(quint32(value.size())) + value;
        body.chop(cut);
        server.send({tool.Server()->SessionNumber(), 102, body});
    }

    TZorvikTool tool;
    QList<SearchEnd> ends;
};

} // namespace

TEST_F(ZorvikToolScriptedTest, ATimeLimitedSearchEndsWhateverTheServerSays)
{
    // The server answers every start with its acknowledgement and "still searching".
    server.on(1012, [](const FakeFrame &request) {
        return std::vector<FakeFrame> {
            answer(request, 1013, {}), answer(request, 1015, FakeServer::uint4(5))};
    });
    // Captured by reference, so that a case can switch the stop's answer without registering the
    // handler anew.
    bool answerStop = true;
    server.on(1014, [&answerStop](const FakeFrame &request) {
        return answerStop ? std::vector<FakeFrame> {answer(request, 1015, FakeServer::uint4(4))}
                          : std::vector<FakeFrame> {};
    });
    // A stop without an answer is waited for this long. The unanswered case thus ends after the
    // limit of 150 and a further 200, with the session given up as lost.
    tool.stopAnswerTime = 200;
    const struct
    {
        bool answered;
        quint32 outcome;
    } cases[] = {{true, 4}, {false, TZorvikTool::SearchSessionLost}};
    for (const auto &c : cases) {
        ends.clear();
        answerStop = c.answered;
        // The count runs on across the cases, so each compares with its own start: one stop is
        // sent whether or not it is answered.
        const int stops = server.receivedCount(1014);
        ASSERT_TRUE(tool.FindZorvikNeighbors("ZorvikBase_1", 0, 150));
        ASSERT_TRUE(waitFor([&] { return !ends.isEmpty(); })) << c.answered;
        EXPECT_EQ(ends[0].outcome, c.outcome) << c.answered;
        EXPECT_EQ(server.receivedCount(1014), stops + 1) << c.answered;
    }
}

TEST_F(ZorvikToolScriptedTest, SettingsAreReadWithinTheirSizes)
{
    int changes = 0;
    tool.OnSettingsChanged = [&changes](QObject *) { ++changes; };
    const QByteArray on(1, char(0xFF));
    const QByteArray off(1, char(0));
    // The cases run against one tool, so a value not sent or not readable keeps its last state:
    // the one-byte address leaves 42 in place, and the fourth case, without setting 12, leaves the
    // global router on.
    const struct
    {
        const char *name;
        // The length given with a setting decides where the next one begins: of the four bytes in
        // the long address the first two are read as 43 and the rest skipped, so setting 12 is
        // still found.
        QList<std::pair<quint32, QByteArray>> settings;
        // Bytes taken off the end of the message. In the last case this is the one byte of setting
        // 12: address 45 was already read, the global router stays on and an error is reported.
        int cut;
        quint32 computer;
        bool global;
        bool reported;
    } cases[] = {
        {"plain", {{11, uint2(42)}, {12, on}}, 0, 42, true, false},
        {"a short address keeps the last", {{11, QByteArray(1, 7)}, {12, off}}, 0, 42, false,
            false},
        {"a long address is read within", {{11, uint2(43) + uint2(0xFFFF)}, {12, on}}, 0, 43, true,
            false},
        {"other settings are skipped", {{9, QByteArray(7, 1)}, {11, uint2(44)}}, 0, 44, true,
            false},
        {"a stream cut short", {{11, uint2(45)}, {12, off}}, 1, 45, true, true},
    };
    for (const auto &c : cases) {
        log.clear();
        const int before = changes;
        sendSettings(c.settings, c.cut);
        // OnSettingsChanged also comes after a stream cut short, so it can mark the end of each
        // case.
        ASSERT_TRUE(waitFor([&] { return changes > before; })) << c.name;
        EXPECT_EQ(tool.zorvikComputerId(), c.computer) << c.name;
        EXPECT_EQ(tool.useGlobalZorvikRouter(), c.global) << c.name;
        EXPECT_EQ(!log.filter("error").isEmpty(), c.reported) << c.name;
    }
}

TEST(FormZorvikFoundTest, AppliesOnlyWhenAskedTo)
{
    TFormZorvikFound form;
    EXPECT_EQ(form.windowTitle(), "Communication Failed");
    EXPECT_EQ(form.Label1->text(), "Communication failed with the datalogger.");
    EXPECT_TRUE(form.Label2->wordWrap());
    EXPECT_EQ(form.Label3->text(), "Zorvik Address:");
    EXPECT_EQ(form.BtnApply->text(), "&Apply Zorvik Address");
    EXPECT_EQ(form.Button1->text(), "Do Not Apply Address");
    form.cbZorvik->addItems({"1", "10"});

    form.show();
    EXPECT_FALSE(form.ApplyClicked);
    form.cbZorvik->setCurrentIndex(1);
    form.BtnApply->click();
    // Both buttons close the form, so ApplyClicked is what tells them apart afterwards.
    EXPECT_TRUE(form.ApplyClicked);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.cbZorvik->currentText(), "10");

    // Shown again, it starts without the earlier choice.
    form.show();
    EXPECT_FALSE(form.ApplyClicked);
    form.Button1->click();
    EXPECT_FALSE(form.ApplyClicked);
    EXPECT_FALSE(form.isVisible());
}

TEST(FormZorvikFoundTest, TheExplanationFitsAtTheSmallestSize)
{
    TFormZorvikFound form;
    form.show();
    form.resize(form.minimumSize());
    // The layout works through events, so they run before the label is measured.
    QApplication::processEvents();
    // heightForWidth() gives the height the wrapped text needs at the label's width; if that were
    // more than the label has, the text would be cut off.
    EXPECT_LE(form.Label2->heightForWidth(form.Label2->width()), form.Label2->height());
    EXPECT_FALSE(form.Label2->geometry().intersects(form.cbZorvik->geometry()));
}
