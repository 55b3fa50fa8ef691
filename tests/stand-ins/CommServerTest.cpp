/*
 * Tests a running TCommServer over TCP: the fixture starts it in a temporary folder on a port the
 * system picks, and ServerTestClient exchanges frames of session, type and body with it. Helpers
 * build request bodies and read answers field by field with TVmrStream. A client logs on to a
 * session and asks there; sessions that asked for the network map or the settings get later
 * changes unasked. Because receiveMessage gives the next message in order, a test must take
 * earlier answers before it looks for a new one.
 */
#include "stand-ins/commserver/CommServer.h"
#include "messaging/wire/TessaroDevice.h"
#include "platform/ServerTime.h"
#include "stand-ins/commserver/LoopbackPeer.h"
#include "stand-ins/commserver/ServerState.h"
#include "stand-ins/commserver/store/StoredForms.h"
#include "stand-ins/commserver/world/SimValues.h"
#include "tests/stand-ins/ServerTestClient.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace commserver;

using namespace std::chrono_literals;

namespace {

// One entry of the network map. level is the depth in the device tree, 0 for a root; the entries
// come depth first, so a device's children follow it one level deeper.
struct NetworkDevice
{
    TDeviceTypeId type;
    quint32 id;
    QString name;
    quint32 level;
};

// Takes the map message apart: version, one number that is not used here, then a counted list. The
// check that nothing is left over catches a body whose layout has shifted. The version goes out
// through the pointer when given, since a network edit must name the version it starts from.
QList<NetworkDevice> readNetworkMap(const TestFrame &frame, quint32 *version = nullptr)
{
    TVmrStream fields = frame.fields();
    const quint32 mapVersion = fields.readUInt4();
    if (version)
        *version = mapVersion;
    fields.readUInt4();
    QList<NetworkDevice> devices;
    for (qint32 count = fields.readUInt31(); count > 0; --count) {
        NetworkDevice device;
        device.type = TTessaroDevice::IntToDevType(fields.readUInt31());
        device.id = fields.readUInt4();
        device.name = fields.readUnicodeString();
        device.level = fields.readUInt4();
        devices.append(device);
    }
    EXPECT_TRUE(fields.allRead());
    return devices;
}

bool hasDevice(const QList<NetworkDevice> &devices, const QString &name)
{
    return std::any_of(devices.begin(), devices.end(),
        [&](const NetworkDevice &device) { return device.name == name; });
}

// The settings stream as (id, value) pairs.
QMap<quint32, QByteArray> readSettings(TVmrStream fields)
{
    QMap<quint32, QByteArray> settings;
    for (qint32 count = fields.readUInt31(); count > 0; --count) {
        const quint32 id = fields.readUInt4();
        settings.insert(id, fields.readRaw(fields.readUInt4()));
    }
    EXPECT_TRUE(fields.allRead());
    return settings;
}

// Body of a set command (103) for a single setting: transaction, count 1, id, size, value. A
// four-byte value makes 20 bytes. The size is taken from the value, so a value of the wrong length
// still makes a well-formed message and the server has to refuse it by its outcome.
QByteArray setSettingBody(quint32 transaction, quint32 id, const QByteArray &value)
{
    TVmrStream body;
    body.appendUInt4(transaction);
    body.appendUInt4(1);
    body.appendUInt4(id);
    body.appendUInt4(quint32(value.size()));
    body.appendRaw(value);
    return body.data();
}

using SimValues::uint4;

QByteArray openDeviceBody(const QString &name, quint32 session)
{
    TVmrStream body;
    body.appendUnicodeString(name);
    body.appendUInt4(session);
    return body.data();
}

// Body of an add device command (106) that puts a table-based logger "Station_A" below
// "ComPort_1".
QByteArray addStationBody(quint32 transaction, quint32 mapVersion)
{
    // mapVersion has to be the version of the current map: an edit based on an older one is
    // answered with outcome 0x65 and changes nothing.
    TVmrStream body;
    body.appendUInt4(transaction);
    body.appendUInt4(mapVersion);
    body.appendUnicodeString(QStringLiteral("ComPort_1"));
    body.appendUInt4(1);
    body.appendUInt4(ldiQL5T);
    body.appendUnicodeString(QStringLiteral("Station_A"));
    return body.data();
}

// Body of the open requests that carry a transaction: data broker (151) and router (197).
QByteArray openWithTransactionBody(quint32 transaction, const QString &name, quint32 session)
{
    return uint4(transaction) + openDeviceBody(name, session);
}

// The next messages until one of each wanted (session, type) came, keyed that way; what misses
// after the wait is absent.
QMap<QPair<quint32, quint32>, QByteArray> receiveEach(
    ServerTestClient &client, const QList<QPair<quint32, quint32>> &wanted)
{
    // Keyed by session and type, the messages may come in any order. One that was not wanted fails
    // the test but still counts towards the size, so the loop can end with a wanted one missing;
    // value() then gives the caller an empty body.
    QMap<QPair<quint32, quint32>, QByteArray> got;
    while (got.size() < wanted.size()) {
        const std::optional<TestFrame> frame = client.receiveMessage();
        if (!frame)
            break;
        EXPECT_TRUE(wanted.contains({frame->session, frame->type}))
            << "session " << frame->session << " type " << frame->type;
        got.insert({frame->session, frame->type}, frame->body);
    }
    return got;
}

} // namespace

class CommServerTest : public ::testing::Test
{
protected:
    void TearDown() override { server.stop(); }

    // Port 0 lets the system pick a free port, which server.port() then tells. With enable false
    // the server is started but stays paused. A failed ASSERT leaves only this function, not the
    // test that called it. Calling it again after a stop starts the same server on the same
    // folder, which is how the tests look at stored state.
    void startServer(std::chrono::milliseconds heartbeat = 30s, bool enable = true)
    {
        TCommServerConfig config;
        config.workingDirectory = dir.path();
        config.port = 0;
        config.seedDefaultNetwork = true;
        config.heartbeatInterval = heartbeat;
        server.setConfig(config);
        ASSERT_TRUE(server.start()) << qPrintable(server.startError());
        if (enable) {
            ASSERT_TRUE(server.enable());
        }
    }

