/*
 * Exercises the router that shares one connection among numbered sessions, and the two kinds of
 * session that sit on it. Opening a session registers it under the next number; incoming messages
 * are then delivered by that number, and outgoing ones are stamped with it. A recording connection
 * stands in for the socket and writes what the router asks of it into a log. Closing the
 * connection from either side tells the sessions, which are then no longer connected.
 */
#include "messaging/transport/VmrMsgRouter.h"
#include "RecordingHandlers.h"
#include "messaging/transport/VmrSession.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// A router over a recording transport, as the socket connection would drive it.
class RouterTest : public ::testing::Test
{
protected:
    RouterTest()
        : router(new RecordingConnection(&log))
    {
    }

    // Delivers a message as the transport does: the router adds its own reference.
    void receive(quint32 type, quint32 session, const QByteArray &body = {})
    {
        TVmrMsg *msg = TVmrMsg::createMsg(type, session, body);
        router.onMsgReceived(msg);
        msg->release();
    }

    // Builds the body of a type 4 message: the reason, then the refused message with its length,
    // session, type and body. For reason 2, type 124 and "AB" the numbers are 2, 10, 99 and 124,
    // followed by two bytes, 18 in all. The 99 belongs to no session in these tests, so a result
    // taken from it would show.
    static QByteArray rejectedNotification(quint32 reason, quint32 type, const QByteArray &body)
    {
        TVmrStream s;
        s.appendUInt4(reason);
        s.appendUInt4(quint32(body.size()) + 8);
        s.appendUInt4(99);
        s.appendUInt4(type);
        s.appendRaw(body);
        return s.data();
    }

    // Declared before the router and so destroyed after it: the connection the router holds keeps
    // a pointer to this log.
    ConnectionLog log;
    TVmrMsgRouter router;
};

} // namespace

TEST_F(RouterTest, SessionNumbersGrowAndAreNotReused)
{
    RecordingProxy a, b, c;
    a.openSession(&router);
    b.openSession(&router);
    EXPECT_EQ(a.SessionNumber(), 1u);
    EXPECT_EQ(b.SessionNumber(), 2u);
    EXPECT_EQ(log.opens, 2); // every registration while not connected asks the transport to open
    b.closeSession();
    c.openSession(&router);
    // Number 2 is free again after the close, yet the new session gets 3, so a late message for
    // the old session cannot reach the new one.
    EXPECT_EQ(c.SessionNumber(), 3u);
    EXPECT_EQ(router.SessionCount(), 2);
    ASSERT_EQ(log.sent.size(), 1);
    EXPECT_EQ(log.sent[0].type, 2u);
    EXPECT_EQ(log.sent[0].session, 2u);
}

TEST_F(RouterTest, DeliversBySessionAndDropsSessionZeroAndStrangers)
{
    RecordingProxy a;
    a.openSession(&router);
    receive(1, 0);
    receive(200, 7);
    receive(200, 1, "xy");
    // Only the third message arrives: session 0 is nobody's, and no session 7 is registered.
    ASSERT_EQ(a.handled.size(), 1);
    EXPECT_EQ(a.handled[0].body, QByteArray("xy"));
}

TEST_F(RouterTest, ConnectionCloseTellsSessionsHighestFirst)
{
    QStringList order;
    // All three sessions write to one list, which makes the order between them visible. Each entry
    // uses SessionNumber, so the number must still be readable while the session is being told of
    // the close.
    struct Named : RecordingProxy
    {
        QStringList *order;
        void SessionClosedNotification(quint32 code, const QString &reason) override
        {
            *order << QStringLiteral("%1:%2 %3").arg(SessionNumber()).arg(code).arg(reason);
        }
    } sessions[3];
    for (Named &s : sessions) {
        s.order = &order;
        s.openSession(&router);
    }
    QString closedEvent;
    // Reads the session count inside the event itself. The expected 0 shows that the sessions are
    // told and removed before the event fires.
    router.ConnectionClosed = [&](quint32 code, const QString &reason) {
        closedEvent = QStringLiteral("%1 %2 %3").arg(code).arg(reason).arg(router.SessionCount());
    };
    router.ConnectionConnected(nullptr);
    EXPECT_TRUE(router.Connected());
    router.OnConnectionClosed(3, QStringLiteral("gone"));
    EXPECT_EQ(order, QStringList({"3:3 gone", "2:3 gone", "1:3 gone"}));
    EXPECT_EQ(router.SessionCount(), 0);
    EXPECT_EQ(closedEvent, QStringLiteral("3 gone 0"));
    EXPECT_FALSE(router.Connected());
    for (Named &s : sessions)
        EXPECT_FALSE(s.isConnected());
}

