// The collect-area messages of a device session on the wire: the area list and its stop, and
// requests whose counts and sizes run past their bodies.
#include "messaging/wire/VmrStream.h"
#include "stand-ins/commserver/ServerState.h"
#include "stand-ins/commserver/protocol/ServerProtocol.h"

#include <gtest/gtest.h>

using namespace commserver;

namespace {

constexpr quint32 Device = 5;

struct Frame
{
    quint32 type;
    QByteArray body;
};

class CollectAreaProtocolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(state.open(QString(), true).isEmpty());
        TVmrStream logOn;
        logOn.appendUInt4(1);
        for (int i = 0; i < 3; ++i)
            logOn.appendUnicodeString(QStringLiteral("x"));
        send(1, 124, logOn.data());
        TVmrStream open;
        open.appendUnicodeString(QStringLiteral("QL95_Field"));
        open.appendUInt4(Device);
        send(1, 114, open.data());
        received();
    }

    void send(quint32 session, quint32 type, const QByteArray &body)
    {
        TVmrStream frame;
        frame.appendUInt4(quint32(body.size()) + 8);
        frame.appendUInt4(session);
        frame.appendUInt4(type);
        frame.appendRaw(body);
        ASSERT_TRUE(protocol.receive(frame.data().constData(), frame.data().size()));
    }

    QList<Frame> received()
    {
        QList<Frame> frames;
        TVmrStream stream(output);
        while (stream.remaining() >= 12) {
            const quint32 length = stream.readUInt4();
            stream.readUInt4();
            const quint32 type = stream.readUInt4();
            frames.append({type, stream.readRaw(length - 8)});
        }
        output.clear();
        return frames;
    }

    TServerState state;
    QByteArray output;
    TServerProtocol protocol {state, false, output};
};

TEST_F(CollectAreaProtocolTest, TheAreaListGoesOutUntilStopped)
{
    send(Device, 314, QByteArray::fromHex("00000007"));
    QList<Frame> frames = received();
    ASSERT_EQ(frames.size(), 1);
    ASSERT_EQ(frames[0].type, 315u);
    TVmrStream list(frames[0].body);
    EXPECT_EQ(list.readUInt4(), 7u);
    EXPECT_EQ(list.readInt4(), 5);
    EXPECT_EQ(list.readUnicodeString(), "Public");
    EXPECT_EQ(list.readInt4(), 1);

    send(Device, 317, QByteArray::fromHex("00000007"));
    frames = received();
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames[0].type, 318u);
    EXPECT_EQ(frames[0].body, QByteArray::fromHex("0000000700000001"));

    // A clone made now is no longer announced to this session.
    TVmrStream clone;
    clone.appendUInt4(8);
    clone.appendUnicodeString(QStringLiteral("Public"));
    clone.appendUnicodeString(QStringLiteral("Public_Cloned"));
    clone.appendBool(false);
    clone.appendBool(false);
    send(Device, 390, clone.data());
    frames = received();
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames[0].type, 391u);
}

TEST_F(CollectAreaProtocolTest, CountsAndSizesBeyondTheBodyAreRejected)
{
    TVmrStream create;
    create.appendUInt4(9);
    create.appendUnicodeString(QStringLiteral("MonInLocs"));
    create.appendBool(true);
    create.appendUInt31(0x7fffffff);
    create.appendUint2(1);
    create.appendBool(false);
    send(Device, 326, create.data());

    TVmrStream set;
    set.appendUInt4(10);
    set.appendUnicodeString(QStringLiteral("Public"));
    set.appendUInt31(1);
    set.appendUInt4(2);
    set.appendInt4(-1);
    set.appendBool(true);
    send(Device, 324, set.data());

    const QList<Frame> frames = received();
    ASSERT_EQ(frames.size(), 2);
    for (const Frame &frame : frames) {
        EXPECT_EQ(frame.type, 4u);
        EXPECT_EQ(TVmrStream(frame.body).readUInt4(), quint32(TServerProtocol::Malformed));
    }
}

} // namespace
