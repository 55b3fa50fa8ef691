// The wizard's pages that talk to the datalogger, against the stand-in: the communication test
// and the road of a failed link, the clock, the program, the logger's own station name, and the
// collection schedule written at Finish.
#include "tests/tools/WizardFixture.h"

#include "client/areas/CollectAreaManager.h"
#include "client/station/StationTools.h"
#include "controls/TimedMessage.h"
#include "controls/VmrIntervalPicker.h"
#include "controls/VmrNumberEdit.h"
#include "platform/CommonDialogs.h"
#include "tools/RemoteFileDialog.h"
#include "tools/commfailed/CommFailedDialog.h"
#include "tools/wizard/FormStationNameChange.h"
#include "tools/zorvik/FormZorvikFound.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

namespace {

// Drives the wizard's form by its own buttons and reads back the active page, the message texts
// gathered in boxes and the state kept by the server. A test first sets how the simulated station
// answers, then clicks, then waits, because connecting, sending and reading end some time after
// the click. What must already be true when a click returns is checked without a wait. Where a
// test shows that nothing more happens, it lets events run for a while before it counts the boxes.
class WizardLinkPagesTest : public WizardFixture
{
protected:
    void SetUp() override
    {
        // The fixture is set up first. The hook reads chosenFile when a file is asked for, not
        // now, so a test can choose another file between two clicks.
        WizardFixture::SetUp();
        TCommonDialogs::FileAnswerHook
            = [this](const TCommonDialogs::FileRequest &) { return chosenFile; };
    }
    void TearDown() override
    {
        // The hook outlives a single test and holds this object, so it has to be emptied before
        // the object goes, or a later file request would reach a destroyed test.
        TCommonDialogs::FileAnswerHook = nullptr;
        WizardFixture::TearDown();
    }

    // An edit of the seeded station, on the communication test page.
    void onTestPage(const QString &station)
    {
        // A failed ASSERT leaves only this helper, not the test that called it, so a test can
        // report further failures after the first one here.
        ASSERT_TRUE(start(cpChange, station));
        form()->JumpToPage(TFormZephWizard::pgConnect, true);
        ASSERT_TRUE(waitFor([&] { return form()->activePage() == TFormZephWizard::pgConnect; }))
            << boxes.join('\n').toStdString();
    }

    // The logger that answers on the station's path is another one.
    void otherLogger(const QString &station, TDeviceTypeId model, quint16 address = 0)
    {
        // The callback runs later, when the station is used, so it copies the model and address
        // instead of referring to this call's arguments. An address of 0, the default, is for the
        // tests that are about the model alone.
        server.state().station(
            station, [=](commserver::TSimStation &s, const commserver::TSimDevice &) {
                s.failure = commserver::TSimFailure::OtherLogger;
                s.foundModel = model;
                s.foundAddress = address;
                return false;
            });
    }

    bool failureDialogShown()
    {
        // Form() can be null as long as no failure dialog has been made. Null and hidden both
        // count as not shown.
        TFormCommFailed *failed = form()->CommFailedDialog()->Form();
        return failed && failed->isVisible();
    }

    // Waits for the attempt's message to go and the window to be usable again.
    testing::AssertionResult attemptEnded()
    {
        // Both conditions are needed: with the message gone but the window still disabled, the
        // next click on a button would do nothing. The 10 seconds are an upper limit, and the wait
        // ends as soon as both hold.
        return waitFor(
            [&] { return !form()->TimedMessage()->getShowing() && form()->isEnabled(); }, 10000);
    }

