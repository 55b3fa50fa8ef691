// The connection road against the stand-in server library, hosted in this process as the main
// application hosts it, and spoken to over TCP.
#include "ConnectionFixture.h"

#include "messaging/KelmServer.h"
#include "messaging/VmrMsg.h"
#include "messaging/VmrTessaroProxy.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempDir.h"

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
    TempDir work;
    const quint32 port = freePort();
    TKelmServer host;
    host.setDLLFilename(qgetenv("ORVANE_BIN_DIR") + "/vidirud3d.dll");
    host.setWorkingDirectory(work.path());
    host.setApplicationDirectory(work.path());
    host.setSupportIPOnStartup(true);
    host.setIPBindAddress(QStringLiteral("127.0.0.1"));
    host.setIpPort(port);
    ASSERT_TRUE(host.StartServerPaused()) << host.startError().toStdString();
    ASSERT_TRUE(host.EnableServer());

    QStringList log;
    {
        TServerConnection connection;
        connection.setHost(QStringLiteral("127.0.0.1"));
        connection.setPort(int(port));
        connection.setUsername(QStringLiteral("ORVANE"));
        connection.setApplicationName(QStringLiteral("ORVANE"));
        connection.OnConnected = [&](QObject *) { log.append("connected"); };
        connection.OnConnectionFailed = [&](QObject *, quint32 code, const QString &text) {
            log.append(QStringLiteral("failed %1 %2").arg(code).arg(text));
        };
        NetworkMapClient client(log);
        client.SetServerConnection(&connection);

        connection.Connect();
        ASSERT_TRUE(QTest::qWaitFor([&] { return client.maps > 0; }, 10000))
            << log.join(", ").toStdString();
        EXPECT_EQ(log, (QStringList {"client LogOnAck 0 1 1", "connected"}));
        EXPECT_FALSE(connection.GetServerName().isEmpty());
        EXPECT_EQ(TServerController::instance()->serverVersionString().count('.'), 3);
    }
    EXPECT_TRUE(host.StopServer());
    TServerDLL::instance()->closeKelmlibDll();
    EXPECT_TRUE(QTest::qWaitFor([] { return TSockConnection::liveThreadCount() == 0; }, 5000));
}

} // namespace
