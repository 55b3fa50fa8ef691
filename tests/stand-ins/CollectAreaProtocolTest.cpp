// The collect-area messages of a device session on the wire: the area list and its stop, and
// requests whose counts and sizes run past their bodies.
#include "tests/stand-ins/ProtocolFixture.h"

using namespace commserver;

namespace {

class CollectAreaProtocolTest : public ProtocolFixture
{
protected:
    static constexpr quint32 Device = 5;

    // Opens the device session through session 1 and takes what the server sends on that, so that
    // the next received() in a test holds only the answers to its own messages.
    void SetUp() override
    {
        openAndLogOn();
        TVmrStream open;
        open.appendUnicodeString(QStringLiteral("QL95_Field"));
        open.appendUInt4(Device);
        send(1, 114, open.data());
        received();
    }
};

TEST_F(CollectAreaProtocolTest, TheAreaListGoesOutUntilStopped)
{
    // The body is the transaction number, 7; the list's answer repeats it, and the stop below
    // names the list by it.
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
    // The list would report the new area with another 315; a single frame, the clone's own answer,
    // shows that it has ended.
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
    // Claims 2147483647 entries with only the start of one behind it.
    create.appendUInt31(0x7fffffff);
    create.appendUint2(1);
    create.appendBool(false);
    send(Device, 326, create.data());

    TVmrStream set;
    set.appendUInt4(10);
    set.appendUnicodeString(QStringLiteral("Public"));
    set.appendUInt31(1);
    set.appendUInt4(2);
    // Read as unsigned, -1 is a size of 4294967295, with a single value behind it.
    set.appendInt4(-1);
    set.appendBool(true);
    send(Device, 324, set.data());

    const QList<Frame> frames = received();
    ASSERT_EQ(frames.size(), 2);
    // Two answers also show that the first bad request did not keep the second from being
    // answered.
    for (const Frame &frame : frames) {
        EXPECT_EQ(frame.type, 4u);
        EXPECT_EQ(TVmrStream(frame.body).readUInt4(), quint32(TServerProtocol::Malformed));
    }
}

} // namespace
