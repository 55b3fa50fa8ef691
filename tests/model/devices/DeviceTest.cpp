/*
 * Checks how a device is built from the lines of a definition file and how its channels and
 * terminals are then shared out. The first tests write a small definition, load it into a
 * TMultiplexer and compare the resulting terminals and channel types. The later ones take a ready
 * strip from the fixture and follow connects, disconnects, namespace claims and free-channel
 * searches through the terminal's Consumed, its list of uses and the session's flags. Order
 * matters in those: a check for room can itself claim a terminal, and the channel queue carries a
 * start point into the next search.
 */
#include "model/Kzmsg.h"
#include "tests/model/DeviceFixture.h"

#include <QDir>

class Device : public DeviceFixture
{
protected:
    // Terminals on two strips; "SE" on two lines, "DIFF" with two terminals per channel, a
    // channel type on a card-like strip, and lines the reader passes over.
    void writeQT7()
    {
        // A channel line is a type name followed by records split at "|": sequential number,
        // terminal count, that many terminal indexes, channel number. So "DIFF,1,2,0,1,1" is
        // channel 1 on terminals 0 and 1. The empty name after AG ends its terminal line, so
        // "ignored" makes no terminal. "[main]" ends the reading, which is why Late must not turn
        // up.
        writeDefinition(QStringLiteral("QT7.MUX"),
            {QStringLiteral("QT7"), QStringLiteral("Extension=DLX"),
                QStringLiteral("Physicals Begin"), QStringLiteral("1H,1L,2H,2L,G"),
                QStringLiteral("E1,AG,,ignored"), QStringLiteral("PHYSICALSEND"),
                QStringLiteral("SE,1,1,0,1|2,1,1,2|3,1,2,3|4,1,3,4"),
                QStringLiteral("DIFF,1,2,0,1,1|2,2,2,3,2||9,1,4,9"), QString(),
                QStringLiteral("NUMFLAGS=8"), QStringLiteral("Dummy,1,1,4,7"),
                QStringLiteral("EX,1,2,5,6,1|x,1,y,z|7,2,5"), QStringLiteral("se,5,1,4,5"),
                QStringLiteral("[main]"), QStringLiteral("Late,1,1,0,1")});
    }
};

namespace {

struct TExpectedChannel
{
    // The record's first field, or -1 where it is no integer.
    int sequential;
    int terminals;
    // Zero-based positions in the device's Connectors, in the order of the record. The list may be
    // shorter than the terminal count when the record breaks off early.
    QList<int> indexes;
    int number;
};

// Compares one channel type field by field. A failing ASSERT here leaves only this helper, so the
// calling test goes on with its next check.
void expectChannels(const TChannel &type, const QList<TExpectedChannel> &expected)
{
    // The sizes must agree before the loop indexes both lists by the same position.
    ASSERT_EQ(type.ChannelAttributes.size(), expected.size()) << type.ChannelName.toStdString();
    for (qsizetype at = 0; at < expected.size(); ++at) {
        const TChannelAttribute &channel = type.ChannelAttributes[at];
        EXPECT_EQ(channel.SequentialNumber, expected[at].sequential) << at;
        EXPECT_EQ(channel.NumberOfTerminals, expected[at].terminals) << at;
        EXPECT_EQ(channel.Indexes, expected[at].indexes) << at;
        EXPECT_EQ(channel.ChannelNumber, expected[at].number) << at;
    }
}

} // namespace

