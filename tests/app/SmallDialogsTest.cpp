// The main window's small dialogs: options, the in-place name editor, the maximum-time notice
// and the paths dialog, each on its own.
#include "app/dialogs/FormMaxTime.h"
#include "app/dialogs/FormOptions.h"
#include "app/dialogs/FormPaths.h"
#include "app/dialogs/NameEdit.h"
#include "controls/VmrIntervalPicker.h"
#include "controls/VmrTimer.h"
#include "platform/CommonDialogs.h"
#include "tests/support/WaitFor.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// Switching the interval check off disables the picker but keeps its value, so 90000 is still
// there to return to when the check is switched on again.
TEST(FormOptions, TheIntervalCountsOnlyWhileChecksOnAnIntervalAreOn)
{
    TFormOptions options;
    options.SetStatusOnConnect(true);
    options.SetStatusOnProgram(false);
    options.SetStatusOnInterval(true);
    options.SetStatusInterval(90000);
    options.setDoShowHints(false);
    options.show();
    EXPECT_TRUE(options.ipStatus->isEnabled());
    options.cbInterval->click();
    EXPECT_FALSE(options.ipStatus->isEnabled());
    EXPECT_FALSE(options.getStatusOnInterval());
    EXPECT_TRUE(options.getStatusOnConnect());
    EXPECT_FALSE(options.getStatusOnProgram());
    EXPECT_EQ(options.getStatusInterval(), 90000u);
    EXPECT_FALSE(options.getDoShowHints());
}

// Each test starts with the editor already open over the button, and the renames it reports are
// kept as "from -> to" strings in the order they came.
class NameEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        button.setText("QL5_Weir");
        // The editor takes its width and bottom edge from the button, so the button gets a fixed
        // size and is shown before the editor is placed.
        button.resize(90, 81);
        button.show();
        edit.OnRename = [this](const QString &from, const QString &to) {
            renames.append(from + " -> " + to);
        };
        edit.showOver(&button, "QL5_Weir");
    }
    void type(const QString &text) { QTest::keyClicks(edit.EditBox, text); }

    QToolButton button;
    TNameEdit edit;
    QStringList renames;
};

TEST_F(NameEditTest, RefusedCharactersAreDroppedAndEnterRenames)
{
    // The old name is selected as a whole, so the first key typed replaces it instead of adding to
    // it.
    EXPECT_EQ(edit.EditBox->selectedText(), "QL5_Weir");
    EXPECT_EQ(edit.width(), button.width());
    EXPECT_EQ(edit.geometry().bottom(), button.geometry().bottom());
    // The dot, slash, quote, star, colon, angle brackets, question mark, backslash, caret and bar
    // are dropped one by one, while the space and the underscore stay.
    type("Up.per/ Weir_2\"*:<>?\\^|");
    EXPECT_EQ(edit.EditBox->text(), "Upper Weir_2");
    QTest::keyClick(edit.EditBox, Qt::Key_Return);
    EXPECT_FALSE(edit.isVisible());
    EXPECT_EQ(renames, QStringList {"QL5_Weir -> Upper Weir_2"});
}

TEST_F(NameEditTest, EscapeOrTheSameNameRenamesNothing)
{
    type("Other");
    QTest::keyClick(edit.EditBox, Qt::Key_Escape);
    // Showing the editor again must bring back the button's name. Were "Other" still in it, Return
    // would report a rename.
    edit.showOver(&button, "QL5_Weir");
    QTest::keyClick(edit.EditBox, Qt::Key_Return);
    EXPECT_TRUE(renames.isEmpty());
}

TEST_F(NameEditTest, LosingTheFocusCommitsTheName)
{
    type("Creek");
    // A window can lose the focus only after it has had it, so the test waits for the editor to be
    // active before another window takes over.
    ASSERT_TRUE(waitFor([&] { return edit.isActiveWindow(); }));
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(waitFor([&] { return !edit.isVisible(); }));
    EXPECT_EQ(renames, QStringList {"QL5_Weir -> Creek"});
}

