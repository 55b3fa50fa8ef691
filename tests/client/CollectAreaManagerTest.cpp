// The collect area manager against the stand-in server: every logger's areas with their
// settings, changes coming back, input-locations areas, clones, resets and deletes, and the
// temporary areas of a session that ends.
#include "StandInFixture.h"

#include "client/areas/CollectAreaManager.h"

#include <QFile>

namespace {

// Tests the collect area manager from the client side against simulated loggers. A call's result
// tells whether the manager took the request; the server's outcome comes later as an event, which
// watch() writes to the log for the tests to wait on. Some tests attach a second manager to the
// same connection to see what other followers hear, and a prefix keeps its lines apart. SetUp
// leaves the main manager loaded and the log empty, and the tests move the simulated clock
// themselves.
const QString Table = QStringLiteral("QL95_Field");
// This logger has final storage areas and input locations where the other has tables, so some
// settings that suit one are refused for the other.
const QString Array = QStringLiteral("QL5_Weir");

// Keeps one manager that follows all loggers, connected before each test starts.
class CollectAreaManagerTest : public StandInFixture
{
protected:
    void SetUp() override
    {
        StandInFixture::SetUp();
        startClockAtFixedNoon();
        // A minute of records is there before anything is collected: 12 at 5 s, which the poll
        // test counts on.
        server.state().advanceClock(60 * commserver::TSimClock::Second);
        // The handlers are set before connecting, so that the first settings are logged too.
        watch(manager, "");
        manager.SetMonitorSettings(true);
        manager.SetServerConnection(&*connection);
        connection->Connect();
        // Settings arrive area by area, so SetUp waits for areas on two loggers; ports_and_flags
        // is the last one listed for QL5_Weir.
        ASSERT_TRUE(waitForLog("settings QL60_Ridge Data25s"));
        ASSERT_TRUE(waitForLog("settings QL5_Weir ports_and_flags"));
        log.clear();
    }
    void TearDown() override
    {
        // Detached while the base fixture still stands. One test has already detached it by then,
        // so a repeated call must do no harm.
        manager.SetServerConnection(nullptr);
        StandInFixture::TearDown();
    }

    // Logs the manager's events, each line starting with the prefix.
    void watch(TCollectAreaManager &areas, const QString &prefix)
    {
        // Captures the prefix by value and is itself copied into every handler, because the
        // handlers are called long after watch() has returned.
        const auto add = [this, prefix](const QString &entry) { log.append(prefix + entry); };
        areas.OnSettingsReceived = [add](QObject *, const QString &logger, const QString &area) {
            add(QStringLiteral("settings %1 %2").arg(logger, area));
        };
        areas.OnSettingsSet
            = [add](QObject *, const QString &logger, const QString &area, qint32 id, qint32 code) {
                  add(QStringLiteral("set %1 %2 %3 %4").arg(logger, area).arg(id).arg(code));
              };
        // When the server refuses, the area argument carries the reason as text instead of a name.
        areas.OnInLocsCreated
            = [add](QObject *, const QString &logger, const QString &area, qint32 code) {
                  add(QStringLiteral("inlocs %1 %2 %3").arg(logger, area).arg(code));
              };
        areas.OnAreaReset
            = [add](QObject *, const QString &logger, const QString &area, qint32 code) {
                  add(QStringLiteral("reset %1 %2 %3").arg(logger, area).arg(code));
              };
        areas.OnAreaDeleted
            = [add](QObject *, const QString &logger, const QString &area, qint32 code) {
                  add(QStringLiteral("deleted %1 %2 %3").arg(logger, area).arg(code));
              };
        // The name of the clone is empty when cloning was refused.
        areas.OnAreaCloned = [add](QObject *, const QString &logger, const QString &area,
                                 const QString &clone, qint32 code) {
            add(QStringLiteral("cloned %1 %2 %3 %4").arg(logger, area, clone).arg(code));
        };
        areas.OnAreaPolled
            = [add](TLoggerProxy *, const QString &logger, const QString &area, qint32 code) {
                  add(QStringLiteral("polled %1 %2 %3").arg(logger, area).arg(code));
              };
        areas.OnAreaPollUpdate = [add](TLoggerProxy *, const QString &logger, const QString &area,
                                     quint32 expected, quint32 stored) {
            add(QStringLiteral("poll update %1 %2 %3 %4")
                    .arg(logger, area)
                    .arg(expected)
                    .arg(stored));
        };
        areas.OnError = [add](QObject *, int code, const QString &text) {
            add(QStringLiteral("error %1 %2").arg(code).arg(text));
        };
    }