    // The path given as the answer to a file dialog. It is empty until a test sets it.
    QString chosenFile;
};

TEST_F(WizardLinkPagesTest, TheCommunicationTestConnectsAndTheClockIsReadWhileOnItsPage)
{
    onTestPage(QStringLiteral("QL95_Field"));
    form()->BtnNext->click();
    // No wait stands between the click and these two checks, so the message and the disabled
    // window have to come from the click itself. A window left enabled would let the user start a
    // second attempt during the first.
    EXPECT_TRUE(form()->TimedMessage()->getShowing());
    EXPECT_FALSE(form()->isEnabled());
    ASSERT_TRUE(
        waitFor([&] { return form()->activePage() == TFormZephWizard::pgCommTestSucceed; }, 10000))
        << boxes.join('\n').toStdString();
    EXPECT_TRUE(form()->connected());
    EXPECT_TRUE(form()->LblConnectTime->isVisibleTo(form()));

    form()->BtnNext->click();
    ASSERT_EQ(form()->activePage(), TFormZephWizard::pgClock);
    // The click changes the page at once, but the station's time has to come from the logger, so
    // its field is waited for. The computer's own time must be there by then too.
    ASSERT_TRUE(waitFor([&] { return !form()->EditStationTime->text().isEmpty(); }, 3000))
        << "the clock timer checks the clock";
    EXPECT_FALSE(form()->EditPCTime->text().isEmpty());
    EXPECT_GE(form()->connectTime(), 1u);

    // Two steps back from the clock end on the communication test page, although the link is
    // already up.
    form()->BtnPrevious->click();
    form()->BtnPrevious->click();
    EXPECT_EQ(form()->activePage(), TFormZephWizard::pgConnect);
}

TEST_F(WizardLinkPagesTest, FailedLinksEndOnTheFailurePageOrWithWhatWasFound)
{
    // failureText must equal the label in full, while box is just the start of the first message,
    // since the rest names what was found. An empty box means that the message is not checked.
    // dialog says whether the failure dialog has to be visible at the end.
    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        const char *failureText;
        const char *box;
        bool dialog;
    };
    const QString station = QStringLiteral("QL5_Weir");
    const Case cases[] = {
        {"unreachable", [&] { failStation(station, commserver::TSimFailure::Unreachable); },
            "Unable to connect to the datalogger. Unable to communicate with the datalogger.", "",
            true},
        {"security code", [&] { failStation(station, commserver::TSimFailure::WrongSecurityCode); },
            "Unable to connect to the datalogger. Invalid security code.", "", true},
        {"another model", [&] { otherLogger(station, ldiQL95); },
            "Unable to connect to the datalogger. ",
            "The attempt to communicate with QL5_Weir failed, but \r\na ", false},
    };
    onTestPage(station);
    // All cases run in one wizard, so each starts from the state the previous one left: the first
    // from the test page, the later ones from the failure page.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // Cleared so that the first entry in boxes belongs to this case and not to an earlier one.
        boxes.clear();
        // From the second case on, the wizard stands on the failure page, where Next follows the
        // chosen radio button. Testing again has to be chosen there, or Next would not start an
        // attempt.
        if (form()->activePage() == TFormZephWizard::pgConnectFailed)
            form()->RBYesTestAgain->setChecked(true);
        form()->BtnNext->click();
        ASSERT_TRUE(attemptEnded());
        EXPECT_EQ(form()->activePage(), TFormZephWizard::pgConnectFailed);
        EXPECT_EQ(form()->LblConnectFailed->text(), QLatin1String(c.failureText));
        EXPECT_FALSE(form()->connected());
        EXPECT_EQ(failureDialogShown(), c.dialog);
        if (*c.box) {
            EXPECT_TRUE(boxes.value(0).startsWith(QLatin1String(c.box)))
                << boxes.join('\n').toStdString();
        }
        // The dialog stays open after a failed case. If it were not hidden here, the last case,
        // which expects no dialog, would find the one left by the security code case.
        if (form()->CommFailedDialog()->Form())
            form()->CommFailedDialog()->Form()->hide();
    }
    form()->BtnPrevious->click();
    EXPECT_EQ(form()->activePage(), TFormZephWizard::pgSummary) << "back past the test page";
}