    // A rejection (type 4) carries the reason and then the rejected frame whole: its length,
    // session, type and body. The length counts the 8 bytes of session and type, so the body "xyz"
    // gives 11. The rejection must be the client's next message, so anything still on its way has
    // to be taken before the call.
    void expectRejected(ServerTestClient &client, quint32 session, quint32 type,
        const QByteArray &body, quint32 reason)
    {
        client.send(session, type, body);
        const std::optional<TestFrame> frame = client.receiveMessage();
        ASSERT_TRUE(frame) << "type " << type;
        EXPECT_EQ(frame->type, 4u) << "type " << type;
        EXPECT_EQ(frame->session, session);
        TVmrStream fields = frame->fields();
        EXPECT_EQ(fields.readUInt4(), reason) << "type " << type;
        EXPECT_EQ(fields.readUInt4(), quint32(body.size()) + 8);
        EXPECT_EQ(fields.readUInt4(), session);
        EXPECT_EQ(fields.readUInt4(), type);
        EXPECT_EQ(fields.readRaw(fields.remaining()), body);
    }

    // Declared before the server and so destroyed after it: the folder outlives the server that
    // works in it.
    TempDir dir;
    TCommServer server;
};

TEST_F(CommServerTest, AnswersQueryServerWithNameAndFourPartVersion)
{
    startServer();
    ServerTestClient client(server.port());
    client.send(1, 5);
    const std::optional<TestFrame> answer = client.receiveMessage();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->type, 6u);
    EXPECT_EQ(answer->session, 1u);
    TVmrStream fields = answer->fields();
    EXPECT_FALSE(fields.readUnicodeString().isEmpty());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"))
                    .match(fields.readUnicodeString())
                    .hasMatch());
    EXPECT_TRUE(fields.allRead());
}

TEST_F(CommServerTest, LogsOnEveryUserAsAdministratorAndAnnouncesTheLevel)
{
    startServer();
    ServerTestClient client(server.port());
    for (const QString &user : {QStringLiteral("ORVANE"), QString()}) {
        const quint32 session = user.isEmpty() ? 2 : 1;
        TVmrStream body;
        body.appendUInt31(41);
        body.appendUnicodeString(user);
        body.appendUnicodeString(QString());
        body.appendUnicodeString(QString());
        client.send(session, 124, body.data());
        const std::optional<TestFrame> ack = client.receiveMessage();
        ASSERT_TRUE(ack);
        EXPECT_EQ(ack->type, 125u);
        EXPECT_EQ(ack->session, session);
        // 0x29 is the transaction, 41. The level message follows without being asked for, so it
        // has to be taken before the next round.
        EXPECT_EQ(ack->body, QByteArray::fromHex("00000029ffff"));
        const std::optional<TestFrame> level = client.receiveMessage();
        ASSERT_TRUE(level);
        EXPECT_EQ(level->type, 189u);
        EXPECT_EQ(level->body, uint4(5000));
    }
}

TEST_F(CommServerTest, DefaultNetworkHasTheIntendedDeviceKinds)
{
    startServer();
    ServerTestClient client(server.port());
    client.logOn(1);
    client.send(1, 104);
    const std::optional<TestFrame> map = client.receiveMessage();
    ASSERT_TRUE(map);
    ASSERT_EQ(map->type, 105u);
    const QList<NetworkDevice> devices = readNetworkMap(*map);

    QList<TDeviceTypeId> roots, arrayLoggers, tableLoggers;
    QSet<quint32> ids;
    for (qsizetype i = 0; i < devices.size(); ++i) {
        const NetworkDevice &device = devices[i];
        ids.insert(device.id);
        if (device.level == 0)
            roots.append(device.type);
        if (TTessaroDevice::IsALogger(device.type) && TTessaroDevice::IsArrayBased(device.type))
            arrayLoggers.append(device.type);
        if (TTessaroDevice::IsALogger(device.type) && TTessaroDevice::IsTableBased(device.type)
            && !TTessaroDevice::IsZorvikLogger(device.type))
            tableLoggers.append(device.type);
        // A port's child must be the very next entry, one level deeper; the size check guards the
        // look at i + 1.
        if (device.type == ldiZorvikPort) {
            ASSERT_LT(i + 1, devices.size());
            EXPECT_EQ(devices[i + 1].level, device.level + 1);
            EXPECT_TRUE(TTessaroDevice::IsZorvikLogger(devices[i + 1].type));
        }
    }
    // The set drops repeated ids, so equal sizes mean that no id occurs twice.
    EXPECT_EQ(ids.size(), devices.size());
    EXPECT_TRUE(roots.contains(ldiIPComPort));
    EXPECT_TRUE(roots.contains(ldiComPort));
    EXPECT_GE(arrayLoggers.size(), 1);
    ASSERT_EQ(tableLoggers.size(), 2);
    EXPECT_NE(tableLoggers[0], tableLoggers[1]);
}

TEST_F(CommServerTest, ClonedSessionActsLoggedOnAndUnknownSessionsAreOrphaned)
{
    startServer();
    ServerTestClient client(server.port());
    client.logOn(1);
    // Session 2 does not exist yet, reason 3. Command 127 sent in session 1 then makes it a copy
    // that needs no log-on of its own.
    expectRejected(client, 2, 104, {}, 3);
    client.send(1, 127, uint4(2));
    const std::optional<TestFrame> level = client.receiveMessage();
    ASSERT_TRUE(level);
    EXPECT_EQ(level->type, 189u) << "the clone learns its access level";
    EXPECT_EQ(level->session, 2u);
    client.send(2, 104);
    const std::optional<TestFrame> map = client.receiveMessage();
    ASSERT_TRUE(map);
    EXPECT_EQ(map->type, 105u);
    EXPECT_EQ(map->session, 2u);
}

