// The connection road against the stand-in server library, hosted in this process as the main
// application hosts it, and spoken to over TCP.
#include "ConnectionFixture.h"
#include "StandInServer.h"

#include "messaging/proxies/VmrTessaroProxy.h"
#include "messaging/wire/VmrMsg.h"
#include "tests/support/WaitFor.h"

#include <QFile>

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

// A stored map whose stations are named alike but for letter case, many of them with long names:
// the start names each pair apart and tells the host all of it, far more than one buffer holds,
// whole and once.
TEST(ServerConnectionStandIn, TheStartsNoticesComeWholeHoweverLong)
{
    StandInServer standIn;
    ASSERT_TRUE(standIn.started) << standIn.host.startError().toStdString();
    ASSERT_TRUE(standIn.host.StopServer());
    QFile map(standIn.work.file(QStringLiteral("NetworkMap.txt")));
    ASSERT_TRUE(map.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = map.readAll().split('\n');
    map.close();
    const auto lineOf = [&](const QByteArray &part) {
        return std::find_if(lines.cbegin(), lines.cend(), [&](const QByteArray &line) {
            return line.contains(part);
        }) - lines.cbegin();
    };
    // Each pair goes where the first logger of the map is, as a logger of its kind.
    qsizetype at = lineOf(" QL40_Meadow");
    ASSERT_LT(at, lines.size());
    const QList<QByteArray> fields = lines[at].split(' ');
    const QByteArray kind = fields[0] + ' ' + fields[1] + ' ' + fields[2] + ' ';
    QStringList pairs;
    quint32 id = 5000;
    for (int i = 0; i < 40; ++i) {
        const QString name
            = QStringLiteral("A long station name of the \u00DCberland network, number %1").arg(i);
        for (const QString &spelled : {name, name.toUpper()})
            lines.insert(
                ++at, kind + QByteArray::number(++id) + ' ' + spelled.toUtf8().toPercentEncoding());
        pairs << name.toUpper() + '\t' + name.toUpper() + "_2";
    }
    lines.replace(lineOf("lastid "), "lastid 9000");
    ASSERT_TRUE(map.open(QIODevice::WriteOnly));
    map.write(lines.join('\n'));
    map.close();

    ASSERT_TRUE(standIn.host.StartServerPaused()) << standIn.host.startError().toStdString();
    const QString told = standIn.host.startNotices();
    EXPECT_GT(told.toUtf8().size(), 4096);
    QStringList missing;
    for (const QString &pair : std::as_const(pairs))
        if (!told.contains(pair))
            missing << pair;
    EXPECT_EQ(missing, QStringList()) << told.toStdString();
    EXPECT_TRUE(told.endsWith(pairs.last())) << told.right(200).toStdString();
    EXPECT_EQ(standIn.host.takeNotices(), QString());
}

} // namespace
