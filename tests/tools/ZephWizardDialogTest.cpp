// The set-up wizard's run as its owner sees it: the network lock taken before the window shows
// and given back after, the owner disabled meanwhile, and how the run ended.
#include "tests/tools/WizardFixture.h"

#include "tests/client/FakeServerFixture.h"
#include "tests/client/OtherClient.h"

namespace {

using ZephWizardDialogTest = WizardFixture;

TEST_F(ZephWizardDialogTest, ANewStationStartsOnTheIntroductionAndCancelGivesTheLockBack)
{
    dialog->Execute(cpAdd, home.path());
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
    ASSERT_TRUE(waitFor([&] {
        other.lock();
        return other.granted();
    })) << "the lock is given back";
}

TEST_F(ZephWizardDialogTest, AnEditStartsOnTheConnectionPageWithFinishAndClickableHeadings)
{
    ASSERT_TRUE(start(cpChange, QStringLiteral("QL5_Weir")));
    EXPECT_EQ(form()->activePage(), TFormZephWizard::pgConnection);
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

// A server that takes the request but never answers, or goes away meanwhile.
class ZephWizardSilentLockTest : public FakeServerFixture
{
protected:
    void SetUp() override
    {
        TMessageBox::AnswerHook = [this](const TMessageBox::Request &request) {
            boxes.append(request.text);
            return QMessageBox::Ok;
        };
        dialog.emplace(&owner);
        dialog->SetServerConnection(&connection);
        connection.Connect();
        ASSERT_TRUE(waitFor([&] { return form()->ServerSettings()->Server() != nullptr; }));
    }
    void TearDown() override
    {
        TMessageBox::AnswerHook = nullptr;
        dialog.reset();
        FakeServerFixture::TearDown();
    }
    TFormZephWizard *form() { return dialog->form(); }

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
    ASSERT_TRUE(server.waitForReceived(901, 1, 2000));
    server.dropConnections();
    ASSERT_TRUE(waitFor([&] { return owner.isEnabled(); }, 2000));
    EXPECT_EQ(boxes,
        QStringList {"The connection to the server was lost while locking the network map."});
}

} // namespace
