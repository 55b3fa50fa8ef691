/*
 * Checks the window that shows the progress of a transfer: its texts and gauge, who may close it,
 * and where it opens. Execute creates or updates the form and shows it, the setters then write to
 * that form, and the run ends through CloseSelf or through the user. Only the user's way fires
 * OnCancel, which a signal spy in the fixture counts. The placement tests build dialogs of their
 * own, because they need owner windows that can be moved or hidden.
 */
#include "controls/ActivityDialog.h"
#include "controls/TransferAnimation.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class ActivityDialogTest : public ::testing::Test
{
protected:
    // Reads through the form, so it needs an Execute before it. The form is kept after closing,
    // which lets tests look at the panels of a closed window.
    QString panel(int i) const { return activity.form()->statusPanels[i]->text(); }

    TActivityDialog activity;
    QSignalSpy cancelled {&activity, &TActivityDialog::OnCancel};
};

TEST_F(ActivityDialogTest, SettersWithoutAWindowDoNothing)
{
    activity.UpdateProgress(1, 2, "files");
    activity.SetBytesPerSec(10);
    activity.CloseSelf();
    activity.Hide();
    // The calls above must not create the form as a side effect; the first Execute does that.
    EXPECT_EQ(activity.form(), nullptr);
    EXPECT_FALSE(activity.GetVisible());
}

TEST_F(ActivityDialogTest, ShowsProgressRatesAndTimes)
{
    // The four flags are, in order: the user may close the window, the call is modal, the data
    // goes to the logger (which picks the animation), and the progress gauge is shown.
    activity.Execute("Program", "Sending the program", true, false, true, true);
    ASSERT_TRUE(activity.GetVisible());
    TFormActivity *form = activity.form();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Program"));
    EXPECT_EQ(form->stAction->text(), QStringLiteral("Sending the program"));
    EXPECT_EQ(form->Animate->clip(), TTransferAnimation::toLogger);
    EXPECT_TRUE(form->Animate->active());
    EXPECT_TRUE(form->CancelButton->isVisible());

    // The gauge cuts off fractions, so 25 of 200 is 12.5 percent and shows 12. With a total of 0
    // taken as 1, 5 would be 500 percent and is held at 100. The last case has counts above
    // 2147483647, which do not fit in 32 bits.
    const struct
    {
        qint64 done, total;
        const char *text;
        int gauge;
    } cases[] = {
        {25, 200, "25 out of 200 bytes", 12},
        {0, 0, "0 out of 0 bytes", 0},
        {5, 0, "5 out of 0 bytes", 100}, // a total of 0 counts as 1
        {3'000'000'000, 6'000'000'000, "3000000000 out of 6000000000 bytes", 50},
    };
    for (const auto &c : cases) {
        activity.UpdateProgress(c.done, c.total, "bytes");
        EXPECT_EQ(form->ProgressLabel->text(), QLatin1String(c.text));
        EXPECT_EQ(form->Gauge->value(), c.gauge) << c.text;
    }

    activity.SetBytesPerSec(960);
    activity.SetRecsPerSec(12);
    activity.SetEstimatedTime(QTime(0, 4, 5));
    activity.SetElapsedTime(QTime(1, 0, 59));
    EXPECT_EQ(panel(0), QStringLiteral("960 Bps"));
    EXPECT_EQ(panel(1), QStringLiteral("12 rps"));
    EXPECT_EQ(panel(2), QStringLiteral("Time Left: 00:04:05"));
    EXPECT_EQ(panel(3), QStringLiteral("Elapsed Time: 01:00:59"));

    activity.CloseSelf();
    EXPECT_FALSE(activity.GetVisible());
    // Closing empties the status panels, so that a later run does not start with old rates and
    // times.
    EXPECT_EQ(panel(0), QString());
    EXPECT_EQ(cancelled.count(), 0);
}

TEST_F(ActivityDialogTest, TheUserClosingOrCancellingFiresOnCancelOnce)
{
    activity.Execute("Files", "Receiving", true, false, false, true);
    EXPECT_EQ(activity.form()->Animate->clip(), TTransferAnimation::fromLogger);
    activity.form()->close();
    EXPECT_FALSE(activity.GetVisible());
    ASSERT_EQ(cancelled.count(), 1);
    EXPECT_EQ(cancelled.first().first().value<QObject *>(), activity.form());
    // The window is already hidden, so closing it again must not report a second cancel.
    activity.form()->close();
    EXPECT_EQ(cancelled.count(), 1);

    activity.Execute("Files", "Receiving", true, false, false, true);
    // The button must act like closing the window: hide it and add one signal.
    QTest::mouseClick(activity.form()->CancelButton, Qt::LeftButton);
    EXPECT_FALSE(activity.GetVisible());
    EXPECT_EQ(cancelled.count(), 2);
}

TEST_F(ActivityDialogTest, WithoutCanCloseTheUserCannotEndTheRun)
{
    activity.Execute("Clock", "Setting the clock", false, false, true, false);
    TFormActivity *form = activity.form();
    EXPECT_FALSE(form->CancelButton->isVisible());
    EXPECT_FALSE(form->Gauge->isVisible());
    // Escape normally closes a dialog in Qt, so it is tried as well as the window's own close.
    QTest::keyClick(form, Qt::Key_Escape);
    form->close();
    EXPECT_TRUE(activity.GetVisible());
    // The owner can still end the run, and that does not count as a cancel.
    activity.CloseSelf();
    EXPECT_FALSE(activity.GetVisible());
    EXPECT_EQ(cancelled.count(), 0);
}

