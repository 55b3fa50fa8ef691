/*
 * Checks how a timed message appears, stays for its minimum time and goes away when it is closed,
 * replaced or destroyed. The tests set the options, call ShowMsg, and follow the outcome through
 * getShowing, the dialog and signal spies. A Close that comes too early is completed later by the
 * event loop, so the tests run events with waitFor or runEventsFor before they look at the result.
 */
#include "controls/TimedMessage.h"
#include "tests/support/WaitFor.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Reads the label by its object name, so it may only be called while a dialog holding a label
// called "Message" exists; neither pointer is checked.
QString shownText(const TTimedMessage &message)
{
    return message.dialog()->findChild<QLabel *>("Message")->text();
}

TEST(TimedMessageTest, CloseWaitsForTheMinimumTimeWithoutBlocking)
{
    TTimedMessage message;
    message.minShowTime = 300;
    QSignalSpy closed(&message, &TTimedMessage::messageClose);
    // Started before ShowMsg, so the measured time covers the whole showing and can only be longer
    // than the message's own 300 ms.
    QElapsedTimer clock;
    clock.start();
    message.ShowMsg("Connecting...");
    ASSERT_TRUE(message.getShowing());
    EXPECT_TRUE(message.dialog()->isVisible());

    message.Close();
    EXPECT_TRUE(message.getShowing()); // Close returned at once, the message stays

    bool otherEventRan = false;
    // At 10 ms the message is far from its 300 ms, so the flag becomes true only if the timer
    // fires while the message is still up.
    QTimer::singleShot(10, [&] { otherEventRan = message.getShowing(); });
    ASSERT_TRUE(waitFor([&] { return !closed.isEmpty(); }));
    EXPECT_TRUE(otherEventRan); // the event loop kept running while the message showed
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_FALSE(message.getShowing());
    EXPECT_EQ(closed.count(), 1);
}

TEST(TimedMessageTest, ClosesAtOnceWhenNoTimeIsLeft)
{
    const struct
    {
        quint32 minShowTime;
        // The first case has no minimum at all; in the second, 200 ms have passed against a
        // minimum of 50. In both, Close must finish before it returns, as no events run between it
        // and the checks.
        int waitBeforeClose;
    } cases[] = {{0, 0}, {50, 200}};
    for (const auto &c : cases) {
        TTimedMessage message;
        message.minShowTime = c.minShowTime;
        QSignalSpy closed(&message, &TTimedMessage::messageClose);
        message.ShowMsg("Done");
        runEventsFor(c.waitBeforeClose);
        EXPECT_TRUE(message.getShowing());
        message.Close();
        EXPECT_FALSE(message.getShowing()) << c.minShowTime;
        EXPECT_EQ(closed.count(), 1);
    }
    TTimedMessage message;
    message.ShowMsg("Now");
    message.CloseNow();
    EXPECT_FALSE(message.getShowing());
}

TEST(TimedMessageTest, ButtonsReportOnceAndLeaveClosingToTheOwner)
{
    QWidget owner;
    TTimedMessage message(&owner);
    message.Buttons = QDialogButtonBox::Ok | QDialogButtonBox::Cancel;
    message.AutoEnableDisableParent = true;
    QSignalSpy clicked(&message, &TTimedMessage::buttonClicked);
    QSignalSpy shown(&message, &TTimedMessage::messageShow);
    message.ShowMsg("Collecting data");
    EXPECT_EQ(shown.count(), 1);
    EXPECT_FALSE(owner.isEnabled());
    EXPECT_TRUE(message.dialog()->isEnabled());

    message.setMsgText("Still collecting");
    EXPECT_EQ(shownText(message), QStringLiteral("Still collecting"));

    // The test plays the owner here: it answers the reported click with CloseNow.
    QObject::connect(&message, &TTimedMessage::buttonClicked, &message, &TTimedMessage::CloseNow);
    QPushButton *cancel
        = message.dialog()->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.first().first().toInt(), int(QDialogButtonBox::Cancel));
    EXPECT_FALSE(message.getShowing());
    EXPECT_TRUE(owner.isEnabled());
    // A second report sent late, for instance by the closing itself, would arrive during this
    // wait.
    runEventsFor(200);
    EXPECT_EQ(clicked.count(), 1);
}

TEST(TimedMessageTest, ShowingAgainReplacesTheMessageAndRestartsTheTime)
{
    TTimedMessage message;
    message.minShowTime = 400;
    QSignalSpy closed(&message, &TTimedMessage::messageClose);
    message.ShowMsg("First");
    // QPointer turns null once the dialog is deleted, so the old dialog can be checked at the end
    // without touching freed memory.
    QPointer<QDialog> first = message.dialog();
    // First is 300 ms old when it is replaced. After the later wait of 200 ms, 500 ms have passed
    // since First but only 200 since Second, which must stay for 400.
    runEventsFor(300);
    message.ShowMsg("Second");
    EXPECT_NE(message.dialog(), first.data());
    EXPECT_EQ(shownText(message), QStringLiteral("Second"));
    message.Close();
    runEventsFor(200); // the first message's time is over, the second's is not
    EXPECT_TRUE(message.getShowing());
    EXPECT_TRUE(waitFor([&] { return !closed.isEmpty(); }));
    EXPECT_TRUE(first.isNull());
}

TEST(TimedMessageTest, DestroyingFiresNothing)
{
    bool closed = false;
    {
        TTimedMessage message;
        // The flag is declared outside the block, so the handler could still write to it while the
        // message is being destroyed.
        QObject::connect(&message, &TTimedMessage::messageClose, [&] { closed = true; });
        message.ShowMsg("Bye");
    }
    runEventsFor(10);
    EXPECT_FALSE(closed);
}

} // namespace