TEST_F(WizardLinkPagesTest, TheRightLoggerFoundRetriesOnceAndThenSaysWhatItFound)
{
    onTestPage(QStringLiteral("QL5_Weir"));
    // The model found is the one the station is set up as, and no other address is given, so there
    // is nothing to correct in the station's settings.
    otherLogger(QStringLiteral("QL5_Weir"), ldiQL5);
    form()->BtnNext->click();
    ASSERT_TRUE(attemptEnded());
    EXPECT_EQ(form()->closeCode(), TFormZephWizard::OtherLoggerFound);
    // A count of exactly 1 shows that the message is not repeated for the second attempt. The
    // message takes the place of the failure dialog, which must stay hidden, though the wizard
    // still ends on the failure page.
    EXPECT_EQ(boxesWith("a " + TTessaroDevice::GetDeviceTypeName(ldiQL5) + " was found."), 1)
        << boxes.join('\n').toStdString();
    EXPECT_FALSE(failureDialogShown());
    EXPECT_EQ(form()->activePage(), TFormZephWizard::pgConnectFailed);
}

TEST_F(WizardLinkPagesTest, APacketNetworkLoggerAtAnotherAddressIsOfferedAndReachedOnceApplied)
{
    const QString station = QStringLiteral("QL60_Ridge");
    onTestPage(station);
    // The station is set up with address 107 and the logger answers at 108, so 108 is the one
    // address worth offering.
    otherLogger(station, ldiQL60, 108);
    TFormZorvikFound *found = form()->FormZorvikFound();
    // Reads the list anew at each call, so it has to be called after the window with the addresses
    // is shown and filled.
    const auto offered = [&] {
        QStringList addresses;
        for (int i = 0; i < found->cbZorvik->count(); ++i)
            addresses << found->cbZorvik->itemText(i);
        return addresses;
    };

    // Declined: the failure as any failed link ends.
    form()->BtnNext->click();
    ASSERT_TRUE(waitFor([&] { return found->isVisible(); }, 10000))
        << boxes.join('\n').toStdString();
    EXPECT_EQ(form()->closeCode(), TFormZephWizard::FoundAddressesShown);
    EXPECT_EQ(offered(), QStringList {"108"}) << "neither the station's own nor the server's";
    EXPECT_EQ(found->cbZorvik->currentIndex(), 0);
    // While the addresses are offered, the wizard is already on the failure page but disabled, and
    // the failure dialog is held back until the user has answered.
    EXPECT_FALSE(form()->isEnabled());
    EXPECT_EQ(form()->activePage(), TFormZephWizard::pgConnectFailed);
    EXPECT_FALSE(failureDialogShown());
    // Declining enables the wizard again and lets the held back dialog appear with the same text
    // as the page. The station must keep address 107, as checked below.
    found->Button1->click();
    EXPECT_TRUE(form()->isEnabled());
    ASSERT_TRUE(failureDialogShown());
    EXPECT_EQ(
        form()->CommFailedDialog()->Form()->stErrMsg->text(), form()->LblConnectFailed->text());
    form()->CommFailedDialog()->Form()->hide();
    EXPECT_EQ(form()->DeviceSettings()->GetZorvikNodeIdentifier(station), 107u);

    // Applied: the path takes the address and the test runs again along it.
    form()->RBYesTestAgain->setChecked(true);
    form()->BtnNext->click();
    ASSERT_TRUE(waitFor([&] { return found->isVisible(); }, 10000));
    // Applying writes 108 into the station's path and starts another test without a further click.
    // The wait is longer here, 15 seconds, because it covers both the change and the new
    // connection.
    found->BtnApply->click();
    ASSERT_TRUE(
        waitFor([&] { return form()->activePage() == TFormZephWizard::pgCommTestSucceed; }, 15000))
        << boxes.join('\n').toStdString();
    EXPECT_TRUE(form()->connected());
    EXPECT_EQ(form()->DeviceSettings()->GetZorvikNodeIdentifier(station), 108u);
    // The last two visited pages show that the wizard went straight from the failure page to the
    // success page and did not stop on the test page in between.
    EXPECT_EQ(form()->visitedPages().mid(form()->visitedPages().size() - 2),
        (QList<int> {TFormZephWizard::pgConnectFailed, TFormZephWizard::pgCommTestSucceed}));
    EXPECT_FALSE(failureDialogShown());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

TEST_F(WizardLinkPagesTest, CancelOnTheWaitingMessageShowsNoFailure)
{
    onTestPage(QStringLiteral("QL5_Weir"));
    // A busy station keeps the attempt from succeeding before the cancel arrives.
    failStation(QStringLiteral("QL5_Weir"), commserver::TSimFailure::Busy);
    form()->BtnNext->click();
    ASSERT_TRUE(form()->TimedMessage()->getShowing());
    // The signal is sent directly in place of a click on the message's button, so the wizard's
    // answer to Cancel is tested without looking for that button.
    emit form()->TimedMessage()->buttonClicked(QDialogButtonBox::Cancel);
    ASSERT_TRUE(attemptEnded());
    // A result of the abandoned attempt could still come in after the window is usable. These 300
    // ms give it time to show a dialog or box, which the checks below would then catch.
    runEventsFor(300);
    EXPECT_EQ(form()->closeCode(), TFormZephWizard::CancelledByUser);
    // A cancel leaves the wizard on the test page, where a failed link would have moved it to the
    // failure page.
    EXPECT_EQ(form()->activePage(), TFormZephWizard::pgConnect);
    EXPECT_FALSE(failureDialogShown());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    EXPECT_FALSE(form()->connected());
}

TEST_F(WizardLinkPagesTest, TheLoggersStationNameIsReadChangedAndAFailedChangeIsUndone)
{
    // The option is set before the wizard starts. The row with the logger's station name is
    // expected on the program page because of it.
    dialog->SetIncludeInternalStationName(true);
    ASSERT_TRUE(start(cpChange, QStringLiteral("QL95_Field")));
    form()->JumpToPage(TFormZephWizard::pgProgram, true);
    ASSERT_TRUE(waitFor([&] { return form()->activePage() == TFormZephWizard::pgProgram; }));
    ASSERT_TRUE(form()->StationNameRow->isVisibleTo(form()));
    // One button has two uses: it reads the name while the field is empty, and once a name has
    // been read it becomes the button that applies a change.
    EXPECT_EQ(form()->BtnStationName->text(), "Get");
    form()->BtnStationName->click();
    ASSERT_TRUE(waitFor([&] { return !form()->EditStationName->text().isEmpty(); }, 10000))
        << boxes.join('\n').toStdString();
    const QString reported = form()->EditStationName->text();
    EXPECT_EQ(form()->BtnStationName->text(), "Apply");

    // The warning is answered while the click on the name button is still running, so the answer
    // has to be arranged before that click. The timer looks through the open windows every 5 ms
    // until it finds the visible warning, then presses the wanted button. Each call answers one
    // warning, so it is needed again before every change.
    const auto answerWarning = [](bool continueIt) {
        auto *timer = new QTimer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, continueIt] {
            for (QWidget *window : QApplication::topLevelWidgets())
                if (auto *warning = qobject_cast<TFormStationNameChange *>(window);
                    warning && warning->isVisible()) {
                    // The timer is stopped before the button is pressed, so it cannot fire again
                    // for the same warning while the press is being handled. It has no parent and
                    // therefore deletes itself.
                    timer->stop();
                    timer->deleteLater();
                    (continueIt ? warning->BtnContinue : warning->BtnCancel)->click();
                }
        });
        timer->start();
    };
    form()->EditStationName->setText(QStringLiteral("Upper"));
    answerWarning(false);
    form()->BtnStationName->click();
    // Checked directly after the click: Cancel puts back the name read from the logger without any
    // exchange with it.
    EXPECT_EQ(form()->EditStationName->text(), reported) << "Cancel keeps the name";

    form()->EditStationName->setText(QStringLiteral("Upper"));
    answerWarning(true);
    form()->BtnStationName->click();
    // The field is enabled again when the change has ended, so the name is compared after that and
    // not while the change is still on its way.
    ASSERT_TRUE(waitFor([&] { return form()->EditStationName->isEnabled(); }));
    EXPECT_EQ(form()->EditStationName->text(), "Upper");
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();

    failStation(QStringLiteral("QL95_Field"), commserver::TSimFailure::Busy);
    form()->EditStationName->setText(QStringLiteral("Lower"));
    answerWarning(true);
    form()->BtnStationName->click();
    ASSERT_TRUE(waitFor([&] { return boxes.contains("Error Setting StationName"); }, 10000));
    // The name falls back to the last one the logger accepted, Upper, and not to the one first
    // read from it. This shows that a successful change also renews the name kept for undoing.
    EXPECT_EQ(form()->EditStationName->text(), "Upper");
}