TEST_F(CommServerTest, RejectsWhatItCannotServeWithTheReason)
{
    startServer();
    ServerTestClient client(server.port());
    client.logOn(1);
    struct
    {
        quint32 session;
        quint32 type;
        QByteArray body;
        // 1 stands for a type not served in that session, 2 for a body that cannot be read or that
        // names a session number not free for use, 3 for a session that is not open. Reason 4, not
        // logged on, has its own test below.
        quint32 reason;
    } const cases[] = {
        {1, 999, QByteArray("xyz"), 1}, // unknown type
        {1, 905, QByteArray::fromHex("0000000900000009"), 1}, // device by id: not served here
        {1, 114, QByteArray::fromHex("00000001004100"), 2}, // truncated device name
        {1, 114, QByteArray::fromHex("0000000000000001"), 2}, // device session onto an open one
        {1, 114, QByteArray::fromHex("0000000000000000"), 2}, // device session 0
        {1, 151, QByteArray::fromHex("000000007fffffff00000009"), 2}, // hostile station name
        {1, 197, QByteArray::fromHex("0000000100000000"), 2}, // router session number missing
        {1, 3, uint4(1), 1}, // server-to-client type
        {1, 124, QByteArray::fromHex("00000001000000"), 2}, // truncated log-on
        {1, 124, QByteArray::fromHex("00000001ffffffff"), 2}, // hostile string count
        {1, 104, QByteArray("x"), 2}, // body where none belongs
        {1, 127, QByteArray::fromHex("0001"), 2}, // short clone number
        {1, 127, uint4(1), 2}, // clone onto an open session
        {1, 103, QByteArray::fromHex("00000001ffffffff"), 2}, // hostile setting count
        {1, 103, QByteArray::fromHex("0000000100000001000000090000ffff"), 2}, // setting too long
        {77, 101, {}, 3}, // unknown session
        {77, 2, {}, 3}, // closing an unknown session
        {0, 104, {}, 3}, // the heartbeat session
    };
    // All cases use one connection, so each also shows that the rejections before it left the
    // connection and session 1 in working order. The setting that is too long reads as transaction
    // 1, count 1, id 9 and size 0xffff with no byte behind it; the hostile station name claims a
    // length of 0x7fffffff with four bytes left.
    for (const auto &c : cases)
        expectRejected(client, c.session, c.type, c.body, c.reason);

    EXPECT_TRUE(client.answersQuery());
}

TEST_F(CommServerTest, RequiresLogOnBeforeServing)
{
    startServer();
    ServerTestClient client(server.port());
    ASSERT_TRUE(client.answersQuery());
    // The query above passes without a log-on; the network map, the settings and the opening of a
    // device do not.
    expectRejected(client, 1, 104, {}, 4);
    expectRejected(client, 1, 101, {}, 4);
    expectRejected(client, 1, 114, openDeviceBody(QStringLiteral("QL95_Field"), 2), 4);
}

TEST_F(CommServerTest, SessionCloseIsConfirmedAndEndsTheSession)
{
    startServer();
    ServerTestClient client(server.port());
    client.logOn(1);
    client.send(1, 2);
    const std::optional<TestFrame> closed = client.receiveMessage();
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->type, 3u);
    // 4 is the reason given when the client itself asked for the close; a stop of the server gives
    // 3 and an unknown object name 1. Afterwards the session number is unknown again.
    EXPECT_EQ(closed->body, uint4(4));
    expectRejected(client, 1, 104, {}, 3);
}

TEST_F(CommServerTest, SettingsChangeReachesOtherClientsAndSurvivesARestart)
{
    startServer();
    ServerTestClient first(server.port());
    ServerTestClient second(server.port());
    first.logOn(1);
    second.logOn(1);
    // Asking for the settings once is what makes this session hear of later changes. The first
    // client never asks, so its next message after a change is the acknowledgement alone.
    second.send(1, 101);
    const std::optional<TestFrame> initial = second.receiveMessage();
    ASSERT_TRUE(initial);
    ASSERT_EQ(initial->type, 102u);
    const QMap<quint32, QByteArray> defaults = readSettings(initial->fields());
    // Id 10 is missing from the list; setting it below is therefore answered as unknown.
    EXPECT_EQ(defaults.keys(), (QList<quint32> {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15}));
    EXPECT_EQ(defaults.value(2).size(), 9);

    TVmrStream clock;
    clock.appendUInt4(123456);
    first.send(1, 103, setSettingBody(9, 9, clock.data()));
    const std::optional<TestFrame> ack = first.receiveMessage();
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->type, 123u);
    // Transaction, count, id and outcome. Here the outcome is 0 for a change made; further down 1
    // stands for an unknown id and 2 for a value refused.
    EXPECT_EQ(ack->body,
        QByteArray::fromHex("00000009"
                            "00000001"
                            "00000009"
                            "00000000"));

    const std::optional<TestFrame> pushed = second.receiveMessage();
    ASSERT_TRUE(pushed);
    EXPECT_EQ(pushed->type, 102u);
    EXPECT_EQ(readSettings(pushed->fields()).value(9), clock.data());

    first.send(1, 103, setSettingBody(10, 10, uint4(1)));
    const std::optional<TestFrame> unknown = first.receiveMessage();
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->body,
        QByteArray::fromHex("0000000a"
                            "00000001"
                            "0000000a"
                            "00000001"));
    first.send(1, 103, setSettingBody(11, 7, uint4(1)));
    const std::optional<TestFrame> invalid = first.receiveMessage();
    ASSERT_TRUE(invalid);
    EXPECT_EQ(invalid->body,
        QByteArray::fromHex("0000000b"
                            "00000001"
                            "00000007"
                            "00000002"));

    // The restart runs on the same folder, and the server may then have another port, so the
    // client connects anew by server.port().
    ASSERT_TRUE(server.stop());
    EXPECT_TRUE(QFile::exists(dir.file(QLatin1String(TServerState::NetworkMapFile))));
    startServer();
    ServerTestClient later(server.port());
    later.logOn(1);
    later.send(1, 101);
    const std::optional<TestFrame> restored = later.receiveMessage();
    ASSERT_TRUE(restored);
    EXPECT_EQ(readSettings(restored->fields()).value(9), clock.data());
}

