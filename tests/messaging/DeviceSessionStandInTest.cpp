// Device sessions on the stand-in server, through the whole stack: the hosted library, the TCP
// connection, log-on, the client component's cloned session and the device proxy.
#include "ConnectionFixture.h"
#include "StandInServer.h"

#include "messaging/proxies/VmrTessaroDeviceProxy.h"
#include "tests/support/WaitFor.h"

#include <memory>

namespace {

// Once logged on, opens a device session for each name and asks each device for its clock.
class DeviceClient : public RecordingClient
{
public:
    // The names are copied into the client, so the caller's list may be a temporary.
    DeviceClient(QStringList &log, const QStringList &deviceNames)
        : RecordingClient(log)
        , log(log)
        , deviceNames(deviceNames)
    {
    }

    // Filled in the order of the names, so devices[0] belongs to the first name given.
    std::vector<std::unique_ptr<TVmrTessaroDeviceProxy>> devices;

protected:
    void LogOnAck(quint32 tran, bool success, bool admin) override
    {
        RecordingClient::LogOnAck(tran, success, admin);
        for (const QString &name : deviceNames) {
            auto device = std::make_unique<TVmrTessaroDeviceProxy>(Server(), name, ldiQL95);
            // The callback keeps its own copy of the name, which labels the entry once several
            // devices write to one log. The last figure is the number of bytes still unread in the
            // answer, 16 for the known device.
            device->OnClockCheckAck = [this, name](quint32 tran, quint32 outcome, TVmrMsg *msg) {
                log.append(QStringLiteral("%1 clock %2 %3 %4")
                               .arg(name)
                               .arg(tran)
                               .arg(outcome)
                               .arg(msg->remaining()));
            };
            device->OnSessionClosedNotification = [this, name](quint32 code, const QString &text) {
                log.append(QStringLiteral("%1 closed %2 %3").arg(name).arg(code).arg(text));
            };
            // No rejection is expected; one would add an entry and so make the comparison of the
            // whole log fail.
            device->OnMessageRejectedNotification = [this, name](TVmrMsg *rejected, quint32 code,
                                                        const QString &) {
                log.append(
                    QStringLiteral("%1 rejected %2 %3").arg(name).arg(rejected->msgType).arg(code));
            };
            // Numbers come from the client's own counter. The log-on used 0, so the first device's
            // clock check is 1, as in "QL95_Field clock 1 1 16", and the second device's is 2.
            device->ClockCheckCmd(transNumber++);
            // Moving the pointer leaves the proxy itself at the same address.
            devices.push_back(std::move(device));
        }
    }

private:
    QStringList &log;
    const QStringList deviceNames;
};

TEST(DeviceSessionStandIn, ADeviceOfTheNetworkAnswersItsClockAndAnUnknownOneIsClosed)
{
    QStringList log;
    StandInServer standIn;
    ASSERT_TRUE(standIn.started) << standIn.host.startError().toStdString();
    DeviceClient client(log, {QStringLiteral("QL95_Field"), QStringLiteral("NoSuchLogger")});
    client.SetServerConnection(&*standIn.connection);

    standIn.connection->Connect();
    // Three entries are due: the log-on, the clock answer of the known device and the closing of
    // the unknown one.
    ASSERT_TRUE(waitFor([&] { return log.size() >= 3; }, 10000)) << log.join(", ").toStdString();

    // The two devices may answer in either order, so the entries are sorted before comparing.
    // Capitals sort before small letters, which puts "client" last.
    log.sort();
    EXPECT_EQ(log,
        (QStringList {"NoSuchLogger closed 1 open failed, specified object does not exist",
            "QL95_Field clock 1 1 16", "client LogOnAck 0 1 1"}))
        << log.join(", ").toStdString();
    // Sorting the log does not touch this vector: index 0 is still QL95_Field and index 1
    // NoSuchLogger.
    EXPECT_TRUE(client.devices[0]->isConnected());
    EXPECT_FALSE(client.devices[1]->isConnected());
}

} // namespace