TEST(FormMaxTime, TheCountdownDisconnectsOnceAndStayingConnectedStartsItAfresh)
{
    TFormMaxTime notice;
    int disconnects = 0;
    int stays = 0;
    notice.OnDisconnectNow = [&](QObject *) { ++disconnects; };
    notice.OnStayConnected = [&](QObject *) { ++stays; };
    // This is 93784 seconds: one day, two hours, three minutes and four seconds. The text stops at
    // minutes, so the last four are not shown.
    notice.setMaxTimeOnline(86400 + 2 * 3600 + 3 * 60 + 4);
    EXPECT_EQ(notice.LblMaxTime->text(), "The maximum time online of 1d 2h 3m has been reached.");

    notice.show();
    EXPECT_TRUE(notice.TimeLeftTimer->Enabled());
    EXPECT_EQ(notice.LblDisconnectTime->text(), "You will be disconnected in 30 seconds.");
    // The ticks are emitted by hand, so the test need not wait half a minute. Twenty-nine of them
    // bring 30 down to 1, and the next one disconnects.
    for (int second = 0; second < 29; ++second)
        emit notice.TimeLeftTimer->OnTimer(notice.TimeLeftTimer);
    EXPECT_EQ(notice.LblDisconnectTime->text(), "You will be disconnected in 1 seconds.");
    EXPECT_EQ(disconnects, 0);
    emit notice.TimeLeftTimer->OnTimer(notice.TimeLeftTimer);
    EXPECT_EQ(notice.LblDisconnectTime->text(), "You have been disconnected.");
    EXPECT_EQ(disconnects, 1);
    // Once the time is up the notice stays, with OK as the one button left, so that a user who was
    // away still learns of the disconnection.
    EXPECT_TRUE(notice.isVisible());
    EXPECT_FALSE(notice.TimeLeftTimer->Enabled());
    EXPECT_TRUE(notice.BtnOK->isVisible());
    EXPECT_FALSE(notice.BtnDisconnect->isVisible());
    EXPECT_FALSE(notice.BtnStayConnected->isVisible());
    notice.BtnOK->click();
    EXPECT_FALSE(notice.isVisible());

    notice.show();
    // One tick takes the count below 30, so the 30 found after the next show proves that showing
    // starts it afresh.
    emit notice.TimeLeftTimer->OnTimer(notice.TimeLeftTimer);
    notice.BtnStayConnected->click();
    EXPECT_EQ(stays, 1);
    EXPECT_FALSE(notice.isVisible());
    notice.show();
    EXPECT_EQ(notice.timeLeft(), 30u);
    EXPECT_TRUE(notice.BtnStayConnected->isVisible());
    // A notice taken away stops counting.
    notice.hide();
    EXPECT_FALSE(notice.TimeLeftTimer->Enabled());
    // Neither staying connected nor hiding the notice counts as a disconnect: the one from the
    // first countdown remains the total.
    EXPECT_EQ(disconnects, 1);
}

class FormPathsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The hook answers in place of a real file dialog, which would wait for a user, and
        // records the caption of each request.
        TCommonDialogs::FileAnswerHook = [this](const TCommonDialogs::FileRequest &request) {
            captions.append(request.caption);
            return answer;
        };
        paths.GlassinePath = "/opt/glassine/glassine";
        paths.CalventPath = "/opt/calvent/calvent";
        paths.show();
    }
    // The hook is shared by the whole program and holds this fixture's pointer, so it must be
    // cleared before the fixture goes.
    void TearDown() override { TCommonDialogs::FileAnswerHook = nullptr; }

    TFormPaths paths;
    QString answer;
    QStringList captions;
};

TEST_F(FormPathsTest, CancelKeepsThePathsEvenAfterBrowsing)
{
    EXPECT_EQ(paths.EditGlassine->text(), "/opt/glassine/glassine");
    // No answer is set yet, which is how a cancelled file dialog looks here, and the path in the
    // edit stays.
    paths.BtnGlassine->click();
    EXPECT_EQ(paths.EditGlassine->text(), "/opt/glassine/glassine");
    answer = "/usr/local/bin/calvent";
    paths.BtnCalvent->click();
    EXPECT_EQ(paths.EditCalvent->text(), "/usr/local/bin/calvent");
    EXPECT_EQ(captions, QStringList({"Find Glassine application", "Find Calvent application"}));
    // Browsing changes the edit alone, so rejecting the dialog leaves the path field as it was
    // set.
    paths.reject();
    EXPECT_EQ(paths.CalventPath, "/opt/calvent/calvent");
}

TEST_F(FormPathsTest, OkTakesTypedAndBrowsedPaths)
{
    answer = "/usr/local/bin/calvent";
    paths.BtnCalvent->click();
    paths.EditGlassine->setText("/home/user/glassine");
    // Clicking the real OK button tests its connection too. Accepting copies both edits to the
    // path fields, whether typed or browsed.
    paths.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(paths.result(), QDialog::Accepted);
    EXPECT_EQ(paths.GlassinePath, "/home/user/glassine");
    EXPECT_EQ(paths.CalventPath, "/usr/local/bin/calvent");
}

} // namespace