// A handler that frees another handler while being told of the close must not make the router
// call the freed one.
TEST_F(RouterTest, HandlerFreedDuringCloseIsNotTold)
{
    auto victim = std::make_unique<RecordingProxy>();
    victim->openSession(&router);
    struct Killer : RecordingProxy
    {
        std::unique_ptr<RecordingProxy> *victim;
        void SessionClosedNotification(quint32, const QString &) override { victim->reset(); }
    } killer;
    killer.victim = &victim;
    // Opened after the victim, so it has the higher number and is told first. It then frees the
    // victim while the victim's own turn is still to come.
    killer.openSession(&router);
    router.OnConnectionClosed(3, QString());
    EXPECT_EQ(victim, nullptr);
}

TEST_F(RouterTest, ReleaseTellsManuallyDisconnectedWithoutClosedEvent)
{
    RecordingProxy a;
    a.openSession(&router);
    bool closedFired = false;
    router.ConnectionClosed = [&](quint32, const QString &) { closedFired = true; };
    // A release from this side tells the sessions code 9 but does not raise ConnectionClosed,
    // which the previous tests get from a close reported by the transport. The connection is
    // finalized and destroyed, and the router keeps no pointer to it.
    router.ReleaseConnection();
    EXPECT_EQ(a.events, QStringList({"closed 9 Manually disconnected"}));
    EXPECT_FALSE(closedFired);
    EXPECT_EQ(log.finalized, 1);
    EXPECT_EQ(log.destroyed, 1);
    EXPECT_EQ(router.Connection(), nullptr);
}

TEST_F(RouterTest, CancelAbandonsTheConnection)
{
    RecordingProxy a;
    a.openSession(&router);
    // Sessions hear the same code 9 as after a release, but the connection is abandoned rather
    // than finalized before it is destroyed.
    router.CancelConnection();
    EXPECT_EQ(a.closedCodes, QList<quint32>({9}));
    EXPECT_EQ(log.abandoned, 1);
    EXPECT_EQ(log.finalized, 0);
    EXPECT_EQ(log.destroyed, 1);
}

TEST_F(RouterTest, ProxySendStampsSessionOrReportsItClosed)
{
    RecordingProxy a;
    a.openSession(&router);
    a.querySvrCmd();
    ASSERT_EQ(log.sent.size(), 1);
    EXPECT_EQ(log.sent[0].type, 5u);
    EXPECT_EQ(log.sent[0].session, 1u);

    RecordingProxy closed;
    TVmrMsg *msg = TVmrMsg::createMsg(101);
    msg->incRefCnt(); // to watch the proxy release its reference
    // The proxy takes over one reference even when it cannot send. The count goes from 2 to 1, so
    // without the extra reference the message would be gone after this call.
    closed.sendMsg(msg);
    EXPECT_EQ(msg->refCount(), 1);
    msg->release();
    EXPECT_EQ(closed.events, QStringList({"closed 4 Session is not open"}));
}