TEST_F(Device, ReadsTerminalsAndChannelsOfItsDefinition)
{
    writeQT7();
    TMultiplexer device {QString()};
    // Neither the folder nor the letter case of the given path counts: the definition is found in
    // the program folder and Filename names it there.
    device.LoadDefinition(QStringLiteral("c:\\somewhere\\qt7.mux"));
    EXPECT_EQ(device.Name, "QT7");
    EXPECT_EQ(device.Extension, ".DLX");
    EXPECT_EQ(device.Filename, programFolder() + "QT7.MUX");

    QStringList names;
    QList<int> strips;
    for (const TConnector &terminal : device.Connectors) {
        names << terminal.TerminalName;
        strips << terminal.StripNumber;
        EXPECT_EQ(terminal.UsedFor, 0);
    }
    EXPECT_EQ(names, QStringList({"1H", "1L", "2H", "2L", "G", "E1", "AG"}));
    // The strip number counts the lines between the begin and end marks from 0: five terminals
    // from the first line, two from the second.
    EXPECT_EQ(strips, QList<int>({0, 0, 0, 0, 0, 1, 1}));

    // Three types from four accepted lines, because "se" joins "SE" whatever its case. The Dummy
    // line adds none.
    ASSERT_EQ(device.Channels.size(), 3);
    EXPECT_EQ(device.Channels[0].ChannelName, "SE");
    EXPECT_EQ(device.Channels[1].ChannelName, "DIFF");
    EXPECT_EQ(device.Channels[2].ChannelName, "EX");
    for (int type = 0; type < 3; ++type)
        EXPECT_EQ(device.Channels[type].ChannelType, type);
    // The second "SE" line continues the type; the empty piece ends the "DIFF" line.
    expectChannels(device.Channels[0],
        {{1, 1, {0}, 1}, {2, 1, {1}, 2}, {3, 1, {2}, 3}, {4, 1, {3}, 4}, {5, 1, {4}, 5}});
    expectChannels(device.Channels[1], {{1, 2, {0, 1}, 1}, {2, 2, {2, 3}, 2}});
    // Fields that are no integers read -1; a channel without its number field has -1 too.
    expectChannels(device.Channels[2], {{1, 2, {5, 6}, 1}, {-1, 1, {-1}, -1}, {7, 2, {5}, -1}});
    // The lookup ignores case and returns the position in Channels, which is also the type's
    // ChannelType.
    EXPECT_EQ(device.FindChannelIndex(QStringLiteral("diff")), 1);
}

TEST_F(Device, KeysAndSectionsByTheirLines)
{
    // Each case is a whole definition file and what a fresh device makes of it. ".DLD" is what
    // stays when no Extension key is recognised.
    const struct
    {
        QStringList lines;
        const char *extension;
        // In the case without an end line the channel line counts twice: T1 and T2 give two
        // terminals, the five fields of "SE,1,1,0,1" give five more, so 7, and the same line still
        // yields one channel.
        int terminals;
        int channels;
    } cases[] = {
        // A blank before "=" is no key; a value without its point gets one; an empty value stays.
        {{"A", "Extension =DLX", "PhysicalsBegin", "T1", "PHYSICALSEND", "SE,1,1,0,1"}, ".DLD", 1,
            1},
        {{"A", "Extension=DLX", "PhysicalsBegin", "T1", "PHYSICALSEND", "SE,1,1,0,1"}, ".DLX", 1,
            1},
        {{"A", "Extension=\".CSI\"", "PhysicalsBegin", "T1", "PHYSICALSEND"}, ".CSI", 1, 0},
        {{"A", "Extension=", "PhysicalsBegin", "T1,T2", "PHYSICALSEND"}, "", 2, 0},
        // Without an end line every line after the beginning holds terminals, and channels are
        // read from the second line after it.
        {{"A", "PhysicalsBegin", "T1,T2", "SE,1,1,0,1"}, ".DLD", 7, 1},
        {{}, ".DLD", 0, 0},
    };
    for (const auto &c : cases) {
        // Every case writes the same file name again, so the load must follow its own write within
        // the loop.
        writeDefinition(QStringLiteral("Keys.MUX"), c.lines);
        TMultiplexer device {QString()};
        device.LoadDefinition(QStringLiteral("Keys.MUX"));
        const std::string label = c.lines.join('|').toStdString();
        EXPECT_EQ(device.Extension, c.extension) << label;
        EXPECT_EQ(device.Connectors.size(), c.terminals) << label;
        EXPECT_EQ(device.Channels.size(), c.channels) << label;
        // The first line is the name. For the empty file value(0) yields an empty string instead
        // of reading past the end.
        EXPECT_EQ(device.Name, c.lines.value(0)) << label;
    }
}

TEST_F(Device, AMissingDefinitionChangesNothing)
{
    writeQT7();
    TMultiplexer device {QString()};
    device.LoadDefinition(QStringLiteral("QT7.MUX"));
    // Taken after the good load, so the comparison shows only what the failed one does.
    const quint16 id = device.DeviceID;
    device.LoadDefinition(QStringLiteral("Missing.MUX"));
    EXPECT_EQ(device.Name, "QT7");
    EXPECT_EQ(device.DeviceID, id);
    EXPECT_EQ(device.Connectors.size(), 7);
}

