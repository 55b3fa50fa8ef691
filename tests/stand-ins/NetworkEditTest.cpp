// Edits of the stand-in's network map as clients see them: batches that keep their devices from
// other clients, sessions that follow a renamed device and end with a deleted one, loggers that
// keep what they hold under a new name, and new loggers that come with everything a seeded one has.
#include "ProtocolFixture.h"
#include "stand-ins/commserver/world/SimValues.h"

#include <optional>

#include "stand-ins/commserver/world/SimNetwork.h"

using namespace commserver;

namespace {

using SimValues::uint4;

// Strings are written one after another with no count in front, so the result can be joined to
// other fields to form the rest of an edit's body.
QByteArray texts(const QStringList &values)
{
    TVmrStream s;
    for (const QString &value : values)
        s.appendUnicodeString(value);
    return s.data();
}

// Two clients share one state: the fixture's protocol, which writes to output, and other, which
// writes to otherOutput. Each edit helper takes the client together with its own buffer, and the
// two must belong together.
class NetworkEditTest : public ProtocolFixture
{
protected:
    void SetUp() override { openAndLogOn(); }

    quint32 version() const { return state.network().version(); }

    // Sends an edit on session 1 of the protocol and returns its outcome.
    quint32 edit(TServerProtocol &on, QByteArray &out, quint32 type, const QByteArray &rest)
    {
        TVmrStream frame;
        // The 9 marks the request and is looked for again in the answer. The version is read at
        // sending time, so an edit carries the map's current version even after the other client
        // changed it.
        const QByteArray body = uint4(9) + uint4(version()) + rest;
        // The length counts the session and type fields but not itself: a 12-byte body gives 20,
        // and the whole frame takes 24 bytes.
        frame.appendUInt4(quint32(body.size()) + 8);
        frame.appendUInt4(1);
        frame.appendUInt4(type);
        frame.appendRaw(body);
        // Leaves only this edit's output to parse. Frames still waiting in the buffer are lost to
        // later checks.
        out.clear();
        EXPECT_TRUE(on.receive(frame.data().constData(), frame.data().size()));
        TVmrStream answers(out);
        // Stays in place when no matching answer comes, so a missing answer equals neither 0 nor
        // 104 and fails the comparison.
        quint32 outcome = 0xFFFFFFFF;
        while (answers.remaining() > 0) {
            const quint32 length = answers.readUInt4();
            answers.readUInt4();
            const quint32 answerType = answers.readUInt4();
            TVmrStream fields(answers.readRaw(qsizetype(length) - 8));
            // An answer's type is one above its request's, so 110 is answered by 111. The order
            // matters: the first field is read only from a frame of the right type, and the read
            // after it then yields the outcome.
            if (answerType == type + 1 && fields.readUInt4() == 9)
                outcome = fields.readUInt4();
        }
        return outcome;
    }
    quint32 rename(TServerProtocol &on, QByteArray &out, const QString &from, const QString &to)
    {
        return edit(on, out, 110, texts({from, to}));
    }
    quint32 remove(TServerProtocol &on, QByteArray &out, const QString &name)
    {
        return edit(on, out, 112, texts({name}));
    }
    quint32 move(TServerProtocol &on, QByteArray &out, const QString &root, const QString &anchor)
    {
        return edit(on, out, 119, texts({root, anchor}) + uint4(1));
    }
    quint32 add(TServerProtocol &on, QByteArray &out, const QString &anchor, TDeviceTypeId type,
        const QString &name)
    {
        return edit(on, out, 106, texts({anchor}) + uint4(1) + uint4(type) + texts({name}));
    }

    // A second client of the same server.
    QByteArray otherOutput;
    // An optional, so that a test can end this client while the state lives on. It is declared
    // after otherOutput, which it writes to and which must outlive it.
    std::optional<TServerProtocol> otherClient {std::in_place, state, false, otherOutput};
    // Refers to the object inside the optional, so it must not be used after otherClient.reset().
    TServerProtocol &other = *otherClient;

    void logOnOther()
    {
        TVmrStream logOn;
        logOn.appendUInt4(1);
        for (int i = 0; i < 3; ++i)
            logOn.appendUnicodeString(QStringLiteral("y"));
        TVmrStream frame;
        frame.appendUInt4(quint32(logOn.data().size()) + 8);
        frame.appendUInt4(1);
        frame.appendUInt4(124);
        frame.appendRaw(logOn.data());
        ASSERT_TRUE(other.receive(frame.data().constData(), frame.data().size()));
    }