TEST_F(WizardLinkPagesTest, ASentProgramShowsTheCompileResultsAndAFailedCompileItsBox)
{
    ASSERT_TRUE(start(cpChange, QStringLiteral("QL95_Field")));
    form()->JumpToPage(TFormZephWizard::pgProgram, true);
    ASSERT_TRUE(waitFor([&] { return form()->activePage() == TFormZephWizard::pgProgram; }));
    chosenFile = local("good.dld", "BeginProg\nScan(1,Sec)\nNextScan\nEndProg\n");
    form()->BtnSendProgram->click();
    // The question is already in boxes when the click returns, so both the choice of file and the
    // warning of lost data happen inside the click, before anything is sent.
    EXPECT_EQ(boxes.value(0),
        "Data for this datalogger will be lost.\r\nAre you sure you wish to proceed?");
    ASSERT_TRUE(waitFor([&] { return boxesWith("The program was successfully sent") == 1; }, 15000))
        << boxes.join('\n').toStdString();
    EXPECT_TRUE(form()->isEnabled());

    boxes.clear();
    // The word ERROR in the program is what makes the simulated logger refuse to compile it.
    chosenFile = local("bad.dld", "BeginProg\nERROR\nEndProg\n");
    form()->BtnSendProgram->click();
    ASSERT_TRUE(waitFor([&] { return boxesWith("could not compile the program") == 1; }, 15000))
        << boxes.join('\n').toStdString();
    // The wait above ends with the first compile message. These 200 ms let a second copy, or a
    // wrong message of success, arrive before the boxes are counted.
    runEventsFor(200);
    EXPECT_EQ(boxesWith("could not compile the program"), 1);
    EXPECT_EQ(boxesWith("successfully"), 0) << "the compile box alone tells of the failure";

    boxes.clear();
    chosenFile = local("os.obj", "binary");
    // A box that contains a text listed in refuse is answered with No. Here that is the question
    // asked for an operating system file, which comes before the warning of lost data, so refusing
    // it leaves one box in all.
    refuse = {"Operating System"};
    form()->BtnSendProgram->click();
    EXPECT_TRUE(
        boxes.value(0).endsWith("              Do you wish to proceed with sending the file?"));
    runEventsFor(200);
    EXPECT_EQ(boxes.size(), 1) << "No sends nothing";
}

