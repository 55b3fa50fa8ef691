// The collect area manager against answers the stand-in never sends, from a scripted server:
// storage modules in the map, settings it does not know, settings outcomes of every kind and a
// body that runs on.
#include "FakeServerFixture.h"

#include "client/areas/CollectAreaManager.h"

#include <memory>

namespace {

// Drives the collect area manager with scripted replies: request 314 is answered with a list of
// areas, 319 with an area's settings and 324 with the outcome of a change. A setting travels as
// its id, its byte count and its value, which lets a reader step over an id it does not know. The
// manager's events become lines in the log, and connect() waits for the areas' settings and then
// empties it, so a test sees just what its own calls cause.
QByteArray setting(quint32 id, const QByteArray &value)
{
    return FakeServer::uint4(id) + FakeServer::uint4(quint32(value.size())) + value;
}

// Holds the scripted replies and turns the manager's events into log lines.
class CollectAreaAnswersTest : public FakeServerFixture
{
protected:
    void SetUp() override
    {
        // Four devices, of which L1 and SM1 are to be listed with collect areas; the port and the
        // modem are not.
        serveMap({{ldiComPort, 1, "COM1", 0}, {ldiQL95, 2, "L1", 1}, {ldiSM, 3, "SM1", 1},
            {ldiPHModem, 4, "Modem", 0}});
        // The reply does not depend on which device asks, so L1 and SM1 get the same two areas.
        server.on(314, [](const FakeFrame &request) {
            TVmrStream areas;
            areas.appendInt4(2);
            areas.appendUnicodeString(QStringLiteral("Data5s"));
            areas.appendInt4(1);
            areas.appendUnicodeString(QStringLiteral("Other"));
            areas.appendInt4(1);
            return std::vector<FakeFrame> {answer(request, 315, areas.data())};
        });
        // The capture copies the shared pointer, not the bytes, so a test can still change what is
        // appended after SetUp has run.
        server.on(319, [trailing = trailing](const FakeFrame &request) {
            TVmrStream tables;
            tables.appendInt4(1);
            tables.appendUnicodeString(QStringLiteral("Table5"));
            // Setting 5 is the one the manager does not know. It comes first, so settings 16 and 1
            // are read correctly only if its eight bytes are skipped by their length.
            const QByteArray settings = FakeServer::uint4(3) + setting(5, QByteArray("12345678"))
                + setting(16, FakeServer::uint4(2)) + setting(1, tables.data()) + *trailing;
            return std::vector<FakeFrame> {answer(request, 320, settings)};
        });
        // The outcomes for Data5s are 1 for setting 2 and 3 for setting 16, whichever setting the
        // request changed. That shows which entry of the list the manager reports.
        server.on(324, [](const FakeFrame &request) {
            TVmrStream fields(request.body);
            fields.readUInt4();
            // One area gets a refused setting last, the other an empty outcome list.
            const QByteArray outcomes = fields.readUnicodeString() == "Data5s"
                ? FakeServer::uint4(2) + FakeServer::uint4(2) + FakeServer::uint4(1)
                    + FakeServer::uint4(16) + FakeServer::uint4(3)
                : FakeServer::uint4(0);
            return std::vector<FakeFrame> {answer(request, 325, FakeServer::uint4(1) + outcomes)};
        });
        manager.OnSettingsSet = [this](QObject *, const QString &logger, const QString &area,
                                    qint32 id, qint32 code) {
            log.append(QStringLiteral("set %1 %2 %3 %4").arg(logger, area).arg(id).arg(code));
        };
        manager.OnSettingsReceived = [this](QObject *, const QString &logger, const QString &area) {
            log.append(QStringLiteral("settings %1 %2").arg(logger, area));
        };
        manager.OnError = [this](QObject *, int code, const QString &text) {
            log.append(QStringLiteral("error %1 %2").arg(code).arg(text));
        };
    }

