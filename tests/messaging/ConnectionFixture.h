/*
 * Lets messaging tests check the exact order of events by having the connection's callbacks, an
 * observer and a client all append text lines to one list. SetUp builds a connection and points it
 * at the fake server's port; a test then adds a client, connects, and waits for log entries or for
 * frames at the server. TearDown destroys the client before the connection and checks that no
 * controller or socket thread is left. The recorders keep only a reference to the log, so it has
 * to outlive them.
 */
#pragma once
// A server connection to a scripted fake server, with every event, observer code and client-base
// call written to one log in the order it happened.
#include "messaging/server/ServerConnection.h"
#include "messaging/server/VmrClientBase.h"
#include "messaging/transport/SockConnection.h"
#include "tests/support/FakeServer.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// QString. Without it a failed comparison would not show the text as a quoted string.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

class RecordingObserver : public iObserver
{
public:
    explicit RecordingObserver(QStringList &log)
        : log(log)
    {
    }
    void ObserverNotify(QObject *, int code, const QVariant &data) override
    {
        // A value that does not convert to a number is logged as 0, since toInt returns 0 then.
        log.append(QStringLiteral("observer %1:%2").arg(code).arg(data.toInt()));
    }
    TMessageSet GetSubscribedMessages() const override
    {
        // Only these four codes are subscribed to; a test that expects another code in the log
        // must add it here.
        TMessageSet set;
        for (int code : {44, 45, 46, 49})
            set.set(code);
        return set;
    }

private:
    QStringList &log;
};

class RecordingClient : public TVmrClientBase
{
public:
    explicit RecordingClient(QStringList &log)
        : log(log)
    {
    }
    using TVmrClientBase::transNumber;

protected:
    void LogOnAck(quint32 tran, bool success, bool admin) override
    {
        // The flags are written as 1 or 0, so a successful log-on as administrator under number 0
        // reads "client LogOnAck 0 1 1".
        log.append(QStringLiteral("client LogOnAck %1 %2 %3").arg(tran).arg(success).arg(admin));
    }
    void SessionClosedNotification(quint32 code, const QString &reason) override
    {
        log.append(QStringLiteral("client closed %1 %2").arg(code).arg(reason));
    }

private:
    QStringList &log;
};

class ConnectionFixture : public ::testing::Test
{
protected:
    ConnectionFixture()
        : observer(log)
    {
    }

    void SetUp() override
    {
        connection = makeConnection();
        configure();
    }

    void configure()
    {
        connection->setHost(QStringLiteral("127.0.0.1"));
        connection->setPort(server.port());
        connection->setUsername(QStringLiteral("ORVANE"));
        connection->setApplicationName(QStringLiteral("ORVANE"));
        // Short intervals so that failures show within a test; the product values are checked
        // separately.
        connection->setAutoReconnectInterval(100);
        connection->setAutoLoginInterval(100);
        // The controller is dereferenced here, so a connection must have been made first; TearDown
        // expects the instance to be null again once the connection is gone.
        TServerController::instance()->setSocketTimings({200, 1500});
    }

    void TearDown() override
    {
        // The client was given a plain pointer to the connection, so it has to go first.
        client.reset();
        connection.reset();
        EXPECT_EQ(TServerController::instance(), nullptr);
        // Polled for up to 5 seconds, because a socket thread may still be finishing when the
        // connection's destructor returns.
        EXPECT_TRUE(waitFor([] { return TSockConnection::liveThreadCount() == 0; }, 5000))
            << "a socket thread outlived its connection";
    }

    // The callbacks capture the fixture, so the connection must not outlive it. A second
    // connection made here writes to the same log, with nothing in its entries to tell the two
    // apart.
    std::unique_ptr<TServerConnection> makeConnection()
    {
        auto c = std::make_unique<TServerConnection>();
        c->OnAttemptingConnection = [this](QObject *) { log.append("attempting"); };
        c->OnConnected = [this](QObject *) { log.append("connected"); };
        c->OnConnectionFailed = [this](QObject *, quint32 code, const QString &text) {
            log.append(QStringLiteral("failed %1 %2").arg(code).arg(text));
        };
        c->OnConnectionClosed = [this](QObject *, quint32 code, const QString &text) {
            log.append(QStringLiteral("closed %1 %2").arg(code).arg(text));
        };
        c->OnError = [this](QObject *, quint32 code, const QString &text) {
            log.append(QStringLiteral("error %1 %2").arg(code).arg(text));
        };
        return c;
    }

    void addClient(bool autoConnect = true)
    {
        // The auto-connect choice is made before the client gets the connection. The pointer is
        // only lent, so the connection must already exist.
        client = std::make_unique<RecordingClient>(log);
        client->SetAutoConnect(autoConnect);
        client->SetServerConnection(connection.get());
    }

    testing::AssertionResult waitForLog(const QString &entry, int count = 1, int timeoutMs = 5000)
    {
        // Counts entries equal to the whole text, and count is a minimum. Entries are not used up:
        // after one "connected", waiting for the next needs a count of 2 or a cleared log.
        return waitFor([&] { return log.count(entry) >= count; }, timeoutMs);
    }

    // Pumps events meanwhile: what reaches the server is often sent from the event loop.
    testing::AssertionResult waitForServer(quint32 type, int count = 1, int timeoutMs = 5000)
    {
        return waitFor([&] { return server.receivedCount(type) >= count; }, timeoutMs);
    }

    // Logs on, with the observer and an auto-connecting client in place, and starts a fresh log.
    void logOn()
    {
        addClient();
        connection->Subscribe(&observer);
        connection->Connect();
        ASSERT_TRUE(waitForLog("connected"));
        log.clear();
    }

    QList<quint32> receivedTypes() const
    {
        QList<quint32> types;
        for (const FakeFrame &frame : server.received()) {
            // Frames of type 1 are left out, so a comparison of the sequence does not depend on
            // how many of them arrived.
            if (frame.type != 1)
                types.append(frame.type);
        }
        return types;
    }

    // The order of these members matters: the log exists before the observer takes its reference,
    // and in reverse order the client and connection are destroyed before the log and the server.
    FakeServer server;
    QStringList log;
    RecordingObserver observer;
    std::unique_ptr<TServerConnection> connection;
    std::unique_ptr<RecordingClient> client;
};