TEST_F(WizardLinkPagesTest, ThePacketNetworkModelIsWarnedThatItsCardIsCleared)
{
    ASSERT_TRUE(start(cpChange, QStringLiteral("QL60_Ridge")));
    form()->JumpToPage(TFormZephWizard::pgProgram, true);
    ASSERT_TRUE(waitFor([&] { return form()->activePage() == TFormZephWizard::pgProgram; }));
    chosenFile = local("ridge.dld", "BeginProg\nEndProg\n");
    refuse = {"will be lost"};
    form()->BtnSendProgram->click();
    // The whole list is compared, so the longer warning for this model must come alone and not in
    // addition to the general one.
    EXPECT_EQ(boxes,
        QStringList {"Data for this station will be lost!\r\nAll data files on the logger and its "
                     "memory storage card will be deleted.\r\nAre you sure you wish to proceed?"});
    runEventsFor(200);
    // The wizard came to this page without a connection. It is still unconnected after the
    // refusal, so the question is asked before the link is opened.
    EXPECT_FALSE(form()->connected()) << "No sends nothing";
}

TEST_F(WizardLinkPagesTest, GettingTableDefinitionsWhileDisconnectedConnectsAndThenUpdates)
{
    dialog->SetIncludeSchedColl(true);
    ASSERT_TRUE(start(cpChange, QStringLiteral("QL95_Field")));
    form()->JumpToPage(TFormZephWizard::pgTables, true);
    ASSERT_TRUE(waitFor([&] { return form()->activePage() == TFormZephWizard::pgTables; }));
    // The test has a meaning only if the button starts without a link, so this is made sure of
    // first.
    ASSERT_FALSE(form()->connected());
    form()->BtnGetTableDefs->click();
    // One click covers two steps, connecting and updating, hence the long limit. The first box to
    // appear has to be the final one: the connection made on the way shows no box of its own.
    ASSERT_TRUE(waitFor([&] { return !boxes.isEmpty(); }, 15000));
    EXPECT_EQ(boxes, QStringList {"The table definitions were updated."});
    EXPECT_TRUE(form()->connected());
    EXPECT_TRUE(form()->isEnabled());
}

