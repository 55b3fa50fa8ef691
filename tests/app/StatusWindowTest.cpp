// The datalogger status window against the stand-in: the user's look, automatic checks that
// show the window only for errors, a busy logger, a logger without a program, reset buttons, a
// datalogger that leaves the network map, and the tables of the program a logger of each type
// runs.
#include "tests/app/StatusFixture.h"
#include "tests/app/TimedMessageText.h"

#include "app/status/FormTableFill.h"
#include "client/station/StationTools.h"
#include "controls/TimedMessage.h"
#include "stand-ins/commserver/world/SimNetwork.h"
#include "tests/client/StandInStations.h"

#include <QFile>
#include <QLabel>
#include <QSet>
#include <QTabWidget>

namespace {

class StatusWindowTest : public StatusFixture
{
protected:
    // What the timed message of errors says.
    QString timedMessage() const { return shownText(form() ? form()->TimedMessage : nullptr); }
};

TEST_F(StatusWindowTest, ALookShowsTheSummaryFillTimesAndStatusTable)
{
    open(Field);
    ASSERT_TRUE(waitForSummary("Station name: " + Field));
    ASSERT_TRUE(form());
    EXPECT_TRUE(form()->isVisible());
    EXPECT_EQ(form()->windowTitle(), "Datalogger Status - " + Field);
    EXPECT_EQ(form()->PC->tabText(0), "Summary");
    EXPECT_TRUE(summary().contains("Battery: "));
    EXPECT_TRUE(summary().contains("Watchdog errors: 0"));
    // Conditional lines of an untroubled logger stay away.
    EXPECT_FALSE(summary().contains("Skipped"));
    EXPECT_TRUE(form()->FormStatusSummary->errors().isEmpty());
    EXPECT_TRUE(form()->FormStatusSummary->resetButtons().isEmpty());
    EXPECT_TRUE(waitFor([&] { return form()->FormTableFill->rows().size() >= 3; }));
    EXPECT_TRUE(dialog->Showing());
    form()->BtnClose->click();
    EXPECT_TRUE(waitFor([&] { return !dialog->Showing() && !dialog->form(); }));
    EXPECT_TRUE(log.contains("closed"));
}

TEST_F(StatusWindowTest, ACheckWithoutErrorsNeverShows)
{
    bool shown = false;
    check(Field);
    EXPECT_TRUE(dialog->Showing());
    ASSERT_TRUE(waitFor(
        [&] {
            shown = shown || (form() && form()->isVisible());
            return !dialog->Showing();
        },
        15000));
    EXPECT_FALSE(shown);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

TEST_F(StatusWindowTest, ACheckWithErrorsShowsThemInTheWindow)
{
    setStatus(Field, "Battery", 10.5);
    setStatus(Field, "WatchdogErrors", qint64(3));
    check(Field);
    ASSERT_TRUE(waitFor([&] { return !timedMessage().isEmpty(); }, 15000));
    EXPECT_TRUE(form()->isVisible());
    EXPECT_TRUE(dialog->Showing());
    EXPECT_EQ(timedMessage(),
        "The following error(s) were found:\r\n"
        "Battery: 10.50 V (low: charge or replace the battery)\r\n"
        "Watchdog errors: 3 (the program restarted: check the wiring and the power supply)");
    // From now on the window is the user's: a refresh keeps it open.
    EXPECT_EQ(form()->StatusType, stManual);
}

TEST_F(StatusWindowTest, ABusyLoggerIsPolledThreeTimesPerRefresh)
{
    // The logger's clock stands still until the last refresh: running, it writes a status record
    // every second, which the window's data advise brings whatever the polls answer, and which
    // came within the busy series' second, sometimes in one batch of events with its end.
    startClockAtFixedNoon();
    server.state().injectPollOutcomes(Field, "Status", {10, 10, 10, 10, 10, 10});
    open(Field);
    ASSERT_TRUE(waitForSummary("Error polling Status Table."));
    EXPECT_TRUE(summary().contains("The Datalogger is busy."));
    EXPECT_EQ(form()->pollCount(), 3u);
    // A refresh starts a new series of three, which takes the other three busy answers.
    form()->BtnRefresh->click();
    EXPECT_EQ(form()->pollCount(), 1u);
    ASSERT_TRUE(waitFor([&] { return form()->pollCount() == 3 && !form()->polling(); }));
    EXPECT_TRUE(summary().contains("The Datalogger is busy."));
    form()->BtnRefresh->click();
    server.state().advanceClock(2 * commserver::TSimClock::Second);
    EXPECT_TRUE(waitForSummary("Station name: " + Field));
    EXPECT_EQ(form()->pollCount(), 1u);
}

// A check that meets an error goes, and tells its owner so, instead of staying hidden and
// refusing every later check.
TEST_F(StatusWindowTest, ACheckThatFailsIsReleased)
{
    server.state().injectPollOutcomes(Field, "Status", {10, 10, 10});
    check(Field);
    ASSERT_TRUE(waitFor([&] { return !dialog->Showing(); }, 15000));
    EXPECT_TRUE(log.contains("closed"));
}

TEST_F(StatusWindowTest, WithoutAProgramThereIsNoStatus)
{
    server.state().programStopped(Field);
    open(Field);
    EXPECT_TRUE(waitForSummary(
        "Datalogger status is not available.Ensure there is a running program.", 20000));
    dialog.reset();
    log.clear();
    check(Field);
    ASSERT_TRUE(waitFor([&] { return !dialog->Showing(); }, 20000));
    // Released unseen: no close to report.
    EXPECT_FALSE(log.contains("closed"));
}

TEST_F(StatusWindowTest, AResetButtonSetsTheValueAndRefreshes)
{
    setStatus(Field, "WatchdogErrors", qint64(3));
    open(Field);
    ASSERT_TRUE(waitForSummary("Watchdog errors: 3"));
    ASSERT_EQ(form()->FormStatusSummary->resetButtons().size(), 1);
    form()->FormStatusSummary->resetButtons().first()->click();
    ASSERT_TRUE(waitForSummary("Watchdog errors: 0"));
    EXPECT_EQ(statusValue(Field, "WatchdogErrors").toLongLong(), 0);
    EXPECT_TRUE(form()->FormStatusSummary->resetButtons().isEmpty());
    EXPECT_TRUE(boxes.isEmpty());
}

// Each refused reset is told, not only the one answered last.
TEST_F(StatusWindowTest, EveryRefusedResetIsReported)
{
    setStatus(Field, "WatchdogErrors", qint64(3));
    setStatus(Field, "SkippedScan", qint64(2));
    // With a security code set, the logger takes no other value.
    setStatus(Field, "SecurityCode", qint64(1234));
    open(Field);
    ASSERT_TRUE(waitForSummary("Skipped scans: 2"));
    const QList<TResetButton *> buttons = form()->FormStatusSummary->resetButtons();
    ASSERT_EQ(buttons.size(), 2);
    for (TResetButton *button : buttons)
        button->click();
    EXPECT_TRUE(waitFor([&] { return boxes.size() == 2; }));
    EXPECT_TRUE(boxes.contains("Error setting Status.WatchdogErrors\r\nPermission denied."))
        << boxes.join('\n').toStdString();
    EXPECT_TRUE(boxes.contains("Error setting Status.SkippedScan\r\nPermission denied."));
    EXPECT_TRUE(waitForSummary("Watchdog errors: 3"));
}

TEST_F(StatusWindowTest, ADataloggerLeavingTheMapClosesTheWindow)
{
    open(Field);
    ASSERT_TRUE(waitForSummary("Station name: "));
    ASSERT_EQ(server.state().editNetwork(server.state().network().version(),
                  [](commserver::TSimNetwork &network) { return network.deleteBranch(1, Field); }),
        commserver::TSimNetwork::Done);
    EXPECT_TRUE(waitFor([&] { return !dialog->Showing(); }, 15000));
    EXPECT_TRUE(log.contains("closed"));
}

TEST_F(StatusWindowTest, ALookDuringACheckShowsTheWindow)
{
    check(Field);
    dialog->execute(Field, &settings(Field));
    ASSERT_TRUE(waitForSummary("Station name: "));
    EXPECT_TRUE(form()->isVisible());
    runEventsFor(300);
    EXPECT_TRUE(dialog->Showing());
}

} // namespace

// A program sent to a table-based logger of any type defines the tables its status names: the
// summary and Table Fill Times list the program's tables, each once, and none of the logger's
// tables before.
TEST_F(StatusWindowTest, EveryTypeNamesTheTablesOfTheProgramItRuns)
{
    const QString path = work.file(QStringLiteral("Two.dld"));
    QFile program(path);
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write("Public BattV\r\nPublic AirT\r\n"
                  "DataTable(Often,1,100)\r\n  DataInterval(0,10,Sec,10)\r\n"
                  "  Average(1,AirT,FP2,False)\r\nEndTable\r\n"
                  "DataTable(Daily,1,-1)\r\n  DataInterval(0,1,Hr,10)\r\n"
                  "  Minimum(1,BattV,FP2,False,False)\r\nEndTable\r\n"
                  "BeginProg\r\n  Scan(1,Sec,0,0)\r\n    Battery(BattV)\r\n"
                  "    VoltSE(1,AirT,1,0.1,-40)\r\n    CallTable(Often)\r\n"
                  "    CallTable(Daily)\r\n  NextScan\r\nEndProg\r\n");
    program.close();
    TStationTools tools;
    tools.OnMapChanged = [&](QObject *, int) { log.append(QStringLiteral("map")); };
    tools.OnFileSent = [&](QObject *, const QString &station, int code) {
        log.append(QStringLiteral("sent %1 %2").arg(station).arg(code));
    };
    tools.SetServerConnection(&*connection);
    ASSERT_TRUE(waitFor([&] { return log.contains(QStringLiteral("map")); }));
    const QSet<QString> declared {QStringLiteral("Often"), QStringLiteral("Daily")};
    // The names the summary's lines of a kind give the tables.
    const auto named = [&](const QString &label) {
        QSet<QString> names;
        for (const QString &line : lines())
            if (line.startsWith(label))
                names.insert(line.mid(label.size()).section(QStringLiteral(": "), 0, 0));
        return names;
    };
    for (const char *station :
        {"QL95_Field", "QL7XTD_Pump", "QL1_Orchard", "QL60_Ridge", "QL40_Meadow"}) {
        SCOPED_TRACE(station);
        ASSERT_TRUE(tools.SendProgramToStation(QLatin1String(station), path));
        ASSERT_TRUE(waitFor(
            [&] { return log.contains(QStringLiteral("sent %1 0").arg(QLatin1String(station))); },
            20000))
            << log.join(", ").toStdString();
        open(QLatin1String(station));
        ASSERT_TRUE(waitForSummary(QStringLiteral("Days until full for Daily: ")));
        EXPECT_EQ(named(QStringLiteral("Records in memory of ")), declared)
            << summary().toStdString();
        EXPECT_EQ(named(QStringLiteral("Days until full for ")), declared);
        EXPECT_EQ(lines().removeDuplicates(), 0);
        // The fill times list the program's data tables, a card's copies apart, and where they
        // read the definitions, the logger's own tables of one record beside them (its public
        // values, its status, the ports and flags of the oldest family).
        QSet<QString> rows;
        ASSERT_TRUE(waitFor([&] {
            rows.clear();
            for (const TTableFillInfo &row : form()->FormTableFill->rows())
                rows.insert(row.tableName.startsWith(QLatin1String("CRD:")) ? row.tableName.mid(4)
                                                                            : row.tableName);
            return rows.contains(declared);
        })) << QStringList(rows.begin(), rows.end()).join(',').toStdString();
        EXPECT_TRUE(QSet<QString>({"Often", "Daily", "Public", "Status", "Inlocs"}).contains(rows))
            << QStringList(rows.begin(), rows.end()).join(',').toStdString();
        dialog.reset();
    }
    tools.SetServerConnection(nullptr);
}
