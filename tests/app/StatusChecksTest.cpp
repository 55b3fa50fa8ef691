// The main window's status checks against the stand-in: on connect, on the interval (never
// shorter than a second), after a program send, the user's "&Status Table..." look, and the shared
// folder of the summary files registered as an installation would.
#include "app/status/FormStatus.h"
#include "app/status/FormStatusSummary.h"
#include "app/status/StatusDialog.h"
#include "client/collector/DataCollector.h"
#include "controls/TimedMessage.h"
#include "platform/IniFile.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/app/TimedMessageText.h"
#include "tests/client/StandInStations.h"
#include "tools/filecontrol/FileControlDialog.h"
#include "tools/filecontrol/FileControlForm.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace {

// The registry key under which the main window keeps the shared folder, in the value named below.
const QString MakerKey = QStringLiteral("SOFTWARE\\Velmorr");
const QString SharedAppLib = QStringLiteral("SharedAppLib");

class StatusChecksTest : public MainWindowFixture
{
protected:
    // The tests call this before start(), so the options file is in place when the main window
    // starts. The folder is made first because the file needs it.
    void options(bool onConnect, bool onInterval, int interval)
    {
        ASSERT_TRUE(QDir().mkpath(work.file("sys/inifiles")));
        TIniFile ini(work.file("sys/inifiles/ORVANE.ini"));
        ini.update([&] {
            ini.writeBool("Options", "StatusOnConnect", onConnect);
            ini.writeBool("Options", "StatusOnInterval", onInterval);
            ini.writeInteger("Options", "StatusInterval", interval);
        });
    }

    // A failed ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test as well.
    void connectTo(const QString &logger)
    {
        ASSERT_NO_FATAL_FAILURE(select(logger));
        form->connectLogger(false);
        ASSERT_TRUE(waitFor([&] { return form->ConnState() == csConnected; }, 15000));
    }

    // Null as long as the status dialog has no form, so waits have to test it before using it.
    TFormStatus *window() const { return form->StatusDialog->form(); }

    // Where the checks stand, for a wait on them that failed to say why.
    std::string checkState() const
    {
        QString state = QStringLiteral("connection %1, check timer %2, ")
                            .arg(int(form->ConnState()))
                            .arg(form->StatusCheckTimer->isActive() ? "on" : "off");
        if (!window())
            state += QStringLiteral("no status window");
        else
            state += QStringLiteral("status window %1, summary: %2")
                         .arg(window()->isVisible() ? "shown" : "hidden",
                             window()->FormStatusSummary->shownText());
        return (state + QStringLiteral("; messages: ") + boxes.join(" | ")).toStdString();
    }

    // While there is no window, shownText is handed a null pointer instead of a member of a window
    // that does not exist.
    QString timedMessage() const { return shownText(window() ? window()->TimedMessage : nullptr); }
};

} // namespace

TEST_F(StatusChecksTest, TheSharedFolderIsRegisteredAsAnInstallationWould)
{
    const QString shipped = QCoreApplication::applicationDirPath() + "/SharedAppLib";
    const struct
    {
        // No value means that the registry entry is absent, which is a different case from one
        // that holds a blank.
        std::optional<QString> before;
        QString after;
    } cases[] = {{std::nullopt, shipped}, {QString(" "), shipped}, {"/opt/shared", "/opt/shared"}};
    for (const auto &c : cases) {
        // The form made for the previous case may have written the entry, so each case starts by
        // deleting it.
        Registry::deleteValue(Registry::LocalMachine, MakerKey, SharedAppLib);
        if (c.before) {
            ASSERT_TRUE(
                Registry::writeString(Registry::LocalMachine, MakerKey, SharedAppLib, *c.before));
        }
        // Constructing the form is enough to register the folder; it is neither started nor shown.
        // An absent or blank entry gets the folder beside the program, while "/opt/shared" is left
        // as it is.
        form = std::make_unique<TFormMain>(arguments());
        EXPECT_EQ(Registry::readString(Registry::LocalMachine, MakerKey, SharedAppLib), c.after)
            << (c.before ? c.before->toStdString() : "none");
        form.reset();
    }
}

// Writes an error count into the logger first, so that the check made on connecting has something
// to find, then follows the timer: off while the window is open, running again after it closes.
TEST_F(StatusChecksTest, ACheckOnConnectWithErrorsOpensTheWindowAndTheIntervalFollowsItsClose)
{
    // A hand-edited interval of 0 would check without pause.
    options(true, true, 0);
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(form->statusInterval(), 1000);
    ASSERT_NO_FATAL_FAILURE(select(Field));
    // Zero stands for no answer yet; the handler below replaces it with the outcome, and 1 is the
    // one expected.
    int set = 0;
    form->DataCollector->OnVariableSet = [&](QObject *, const QString &, const QString &,
                                             const QString &, int outcome) { set = outcome; };
    // The value can be written once the table definitions are known.
    ASSERT_TRUE(waitFor(
        [&] {
            return form->DataCollector->SetVariable(Field, "Status", "WatchdogErrors", "", 3.0);
        },
        10000));
    // SetVariable returning true only means that the request was taken; its outcome arrives later
    // through OnVariableSet.
    ASSERT_TRUE(waitFor([&] { return set != 0; }, 10000));
    ASSERT_EQ(set, 1);

    ASSERT_NO_FATAL_FAILURE(connectTo(Field));
    ASSERT_TRUE(waitFor([&] { return !timedMessage().isEmpty(); }, 20000)) << checkState();
    // The 3 is the value written above, so the message is shown to come from the logger's own
    // status table.
    EXPECT_TRUE(
        timedMessage().startsWith("The following error(s) were found:\r\nWatchdog errors: 3"))
        << timedMessage().toStdString();
    EXPECT_TRUE(window()->isVisible());
    EXPECT_FALSE(form->StatusCheckTimer->isActive());

    window()->close();
    ASSERT_TRUE(waitFor([&] { return form->StatusCheckTimer->isActive(); }));
    EXPECT_EQ(form->StatusCheckTimer->interval(), 1000);
    // The next check comes on its own and finds the errors again.
    EXPECT_TRUE(waitFor([&] { return window() && window()->isVisible(); }, 20000)) << checkState();
}