// Two names have fixed answers even though no channel type carries them, but the list of types is
// asked first.
TEST_F(Device, DummyAndDontCareAskForNothingUnlessATypeIsNamedSo)
{
    writeQT7();
    TMultiplexer device {QString()};
    device.LoadDefinition(QStringLiteral("QT7.MUX"));
    EXPECT_EQ(device.FindChannelIndex(QStringLiteral("DUMMY")), TDevice::DummyType);
    EXPECT_EQ(device.FindChannelIndex(QStringLiteral("Dont Care")), TDevice::DontCareType);
    // Late stands behind "[main]" in the definition, so it is unknown like any name that was not
    // read.
    EXPECT_EQ(device.FindChannelIndex(QStringLiteral("Late")), TDevice::UnknownType);
    // Becomes the fourth entry, at position 3, with ChannelType 3 to match. The lookup must now
    // return it instead of DummyType.
    device.Channels.append(TChannel {{}, QStringLiteral("dummy"), 3});
    EXPECT_EQ(device.FindChannelIndex(QStringLiteral("DUMMY")), 3);
}

TEST_F(Device, HalvesFillATerminalAndGoBackToNothing)
{
    auto device = singleEnded(2);
    // Held by reference, so each check below sees the terminal as the last call left it.
    const TConnector &terminal = device->Connectors[0];
    // The wire text is split at the comma into caption and colour. The second connect passes no
    // wire and gets an empty caption and "Black".
    ASSERT_TRUE(connect(*device, "SE", 1, 0.5, 1, {QStringLiteral("Signal,Red")}));
    ASSERT_TRUE(connect(*device, "SE", 1, 0.5, 2));
    EXPECT_DOUBLE_EQ(terminal.Consumed, 1.0);
    ASSERT_EQ(terminal.ConnectorAttributes.size(), 2);
    EXPECT_EQ(terminal.ConnectorAttributes[0].ConsumedPercent, 50);
    EXPECT_EQ(terminal.ConnectorAttributes[0].WireCaption, "Signal");
    EXPECT_EQ(terminal.ConnectorAttributes[0].WireColor, "Red");
    EXPECT_EQ(terminal.ConnectorAttributes[1].WireCaption, "");
    EXPECT_EQ(terminal.ConnectorAttributes[1].WireColor, "Black");
    // A channel remembers just the sensor connected last, while the terminal keeps one use for
    // each of them.
    EXPECT_EQ(device->Channels[0].ChannelAttributes[0].SensorID, 2);
    EXPECT_EQ(session->KeyWords.LastTerminalName, "T1");
    // Starts at a value no terminal can have left, so the 0 below proves that free is written even
    // when the answer is no.
    double free = -1;
    EXPECT_FALSE(device->ChannelHasRoom(0, 1, 0.5, free));
    EXPECT_EQ(free, 0);

    device->DisconnectSensor(1);
    device->DisconnectSensor(2);
    // Compared exactly: after both halves are returned, no rounding rest may remain that would
    // refuse a full share.
    EXPECT_EQ(terminal.Consumed, 0);
    EXPECT_TRUE(terminal.ConnectorAttributes.isEmpty());
    EXPECT_EQ(device->Channels[0].ChannelAttributes[0].SensorID, 0);
    EXPECT_TRUE(device->ChannelHasRoom(0, 1, 1, free));
}

// A third cannot be held in whole percent: 33 three times is 99. Giving back must therefore use
// the real share, or the terminal would not return to 2/3 and then to nothing.
TEST_F(Device, ThirdsFillATerminalAndEachGivesBackItsOwnShare)
{
    auto device = singleEnded(1);
    double free = -1;
    device->SetConnectionNameSpace(QStringLiteral("bridge"));
    EXPECT_TRUE(device->ChannelHasRoom(0, 1, 1.0 / 3, free));
    for (int sensor = 1; sensor <= 3; ++sensor)
        ASSERT_TRUE(connect(*device, "SE", 1, 1.0 / 3, sensor));
    // The wired terminal keeps its namespace through this, so the name has to be set again before
    // the next checks can get at the terminal.
    device->ClearConnectionNameSpace();
    const TConnector &terminal = device->Connectors[0];
    EXPECT_EQ(terminal.ConnectorAttributes[0].ConsumedPercent, 33);
    device->SetConnectionNameSpace(QStringLiteral("bridge"));
    EXPECT_FALSE(device->ChannelHasRoom(0, 1, 1.0 / 3, free));
    // Channel numbers start at 1, so 0 means that none was found.
    EXPECT_EQ(device->FindFreeChannel(0, 1, 1.0 / 3), 0);
    EXPECT_EQ(device->RoomCount(QStringLiteral("SE"), 1.0 / 3), 0);

    // Takes out the middle sensor first: the other two still hold the terminal, so its namespace
    // must stay.
    device->DisconnectSensor(2);
    EXPECT_DOUBLE_EQ(terminal.Consumed, 2.0 / 3);
    EXPECT_EQ(terminal.NameSpace, "bridge");
    EXPECT_TRUE(device->ChannelHasRoom(0, 1, 1.0 / 3, free));
    EXPECT_EQ(device->FindFreeChannel(0, 1, 1.0 / 3), 1);

    device->DisconnectSensor(1);
    device->DisconnectSensor(3);
    // With the last wire gone nothing holds the claim any more, and the terminal is open to a
    // check without a namespace.
    device->ClearConnectionNameSpace();
    EXPECT_EQ(terminal.Consumed, 0);
    EXPECT_EQ(terminal.NameSpace, "");
    EXPECT_TRUE(device->ChannelHasRoom(0, 1, 1, free));
}