TEST_F(WizardLinkPagesTest, ALoggerThatFallsSilentIsGivenUpWithinTheLimitAndTheWindowStaysUsable)
{
    dialog->SetIncludeSchedColl(true);
    ASSERT_TRUE(start(cpChange, QStringLiteral("QL95_Field")));
    // The wizard's own limit is shortened to 2 seconds so that the test needn't sit through the
    // normal one. It is set before the clicks that depend on it.
    form()->WaitLimitMs = 2000;
    failStation(QStringLiteral("QL95_Field"), commserver::TSimFailure::Silent);
    chosenFile = local("good.dld", "BeginProg\nScan(1,Sec)\nNextScan\nEndProg\n");
    struct Case
    {
        const char *name;
        int page;
        QPushButton *button;
        const char *message;
    };
    const Case cases[] = {
        {"program send", TFormZephWizard::pgProgram, form()->BtnSendProgram,
            "The server did not answer the program send."},
        {"table update", TFormZephWizard::pgTables, form()->BtnGetTableDefs,
            "The server did not answer the table definitions update."},
    };
    // Both cases share one wizard and one silent station, so the second also shows that the first
    // left the wizard in working order.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The second argument tells whether the jump goes forward, so it is worked out from the
        // page the wizard is on.
        form()->JumpToPage(c.page, c.page > form()->activePage());
        ASSERT_TRUE(waitFor([&] { return form()->activePage() == c.page; }));
        boxes.clear();
        QElapsedTimer waited;
        waited.start();
        c.button->click();
        ASSERT_TRUE(waitFor([&] { return boxesWith(c.message) == 1; }, 10000))
            << boxes.join('\n').toStdString();
        // The limit of 2 seconds plus generous room for the other steps. The wait above allows 10
        // seconds, so an answer that comes too late fails here with its time and not just as a
        // missing box.
        EXPECT_LT(waited.elapsed(), 8000);
        EXPECT_TRUE(form()->isEnabled());
        EXPECT_FALSE(form()->TimedMessage()->getShowing());
        runEventsFor(200);
        // The program send first asks whether the data may be lost, so it ends with two boxes, the
        // question and the failure. The table update asks nothing and ends with one.
        EXPECT_EQ(boxes.size(), c.page == TFormZephWizard::pgProgram ? 2 : 1)
            << boxes.join('\n').toStdString();
    }
    EXPECT_TRUE(form()->connected()) << "the link itself still answers";
}

TEST_F(WizardLinkPagesTest, TheScheduleIsWrittenAtFinishAndCappedToWhatTheSettingHolds)
{
    dialog->SetIncludeSchedColl(true);
    ASSERT_TRUE(start(cpChange, QStringLiteral("QL5_Weir")));
    form()->JumpToPage(TFormZephWizard::pgSchedule, true);
    ASSERT_TRUE(waitFor([&] { return form()->activePage() == TFormZephWizard::pgSchedule; }))
        << boxes.join('\n').toStdString();
    form()->ChkBoxSchedule->setChecked(true);
    // 99 days are 8,553,600,000 ms, more than 32 bits can hold, hence the 64-bit literal. The
    // picker cuts this to 4,294,967,295 ms, a little under 50 days, the largest value of an
    // unsigned 32-bit setting. Without the cap the number would wrap to a much shorter interval.
    form()->NormalIntervalPicker->setInterval(99LL * 86400000);
    EXPECT_EQ(form()->NormalIntervalPicker->getInterval(), 4294967295LL);
    form()->BtnNext->click();
    ASSERT_EQ(form()->activePage(), TFormZephWizard::pgRetries);
    form()->NumEditRetries->setValue(5);
    form()->PrimaryIntervalPicker->setInterval(120000);
    form()->BtnFinish->click();
    ASSERT_TRUE(waitFor([&] { return !form()->isVisible(); }));
    // The window closes before the server has reported the new schedule back, so the settings are
    // asked again until all four values match: the check box, the capped interval, the 5 retries
    // and the 2 minutes between them.
    EXPECT_TRUE(waitFor([&] {
        const TGXDPollSched now = form()->DeviceSettings()->GetCollectSchedule("QL5_Weir");
        return now.pollOn && now.pollInt == 4294967295u && now.primMaxRetryCnt == 5
            && now.primPollInt == 120000;
    }));
}