TEST_F(StatusChecksTest, ACheckWithoutErrorsShowsNothingAndAUserLookShowsTheWindow)
{
    // The interval option is off, so the 60000 must have no effect; the timer is checked for that
    // below.
    options(true, false, 60000);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(connectTo(Field));
    bool shown = false;
    // Waits for the check to begin first. Otherwise the next wait, for Showing() to be false,
    // could succeed before any check had started.
    ASSERT_TRUE(waitFor([&] { return form->StatusDialog->Showing(); }));
    ASSERT_TRUE(waitFor(
        [&] {
            // Remembers a window seen at any poll, so one that opened and closed again during the
            // check still counts.
            shown = shown || (window() && window()->isVisible());
            return !form->StatusDialog->Showing();
        },
        20000));
    EXPECT_FALSE(shown);
    // Without the interval nothing follows.
    EXPECT_FALSE(form->StatusCheckTimer->isActive());

    // The user's look, through each of the window's tabs and a refresh, never holds up the
    // user-interface thread.
    QAction *look = form->findChild<QAction *>("miStatusTable");
    ASSERT_TRUE(look->isEnabled());
    // Restarts the measurement, so delays from starting and connecting do not count against the
    // user's look.
    watchdog.reset();
    look->trigger();
    ASSERT_TRUE(waitFor([&] { return window() && window()->isVisible(); }, 15000));
    const auto summary = [&] { return window()->FormStatusSummary->shownText(); };
    ASSERT_TRUE(waitFor([&] { return summary().contains("Station name: " + Field); }, 15000));
    ASSERT_EQ(window()->PC->count(), 3);
    // Visits the other two tabs and ends on the first, with 300 ms of event handling at each so
    // that its work falls within the measured time.
    for (int tab : {1, 2, 0}) {
        window()->PC->setCurrentIndex(tab);
        runEventsFor(300);
    }
    window()->BtnRefresh->click();
    ASSERT_TRUE(waitFor([&] { return !window()->polling(); }, 15000));
    EXPECT_LT(watchdog.longest(), StallWatchdog::BudgetMs)
        << "milliseconds without the user-interface thread";
    // Disconnecting closes it.
    form->actConnect->trigger();
    EXPECT_TRUE(waitFor([&] { return !form->StatusDialog->Showing(); }));
    EXPECT_FALSE(look->isEnabled());
}

// An array-based logger has no status table: no check is made and the timer stays off.
TEST_F(StatusChecksTest, OnlyTableLoggersAreChecked)
{
    // Both checks are switched on, so their absence below must come from the kind of logger and
    // not from the options.
    options(true, true, 5000);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(connectTo("QL5_Weir"));
    // Asks for a check directly, with a zero and a nonzero argument; neither may open the dialog
    // or start the timer.
    form->checkLoggerStatus(0);
    form->checkLoggerStatus(2000);
    EXPECT_FALSE(form->StatusDialog->Showing());
    EXPECT_FALSE(form->StatusCheckTimer->isActive());
    EXPECT_FALSE(form->findChild<QAction *>("miStatusTable")->isEnabled());
}

TEST_F(StatusChecksTest, FileControlOpensForTheConnectedLoggerAndAProgramCompiledThereIsChecked)
{
    ASSERT_NO_FATAL_FAILURE(start());
    QAction *fileControl = form->findChild<QAction *>("miFileControl");
    EXPECT_FALSE(fileControl->isEnabled());
    ASSERT_NO_FATAL_FAILURE(connectTo(Field));
    ASSERT_TRUE(fileControl->isEnabled());
    fileControl->trigger();
    ASSERT_TRUE(form->FileControlDialog->form());
    EXPECT_TRUE(form->FileControlDialog->form()->isVisible());

    // Raises the event directly instead of compiling a program in the window. The check it brings
    // is not immediate: the timer is set to 5000 ms.
    form->FileControlDialog->OnProgramCompiled(form->FileControlDialog);
    EXPECT_TRUE(form->StatusCheckTimer->isActive());
    EXPECT_EQ(form->StatusCheckTimer->interval(), 5000);

    form->actConnect->trigger();
    // Disconnecting hides the window but keeps its form, which is why form() can still be used
    // here. The check that was waiting on the timer is dropped too.
    EXPECT_FALSE(form->FileControlDialog->form()->isVisible());
    EXPECT_FALSE(form->StatusCheckTimer->isActive());
    EXPECT_FALSE(fileControl->isEnabled());
}