TEST_F(CommServerTest, HostileFrameEndsOnlyItsOwnConnection)
{
    startServer();
    ServerTestClient bystander(server.port());
    bystander.logOn(1);
    // Length fields the server must not accept: 7 and 0 are less than the 8 bytes of session and
    // type, and the other two claim about 2 and 4 GB.
    const QByteArray hostile[] = {
        QByteArray::fromHex("00000007"
                            "00000001"
                            "00000005"),
        QByteArray::fromHex("00000000"
                            "00000001"
                            "00000005"),
        QByteArray::fromHex("7fffffff"
                            "00000001"
                            "00000005"),
        QByteArray::fromHex("ffffffff"
                            "00000001"
                            "00000005")
            + QByteArray(100, 'x'),
    };
    for (const QByteArray &frame : hostile) {
        ServerTestClient attacker(server.port());
        // A proper query goes first. Its answer must still arrive, which shows that the connection
        // worked and that a bad frame does not swallow the answer to the good one before it.
        attacker.send(1, 5);
        attacker.sendRaw(frame);
        const std::optional<TestFrame> answered = attacker.receiveMessage();
        ASSERT_TRUE(answered);
        EXPECT_EQ(answered->type, 6u);
        EXPECT_TRUE(attacker.closedByServer());
    }
    EXPECT_TRUE(bystander.answersQuery());
}

TEST_F(CommServerTest, FramesSplitAcrossWritesAreReassembled)
{
    startServer();
    ServerTestClient client(server.port());
    // One whole frame is 12 bytes: the length 8, which does not count itself, then session 3 and
    // type 5.
    TVmrStream frame;
    frame.appendUInt4(8);
    frame.appendUInt4(3);
    frame.appendUInt4(5);
    const QByteArray bytes = frame.data() + frame.data();
    // 24 writes of one byte: the server must join the pieces and find where the first frame ends.
    for (char byte : bytes)
        client.sendRaw(QByteArray(1, byte));
    for (int i = 0; i < 2; ++i) {
        const std::optional<TestFrame> answer = client.receiveMessage();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->type, 6u);
    }
}

TEST_F(CommServerTest, IdleConnectionGetsHeartbeats)
{
    // A short interval, so that two heartbeats come within the wait of receive. They have type 1,
    // session 0 and no body.
    startServer(100ms);
    ServerTestClient client(server.port());
    for (int i = 0; i < 2; ++i) {
        const std::optional<TestFrame> frame = client.receive();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->type, 1u);
        EXPECT_EQ(frame->session, 0u);
        EXPECT_TRUE(frame->body.isEmpty());
    }
}

TEST_F(CommServerTest, PausedServerAnswersOnlyOnceEnabled)
{
    startServer(30s, false);
    ServerTestClient client(server.port());
    client.send(1, 5);
    // The connection is taken while the server is paused, and the query waits: it is sent once,
    // and its answer comes after enable without being sent again.
    EXPECT_FALSE(client.receive(200));
    ASSERT_TRUE(server.enable());
    const std::optional<TestFrame> answer = client.receiveMessage();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->type, 6u);
}

TEST_F(CommServerTest, StopTellsEverySessionAndClosesTheConnection)
{
    startServer();
    ServerTestClient client(server.port());
    client.logOn(1);
    client.send(1, 127, uint4(2));
    client.send(1, 5);
    // Takes the two answers still due, the clone's access level and the query's, so that what is
    // read after the stop is nothing but the closing of sessions.
    ASSERT_TRUE(client.receiveMessage());
    ASSERT_TRUE(client.receiveMessage());
    ASSERT_TRUE(server.stop());
    QSet<quint32> closedSessions;
    while (const std::optional<TestFrame> frame = client.receiveMessage()) {
        EXPECT_EQ(frame->type, 3u);
        EXPECT_EQ(frame->body, uint4(3));
        closedSessions.insert(frame->session);
    }
    EXPECT_EQ(closedSessions, (QSet<quint32> {1, 2}));
    EXPECT_TRUE(client.closedByServer());
    EXPECT_FALSE(server.stop());
}

TEST_F(CommServerTest, SecondServerOnABusyPortFailsWithAReason)
{
    startServer();
    TempDir otherDir;
    TCommServer other;
    TCommServerConfig config;
    config.workingDirectory = otherDir.path();
    config.port = server.port();
    other.setConfig(config);
    EXPECT_FALSE(other.start());
    EXPECT_TRUE(other.startError().contains(QString::number(server.port())));
    EXPECT_TRUE(other.startError().contains(QStringLiteral("in use")));
    EXPECT_FALSE(other.isStarted());
}