    // Whether a session-closed notification went to the session since the last look.
    bool closedSince(quint32 session)
    {
        for (const Frame &frame : received())
            if (frame.session == session && frame.type == 3)
                return true;
        return false;
    }
};

TEST_F(NetworkEditTest, ABatchKeepsTheDevicesItEditedFromOtherClients)
{
    logOnOther();
    // Sends a frame whose body is one number, hence the length 12. Type 169 begins a batch and 171
    // ends it.
    const auto batch = [&](quint32 type) {
        TVmrStream frame;
        frame.appendUInt4(12);
        frame.appendUInt4(1);
        frame.appendUInt4(type);
        frame.appendUInt4(3);
        ASSERT_TRUE(other.receive(frame.data().constData(), frame.data().size()));
    };
    batch(169);
    ASSERT_EQ(rename(other, otherOutput, "QL5_Weir", "Weir"), 0u);
    ASSERT_EQ(move(other, otherOutput, "QL95_Field", "ComPort_1"), 0u);

    // The rows run in order on one state. The refused edits must leave it unchanged: the rename in
    // the first row fails, so the device is still called Weir afterwards, and ComPort_1 survives
    // its refused deletion to take the new logger. ComPort_1 itself is not held, although the
    // batch moved a device under it.
    const struct
    {
        const char *what;
        std::function<quint32()> edit;
        quint32 outcome;
    } whileHeld[] = {
        {"rename a held device", [&] { return rename(protocol, output, "Weir", "Mine"); }, 104},
        {"delete a branch holding one", [&] { return remove(protocol, output, "ComPort_1"); }, 104},
        {"move a held device", [&] { return move(protocol, output, "QL95_Field", "IPPort_1"); },
            104},
        {"add beside them", [&] { return add(protocol, output, "ComPort_1", ldiQL40, "New"); }, 0},
        {"rename one not held", [&] { return rename(protocol, output, "QL7XTD_Pump", "Pump"); }, 0},
    };
    for (const auto &c : whileHeld)
        EXPECT_EQ(c.edit(), c.outcome) << c.what;
    EXPECT_EQ(rename(other, otherOutput, "Weir", "Weir2"), 0u) << "the batch's own client may";

    batch(171);
    // The first client could not rename this device during the batch, and now it can.
    EXPECT_EQ(rename(protocol, output, "Weir2", "Mine"), 0u);

    batch(169);
    ASSERT_EQ(rename(other, otherOutput, "Mine", "Again"), 0u);
    // Destroys the client without sending 171, so only its end can release the device.
    otherClient.reset();
    EXPECT_EQ(rename(protocol, output, "Again", "Free"), 0u) << "a batch ends with its client";
}

TEST_F(NetworkEditTest, SessionsFollowARenamedDeviceAndEndWithADeletedOne)
{
    logOnOther();
    TVmrStream open;
    open.appendUnicodeString(QStringLiteral("QL5_Weir"));
    open.appendUInt4(7);
    send(1, 114, open.data());
    // Takes the answers to the opening, so later looks see only what came after it.
    received();

    // Edits go through the other client, which leaves the first client's output unclear of nothing
    // it still has to show: edit() empties only the buffer it is given.
    ASSERT_EQ(rename(other, otherOutput, "QL5_Weir", "Weir"), 0u);
    protocol.refresh();
    EXPECT_FALSE(closedSince(7));
    send(7, 255, uint4(11));
    const QList<Frame> answers = received();
    EXPECT_TRUE(std::any_of(answers.begin(), answers.end(), [](const Frame &frame) {
        return frame.session == 7 && frame.type == 256;
    })) << "the session still reaches its logger";

    ASSERT_EQ(remove(other, otherOutput, "Weir"), 0u);
    // Both edits happen before the refresh, so the first client finds a Weir in the map again. A
    // session matched by name alone would stay open.
    ASSERT_EQ(add(other, otherOutput, "ComPort_1", ldiQL5, "Weir"), 0u);
    protocol.refresh();
    EXPECT_TRUE(closedSince(7)) << "a device of the same name is another device";
}

TEST_F(NetworkEditTest, ARenamedLoggerKeepsItsAreasAndANewOneGetsWhatSeededOnesHave)
{
    const auto areaNames = [&](const QString &station) {
        QStringList names;
        state.collectAreas(station, [&](TSimCollectAreas &areas) {
            for (const TSimCollectArea &area : areas.areas())
                names.append(area.name);
            return false;
        });
        return names;
    };
    // The shared pointer keeps this logger usable after the rename below, when its old name no
    // longer leads to it.
    const std::shared_ptr<const TSimLogger> seeded = state.logger("QL7XTD_Pump");
    ASSERT_TRUE(seeded);
    const QStringList seededAreas = areaNames("QL7XTD_Pump");
    ASSERT_FALSE(seededAreas.isEmpty());
    // Adds an area that seeding does not provide. Without it, a rename that built the logger anew
    // would pass the comparison too.
    state.collectAreas("QL7XTD_Pump", [&](TSimCollectAreas &areas) {
        return areas.clone(seededAreas.first(), "Copy", {}) == TSimCollectAreas::Cloned;
    });

    ASSERT_EQ(rename(protocol, output, "QL7XTD_Pump", "Pump"), 0u);
    EXPECT_EQ(areaNames("Pump"), seededAreas + QStringList {"Copy"});
    EXPECT_EQ(state.logger("Pump")->name(), "Pump");
    EXPECT_EQ(state.logger("Pump")->tables().size(), seeded->tables().size());

    // Uses the seeded logger's type, so that its tables and areas are a fair measure for the new
    // one.
    ASSERT_EQ(add(protocol, output, "IPPort_1", seeded->type(), "Added"), 0u);
    const std::shared_ptr<const TSimLogger> added = state.logger("Added");
    ASSERT_TRUE(added);
    EXPECT_EQ(added->tables().size(), seeded->tables().size());
    // Copy is not expected here: a new logger gets the seeded areas, not those added later to
    // another of its type.
    EXPECT_EQ(areaNames("Added"), seededAreas);
    // Starts false, so the test also fails if the callback is not run.
    bool hasSettings = false;
    state.station("Added", [&](TSimStation &station, const TSimDevice &) {
        hasSettings = !station.settings.isEmpty();
        return false;
    });
    EXPECT_TRUE(hasSettings);
}

} // namespace