TEST_F(RouterTest, ProxySessionLayer)
{
    RecordingProxy a;
    a.openSession(&router);
    TVmrStream answer;
    answer.appendUnicodeString(QStringLiteral("Srv"));
    answer.appendUnicodeString(QStringLiteral("2.1"));
    receive(6, 1, answer.data());
    const QByteArray notification = rejectedNotification(2, 124, "AB");
    receive(4, 1, notification);
    ASSERT_EQ(a.rejected.size(), 1);
    EXPECT_EQ(a.rejected[0].type, 124u);
    // The session is the receiving proxy's 1, not the 99 written in the notification.
    EXPECT_EQ(a.rejected[0].session, 1u);
    // The rebuilt body is every byte of the notification's body, not only the rejected body.
    EXPECT_EQ(a.rejected[0].body, notification);

    TVmrStream reason;
    reason.appendUInt4(4);
    receive(3, 1, reason.data());
    // The body of type 3 holds only code 4, and this proxy passes on an empty reason with it. For
    // the rejection it supplies a text for code 2.
    EXPECT_EQ(
        a.events, QStringList({"server Srv 2.1", "rejected 2 malformed message.", "closed 4 "}));
    EXPECT_FALSE(a.isConnected());
    EXPECT_EQ(router.SessionCount(), 0);
}

TEST_F(RouterTest, GenericSessionTableAndBuiltInTexts)
{
    TVmrSession session;
    QStringList seen;
    session.OnClosedSessionNotification = [&](quint32 code, const QString &reason) {
        seen << QStringLiteral("closed %1 %2").arg(code).arg(reason);
    };
    session.OnMessageRejectedNotification = [&](TVmrMsg *msg, quint32 code, const QString &text) {
        seen << QStringLiteral("rejected %1 %2 %3").arg(msg->msgType).arg(code).arg(text);
    };
    session.OnMessageNotHandledNotification
        = [&](TVmrMsg *msg) { seen << QStringLiteral("unhandled %1").arg(msg->msgType); };
    session.AddMessage(
        1502, [&](TVmrMsg *msg) { seen << QStringLiteral("table %1").arg(msg->msgType); });
    // A second entry for the same type does not replace the first or run beside it: only "table
    // 1502" is expected.
    session.AddMessage(1502, [&](TVmrMsg *) { seen << QStringLiteral("second entry"); });
    session.openSession(&router);

    // Three routes follow: 1502 has a table entry, 1510 has none and goes to the unhandled
    // callback, and type 4 reaches the rejection callback with the refused type 1504.
    receive(1502, 1);
    receive(1510, 1);
    receive(4, 1, rejectedNotification(1, 1504, {}));
    TVmrStream reason;
    reason.appendUInt4(4);
    receive(3, 1, reason.data());
    EXPECT_EQ(seen,
        QStringList({"table 1502", "unhandled 1510", "rejected 1504 1 unsupported message type",
            "closed 4 Normal deregister session"}));
    EXPECT_FALSE(session.isConnected());
}

TEST_F(RouterTest, GenericSessionTableTakesPrecedenceOverSessionLayer)
{
    TVmrSession session;
    int tableCalls = 0;
    bool closedFired = false;
    session.OnClosedSessionNotification = [&](quint32, const QString &) { closedFired = true; };
    // An entry for type 3 takes over from the built-in close handling entirely. The session is not
    // told of a close and stays connected, so whoever adds such an entry has to deal with the
    // close.
    session.AddMessage(3, [&](TVmrMsg *) { ++tableCalls; });
    session.openSession(&router);
    receive(3, 1, QByteArray(4, '\0'));
    EXPECT_EQ(tableCalls, 1);
    EXPECT_FALSE(closedFired);
    EXPECT_TRUE(session.isConnected());
}

TEST_F(RouterTest, GenericSessionSendKeepsCallersReference)
{
    TVmrSession session;
    QString closed;
    session.OnClosedSessionNotification = [&](quint32 code, const QString &reason) {
        closed = QStringLiteral("%1 %2").arg(code).arg(reason);
    };
    // Unlike the proxy, this session leaves the caller's reference alone, so one message can be
    // sent twice, first without a session and then with one. The count stays at 1 and the caller
    // must release it.
    TVmrMsg *msg = TVmrMsg::createMsg(1509);
    session.sendMsg(msg);
    EXPECT_EQ(closed, QStringLiteral("4 Session is not open"));
    session.openSession(&router);
    session.sendMsg(msg);
    EXPECT_EQ(msg->refCount(), 1);
    EXPECT_EQ(msg->sesNbr, 1u);
    msg->release();
}
