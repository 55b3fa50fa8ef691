/*
 * Drives the main window's datalogger connection and checks what becomes visible outside it: the
 * state, status bar, wait message, failure dialog, environment variables and forwarded messages.
 * The fixture starts the window and selects the Field station, and most tests then script that
 * station with inject() to get the outcome they need. Results arrive through the event loop, so a
 * test acts, waits with waitFor() and then checks the rest. Those waits are ASSERTs, which end the
 * test rather than check a state that was never reached.
 */
#include "app/ConnectionStatusPanel.h"
#include "client/statistics/StatisticTools.h"
#include "controls/TimedMessage.h"
#include "messaging/ipc/VmrSocketIPCClient.h"
#include "messaging/ipc/VmrSocketIPCServer.h"
#include "messaging/wire/VmrMsg.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/app/TimedMessageText.h"
#include "tests/client/StandInStations.h"
#include "tools/commfailed/CommFailedDialog.h"

#include <QDialog>
#include <QLabel>
#include <QRegularExpression>

#include <optional>

namespace {

class ConnectionTest : public MainWindowFixture
{
protected:
    // A fatal failure inside start() or select() only returns from that helper. The macro makes
    // SetUp() return too, and GoogleTest then skips the test body.
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NO_FATAL_FAILURE(select(Field));
    }

    // Empty when there is no dialog or it is hidden, so text left from an earlier failure stops
    // counting once the dialog is hidden.
    QString failureText() const
    {
        const auto *dialog = form->CommFailedDialog->Form();
        return dialog && dialog->isVisible() ? dialog->ErrMsg() : QString();
    }

    // Looks at the state alone. The window may be enabled again later, so the table definition
    // tests wait for that separately.
    bool connected(int timeoutMs = 10000)
    {
        return waitFor([&] { return form->ConnState() == csConnected; }, timeoutMs);
    }
};

} // namespace

TEST_F(ConnectionTest, ConnectsWithTheWaitMessageAndCountsTheTimeConnected)
{
    WindowListener listener(*form);
    watchdog.reset();
    form->actConnect->trigger();
    // Nothing is awaited after trigger(), so the connecting state, its status text and the wait
    // message must all be in place when it returns.
    EXPECT_EQ(form->ConnState(), csConnecting);
    EXPECT_EQ(form->StatusBar->text(), "Connecting");
    EXPECT_EQ(form->StatusBar->boxColor(), QColor(Qt::yellow));
    ASSERT_TRUE(form->TimedMessage->getShowing());
    EXPECT_EQ(form->TimedMessage->dialog()->findChild<QLabel *>("Message")->text(),
        "Attempting to communicate with the datalogger.\r\nPlease Wait...");
    EXPECT_FALSE(form->isEnabled());

    ASSERT_TRUE(connected());
    EXPECT_TRUE(form->isEnabled());
    EXPECT_FALSE(form->TimedMessage->getShowing());
    EXPECT_EQ(form->actConnect->text(), "Dis&connect");
    EXPECT_FALSE(form->actAdd->isEnabled());
    EXPECT_EQ(qgetenv("Kestrav_CONNECT_STATE"), "2");
    EXPECT_EQ(qgetenv("Kestrav_STATION"), Field.toLatin1());
    // The wait accepts 1 or more but the text must be exactly 0:00:01, so keep slow steps out from
    // between them.
    ASSERT_TRUE(waitFor([&] { return form->ConnectTime() >= 1; }, 3000));
    EXPECT_EQ(form->StatusBar->text(), "Connection Time 0:00:01");
    EXPECT_EQ(form->StatusBar->boxColor(), QColor(0, 255, 0));
    EXPECT_LT(watchdog.longest(), StallWatchdog::BudgetMs);
    // Entries pair a message kind with a value. Kind 3 carries the connection state: 1 while
    // connecting, 2 once connected and 0 after disconnecting.
    EXPECT_TRUE(listener.heard.contains("3:1"));
    EXPECT_TRUE(listener.heard.contains("3:2"));

    form->actConnect->trigger();
    EXPECT_EQ(form->ConnState(), csDisconnected);
    EXPECT_EQ(form->StatusBar->text(), "Disconnected");
    EXPECT_EQ(qgetenv("Kestrav_CONNECT_STATE"), "0");
    // A disconnect asked for by the user is not a failure and must not open the dialog.
    EXPECT_TRUE(failureText().isEmpty());
    EXPECT_TRUE(listener.heard.contains("3:0"));
    EXPECT_TRUE(listener.heard.contains("2:0"));
}