TEST_F(CommServerTest, DamagedStoredFileIsSetAsideOnceAndTheDefaultsLoad)
{
    struct Case
    {
        const char *file;
        // A QByteArray and not a C string, as one of the cases holds a zero byte; its length of 10
        // is given for the same reason.
        QByteArray contents;
    };
    // The settings lines fail each in its own way: id 9 holds four bytes and the first gives two,
    // the second is not hexadecimal.
    const Case cases[] = {
        {TServerState::NetworkMapFile, "version 3\ndevice 2 7 1 deep\n"},
        {TServerState::NetworkMapFile, QByteArray("\x00\xff garbage", 10)},
        {TServerState::NetworkMapFile, "version 1\ndevice 0 7 1 " + QByteArray(70000, 'a') + "\n"},
        // A map cut short in its last line, which reads as a map of a station that never was.
        {TServerState::NetworkMapFile,
            StoredForms::writeNetwork(TSimNetwork::defaultNetwork()).chopped(3)},
        {TServerState::SettingsFile, "9 0102\n"},
        {TServerState::SettingsFile, "9 0000zz0005\n"},
    };
    for (const Case &c : cases) {
        TempDir folder;
        QFile file(folder.file(QLatin1String(c.file)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.contents);
        file.close();

        TCommServer server;
        TCommServerConfig config;
        config.workingDirectory = folder.path();
        config.port = 0;
        config.seedDefaultNetwork = true;
        server.setConfig(config);
        ASSERT_TRUE(server.start()) << qPrintable(server.startError());
        // start succeeded, and startError still holds a text: here it is a notice of the file set
        // aside. The result of start, not an empty text, tells whether it worked.
        const QString notice = server.startError();
        EXPECT_TRUE(notice.contains(QLatin1String(c.file))) << qPrintable(notice);
        EXPECT_TRUE(notice.contains(folder.path())) << qPrintable(notice);
        // The end of the name varies, hence the pattern. Exactly one file must match and hold the
        // damaged bytes unchanged.
        const QStringList setAside
            = QDir(folder.path()).entryList({QLatin1String(c.file) + ".damaged-*"});
        ASSERT_EQ(setAside.size(), 1) << c.file;
        EXPECT_TRUE(notice.contains(setAside.first())) << qPrintable(notice);
        QFile kept(folder.file(setAside.first()));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), c.contents);

        ASSERT_TRUE(server.enable());
        ServerTestClient client(server.port());
        client.logOn(1);
        client.send(1, 104);
        const std::optional<TestFrame> map = client.receiveMessage();
        ASSERT_TRUE(map);
        EXPECT_EQ(readNetworkMap(*map).size(), 12);
        QStringList names, defaultNames;
        for (const NetworkDevice &device : readNetworkMap(*map))
            names << device.name;
        const TSimNetwork defaults = TSimNetwork::defaultNetwork();
        for (const TSimDevice &device : defaults.devices())
            defaultNames << device.name;
        EXPECT_EQ(names, defaultNames);

        ASSERT_TRUE(server.stop());
        // The second start finds no damaged file any more, so the notice of the first must be
        // gone.
        ASSERT_TRUE(server.start());
        EXPECT_TRUE(server.startError().isEmpty()) << qPrintable(server.startError());
    }
}

TEST_F(CommServerTest, SecondServerOnTheSameFolderFailsNamingTheFolder)
{
    startServer();
    TCommServer other;
    TCommServerConfig config;
    config.workingDirectory = dir.path();
    // A free port leaves the folder as the only conflict. It belongs to the running server until
    // stop, after which the refused server can start there.
    config.port = 0;
    other.setConfig(config);
    EXPECT_FALSE(other.start());
    EXPECT_TRUE(other.startError().contains(dir.path())) << qPrintable(other.startError());

    ASSERT_TRUE(server.stop());
    EXPECT_TRUE(other.start()) << qPrintable(other.startError());
}

TEST_F(CommServerTest, SettingsOfUnknownIdsAreSkippedAndKept)
{
    QFile file(dir.file(QLatin1String(TServerState::SettingsFile)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Each line is an id and its value in hexadecimal. 4242 is no setting the server knows, so it
    // must stay out of the answers but not get lost when the file is written again.
    file.write("9 00000005\n4242 0a0b0c\n");
    file.close();
    startServer();
    EXPECT_TRUE(server.startError().isEmpty());
    ServerTestClient client(server.port());
    client.logOn(1);
    client.send(1, 101);
    const std::optional<TestFrame> settings = client.receiveMessage();
    ASSERT_TRUE(settings);
    EXPECT_EQ(readSettings(settings->fields()).value(9), uint4(5));
    EXPECT_FALSE(readSettings(settings->fields()).contains(4242));

    client.send(1, 103, setSettingBody(1, 9, uint4(7)));
    ASSERT_TRUE(client.receiveMessage());
    // Read while the server still runs: once the change is acknowledged it must be in the file.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    EXPECT_TRUE(stored.contains("\n4242 0a0b0c\n")) << stored.constData();
    EXPECT_TRUE(stored.contains("9 00000007\n")) << stored.constData();
}

TEST_F(CommServerTest, ChangesThatCannotBeStoredAreRefusedAndNotMade)
{
    startServer();
    ServerTestClient client(server.port());
    client.logOn(1);
    client.send(1, 104);
    const std::optional<TestFrame> initial = client.receiveMessage();
    ASSERT_TRUE(initial);
    quint32 version = 0;
    const QList<NetworkDevice> before = readNetworkMap(*initial, &version);

    // A folder in the files' place cannot be replaced, not even by root.
    for (const char *name : {TServerState::NetworkMapFile, TServerState::SettingsFile}) {
        ASSERT_TRUE(QFile::remove(dir.file(QLatin1String(name))));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QLatin1String(name) + "/in-the-way"));
    }
    client.send(1, 106, addStationBody(5, version));
    // This session asked for the map and would get a new one before the acknowledgement. That the
    // acknowledgement comes first shows that no changed map was sent out.
    const std::optional<TestFrame> addAck = client.receiveMessage();
    ASSERT_TRUE(addAck);
    EXPECT_EQ(addAck->type, 107u);
    EXPECT_EQ(addAck->body, uint4(5) + uint4(TSimNetwork::NotStored));

    client.send(1, 103, setSettingBody(6, 9, uint4(7)));
    const std::optional<TestFrame> setAck = client.receiveMessage();
    ASSERT_TRUE(setAck);
    EXPECT_EQ(setAck->type, 123u);
    EXPECT_EQ(setAck->body, uint4(6) + uint4(1) + uint4(9) + uint4(TSimSettings::NotStored));

    client.send(1, 104);
    client.send(1, 101);
    const std::optional<TestFrame> map = client.receiveMessage();
    ASSERT_TRUE(map);
    quint32 versionAfter = 0;
    EXPECT_EQ(readNetworkMap(*map, &versionAfter).size(), before.size());
    EXPECT_EQ(versionAfter, version);
    const std::optional<TestFrame> settings = client.receiveMessage();
    ASSERT_TRUE(settings);
    EXPECT_EQ(readSettings(settings->fields()).value(9), uint4(0));
}