TEST_F(WizardLinkPagesTest, ABrowsedFileNameTakesTheChosenFiltersExtensionAndIsWrittenAtFinish)
{
    dialog->SetIncludeSchedColl(true);
    ASSERT_TRUE(start(cpChange, QStringLiteral("QL95_Field")));
    form()->JumpToPage(TFormZephWizard::pgTables, true);
    ASSERT_TRUE(waitFor([&] { return form()->activePage() == TFormZephWizard::pgTables; }));
    // The page is shown before its list of tables is filled, so the first row can be chosen only
    // after this wait.
    ASSERT_TRUE(waitFor([&] { return form()->clbTables->count() > 0; }, 10000));
    form()->clbTables->setCurrentRow(0);
    // Kept as a copy, because the list belongs to the wizard and the name is needed again after
    // Finish.
    const QString area = form()->clbTables->currentItem()->text();
    // A click runs the same handlers as a user's click, but it also toggles, so it is made only
    // when the box is not checked yet.
    if (!form()->cbTableScheduled->isChecked())
        form()->cbTableScheduled->click();
    ASSERT_TRUE(form()->cbTableScheduled->isChecked());
    form()->cbTableOption->setCurrentIndex(1);
    // Changing the index from code does not send activated, which Qt keeps for a user's choice.
    // The signal is sent by hand so that the form reacts and enables the browse button.
    emit form()->cbTableOption->activated(1);
    ASSERT_TRUE(form()->BtnTableBrowse->isEnabled());

    struct Case
    {
        int filter;
        const char *typed;
        const char *result;
    };
    // The four filters add .dat, .csv, .txt and .prn in this order to a name without an extension.
    // The last case has filter 1 but a typed .log, which has to stay: the result is north.log and
    // not north.log.csv.
    const Case cases[] = {
        {0, "north", "north.dat"},
        {1, "north", "north.csv"},
        {2, "north", "north.txt"},
        {3, "north", "north.prn"},
        {1, "north.log", "north.log"},
    };
    for (const Case &c : cases) {
        // The dialog runs inside the click on the browse button, so its answers are laid out
        // beforehand in two stages: when it is about to show, a second callback is set that waits
        // for the folder's listing and then picks the filter, types the name and presses Open. The
        // references it holds stay valid because the dialog is finished before this turn of the
        // loop ends.
        form()->RemoteFileDialog()->OnShowing = [&](TFormRemoteFileDialog &shown) {
            shown.OnListed = [&shown, &c, this] {
                shown.cbFilter->setCurrentIndex(c.filter);
                shown.EditFileName->setText(home.file(QLatin1String(c.typed)));
                shown.BtnOpen->click();
            };
        };
        form()->BtnTableBrowse->click();
        EXPECT_EQ(form()->EditTableFile->text(), home.file(QLatin1String(c.result))) << c.typed;
    }
    form()->BtnFinish->click();
    ASSERT_TRUE(waitFor([&] { return !form()->isVisible(); }));
    // Like the schedule, these values come back from the server after the window has closed. Index
    // 1 in the option list is stored as data file option 2, so the two numbers must not be mixed
    // up.
    EXPECT_TRUE(waitFor([&] {
        const TCollectAreaManager *areas = form()->CollectAreaManager();
        return areas->GetScheduleEnabled("QL95_Field", area)
            && areas->GetDataFileOption("QL95_Field", area) == 2;
    }));
}

} // namespace