TEST_F(ConnectionTest, ConnectOutcomesGiveTheirTexts)
{
    const struct
    {
        // The code injected as the connect result, and the second line of the dialog text it must
        // give. Outcome 3, for example, ends in "Unable to communicate with the datalogger."
        int outcome;
        QString second;
    } cases[] = {
        {3, "Unable to communicate with the datalogger."},
        {4, "The datalogger security code is not valid."},
        {6, "Communication is disabled for the datalogger."},
        {7, "The connect request was stopped."},
        {8, "ORVANE is busy with the datalogger."},
        {1003, "The device is being altered by another client."},
    };
    for (const auto &item : cases) {
        ASSERT_TRUE(inject(Field, "connect", item.outcome));
        form->connectLogger(false);
        // A first attempt fails at once, without reconnecting.
        ASSERT_TRUE(waitFor([&] { return !failureText().isEmpty(); }, 10000)) << item.outcome;
        EXPECT_EQ(failureText(), "Failed to connect to QL95_Field.\r\n" + item.second);
        EXPECT_EQ(form->ConnState(), csDisconnected);
        EXPECT_EQ(form->reconnectCount(), 0);
        // Without this the next pass would find the old dialog still visible, and its wait would
        // end at once on the previous text.
        form->CommFailedDialog->Form()->hide();
    }
}

TEST_F(ConnectionTest, CancelOnTheWaitMessageDisconnectsSilently)
{
    // A busy answer keeps the wait message up for its minimum time; cancel comes first.
    ASSERT_TRUE(inject(Field, "connect", 8));
    form->connectLogger(true);
    ASSERT_TRUE(form->TimedMessage->getShowing());
    emit form->TimedMessage->buttonClicked(QDialogButtonBox::Cancel);
    EXPECT_EQ(form->ConnState(), csDisconnected);
    EXPECT_TRUE(form->isEnabled());
    // Gives a late busy answer time to arrive; checking at once could miss a dialog that opens
    // afterwards.
    runEventsFor(300);
    EXPECT_TRUE(failureText().isEmpty());
}

TEST_F(ConnectionTest, AFailedLineReconnectsAndGivesUpAfterFiveAttempts)
{
    form->connectLogger(false);
    ASSERT_TRUE(connected());
    // Injected only once connected, so the first connect succeeds and the reconnect attempts after
    // the line failure are the ones that fail.
    ASSERT_TRUE(inject(Field, "connect", 3));
    WindowListener listener(*form);
    ASSERT_TRUE(inject(Field, "linefailure", 0));
    ASSERT_TRUE(waitFor([&] { return !failureText().isEmpty(); }, 20000));
    EXPECT_EQ(failureText(),
        "Failed to connect to QL95_Field.\r\nUnable to communicate with the datalogger.");
    EXPECT_EQ(form->ConnState(), csDisconnected);
    EXPECT_EQ(listener.reconnectAttempts, QList<int>({1, 2, 3, 4, 5}));
    EXPECT_EQ(form->reconnectCount(), 0);
}