TEST_F(CommServerTest, NetworkEditReachesEveryFollowerBeforeItsAcknowledgement)
{
    startServer();
    ServerTestClient editor(server.port());
    ServerTestClient watcher(server.port());
    editor.logOn(1);
    watcher.logOn(1);
    // The watcher follows the map from a cloned session, so the push has to come to session 2 and
    // not to the session that logged on. The receive takes the clone's access level.
    watcher.send(1, 127, uint4(2));
    ASSERT_TRUE(watcher.receiveMessage());
    for (auto [client, session] : {std::pair {&editor, 1u}, std::pair {&watcher, 2u}})
        client->send(session, 104);
    quint32 version = 0;
    ASSERT_TRUE(editor.receiveMessage());
    const std::optional<TestFrame> initial = watcher.receiveMessage();
    ASSERT_TRUE(initial);
    readNetworkMap(*initial, &version);

    auto addStation = [&](quint32 transaction, quint32 mapVersion) {
        editor.send(1, 106, addStationBody(transaction, mapVersion));
    };
    addStation(5, version);
    // The map comes before the acknowledgement, so an editor already knows the new version when it
    // learns that its edit was done.
    const std::optional<TestFrame> ownMap = editor.receiveMessage();
    ASSERT_TRUE(ownMap);
    ASSERT_EQ(ownMap->type, 105u);
    quint32 newVersion = 0;
    EXPECT_TRUE(hasDevice(readNetworkMap(*ownMap, &newVersion), QStringLiteral("Station_A")));
    EXPECT_EQ(newVersion, version + 1);
    const std::optional<TestFrame> ack = editor.receiveMessage();
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->type, 107u);
    EXPECT_EQ(ack->body,
        QByteArray::fromHex("00000005"
                            "00000000"));

    const std::optional<TestFrame> pushed = watcher.receiveMessage();
    ASSERT_TRUE(pushed);
    EXPECT_EQ(pushed->type, 105u);
    EXPECT_EQ(pushed->session, 2u);
    EXPECT_EQ(readNetworkMap(*pushed).size(), 13);

    // version is now one behind the map, so the edit is refused with 0x65, which is 101. No map is
    // sent for it: the answer is the editor's next message.
    addStation(6, version);
    const std::optional<TestFrame> stale = editor.receiveMessage();
    ASSERT_TRUE(stale);
    EXPECT_EQ(stale->type, 107u);
    EXPECT_EQ(stale->body,
        QByteArray::fromHex("00000006"
                            "00000065"));

    ASSERT_TRUE(server.stop());
    startServer();
    ServerTestClient later(server.port());
    later.logOn(1);
    later.send(1, 104);
    const std::optional<TestFrame> restored = later.receiveMessage();
    ASSERT_TRUE(restored);
    quint32 restoredVersion = 0;
    EXPECT_TRUE(
        hasDevice(readNetworkMap(*restored, &restoredVersion), QStringLiteral("Station_A")));
    EXPECT_EQ(restoredVersion, newVersion);
}

TEST_F(CommServerTest, DescribesWhichDevicesHangBelowWhich)
{
    startServer();
    ServerTestClient client(server.port());
    client.logOn(1);
    client.send(1, 913, uint4(12));
    const std::optional<TestFrame> answer = client.receiveMessage();
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->type, 914u);
    TVmrStream fields = answer->fields();
    EXPECT_EQ(fields.readUInt4(), 12u);
    // Gathers the child types of each parent from all its slots. An entry appears only with a
    // first child, so contains tells whether anything can hang below a device.
    QMap<quint32, QSet<quint32>> childrenOf;
    for (qint32 supported = fields.readUInt31(); supported > 0; --supported) {
        const quint32 parent = fields.readUInt4();
        for (qint32 disallowed = fields.readUInt31(); disallowed > 0; --disallowed)
            fields.readUInt4();
        for (qint32 slotCount = fields.readUInt31(); slotCount > 0; --slotCount) {
            const qint32 count = fields.readUInt31();
            for (qint32 i = 0; i < count; ++i)
                childrenOf[parent].insert(fields.readUInt4());
            // Two further numbers follow a slot's list, but only when the list is not empty;
            // reading them regardless would shift the fields after an empty slot.
            if (count > 0) {
                EXPECT_GT(fields.readUInt4(), 0u);
                EXPECT_GT(fields.readUInt4(), 0u);
            }
        }
    }
    EXPECT_TRUE(fields.allRead());
    EXPECT_TRUE(childrenOf[ldiComPort].contains(ldiQL5));
    EXPECT_TRUE(childrenOf[ldiComPort].contains(ldiZorvikPort));
    EXPECT_TRUE(childrenOf[ldiIPComPort].contains(ldiQL95));
    EXPECT_TRUE(childrenOf[ldiZorvikPort].contains(ldiQL60));
    EXPECT_FALSE(childrenOf[ldiZorvikPort].contains(ldiQL5));
    EXPECT_FALSE(childrenOf.contains(ldiQL5));

    client.send(1, 169, uint4(13));
    const std::optional<TestFrame> batch = client.receiveMessage();
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->type, 170u);
    EXPECT_EQ(batch->body,
        QByteArray::fromHex("0000000d"
                            "00000001"));
}

namespace {

// How one kind of object session is asked for and what it announces when it opens.
struct ObjectSessionCase
{
    quint32 openType;
    QString name;
    quint32 ackType; // 0: the request is not acknowledged
    QList<QPair<quint32, QByteArray>> announcements;
};

// The two forms go with ackType: a request that is acknowledged carries the transaction to be
// repeated, the other only the name and the session.
QByteArray openBody(const ObjectSessionCase &c, quint32 transaction, quint32 session)
{
    return c.ackType ? openWithTransactionBody(transaction, c.name, session)
                     : openDeviceBody(c.name, session);
}

QByteArray uint2(quint16 value)
{
    TVmrStream stream;
    stream.appendUint2(value);
    return stream.data();
}

} // namespace