    TCollectAreaManager manager;
};

TEST_F(CollectAreaManagerTest, EveryLoggerListsItsAreasWithTheirSettings)
{
    EXPECT_EQ(manager.LoggerNames(),
        (QStringList {
            "QL95_Field", "QL7XTD_Pump", "QL5_Weir", "QL60_Ridge", "QL40_Meadow", "QL1_Orchard"}));
    // Every name ends with a line break, the last one included.
    EXPECT_EQ(
        manager.GetCollectAreas(Table), "Public\r\nStatus\r\nData5s\r\nData15s\r\nData25s\r\n");
    EXPECT_EQ(manager.GetCollectAreas(Array),
        "final_storage_1\r\nfinal_storage_2\r\nports_and_flags\r\n");
    // A device that is no logger gives an empty text.
    EXPECT_EQ(manager.GetCollectAreas("ComPort_1"), "");

    // Area names are found whatever their case. The result is 1 or 2 for the areas a logger comes
    // with, 3 for a clone, 4 for an input-locations area and -1 for an unknown name.
    EXPECT_EQ(manager.ViewPersistence(Table, "data5s"), 1);
    EXPECT_EQ(manager.ViewPersistence(Array, "ports_and_flags"), 2);
    EXPECT_EQ(manager.ViewPersistence(Table, "Nowhere"), -1);
    EXPECT_EQ(manager.GetDataFileOption(Table, "Data5s"), 2);
    // Gives the full path, while the area's own field keeps the name as it was set, such as
    // "weir.dat".
    EXPECT_EQ(
        manager.GetExtendedDataFileOutputName(Table, "Data5s"), work.file("QL95_Field_Data5s.dat"));
    EXPECT_TRUE(manager.GetScheduleEnabled(Table, "Data15s"));
    EXPECT_FALSE(manager.GetScheduleEnabled(Array, "ports_and_flags"));

    const TCollectArea &data = *manager.GetCollectArea(Table, "Data15s");
    EXPECT_EQ(data.FTablesWritten, QStringList {"Data15s"});
    // Data15s is the fourth area in the list above, after Public, Status and Data5s.
    EXPECT_EQ(data.FLoggerTableNum, 4u);
    EXPECT_TRUE(data.FTableCollectAllOnFirstPoll);
    EXPECT_EQ(data.FDataFileOutputFormat, 1);
    const TCollectArea &storage = *manager.GetCollectArea(Array, "final_storage_2");
    EXPECT_EQ(storage.FFsArea, 2);
    EXPECT_TRUE(storage.FFsCollectAllOnFirstPoll);
}

TEST_F(CollectAreaManagerTest, ChangedSettingsComeBackToEveryFollower)
{
    TCollectAreaManager other;
    watch(other, "other ");
    other.SetMonitorSettings(true);
    // This second manager follows a single logger, so just that logger's settings are waited for.
    other.SetDeviceToMonitor(Array);
    other.SetServerConnection(&*connection);
    other.Connect();
    ASSERT_TRUE(waitForLog("other settings QL5_Weir final_storage_1"));

    // The name is given in capitals, but the event reports the area's own spelling.
    ASSERT_TRUE(manager.SetDataFileOutputName(Array, "FINAL_STORAGE_1", "weir.dat"));
    // Setting 17 is the output file name, and code 1 means that the server accepted it.
    ASSERT_TRUE(waitForLog("set QL5_Weir final_storage_1 17 1"));
    EXPECT_TRUE(waitFor([&] {
        return other.GetExtendedDataFileOutputName(Array, "final_storage_1")
            == work.file("weir.dat");
    }));
    // The acknowledgement and the changed value are waited for separately, since having the first
    // does not prove the second has arrived.
    EXPECT_TRUE(waitFor([&] {
        return manager.GetCollectArea(Array, "final_storage_1")->FDataFileOutputName == "weir.dat";
    }));

    ASSERT_TRUE(manager.SetFsCollectMode(Array, "final_storage_2", 2));
    ASSERT_TRUE(manager.SetFsOutputFormat(Array, "final_storage_2", 2));
    ASSERT_TRUE(manager.SetFsCollectAllOnFirstPoll(Array, "final_storage_2", false));
    // Three changes were sent in a row, and this is the acknowledgement of the last.
    ASSERT_TRUE(waitForLog("set QL5_Weir final_storage_2 9 1"));
    ASSERT_TRUE(waitFor([&] {
        const TCollectArea &area = *other.GetCollectArea(Array, "final_storage_2");
        return area.FFsCollectMode == 2 && area.FFsOutputFormat == 2
            && !area.FFsCollectAllOnFirstPoll;
    }));

    // The server refuses a value it cannot use, and a setting the area does not have.
    ASSERT_TRUE(manager.SetDataFileOption(Table, "Data5s", 7));
    ASSERT_TRUE(waitForLog("set QL95_Field Data5s 16 13"));
    // The manager passes on a final storage setting even for a table area; it is the server that
    // refuses it, with code 12.
    ASSERT_TRUE(manager.SetFsCollectMode(Table, "Data5s", 1));
    ASSERT_TRUE(waitForLog("set QL95_Field Data5s 8 12"));
    // An area or a logger the manager does not know is refused by the call itself.
    EXPECT_FALSE(manager.SetScheduleEnabled(Table, "Nowhere", true));
    EXPECT_FALSE(manager.SetScheduleEnabled("Nowhere", "Data5s", true));
    // The second manager ends with this test, before the connection does, so it lets go of it
    // first.
    other.SetServerConnection(nullptr);
}

// Areas without a settings enumeration of their own all have transaction 0; each
// acknowledgement still names the area its command changed.
TEST_F(CollectAreaManagerTest, EachSettingsAcknowledgementNamesItsOwnArea)
{
    // SetMonitorSettings is left out on purpose, so this manager has area names but no settings
    // enumerations.
    TCollectAreaManager quiet;
    watch(quiet, "quiet ");
    quiet.SetServerConnection(&*connection);
    quiet.Connect();
    // No settings lines will come for this manager, so the list of names shows when it is ready.
    ASSERT_TRUE(waitFor([&] { return !quiet.GetCollectAreas(Table).isEmpty(); }));
    // The three changes go out without waiting in between, so that several acknowledgements can be
    // outstanding at once and could be mixed up.
    ASSERT_TRUE(quiet.SetScheduleEnabled(Table, "Data25s", false));
    ASSERT_TRUE(quiet.SetScheduleEnabled(Table, "Data15s", false));
    ASSERT_TRUE(quiet.SetTableCollectAllOnFirstPoll(Table, "Status", false));
    ASSERT_TRUE(waitForLog("quiet set QL95_Field Status 25 1"));
    // These two are checked without a wait, which relies on the acknowledgements coming in the
    // order of the commands.
    EXPECT_TRUE(log.contains("quiet set QL95_Field Data25s 2 1"));
    EXPECT_TRUE(log.contains("quiet set QL95_Field Data15s 2 1"));
    // The main manager, which does follow settings, learns of a change made through the other one.
    ASSERT_TRUE(waitFor([&] { return !manager.GetScheduleEnabled(Table, "Data15s"); }));
    quiet.SetServerConnection(nullptr);
}

TEST_F(CollectAreaManagerTest, AnInputLocationsAreaTakesItsLabelsLater)
{
    // The label given here does not end up in the area; SetInlocIds supplies the labels
    // afterwards.
    ASSERT_TRUE(manager.CreateInLocsCollectArea(Array, "MonInLocs", {"ignored"}));
    ASSERT_TRUE(waitForLog("inlocs QL5_Weir MonInLocs 1"));
    ASSERT_TRUE(waitForLog("settings QL5_Weir MonInLocs"));
    EXPECT_EQ(manager.ViewPersistence(Array, "MonInLocs"), 4);

    // A defined label, a label the logger does not define and numbered locations.
    EXPECT_EQ(manager.ViewInLocLabelId(Array, "AirTC"), 2);
    // AirTC is found as location 2 and InputLocation_12 gives its number, 12. Battery is not
    // defined and InputLocation_x has no number, so both are dropped and two entries remain.
    ASSERT_TRUE(manager.SetInlocIds(
        Array, "MonInLocs", {"AirTC", "Battery", "InputLocation_12", "InputLocation_x"}));
    ASSERT_TRUE(waitForLog("set QL5_Weir MonInLocs 14 1"));
    ASSERT_TRUE(
        waitFor([&] { return manager.GetCollectArea(Array, "MonInLocs")->FInlocIds.size() == 2; }));
    const QList<TGenericRec> &ids = manager.GetCollectArea(Array, "MonInLocs")->FInlocIds;
    EXPECT_EQ(ids[0].Number, 2);
    EXPECT_EQ(ids[0].Name, "AirTC");
    EXPECT_EQ(ids[1].Number, 12);

    ASSERT_TRUE(manager.CreateInLocsCollectArea(Array, "MonInLocs"));
    // The name is already in use, so the area's place in the line holds the reason, with code 6.
    ASSERT_TRUE(waitForLog("inlocs QL5_Weir The field name specified was not valid. 6"));
    // A table logger has no input locations to offer, so the server refuses with code 3.
    ASSERT_TRUE(manager.CreateInLocsCollectArea(Table, "MonInLocs"));
    ASSERT_TRUE(waitForLog("inlocs QL95_Field The final storage area number was not valid. 3"));
    EXPECT_FALSE(manager.CreateInLocsCollectArea("Nowhere", "MonInLocs"));
}

TEST_F(CollectAreaManagerTest, ClonesResetsAndDeletes)
{
    ASSERT_TRUE(manager.CloneCollectArea(Table, "Data5s", false, "Data5s_Cloned"));
    ASSERT_TRUE(waitForLog("cloned QL95_Field Data5s Data5s_Cloned 1"));
    ASSERT_TRUE(waitForLog("settings QL95_Field Data5s_Cloned"));
    EXPECT_EQ(manager.ViewPersistence(Table, "Data5s_Cloned"), 3);
    // The clone writes the table of its source, not one of its own name.
    EXPECT_EQ(
        manager.GetCollectArea(Table, "Data5s_Cloned")->FTablesWritten, QStringList {"Data5s"});
    ASSERT_TRUE(manager.CloneCollectArea(Table, "Data5s", false, "Data5s_Cloned"));
    // The two spaces are right: the refused clone has an empty name between them.
    ASSERT_TRUE(waitForLog("cloned QL95_Field Data5s  3"));

    ASSERT_TRUE(manager.ResetCollectArea(Table, "Data15s"));
    ASSERT_TRUE(waitForLog("reset QL95_Field Data15s 1"));
    // Sent even for an area the manager does not list, so the caller hears the outcome.
    ASSERT_TRUE(manager.ResetCollectArea(Table, "Nowhere"));
    ASSERT_TRUE(waitForLog("reset QL95_Field Nowhere 2"));
    EXPECT_FALSE(manager.ResetCollectArea("Nowhere", "Data15s"));

    ASSERT_TRUE(manager.DeleteCollectArea(Table, "Public"));
    // Public is one of the logger's own areas, and the server refuses to delete it.
    ASSERT_TRUE(waitForLog("deleted QL95_Field Public 3"));
    // Found in lower case again, and reported in the clone's own spelling.
    ASSERT_TRUE(manager.DeleteCollectArea(Table, "data5s_cloned"));
    ASSERT_TRUE(waitForLog("deleted QL95_Field Data5s_Cloned 1"));
    // The list is waited for as well, because the next call depends on the manager having dropped
    // the area.
    EXPECT_TRUE(waitFor([&] { return manager.ViewPersistence(Table, "Data5s_Cloned") == -1; }));
    EXPECT_FALSE(manager.DeleteCollectArea(Table, "Data5s_Cloned"));
}

TEST_F(CollectAreaManagerTest, TheTemporaryAreasOfASessionEndWithIt)
{
    {
        // Has a session of its own on the shared connection, so its temporary areas can end while
        // the main manager watches.
        TCollectAreaManager monitor;
        watch(monitor, "monitor ");
        monitor.SetServerConnection(&*connection);
        monitor.Connect();
        ASSERT_TRUE(waitFor([&] { return !monitor.GetCollectAreas(Table).isEmpty(); }));
        ASSERT_TRUE(monitor.CloneCollectArea(Table, "Data15s", false, "Data15s_Cloned"));
        ASSERT_TRUE(monitor.CreateInLocsCollectArea(Array, "MonInLocs"));
        // The main manager has to know both areas before the session ends, or it could not report
        // their deletion.
        ASSERT_TRUE(waitFor([&] { return manager.ViewPersistence(Array, "MonInLocs") == 4; }));
        ASSERT_TRUE(waitFor([&] { return manager.ViewPersistence(Table, "Data15s_Cloned") == 3; }));
        // Detaching ends the session and takes the clone and the input-locations area with it.
        monitor.SetServerConnection(nullptr);
    }
    // Without a prefix these lines come from the main manager.
    ASSERT_TRUE(waitForLog("deleted QL95_Field Data15s_Cloned 1"));
    ASSERT_TRUE(waitForLog("deleted QL5_Weir MonInLocs 1"));

    // A client that goes away without a word leaves nothing behind either.
    ASSERT_TRUE(manager.CloneCollectArea(Table, "Data25s", false, "Data25s_Cloned"));
    ASSERT_TRUE(waitForLog("cloned QL95_Field Data25s Data25s_Cloned 1"));
    manager.SetServerConnection(nullptr);
    // The clone still exists on the server when the whole connection goes.
    connection.reset();
    // No client is left to ask, so the server's state is read directly. The flag starts as false
    // on each pass, so the wait goes on until the lookup finds the clone missing.
    ASSERT_TRUE(waitFor([&] {
        bool gone = false;
        server.state().collectAreas(Table, [&](commserver::TSimCollectAreas &areas) {
            gone = !areas.find(QStringLiteral("Data25s_Cloned"));
            return false;
        });
        return gone;
    }));
}

} // namespace

