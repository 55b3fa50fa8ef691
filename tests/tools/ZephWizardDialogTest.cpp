// The set-up wizard's run as its owner sees it: the network lock taken before the window shows
// and given back after, the owner disabled meanwhile, and how the run ended.
#include "tests/tools/WizardFixture.h"

#include "controls/TimedMessage.h"
#include "controls/VmrNumberEdit.h"
#include "tests/client/FakeServerFixture.h"
#include "tests/client/OtherClient.h"

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QRadioButton>

namespace {

using ZephWizardDialogTest = WizardFixture;

TEST_F(ZephWizardDialogTest, ANewStationStartsOnTheIntroductionAndCancelGivesTheLockBack)
{
    dialog->Execute(cpAdd, home.path());
    // Execute() returns before the server has answered the lock request, so the owner is already
    // disabled while no window shows yet.
    EXPECT_FALSE(owner->isEnabled()) << "disabled until the lock is answered";
    ASSERT_TRUE(waitFor([&] { return form()->isVisible(); }));
    EXPECT_FALSE(owner->isEnabled());
    EXPECT_EQ(form()->activePage(), TFormZephWizard::pgIntro);
    EXPECT_EQ(form()->visitedPages(), QList<int> {0});
    EXPECT_FALSE(form()->BtnFinish->isEnabled());
    EXPECT_FALSE(form()->LblEditMode->isVisibleTo(form()));

    OtherClient other(server.state());
    other.lock();
    EXPECT_FALSE(other.granted()) << "the wizard holds the lock";

    form()->BtnCancel->click();
    EXPECT_FALSE(form()->isVisible());
    EXPECT_TRUE(owner->isEnabled());
    EXPECT_EQ(closes, (QList<Close> {{form()->stationName(), caCancel}}));
    // The release may reach the server after Cancel returns, so the other client asks again at
    // each poll until it is granted.
    ASSERT_TRUE(waitFor([&] {
        other.lock();
        return other.granted();
    })) << "the lock is given back";
}

TEST_F(ZephWizardDialogTest, AnEditStartsOnTheConnectionPageWithFinishAndClickableHeadings)
{
    ASSERT_TRUE(start(cpChange, QStringLiteral("QL5_Weir")));
    EXPECT_EQ(form()->activePage(), TFormZephWizard::pgConnection);
    // The introduction counts as visited though the edit opens on page 2, and page 1 is passed
    // over; that is why Previous leads to the introduction below.
    EXPECT_EQ(form()->visitedPages(), (QList<int> {0, 2}));
    EXPECT_EQ(form()->lgrType(), ldiQL5);
    EXPECT_EQ(form()->windowTitle(),
        "ZephSetup Wizard - QL5_Weir ( " + TTessaroDevice::GetDeviceTypeName(ldiQL5) + " )");
    EXPECT_TRUE(form()->BtnFinish->isEnabled());
    EXPECT_FALSE(form()->Headings[0]->toolTip().isEmpty());
    EXPECT_EQ(form()->GetGUIComType(), ctDirect) << "the station's path is shown";

    form()->BtnPrevious->click();
    EXPECT_EQ(form()->activePage(), TFormZephWizard::pgIntro);
    EXPECT_TRUE(form()->LblEditMode->isVisibleTo(form()));
}

TEST_F(ZephWizardDialogTest, ALockHeldElsewhereNamesItsHolderAndShowsNoWizard)
{
    OtherClient other(server.state());
    other.lock();
    ASSERT_TRUE(other.granted());

    dialog->Execute(cpAdd, home.path());
    // The owner enabled again marks the end of the attempt; by then the box must have been shown,
    // so the list is compared without a further wait.
    ASSERT_TRUE(waitFor([&] { return owner->isEnabled(); }));
    EXPECT_EQ(boxes,
        QStringList {
            "Unable to Edit the Network Map.The Network Map is currently locked by Zaver"});
    EXPECT_FALSE(form()->isVisible());
    EXPECT_TRUE(closes.isEmpty());
}

TEST_F(ZephWizardDialogTest, LosingTheServerWhileShowingCancelsTheRun)
{
    ASSERT_TRUE(start(cpAdd));
    server.stop();
    ASSERT_TRUE(waitFor([&] { return !form()->isVisible(); }));
    EXPECT_EQ(boxes.value(0),
        "Your connection to the server has been lost.\r\n"
        "Any edits made to the datalogger will be canceled.");
    EXPECT_EQ(closes.size(), 1);
    EXPECT_EQ(closes.value(0).action, caCancel);
    EXPECT_TRUE(owner->isEnabled());
}

TEST_F(ZephWizardDialogTest, HeadingsPreviousAndNextWalkTheEditAlongThePageOrder)
{
    dialog->SetIncludeSchedColl(true);
    ASSERT_TRUE(start(cpChange, QStringLiteral("QL5_Weir")));
    // Looks a heading up by its caption, hidden ones included. On a miss it records a failure and
    // hands back the first heading, since the callers use the pointer unchecked.
    const auto heading = [&](const QString &caption) -> QLabel * {
        for (QLabel *label : std::as_const(form()->Headings))
            if (label->text() == caption)
                return label;
        ADD_FAILURE() << caption.toStdString();
        return form()->Headings[0];
    };
    const auto click = [](QLabel *label) {
        // The release alone is sent, without a press, and the headings act on it. sendEvent()
        // delivers it before returning, so the event can live on the stack.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2),
            label->mapToGlobal(QPointF(2, 2)), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(label, &release);
    };
    // One step of a single walk: the cases share the form, so each starts from the history the one
    // before left, and their order matters.
    struct Case
    {
        const char *name;
        std::function<void()> act;
        // The pages on the way to the current one, which comes last. From {0, 2} the click on the
        // clock heading runs through 3, 12, 13 and 14 to 17; 15 is passed over, and so is 16, the
        // failure page. Previous drops 17 again, and 16 with it when the failure page lies before
        // it.
        QList<int> history;
    };
    // The station is array-based and connected directly.
    const Case cases[] = {
        {"a later section is reached through the path's apply",
            [&] { click(heading("Datalogger Clock")); }, {0, 2, 3, 12, 13, 14, 17}},
        {"Previous goes back along the history", [&] { form()->BtnPrevious->click(); },
            {0, 2, 3, 12, 13, 14}},
        {"an array-based logger's data files", [&] { click(heading("Data Files")); },
            {0, 2, 3, 12, 13, 14, 17, 18, 20}},
        {"an earlier section is reached at once", [&] { click(heading("Communication Setup")); },
            {0, 2}},
        {"the failure page", [&] { form()->JumpToPage(TFormZephWizard::pgConnectFailed, false); },
            {0, 2, 3, 12, 13, 14, 16}},
        {"Next from the failure page without a test",
            [&] {
                form()->RBNoTestAgain->setChecked(true);
                form()->BtnNext->click();
            },
            {0, 2, 3, 12, 13, 14, 16, 17}},
        {"Previous passes the failure page", [&] { form()->BtnPrevious->click(); },
            {0, 2, 3, 12, 13, 14}},
        {"Next without a test",
            [&] {
                form()->RBNoTest->setChecked(true);
                form()->BtnNext->click();
            },
            {0, 2, 3, 12, 13, 14, 17}},
    };
    for (const Case &c : cases) {
        c.act();
        // Polled, because a forward step may have to wait for the path's apply before the page
        // changes.
        ASSERT_TRUE(waitFor([&] { return form()->visitedPages() == c.history; }))
            << c.name << ": " << testing::PrintToString(form()->visitedPages());
        EXPECT_EQ(form()->activePage(), c.history.last()) << c.name;
        EXPECT_TRUE(form()->isEnabled()) << c.name;
    }

    // Without scheduled collection its sections are hidden and the program leads to the end.
    dialog->SetIncludeSchedColl(false);
    EXPECT_FALSE(heading("Data Files")->isVisibleTo(form()));
    EXPECT_FALSE(heading("Scheduled Collection")->isVisibleTo(form()));
    EXPECT_EQ(form()->GetNextPage(TFormZephWizard::pgProgram), TFormZephWizard::pgComplete);
}

TEST_F(ZephWizardDialogTest, AServerSilentDuringALinkAttemptOrAnApplyIsGivenUpWithinTheLimit)
{
    struct Case
    {
        const char *name;
        // Numbers of the messages the server leaves unanswered, set once the case has reached its
        // page.
        QSet<quint32> unanswered;
        int page;
        // A serial port the path moves to before Next, or none.
        const char *comPort;
        // The box expected, or empty when the failure is told on the page itself, by
        // LblConnectFailed.
        const char *message;
        int endPage;
    };
    const Case cases[] = {
        // The link (manage the link).
        {"link", {356}, TFormZephWizard::pgConnect, "", "", TFormZephWizard::pgConnectFailed},
        // The path moved to another port: the port added, the station moved, the old port
        // deleted.
        {"apply", {106, 112, 119}, TFormZephWizard::pgSettings, "ttyWAIT0",
            "The server did not answer the change of the communication path.",
            TFormZephWizard::pgSettings},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(start(cpChange, QStringLiteral("QL5_Weir")));
        // Well below the 6000 that the test waits for the form to come back, so the limit has time
        // to run out first.
        form()->WaitLimitMs = 1500;
        if (*c.comPort)
            form()->cbComports->setEditText(c.comPort);
        form()->JumpToPage(c.page, true);
        ASSERT_TRUE(waitFor([&] { return form()->activePage() == c.page; }));
        // Silence starts once the page is reached: earlier, the jump itself could be left hanging,
        // and the wait tested is the one that Next begins.
        server.state().setUnanswered(c.unanswered);
        boxes.clear();
        form()->BtnNext->click();
        EXPECT_FALSE(form()->isEnabled());
        ASSERT_TRUE(waitFor([&] { return form()->isEnabled(); }, 6000));
        EXPECT_EQ(form()->activePage(), c.endPage);
        EXPECT_FALSE(form()->TimedMessage()->getShowing());
        if (*c.message)
            EXPECT_EQ(boxes, QStringList {c.message});
        else
            EXPECT_EQ(form()->LblConnectFailed->text(),
                "Unable to connect to the datalogger. The server did not answer in time.");
        // Answers resume before Cancel, so that giving back the lock and starting the next case
        // meet a server that replies.
        server.state().setUnanswered({});
        form()->BtnCancel->click();
        ASSERT_FALSE(form()->isVisible());
        EXPECT_EQ(closes.last().action, caCancel);
        EXPECT_TRUE(owner->isEnabled());
    }
}

TEST_F(ZephWizardDialogTest, LosingTheServerDuringALinkAttemptEndsTheAttemptWithTheRun)
{
    ASSERT_TRUE(start(cpChange, QStringLiteral("QL5_Weir")));
    form()->JumpToPage(TFormZephWizard::pgConnect, true);
    ASSERT_TRUE(waitFor([&] { return form()->activePage() == TFormZephWizard::pgConnect; }));
    server.state().setUnanswered({356});
    form()->BtnNext->click();
    // Shows that the attempt is under way, so that stopping the server hits the wait for the link.
    ASSERT_TRUE(form()->TimedMessage()->getShowing());
    server.stop();
    ASSERT_TRUE(waitFor([&] { return !form()->isVisible(); }));
    EXPECT_FALSE(form()->TimedMessage()->getShowing());
    EXPECT_EQ(boxes,
        QStringList {"Your connection to the server has been lost.\r\n"
                     "Any edits made to the datalogger will be canceled."});
    EXPECT_TRUE(owner->isEnabled());
    // Leaves the ended attempt time to report on its own; one box in all is allowed.
    runEventsFor(300);
    EXPECT_EQ(boxes.size(), 1);
}

// A server that takes the request but never answers, or goes away meanwhile.
class ZephWizardSilentLockTest : public FakeServerFixture
{
protected:
    void SetUp() override
    {
        // Set before the dialog exists, so that a box is recorded and answered with Ok instead of
        // waiting for a user.
        TMessageBox::AnswerHook = [this](const TMessageBox::Request &request) {
            boxes.append(request.text);
            return QMessageBox::Ok;
        };
        dialog.emplace(&owner);
        dialog->SetServerConnection(&connection);
        connection.Connect();
        // The tests call Execute() almost at once, so the set-up goes on until the form's settings
        // have their server.
        ASSERT_TRUE(waitFor([&] { return form()->ServerSettings()->Server() != nullptr; }));
    }
    void TearDown() override
    {
        TMessageBox::AnswerHook = nullptr;
        // The dialog was given a pointer to the fixture's connection, so it goes before the base
        // class tears down.
        dialog.reset();
        FakeServerFixture::TearDown();
    }
    TFormZephWizard *form() { return dialog->form(); }