TEST_F(ConnectionTest, AReconnectionThatWorksReturnsToConnected)
{
    form->connectLogger(false);
    ASSERT_TRUE(connected());
    // Created after the first connect, so that its "3:2" is not heard here and cannot satisfy the
    // wait below.
    WindowListener listener(*form);
    QStringList statusTexts;
    QByteArray stateWhileReconnecting;
    ASSERT_TRUE(inject(Field, "linefailure", 0));
    ASSERT_TRUE(waitFor(
        [&] {
            // The wait condition doubles as a sampler, recording the text and environment value
            // whenever it runs during a reconnection.
            if (form->ConnState() == csReconnecting) {
                statusTexts << form->StatusBar->text();
                stateWhileReconnecting = qgetenv("Kestrav_CONNECT_STATE");
            }
            return listener.heard.contains("3:2");
        },
        10000));
    EXPECT_EQ(listener.heard.filter(QRegularExpression("^3:")), QStringList({"3:3", "3:2"}));
    // Reconnecting may begin and end between two samples, so these checks are conditional; the
    // "3:3" heard above proves the state occurred.
    if (!statusTexts.isEmpty()) {
        EXPECT_EQ(statusTexts.first(), "Reconnecting - attempt: 1");
        EXPECT_EQ(stateWhileReconnecting, "3");
    }
    EXPECT_EQ(form->ConnState(), csConnected);
    EXPECT_EQ(form->reconnectCount(), 0);
    EXPECT_TRUE(failureText().isEmpty());
}

TEST_F(ConnectionTest, InvalidTableDefinitionsAreUpdatedBeforeConnecting)
{
    ASSERT_TRUE(inject(Field, "tabledefsstate", 3));
    // The message may outlast the update: the state is taken as the message shows.
    std::optional<TConnectionState> stateWhenShown;
    QObject::connect(form->TimedMessage, &TTimedMessage::messageShow, [&] {
        if (shownText(form->TimedMessage) == "Updating Table Definitions.\r\nPlease Wait...")
            stateWhenShown = form->ConnState();
    });
    form->connectLogger(false);
    ASSERT_TRUE(waitFor([&] { return stateWhenShown.has_value(); }, 10000));
    // Shows that the update runs while still connecting, before the connected state is reported.
    EXPECT_EQ(*stateWhenShown, csConnecting);
    ASSERT_TRUE(connected());
    ASSERT_TRUE(waitFor([&] { return form->isEnabled(); }, 3000));
}

TEST_F(ConnectionTest, AFailedTableDefinitionUpdateDisconnectsWithItsTexts)
{
    ASSERT_TRUE(inject(Field, "tabledefsstate", 1));
    // State 1 calls for an update as well, and this makes that update fail.
    ASSERT_TRUE(inject(Field, "tabledefinitions", 4));
    form->connectLogger(false);
    ASSERT_TRUE(waitFor([&] { return !failureText().isEmpty(); }, 10000));
    EXPECT_EQ(failureText(),
        "Failed to Update Table Definitions.\r\nA communication failure has occurred with the "
        "datalogger.");
    EXPECT_EQ(form->ConnState(), csDisconnected);
    ASSERT_TRUE(waitFor([&] { return form->isEnabled(); }, 3000));
}

TEST_F(ConnectionTest, DisplayClientsHearEveryStateChange)
{
    TVmrSocketIPCClient display;
    display.SetClientName("Monteq_Run-time");
    display.SetIpPort(form->SocketServer->Port());
    QStringList heard;
    display.OnForwardedMsg = [&](TVmrSocketIPCClient *, const QString &, TVmrMsg *msg) {
        // The fields are read in wire order into locals first, giving entries such as "3 1
        // QL95_Field".
        const quint32 kind = msg->readUInt4();
        const quint32 state = msg->readUInt4();
        heard << QStringLiteral("%1 %2 %3").arg(kind).arg(state).arg(msg->readAsciiString());
    };
    display.SetActive(true);
    // The window's own client forwards the messages.
    ASSERT_TRUE(waitFor([&] {
        // Both clients must be registered before connecting, or the first message, "3 1
        // QL95_Field", could be missed and the count would never reach three.
        return form->SocketServer->ClientIsRegistered("Monteq_Run-time")
            && form->SocketServer->ClientIsRegistered("PX700");
    }));

    form->connectLogger(false);
    ASSERT_TRUE(connected());
    form->userDisconnect();
    ASSERT_TRUE(waitFor([&] { return heard.size() == 3; })) << heard.join('|').toStdString();
    EXPECT_EQ(heard, QStringList({"3 1 QL95_Field", "3 2 QL95_Field", "3 0 QL95_Field"}));
}
