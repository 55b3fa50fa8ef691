#pragma once
// A scripted fake server for the answers the stand-in never sends, with the program's one server
// connection to it and a log of what the component under test reports.
#include "NetMapBodies.h"

#include "messaging/server/ServerConnection.h"
#include "messaging/server/VmrClientBase.h"
#include "messaging/transport/SockConnection.h"
#include "tests/support/FakeServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

#include <QStringList>
#include <gtest/gtest.h>

// The transaction that a request's body starts with.
inline quint32 transactionOf(const FakeFrame &request)
{
    TVmrStream fields(request.body);
    return fields.readUInt4();
}

// An answer on the request's session that echoes its transaction.
inline FakeFrame answer(const FakeFrame &request, quint32 type, const QByteArray &rest)
{
    return {request.session, type, FakeServer::uint4(transactionOf(request)) + rest};
}

class FakeServerFixture : public ::testing::Test
{
protected:
    FakeServerFixture()
    {
        connection.setHost(QStringLiteral("127.0.0.1"));
        connection.setPort(server.port());
        connection.setUsername(QStringLiteral("ORVANE"));
        connection.setApplicationName(QStringLiteral("ORVANE"));
    }

    // Answers the map request with these devices.
    void serveMap(const QList<MapRecord> &devices, const QByteArray &trailing = {})
    {
        server.on(104, [devices, trailing](const FakeFrame &request) {
            return std::vector<FakeFrame> {
                {request.session, 105, networkMapBody(devices).data() + trailing}};
        });
    }

    void connectComponent(TVmrClientBase &component)
    {
        component.SetServerConnection(&connection);
        connection.Connect();
    }

    void TearDown() override
    {
        connection.Disconnect();
        EXPECT_TRUE(waitFor([] { return TSockConnection::liveThreadCount() == 0; }));
        // Scripts may use members of the test that die before the server does.
        server.stop();
    }

    // The log holds exactly these entries, once as many have arrived.
    testing::AssertionResult logHas(const QStringList &expected)
    {
        testing::AssertionResult arrived = waitFor([&] { return log.size() >= expected.size(); });
        if (!arrived || log != expected)
            return testing::AssertionFailure() << log.join(", ").toStdString();
        return testing::AssertionSuccess();
    }

    FakeServer server;
    TServerConnection connection;
    TempDir work;
    QStringList log;
};