TEST_F(Device, ConnectingToNoSuchChannelChangesNothing)
{
    auto device = singleEnded(2);
    // The strip has channels 1 and 2 and one channel type, so channel 7 and type 5 both miss. The
    // refusal must come before anything is recorded.
    EXPECT_FALSE(connect(*device, "SE", 7, 1, 1));
    EXPECT_FALSE(device->Connect(5, 1, QString(), {}, 100, QString(), 0, 1));
    for (const TConnector &terminal : device->Connectors)
        EXPECT_TRUE(terminal.ConnectorAttributes.isEmpty());
    EXPECT_EQ(device->Channels[0].ChannelAttributes[0].SensorID, 0);
    // A negative share takes nothing.
    ASSERT_TRUE(connect(*device, "SE", 1, -0.5, 4));
    // The connect succeeds and its use is recorded with 0 percent. Were -0.5 added as it stands,
    // the terminal would seem to have room for 1.5.
    EXPECT_EQ(device->Connectors[0].Consumed, 0);
    EXPECT_EQ(device->Connectors[0].ConnectorAttributes[0].ConsumedPercent, 0);
}

TEST_F(Device, NamespacesClaimTerminalsAndRefuseOthers)
{
    auto device = singleEnded(3);
    double free = 0;
    // A check under a namespace claims a fresh terminal; with none set, a claimed one is refused.
    device->SetConnectionNameSpace(QStringLiteral("Pair"));
    // Asking is not free of effects: a check that succeeds under a namespace writes that name into
    // the terminal before any wire exists.
    EXPECT_TRUE(device->ChannelHasRoom(0, 1, 0.5, free));
    EXPECT_EQ(device->Connectors[0].NameSpace, "Pair");
    device->SetConnectionNameSpace(QString());
    EXPECT_FALSE(device->ChannelHasRoom(0, 1, 0.5, free));
    // The same namespace in other letters may share it; another may not.
    device->SetConnectionNameSpace(QStringLiteral("PAIR"));
    EXPECT_TRUE(device->ChannelHasRoom(0, 1, 0.5, free));
    device->SetConnectionNameSpace(QStringLiteral("Other"));
    EXPECT_FALSE(device->ChannelHasRoom(0, 1, 0.5, free));
    // Channel 1 belongs to "Pair", so the search moves on to channel 2 and claims it for "Other".
    EXPECT_EQ(device->FindFreeChannel(0, 1, 0.5), 2);
    // A terminal in use without a namespace cannot be claimed.
    ASSERT_TRUE(connect(*device, "SE", 3, 0.5, 1));
    // Half of terminal 3 is free, yet the check fails: connecting without a check first did not
    // give it the current namespace.
    EXPECT_FALSE(device->ChannelHasRoom(0, 3, 0.5, free));
    // Claims that no wire followed are given back with the namespace.
    ASSERT_TRUE(connect(*device, "SE", 2, 0.5, 2));
    device->ClearConnectionNameSpace();
    EXPECT_EQ(device->Connectors[0].NameSpace, "");
    // Terminal 2 was claimed by the search and then wired, so its name outlives the clearing.
    EXPECT_EQ(device->Connectors[1].NameSpace, "Other");
    EXPECT_TRUE(device->ChannelHasRoom(0, 1, 1, free));
    // -1 checks nothing; share 0 asks for any room at all.
    EXPECT_TRUE(device->ChannelHasRoom(0, 42, -1, free));
    EXPECT_FALSE(device->ChannelHasRoom(0, 42, 1, free));
    device->SetConnectionNameSpace(QStringLiteral("other"));
    EXPECT_TRUE(device->ChannelHasRoom(0, 2, 0, free));
    // Sensor 2 took half of terminal 2, so free reports the other half although no share was asked
    // for.
    EXPECT_DOUBLE_EQ(free, 0.5);
}