    // Waits for "Other" on both devices, the second area in each list, before the log is cleared.
    void connect()
    {
        manager.SetMonitorSettings(true);
        connectComponent(manager);
        ASSERT_TRUE(waitFor(
            [&] { return log.contains("settings L1 Other") && log.contains("settings SM1 Other"); },
            10000));
        log.clear();
    }

    // Bytes after the settings; shared with the server's thread, which may still answer a
    // request while the fixture is being destroyed.
    std::shared_ptr<QByteArray> trailing = std::make_shared<QByteArray>();
    // As a member of the derived class it is destroyed before the server in the base class.
    TCollectAreaManager manager;
};

TEST_F(CollectAreaAnswersTest, LoggersAndStorageModulesHaveAreasAndUnknownSettingsAreSkipped)
{
    connect();
    EXPECT_EQ(manager.LoggerNames(), (QStringList {"L1", "SM1"}));
    // The value 2 stands behind the unknown setting, so reading it proves the skip.
    EXPECT_EQ(manager.GetDataFileOption("L1", "Data5s"), 2);
    EXPECT_EQ(manager.GetCollectArea("SM1", "Other")->FTablesWritten, QStringList {"Table5"});
    // A table name finds the area that writes it.
    EXPECT_TRUE(manager.PollCollectArea("L1", "Table5", false));
    // No area writes Table15, so there is nothing to poll.
    EXPECT_FALSE(manager.PollCollectArea("L1", "Table15", false));
    // Both areas write Table5, but the poll went to Data5s, the first one listed. So there is a
    // poll to stop there and none on Other.
    EXPECT_FALSE(manager.StopAreaPoll("L1", "Other"));
    EXPECT_TRUE(manager.StopAreaPoll("L1", "Data5s"));
}

TEST_F(CollectAreaAnswersTest, TheSettingsOutcomeComesFromTheLastSettingListed)
{
    connect();
    // A true result says nothing about the server's verdict, which arrives later through
    // OnSettingsSet.
    ASSERT_TRUE(manager.SetDataFileOutputName("L1", "Data5s", "C:/data/f1.dat"));
    ASSERT_TRUE(manager.SetScheduleEnabled("L1", "Other", true));
    // Setting 17 was sent, yet 16 is reported because it stands last in the reply, with its
    // outcome 3 shown as 13. An empty list is reported as setting 0 with code 10.
    EXPECT_TRUE(logHas({"set L1 Data5s 16 13", "set L1 Other 0 10"}));

    // Setting 17 carries the name's byte count with its length.
    const FakeFrame sent = [&] {
        // The first change request is the one for Data5s. If none was sent, the empty frame makes
        // the checks below fail.
        for (const FakeFrame &frame : server.received())
            if (frame.type == 324)
                return frame;
        return FakeFrame();
    }();
    TVmrStream fields(sent.body);
    fields.readUInt4();
    EXPECT_EQ(fields.readUnicodeString(), "Data5s");
    EXPECT_EQ(fields.readUInt4(), 1u);
    EXPECT_EQ(fields.readUInt4(), 17u);
    // The file name has 14 bytes and its own count takes 4, which makes 18.
    EXPECT_EQ(fields.readUInt4(), 18u);
    EXPECT_EQ(fields.readAsciiString(), "C:/data/f1.dat");
    EXPECT_TRUE(fields.allRead());
}

TEST_F(CollectAreaAnswersTest, SettingsThatRunOnAreReported)
{
    *trailing = "x";
    // The extra byte has to be in place before connecting, since the settings are asked for then.
    // connect() is not used because it would clear the error from the log.
    manager.SetMonitorSettings(true);
    connectComponent(manager);
    EXPECT_TRUE(waitFor([&] {
        return log.contains("error 3 Internal Error! Not at end of message in "
                            "\"CollectAreaSettingsEnumerateNotification\"");
    }));
    // The settings read before the extra byte are kept in spite of the error.
    EXPECT_EQ(manager.GetDataFileOption("L1", "Data5s"), 2);
}

} // namespace
