#pragma once
// What the proxy tests share: a server proxy on a router whose transport records what is sent,
// hexadecimal bodies, and a log of fired events written as "Name arg arg ...".
#include "HexBytes.h"
#include "RecordingHandlers.h"
#include "messaging/proxies/VmrEvent.h"
#include "messaging/proxies/VmrTessaroProxy.h"
#include "messaging/transport/VmrMsgRouter.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <functional>

inline QString describe(quint32 value)
{
    return QString::number(value);
}
inline QString describe(qint16 value)
{
    return QString::number(value);
}
inline QString describe(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
// Where the proxy left the message for the component that reads the rest, and whether a read fell
// short of the body.
inline QString describe(TVmrMsg *msg)
{
    return QStringLiteral("@%1/%2%3")
        .arg(msg->position())
        .arg(msg->size())
        .arg(msg->overrun() ? QStringLiteral(" short") : QString());
}
inline QString describe(const QString &text)
{
    return text;
}

// A command sent by a proxy, with the type and the exact body it must have.
template<class Proxy> struct CommandCase
{
    const char *name;
    std::function<void(Proxy &)> send;
    quint32 type;
    const char *body;
};

// An answer delivered to a proxy, with the event line it must fire ("" for none).
struct AnswerCase
{
    quint32 type;
    const char *body;
    const char *event;
};

class ProxyTest : public ::testing::Test
{
protected:
    ProxyTest()
    {
        router.SetConnection(new RecordingConnection(&sent));
        serverProxy.openSession(&router);
    }

    template<typename... Args> void record(TVmrEvent<Args...> &event, const QString &name)
    {
        event = [this, name](Args... args) {
            QStringList parts {name};
            (parts.append(describe(args)), ...);
            log.append(parts.join(' '));
        };
    }

    // Hands a received message to the proxy as the router does.
    void deliver(TVmrProxy &proxy, quint32 type, const QByteArray &body)
    {
        proxy.receive(TVmrMsg::createMsg(type, proxy.SessionNumber(), body));
    }

    // The one message the last step sent, which the test then forgets.
    ReceivedMsg takeSent()
    {
        EXPECT_EQ(sent.sent.size(), 1);
        return sent.sent.isEmpty() ? ReceivedMsg {} : sent.sent.takeLast();
    }

    // Each command sends one message of its type, on the proxy's session, with exactly its body.
    template<class Proxy> void expectCommands(Proxy &proxy, const QList<CommandCase<Proxy>> &cases)
    {
        for (const CommandCase<Proxy> &c : cases) {
            SCOPED_TRACE(c.name);
            sent.sent.clear();
            c.send(proxy);
            const ReceivedMsg msg = takeSent();
            EXPECT_EQ(msg.type, c.type);
            EXPECT_EQ(msg.session, proxy.SessionNumber());
            EXPECT_EQ(msg.body.toHex(' '), hex(c.body).toHex(' '));
        }
    }

    // Each answer fires exactly its event line, or none for "".
    void expectAnswers(TVmrProxy &proxy, const QList<AnswerCase> &cases)
    {
        for (const AnswerCase &c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.type).arg(c.body).toStdString());
            log.clear();
            deliver(proxy, c.type, hex(c.body));
            EXPECT_EQ(log, *c.event ? QStringList {c.event} : QStringList {});
        }
    }

    // The server proxy's session carries the one request that opens a proxy's session.
    void expectOpenRequest(quint32 type, const char *body)
    {
        const ReceivedMsg open = takeSent();
        EXPECT_EQ(open.type, type);
        EXPECT_EQ(open.session, serverProxy.SessionNumber());
        EXPECT_EQ(open.body.toHex(' '), hex(body).toHex(' '));
    }

    // Creating the proxy raises Error with the message, and opens and sends nothing.
    template<class Error>
    void expectRefused(const std::function<void()> &create, const QString &message)
    {
        SCOPED_TRACE(message.toStdString());
        const int sessions = router.SessionCount();
        try {
            create();
            ADD_FAILURE() << "no exception";
        } catch (const Error &e) {
            EXPECT_TRUE(e.message().startsWith(message)) << e.what();
        }
        EXPECT_EQ(router.SessionCount(), sessions);
        EXPECT_TRUE(sent.sent.isEmpty());
    }

    ConnectionLog sent;
    TVmrMsgRouter router;
    TVmrTessaroProxy serverProxy;
    TVmrTessaroProxy unconnectedServerProxy;
    QStringList log;
};