TEST_F(CommServerTest, OpensDeviceDataBrokerAndRouterSessionsThatAnnounceTheAccessLevel)
{
    startServer();
    ServerTestClient client(server.port());
    client.logOn(1);
    // The name "comport_1" must find ComPort_1, so device names are matched without regard to
    // case. A router session makes two announcements, the others one.
    const ObjectSessionCase cases[] = {
        {114, QStringLiteral("QL95_Field"), 0, {{392, uint4(5000)}}},
        {114, QStringLiteral("comport_1"), 0, {{392, uint4(5000)}}},
        {151, QStringLiteral("QL7XTD_Pump"), 152, {{438, uint4(5000)}}},
        {197, QStringLiteral("ZorvikBase_1"), 198, {{520, uint4(5000)}, {521, uint2(1)}}},
    };
    // Each case takes a new number, from 11 on, and session + 100 as transaction, so an answer
    // that belongs to another case cannot pass.
    quint32 session = 10;
    for (const ObjectSessionCase &c : cases) {
        SCOPED_TRACE(qPrintable(c.name));
        ++session;
        QList<QPair<quint32, quint32>> wanted;
        if (c.ackType)
            wanted.append({1, c.ackType});
        for (const auto &[type, body] : c.announcements)
            wanted.append({session, type});
        client.send(1, c.openType, openBody(c, session + 100, session));
        const auto got = receiveEach(client, wanted);
        if (c.ackType) {
            EXPECT_EQ(got.value({1, c.ackType}), uint4(session + 100) + uint4(1));
        }
        for (const auto &[type, body] : c.announcements)
            EXPECT_EQ(got.value({session, type}), body) << "type " << type;

        // Inside the session the server's own commands mean nothing.
        expectRejected(client, session, 104, {}, 1);
        expectRejected(client, session, 999, QByteArray("abc"), 1);
        EXPECT_TRUE(client.answersQuery(session));
        client.send(session, 2);
        const auto closed = receiveEach(client, {{session, 3}});
        EXPECT_EQ(closed.value({session, 3}), uint4(4));
        expectRejected(client, session, 999, {}, 3);
    }
}

TEST_F(CommServerTest, UnknownObjectNamesGetTheSessionClosedWithReasonOne)
{
    startServer();
    ServerTestClient client(server.port());
    client.logOn(1);
    const ObjectSessionCase cases[] = {
        {114, QStringLiteral("Nowhere"), 0, {}}, {114, QString(), 0, {}},
        {151, QStringLiteral("ComPort_1"), 152, {}}, // a port keeps no data
        {151, QStringLiteral("Nowhere"), 152, {}},
        {197, QStringLiteral("QL95_Field"), 198, {}}, // a logger routes nothing
    };
    quint32 session = 20;
    for (const ObjectSessionCase &c : cases) {
        SCOPED_TRACE(qPrintable(c.name));
        ++session;
        // Even a request without acknowledgement is answered: the session it wanted is closed with
        // reason 1. Those with one are told 2 as well, where a success gives 1.
        QList<QPair<quint32, quint32>> wanted {{session, 3}};
        if (c.ackType)
            wanted.append({1, c.ackType});
        client.send(1, c.openType, openBody(c, 7, session));
        const auto got = receiveEach(client, wanted);
        EXPECT_EQ(got.value({session, 3}), uint4(1));
        if (c.ackType) {
            EXPECT_EQ(got.value({1, c.ackType}), uint4(7) + uint4(2));
        }
        // 255 is a command a logger's session serves; reason 3 shows that no session was left
        // behind under the number.
        expectRejected(client, session, 255, uint4(1), 3);
    }
}

TEST_F(CommServerTest, DeviceSessionChecksALoggerClockAndRejectsWhatItDoesNotServe)
{
    startServer();
    ServerTestClient client(server.port());
    client.logOn(1);
    client.send(1, 114, openDeviceBody(QStringLiteral("QL95_Field"), 2));
    client.send(1, 114, openDeviceBody(QStringLiteral("IPPort_1"), 3));
    receiveEach(client, {{2, 392}, {3, 392}});

    client.send(2, 255, uint4(31));
    const auto check = receiveEach(client, {{2, 256}});
    TVmrStream fields(check.value({2, 256}));
    // The answer holds transaction, outcome 1, the logger's time and then the server's time minus
    // the logger's. A negative difference means the logger is ahead.
    EXPECT_EQ(fields.readUInt4(), 31u);
    EXPECT_EQ(fields.readUInt4(), 1u);
    EXPECT_NE(fields.readInt8(), 0);
    // The logger's own clock runs ahead of the server's.
    EXPECT_LT(fields.readInt8(), 0);
    EXPECT_TRUE(fields.allRead());

    expectRejected(client, 2, 255, {}, 2);
    expectRejected(client, 3, 255, uint4(32), 1); // a port has no clock
    expectRejected(client, 2, 1012, uint4(33), 1);
}