namespace {

// A missing file gives no lines. The empty piece after the last line break is removed, so the size
// counts just the lines with text.
QStringList fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"));
    lines.removeAll(QString());
    return lines;
}

TEST_F(CollectAreaManagerTest, APolledAreaWritesTheRecordsNotYetCollected)
{
    const QString path = manager.GetExtendedDataFileOutputName(Table, "Data5s");
    // By table name: the area that writes the table is polled.
    ASSERT_TRUE(manager.PollCollectArea(Table, "Data5s", false));
    // The clock moves a tenth of a second on each pass, so that simulated time goes on while the
    // poll runs.
    ASSERT_TRUE(waitFor([&] {
        server.state().advanceClock(commserver::TSimClock::Second / 10);
        return log.contains("polled QL95_Field Data5s 1");
    }));
    EXPECT_TRUE(log.contains("poll update QL95_Field Data5s 96 96"))
        << log.join(", ").toStdString();
    QStringList lines = fileLines(path);
    // Four header lines and the 12 records of the first minute. It is a minimum, since the wait
    // moves the clock and may bring more.
    ASSERT_GE(lines.size(), 4 + 12);
    // The first record stands 5 s after noon and has number 0.
    EXPECT_TRUE(lines[4].startsWith("\"2026-06-01 12:00:05\",0,"));

    // The next poll adds only the records that came since.
    log.clear();
    const qsizetype before = lines.size();
    // Ten seconds bring two more records at 5 s.
    server.state().advanceClock(10 * commserver::TSimClock::Second);
    ASSERT_TRUE(manager.PollCollectArea(Table, "Data5s", false));
    ASSERT_TRUE(waitFor([&] {
        server.state().advanceClock(commserver::TSimClock::Second / 10);
        return log.contains("polled QL95_Field Data5s 1");
    }));
    lines = fileLines(path);
    EXPECT_GE(lines.size(), before + 2);
    // The first new line must carry the record number after the last old one, so that nothing is
    // missing or written twice.
    EXPECT_EQ(lines[before].section(',', 1, 1).toUInt(),
        fileLines(path)[before - 1].section(',', 1, 1).toUInt() + 1);
    EXPECT_FALSE(manager.PollCollectArea(Table, "Nowhere", false));
}

} // namespace
