// The connection road against the stand-in server library, hosted in this process as the main
// application hosts it, and spoken to over TCP.
#include "ConnectionFixture.h"
#include "StandInServer.h"

#include "messaging/proxies/VmrTessaroProxy.h"
#include "messaging/wire/VmrMsg.h"
#include "tests/support/WaitFor.h"

namespace {

class NetworkMapClient : public RecordingClient
{
public:
    using RecordingClient::RecordingClient;
    int maps = 0;

protected:
    void LogOnAck(quint32 tran, bool success, bool admin) override
    {
        RecordingClient::LogOnAck(tran, success, admin);
        Server()->EnumerateNetworkMapCmd();
    }
    void NetworkMapNotification(TVmrMsg *msg) override
    {
        if (msg->size() > 0)
            ++maps;
    }
};

TEST(ServerConnectionStandIn, LogsOnAndAClonedSessionGetsTheNetworkMap)
{
    QStringList log;
    StandInServer standIn;
    ASSERT_TRUE(standIn.started) << standIn.host.startError().toStdString();
    TServerConnection &connection = *standIn.connection;

    connection.OnConnected = [&](QObject *) { log.append("connected"); };
    connection.OnConnectionFailed = [&](QObject *, quint32 code, const QString &text) {
        log.append(QStringLiteral("failed %1 %2").arg(code).arg(text));
    };
    NetworkMapClient client(log);
    client.SetServerConnection(&connection);

    connection.Connect();
    ASSERT_TRUE(waitFor([&] { return client.maps > 0; }, 10000)) << log.join(", ").toStdString();
    EXPECT_EQ(log, (QStringList {"client LogOnAck 0 1 1", "connected"}));
    EXPECT_FALSE(connection.GetServerName().isEmpty());
    EXPECT_EQ(TServerController::instance()->serverVersionString().count('.'), 3);
}

} // namespace