TEST_F(CommServerTest, LoggerClocksRunOnTheServersOneClock)
{
    startServer();
    qint64 start = 0;
    vmrSetTimeComponents(&start, 2026, 6, 1, 12, 0, 0, 0);
    server.state().startClockAt(start);
    ServerTestClient client(server.port());
    client.logOn(1);
    client.send(1, 114, openDeviceBody(QStringLiteral("QL95_Field"), 2));
    receiveEach(client, {{2, 392}});
    // The server time of a check (or a set) and the logger's time then.
    const auto check = [&](quint32 transaction, quint32 command = 255, quint32 answer = 256) {
        client.send(2, command, uint4(transaction));
        TVmrStream fields(receiveEach(client, {{2, answer}}).value({2, answer}));
        EXPECT_EQ(fields.readUInt4(), transaction);
        EXPECT_EQ(fields.readUInt4(), 1u);
        // The time has to be read before the difference, in the order of the fields; their sum is
        // the server's time, since the difference is server minus logger.
        const qint64 logger = fields.readInt8();
        return std::pair {logger + fields.readInt8(), logger};
    };
    // Until it is first set the logger stands its few seconds off the server, whenever looked at.
    const auto [server1, logger1] = check(31);
    EXPECT_EQ(server1, start);
    EXPECT_GT(logger1, start);
    server.state().advanceClock(1000 * TSimClock::Second);
    const auto [server2, logger2] = check(32);
    EXPECT_EQ(server2, start + 1000 * TSimClock::Second);
    // Exactly 1000 s: a clock never set does not drift.
    EXPECT_EQ(logger2 - logger1, 1000 * TSimClock::Second);
    // Set, it shows the server's time and runs 22 millionths fast from then on: 22 ms in 1000 s
    // of the server's clock.
    check(33, 206, 208);
    const auto [server3, logger3] = check(34);
    EXPECT_EQ(logger3, server3);
    server.state().advanceClock(1000 * TSimClock::Second);
    const auto [server4, logger4] = check(35);
    EXPECT_EQ(server4, server3 + 1000 * TSimClock::Second);
    // The clock counts nanoseconds: 1000 s × 22 / 1000000 = 0.022 s, which is 22 × 1000000.
    EXPECT_EQ(logger4 - logger3, 1000 * TSimClock::Second + 22 * 1000000);
}

TEST_F(CommServerTest, DeletingADeviceClosesItsSessions)
{
    startServer();
    ServerTestClient client(server.port());
    client.logOn(1);
    // Asking for the map gives the version the removal must name. It also makes session 1 a
    // follower, which is why a map (105) is awaited below.
    client.send(1, 104);
    quint32 version = 0;
    const std::optional<TestFrame> map = client.receiveMessage();
    ASSERT_TRUE(map);
    readNetworkMap(*map, &version);
    client.send(1, 114, openDeviceBody(QStringLiteral("QL60_Ridge"), 2));
    client.send(1, 151, openWithTransactionBody(1, QStringLiteral("QL60_Ridge"), 3));
    client.send(1, 197, openWithTransactionBody(2, QStringLiteral("ZorvikBase_1"), 4));
    client.send(1, 114, openDeviceBody(QStringLiteral("QL95_Field"), 5));
    receiveEach(client, {{2, 392}, {1, 152}, {3, 438}, {1, 198}, {4, 520}, {4, 521}, {5, 392}});

    TVmrStream remove;
    remove.appendUInt4(9);
    remove.appendUInt4(version);
    remove.appendUnicodeString(QStringLiteral("ZorvikBase_1"));
    client.send(1, 112, remove.data());
    // Only ZorvikBase_1 is named, but QL60_Ridge below it goes too, so its device session 2 and
    // data session 3 close along with router session 4. Session 5, on another logger, has to stay
    // open.
    const auto got = receiveEach(client, {{2, 3}, {3, 3}, {4, 3}, {1, 105}, {1, 113}});
    for (const quint32 session : {2u, 3u, 4u})
        EXPECT_EQ(got.value({session, 3}), uint4(3)) << "session " << session;
    EXPECT_EQ(got.value({1, 113}), uint4(9) + uint4(0));
    EXPECT_TRUE(client.answersQuery(5));
}

// The server reaches its user's own folders for its clients, so another user's process on
// this computer is turned away before it can log on.
TEST_F(CommServerTest, AClientOfAnotherUserOfThisComputerIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can connect as another user";
    startServer();
    const quint16 port = quint16(server.port());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The group is given up before the user, because a process that is no longer root may not
    // change its group.
    if (child == 0) {
        // Only system calls from here: the test process has other threads.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        // Made after the change of user, so the kernel books the socket to the other user's id.
        const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            _exit(4);
        const timeval wait {5, 0};
        setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        // A frame in raw bytes: length 8, session 1, type 5. It is the query that the server's own
        // user gets answered without a log-on.
        const unsigned char query[] = {0, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0, 5};
        // A send that fails means the server has closed already, which is the refusal wanted.
        // MSG_NOSIGNAL makes it an error code instead of a signal that would kill the child.
        if (::send(socket, query, sizeof query, MSG_NOSIGNAL) < 0)
            _exit(0);
        char answer[64];
        const ssize_t got = ::recv(socket, answer, sizeof answer, 0);
        // Refused is an orderly end (0 bytes) or a reset. Data received, or no answer within the 5
        // s limit, gives 1.
        _exit(got == 0 || (got < 0 && errno == ECONNRESET) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: answered, 3: no such user, 4: not connected";

    ServerTestClient own(server.port());
    EXPECT_TRUE(own.answersQuery()) << "the server's own user still gets in";
}

TEST(LoopbackPeer, FindsTheOwnerOfASocketInTheKernelsTable)
{
    // Rows as in the kernel's table of TCP sockets: addresses are hexadecimal, and 1F90 is port
    // 8080. Row 1 is the client's end of a connection, owned by 1000, and row 2 the server's end
    // of the same one, owned by 0.
    const QByteArray table
        = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid\n"
          "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0\n"
          "   1: 0100007F:D431 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  1000\n"
          "   2: 0100007F:1F90 0100007F:D431 01 00000000:00000000 00:00000000 00000000     0\n";
    // The order of the two addresses picks the end: the local one comes first. Swapped, the same
    // pair gives the server's owner.
    EXPECT_EQ(LoopbackPeer::socketOwner(table, "0100007F:D431", "0100007F:1F90"), 1000u);
    EXPECT_EQ(LoopbackPeer::socketOwner(table, "0100007F:1F90", "0100007F:D431"), 0u);
    // No row for the pair, or a table without rows, gives an empty result and not 0, which is
    // root's id.
    EXPECT_FALSE(LoopbackPeer::socketOwner(table, "0100007F:D432", "0100007F:1F90"));
    EXPECT_FALSE(LoopbackPeer::socketOwner("garbage\n\n", "0100007F:D431", "0100007F:1F90"));
}