    // Declared before the dialog and so destroyed after it, since the dialog was given its
    // address.
    QWidget owner;
    std::optional<TZephWizardDialog> dialog;
    QStringList boxes;
};

TEST_F(ZephWizardSilentLockTest, NoAnswerWithinTheLimitEndsTheWaitWithAMessage)
{
    dialog->LockTimeoutMs = 200;
    dialog->Execute(cpAdd, work.path());
    EXPECT_FALSE(owner.isEnabled());
    ASSERT_TRUE(waitFor([&] { return owner.isEnabled(); }));
    EXPECT_EQ(
        boxes, QStringList {"The server did not answer the request to lock the network map."});
    EXPECT_FALSE(form()->isVisible());
}

TEST_F(ZephWizardSilentLockTest, ALostConnectionEndsTheWaitAtOnce)
{
    dialog->Execute(cpAdd, work.path());
    // The connection is dropped once request 901 has arrived, so the loss falls into the wait for
    // the lock. The message then tells that the loss, not the time limit, ended it.
    ASSERT_TRUE(server.waitForReceived(901, 1, 2000));
    server.dropConnections();
    ASSERT_TRUE(waitFor([&] { return owner.isEnabled(); }, 2000));
    EXPECT_EQ(boxes,
        QStringList {"The connection to the server was lost while locking the network map."});
}

} // namespace
