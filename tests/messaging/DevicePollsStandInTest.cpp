// Polls, variables and table resets of a station through the device proxy, against the hosted
// stand-in server.
#include "ConnectionFixture.h"
#include "StandInServer.h"

#include "messaging/proxies/VmrTessaroDeviceProxy.h"
#include "messaging/wire/VmrMsg.h"
#include "tests/support/WaitFor.h"

#include <memory>

namespace {

// Sends its four commands as soon as the log-on is acknowledged, numbered 1 to 4 so that each
// answer in the log can be matched to its command.
class StationClient : public RecordingClient
{
public:
    explicit StationClient(QStringList &log)
        : RecordingClient(log)
        , log(log)
    {
    }

    // Created in LogOnAck, so it is null until the log-on. As a member of the derived class it is
    // destroyed before the client base underneath it.
    std::unique_ptr<TVmrTessaroDeviceProxy> device;

protected:
    void LogOnAck(quint32 tran, bool success, bool admin) override
    {
        // Called first so that the log-on entry precedes whatever the device logs.
        RecordingClient::LogOnAck(tran, success, admin);
        device = std::make_unique<TVmrTessaroDeviceProxy>(Server(), "QL95_Field", ldiQL95);
        device->OnManualPollStatusNotification = [this](quint32 tran, TVmrMsg *msg) {
            // Each read moves on through the message, so the expected number has to be taken
            // before the stored one.
            const qint32 expected = msg->readInt4();
            const qint32 stored = msg->readInt4();
            // Right after the server started the logger may hold no record yet.
            if (stored == expected)
                log.append(QStringLiteral("poll %1 stored all").arg(tran));
        };
        device->OnManualPollAck = [this](quint32 tran, quint32 outcome) {
            log.append(QStringLiteral("poll %1 ended %2").arg(tran).arg(outcome));
        };
        device->OnSetVariableAck = [this](quint32 tran, quint32 outcome) {
            log.append(QStringLiteral("set %1 %2").arg(tran).arg(outcome));
        };
        // The value arrives as a type, a byte length and that many bytes, and must be read in this
        // order. The text is cut at its first zero byte so that the terminator and anything after
        // it stay out of the log.
        device->OnGetVariableAck = [this](quint32 tran, quint32 outcome, TVmrMsg *msg) {
            const quint32 type = msg->readUInt4();
            const QByteArray characters = msg->readRaw(qsizetype(msg->readUInt4()));
            log.append(QStringLiteral("get %1 %2 %3 %4")
                           .arg(tran)
                           .arg(outcome)
                           .arg(type)
                           .arg(QString::fromLatin1(characters.left(characters.indexOf('\0')))));
        };
        device->OnTableResetAck = [this](quint32 tran, quint32 outcome) {
            log.append(QStringLiteral("reset %1 %2").arg(tran).arg(outcome));
        };
        // Sent only now that all the callbacks are set, so no answer can arrive without its
        // handler.
        device->ManualPollCmd(1, true);
        TVmrStream name;
        name.appendUInt4(0);
        name.appendAsciiString(QStringLiteral("Ridge 7"));
        // The type 11 given here is the one the later read must report, in "get 3 1 11 Ridge 7".
        device->SetvariableCmd(
            2, QStringLiteral("Status"), QStringLiteral("StationName"), 11, name);
        // Sent after the set command, since it is expected to read back the new name.
        device->GetVariableCmd(3, QStringLiteral("Status"), QStringLiteral("StationName"), {}, 1);
        device->TableResetCmd(4, QStringLiteral("Data5s"));
    }

private:
    // A second reference to the same list, because the one in RecordingClient is private.
    QStringList &log;
};

TEST(DevicePollsStandIn, AStationIsPolledItsNameSetAndReadAndATableReset)
{
    QStringList log;
    StandInServer standIn;
    ASSERT_TRUE(standIn.started) << standIn.host.startError().toStdString();
    StationClient client(log);
    client.SetServerConnection(&*standIn.connection);
    standIn.connection->Connect();
    // The end of the poll is expected to be the last entry, so once it is there the other answers
    // can be compared too.
    ASSERT_TRUE(waitFor([&] { return log.contains("poll 1 ended 1"); }, 10000))
        << log.join(", ").toStdString();

    // The poll is sent first but finishes last: answers 2, 3 and 4 come in between. The "stored
    // all" entry must appear exactly once, so a status with fewer records stored than expected is
    // left out of the log.
    EXPECT_EQ(log,
        (QStringList {"client LogOnAck 0 1 1", "set 2 1", "get 3 1 11 Ridge 7", "reset 4 1",
            "poll 1 stored all", "poll 1 ended 1"}))
        << log.join(", ").toStdString();
}

} // namespace