TEST_F(ActivityDialogTest, ASecondExecuteOnlyUpdatesAShownWindow)
{
    activity.Execute("One", "First", true, false, true, true);
    TFormActivity *form = activity.form();
    activity.UpdateProgress(1, 2, "files");
    // Modal, but already shown: returns at once with the new texts.
    activity.Execute("Two", "Second", true, true, false, true);
    // The same form must be kept, as code may still hold a pointer to it. The progress of the
    // first run is reset below.
    EXPECT_EQ(activity.form(), form);
    EXPECT_TRUE(activity.GetVisible());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Two"));
    EXPECT_EQ(form->stAction->text(), QStringLiteral("Second"));
    EXPECT_EQ(form->ProgressLabel->text(), QString());
    EXPECT_EQ(form->Gauge->value(), 0);
    activity.CloseSelf();
}

TEST_F(ActivityDialogTest, ModalRunEndsWhenTheOwnerCloses)
{
    // Set up before Execute, which does not return while the modal window is open. The timer fires
    // inside the event loop of that window and closes it from there.
    QTimer::singleShot(50, &activity, [this] {
        activity.UpdateProgress(10, 10, "records");
        activity.CloseSelf();
    });
    activity.Execute("Collect", "Collecting", true, true, false, true);
    EXPECT_FALSE(activity.GetVisible());
    // The gauge keeps its last value after closing, unlike the status panels.
    EXPECT_EQ(activity.form()->Gauge->value(), 100);
    EXPECT_EQ(cancelled.count(), 0);
}

// The window opens over the window that started the run, however the run is started: the first
// show places it, a window that may not be closed gets another frame before it shows, and a
// window shown again follows its owner.
TEST(ActivityDialogPlace, OpensCentredOnItsOwnersWindow)
{
    QWidget owner;
    owner.setGeometry(QRect(100, 50, 600, 400));
    owner.show();
    auto *inside = new QWidget(&owner);
    inside->setGeometry(QRect(10, 10, 100, 100));
    // How far the middle of the window, as it showed, lies from the middle of its owner.
    const auto distanceFromMiddle = [&](TActivityDialog &activity, bool canClose, bool modal) {
        QPoint offset;
        // Measured before CloseSelf, while the window is still on the screen with its frame.
        const auto look = [&] {
            offset = activity.form()->frameGeometry().center() - owner.frameGeometry().center();
            activity.CloseSelf();
        };
        // A modal Execute blocks, so the measurement is queued first and runs from its event loop.
        // Otherwise it can simply follow the call.
        if (modal)
            QTimer::singleShot(0, &activity, look);
        activity.Execute("Sending File", "Sending the file", canClose, modal, true, true);
        if (!modal)
            look();
        return offset.manhattanLength();
    };
    const struct
    {
        const char *label;
        QWidget *parent;
        bool canClose;
        bool modal;
    } cases[] = {
        {"closable", &owner, true, false},
        {"not closable", &owner, false, false},
        {"modal", &owner, true, true},
        {"owned by a widget inside the window", inside, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        TActivityDialog activity(c.parent);
        // Up to 2 pixels are allowed, since the middle of a rectangle is rounded to whole pixels
        // in both directions.
        EXPECT_LE(distanceFromMiddle(activity, c.canClose, c.modal), 2);
        // The owner moves by 40 and 30, so a window that stayed where it was would now be about 70
        // away. The other value of canClose changes the frame at the same time.
        owner.move(owner.pos() + QPoint(40, 30));
        EXPECT_LE(distanceFromMiddle(activity, !c.canClose, c.modal), 2) << "shown again";
        // Puts the owner back, so that the next case starts from the same place.
        owner.move(owner.pos() - QPoint(40, 30));
    }
}

// An owner whose window is not on the screen (a window not shown yet, or hidden meanwhile) has
// no place to centre on: the window opens over the window the user sent from instead.
TEST(ActivityDialogPlace, OpensOverTheShownWindowWhenItsOwnersWindowIsNotShown)
{
    QWidget main;
    main.setGeometry(QRect(120, 100, 600, 400));
    main.show();
    // The Dialog flag makes this a window of its own although it has a parent, so it can be hidden
    // while main stays visible.
    auto *download = new QWidget(&main, Qt::Dialog);
    const struct
    {
        const char *label;
        bool shownBefore;
    } cases[] = {{"never shown", false}, {"hidden meanwhile", true}};
    // The order of the cases matters: both use the same window, and it counts as never shown only
    // until the second case shows it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        if (c.shownBefore) {
            // Its middle lies about 530 away from that of main, so centring on the hidden window
            // could not pass the check below.
            download->setGeometry(QRect(20, 20, 200, 100));
            download->show();
            download->hide();
        }
        TActivityDialog activity(download);
        activity.Execute("Sending File", "Sending the file", true, false, true, true);
        const QRect opened = activity.form()->frameGeometry();
        EXPECT_LE((opened.center() - main.frameGeometry().center()).manhattanLength(), 2)
            << "opened at " << opened.x() << ',' << opened.y();
        activity.CloseSelf();
    }
}

} // namespace