TEST_F(Device, JumpersFindTheirOtherEnd)
{
    auto device = singleEnded(3);
    for (const int channel : {1, 3}) {
        // Connect files the wire under this id. It is set before each call so that both ends
        // belong to sensor 5, whatever the first call does to the counter.
        device->NextSensorID = 5;
        ASSERT_TRUE(device->Connect(0, channel, QStringLiteral("J"), {QStringLiteral("Jumper")},
            TConnectorAttribute::Jumper, QStringLiteral("GP"), 77, 0.5));
    }
    // The first argument is the zero-based terminal to start from, which is left out of the
    // search. From terminal 0, jumper 77 leads to T3, and from terminal 2 back to T1.
    EXPECT_EQ(device->FindTerminalByJumper(0, 77), "T3");
    EXPECT_EQ(device->FindTerminalByJumper(2, 77), "T1");
    EXPECT_EQ(device->FindTerminalByJumper(0, 78), "");
    const TConnectorAttribute &use = device->Connectors[0].ConnectorAttributes[0];
    EXPECT_EQ(use.CalledBy, TConnectorAttribute::Jumper);
    EXPECT_EQ(use.Handle, "J");
    EXPECT_EQ(use.GPLabel, "GP");
}

TEST_F(Device, FreeChannelSearchFollowsTheRepetitionRules)
{
    auto device = singleEnded(6);
    // Leaves half of channel 1, so the cases can tell a share of 0.5, which fits there, from two
    // of them, which do not.
    ASSERT_TRUE(connect(*device, "SE", 1, 0.5, 1));
    const struct
    {
        const char *label;
        bool bridging;
        bool duplicating;
        // Channel waiting in the queue before the search; 0 leaves the queue empty.
        int queued;
        int reps;
        double share;
        // With bridging off, 2 reps of 0.5 need 1.0 and pass over channel 1 to 2, while 3 of 0.25
        // need 0.75 and fit the queued channel 4. The strip ends at 6, so a queued 7 finds
        // nothing.
        int found;
        // A single repetition leaves the queue empty. With more, the channel found is queued, and
        // a queued one stays even if the search fails.
        QList<int> queueAfter;
    } cases[] = {
        {"once: the first with room", true, false, 0, 1, 0.5, 1, {}},
        {"bridging starts at the queued channel and keeps it", true, false, 3, 2, 0.5, 3, {3}},
        {"without bridging the reps' shares must fit", false, false, 0, 2, 0.5, 2, {2}},
        {"without bridging, from the queued channel", false, false, 4, 3, 0.25, 4, {4}},
        {"a copy being made asks for no share", false, true, 1, 2, 0.75, 1, {1}},
        {"nothing from past the last", true, false, 7, 2, 1, 0, {7}},
    };
    for (const auto &c : cases) {
        session->Bridging = c.bridging;
        session->KeyWords.Duplicating = c.duplicating;
        // One device serves all cases, so each starts from an emptied queue.
        device->StartQueue().Clear();
        if (c.queued)
            device->StartQueue().Push(c.queued);
        EXPECT_EQ(device->FindFreeChannel(0, c.reps, c.share), c.found) << c.label;
        EXPECT_EQ(drain(*device), c.queueAfter) << c.label;
    }
    // Set outright, so the state left behind does not depend on which case stands last in the
    // table.
    session->Bridging = true;
    session->KeyWords.Duplicating = false;
}

TEST(IntegerQueue, RingKeepsOrderAndRefusesWhenFull)
{
    TIntegerQueue queue;
    // An empty queue answers 0, so a queued 0 could not be told from no entry.
    EXPECT_EQ(queue.Pop(), 0);
    // Three rounds pass 3000 values through a queue that holds 1000, so its positions have to wrap
    // round without losing the order.
    for (int round = 0; round < 3; ++round) {
        for (int value = 1; value <= 1000; ++value)
            ASSERT_TRUE(queue.Push(value));
        // A refused push must leave the queue as it was: the pops below still yield 1 to 1000 and
        // then 0.
        EXPECT_FALSE(queue.Push(1001));
        for (int value = 1; value <= 1000; ++value)
            ASSERT_EQ(queue.Pop(), value);
        EXPECT_EQ(queue.Pop(), 0);
    }
    queue.Push(5);
    queue.Clear();
    EXPECT_EQ(queue.Pop(), 0);
}
