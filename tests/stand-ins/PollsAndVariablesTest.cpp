// A station's device session: polls whose progress follows the stand-in's clock, variables read
// and written as the logger's own types hold them, and table resets after which records start
// again from number 0.
#include "ProtocolFixture.h"
#include "tests/stand-ins/LoggersOnServerTime.h"
#include "tests/stand-ins/StandInClock.h"

#include "messaging/wire/VmrStream.h"
#include "platform/ServerTime.h"
#include "stand-ins/commserver/ServerState.h"
#include "stand-ins/commserver/protocol/ServerProtocol.h"
#include "stand-ins/commserver/world/SimCollectAreas.h"
#include "stand-ins/commserver/world/SimDataTypes.h"
#include "stand-ins/commserver/world/SimValues.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QList>
#include <QVariant>

#include <cmath>
#include <functional>
#include <limits>

using namespace commserver;

namespace {

// The time in which a poll makes one step. The counts the tests expect fit steps of at most 500
// values in whole records: at 8 values a record that is 62 records, or 496 values.
constexpr qint64 Step = Second / 10;

QByteArray body(const std::function<void(TVmrStream &)> &fill)
{
    TVmrStream stream;
    fill(stream);
    return stream.data();
}

class PollsAndVariablesTest : public ProtocolFixture
{
protected:
    static constexpr quint32 Device = 20;
    // The device session the helpers talk on.
    quint32 session = Device;

    void SetUp() override
    {
        // Polls write the areas' data files into the working folder.
        openAndLogOn(dir.path());
        qint64 start = 0;
        vmrSetTimeComponents(&start, 2026, 6, 1, 12, 0, 0, 0);
        // The records and sizes below are counted from the start.
        startClockShownByEveryLogger(state, start);
        // Message 114 opens a station's session. It travels on session 1 and names the number the
        // new session is to have, here 20.
        send(1, 114, body([](TVmrStream &s) {
            s.appendUnicodeString(QStringLiteral("QL95_Field"));
            s.appendUInt4(Device);
        }));
        // Ten minutes of records.
        state.advanceClock(600 * Second);
        received();
    }

    // The device session's frames answered since the last call.
    QList<Frame> received()
    {
        // Hides the fixture's method of the same name. The fixture hands over the frames of every
        // session, and those of other sessions are dropped here, not kept for a later call. A test
        // that changes session should therefore do so before it looks for that session's answers.
        QList<Frame> frames = ProtocolFixture::received();
        frames.removeIf([this](const Frame &frame) { return frame.session != session; });
        return frames;
    }

    // The device session's frames after the clock moved on.
    QList<Frame> advance(qint64 nanoseconds)
    {
        // The clock goes first: refresh() then lets the protocol send what has fallen due by the
        // new time. The frames returned may span several steps.
        state.advanceClock(nanoseconds);
        protocol.refresh();
        return received();
    }

    // The one answer of a command, by type: transaction, outcome and what follows.
    TVmrStream answer(quint32 type, quint32 tran)
    {
        const QList<Frame> frames = received();
        EXPECT_EQ(frames.size(), 1);
        // EXPECT_EQ records the failure but goes on, so without this return frames[0] would be
        // read from an empty list. The caller gets an empty stream instead.
        if (frames.size() != 1)
            return TVmrStream();
        EXPECT_EQ(frames[0].type, type);
        TVmrStream fields(frames[0].body);
        EXPECT_EQ(fields.readUInt4(), tran);
        return fields;
    }

    quint32 outcome(quint32 type, quint32 tran)
    {
        TVmrStream fields = answer(type, tran);
        const quint32 code = fields.readUInt4();
        // The answer must hold the transaction and the outcome and nothing more, so an extra field
        // on the wire fails the test as well.
        EXPECT_TRUE(fields.allRead());
        return code;
    }

    void poll(quint32 tran)
    {
        // A manual poll: its progress comes as type 1009 and its outcome as 254. It is sent on
        // session 20 whatever the session member says, while received() listens to the member, so
        // the two must agree for a test to see the answers.
        send(Device, 230, body([&](TVmrStream &s) {
            s.appendUInt4(tran);
            s.appendBool(true);
        }));
    }

    void pollTable(quint32 tran, const QString &area)
    {
        // The poll of a single area: its progress comes as type 1008 and its outcome as 334, so
        // both kinds of poll can be told apart when they run together.
        send(Device, 332, body([&](TVmrStream &s) {
            s.appendUInt4(tran);
            s.appendUnicodeString(area);
            s.appendUInt4(3);
            s.appendBool(false);
        }));
    }

    void stop(quint32 type, quint32 tran)
    {
        // The two kinds of poll have their own stop messages, 367 for a manual poll and 333 for an
        // area's poll. The transaction is that of the poll to be stopped.
        send(Device, type, body([&](TVmrStream &s) { s.appendUInt4(tran); }));
    }

    // Set Variable with the value bytes that follow the data type code.
    quint32 setVariable(const QString &table, const QString &field, quint32 code,
        const std::function<void(TVmrStream &)> &value)
    {
        // The value function writes the subscripts as well as the value: first how many there are,
        // then each one, then the bytes of the value.
        send(session, 276, body([&](TVmrStream &s) {
            s.appendUInt4(5);
            s.appendUnicodeString(table);
            s.appendUnicodeString(field);
            s.appendUInt4(code);
            value(s);
        }));
        return outcome(277, 5);
    }

    // Get Variable's outcome, with the data type and values when it succeeded.
    quint32 getVariable(const QString &table, const QString &field,
        const QList<quint32> &subscripts, quint32 count, quint32 *dataType = nullptr,
        QByteArray *values = nullptr)
    {
        // The subscripts say where reading starts and count how many values are wanted from there.
        // The answer may hold fewer when the field ends first.
        send(session, 1010, body([&](TVmrStream &s) {
            s.appendUInt4(6);
            s.appendUnicodeString(table);
            s.appendUnicodeString(field);
            s.appendUInt4(quint32(subscripts.size()));
            for (quint32 subscript : subscripts)
                s.appendUInt31(qint32(subscript));
            s.appendUInt31(qint32(count));
        }));
        TVmrStream fields = answer(1011, 6);
        const quint32 code = fields.readUInt4();
        // The type and the values are there after outcome 1. On another outcome the caller's
        // dataType and values stay as they were, so they may still hold an earlier read's result.
        if (code == 1) {
            const quint32 type = fields.readUInt4();
            if (dataType)
                *dataType = type;
            // This number stands between the type and the values and is not compared. It has to be
            // read so that the rest of the stream is the values alone.
            fields.readUInt4();
            if (values)
                *values = fields.readRaw(fields.remaining());
        }
        return code;
    }

    TempDir dir;
};

// Expected and stored values of a status notification.
QPair<qint32, qint32> progress(const Frame &frame, quint32 type, quint32 tran)
{
    EXPECT_EQ(frame.type, type);
    TVmrStream fields(frame.body);
    EXPECT_EQ(fields.readInt4(), qint32(tran));
    const qint32 expected = fields.readInt4();
    const qint32 stored = fields.readInt4();
    EXPECT_TRUE(fields.allRead());
    return {expected, stored};
}

quint32 ackOutcome(const Frame &frame, quint32 type, quint32 tran)
{
    // Checks the same fields as outcome(), but on a frame the caller has already taken, for tests
    // that receive progress and outcome in one batch.
    EXPECT_EQ(frame.type, type);
    TVmrStream fields(frame.body);
    EXPECT_EQ(fields.readUInt4(), tran);
    const quint32 outcome = fields.readUInt4();
    EXPECT_TRUE(fields.allRead());
    return outcome;
}

TEST(SimDataTypes, AWrittenValueBecomesTheFieldsOwnTypeOrIsRefused)
{
    // An invalid QVariant in the held column means that the value is refused.
    const QVariant none;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        quint32 code;
        QVariant written, held;
    } cases[] = {
        {1, 255.0, qint64(255)},
        {1, 256.0, none},
        {2, -1.0, none},
        {3, 12.5, qint64(12)},
        {3, 13.5, qint64(14)},
        {3, 4294967295.0, qint64(4294967295)},
        {3, 4294967296.0, none},
        {5, qint64(-32768), qint64(-32768)},
        {5, qint64(32768), none},
        {6, true, qint64(1)},
        {6, nan, none},
        {9, 0.1, double(0.1f)},
        {9, 1e39, none},
        {9, nan, QVariant(nan)},
        {18, 1e39, 1e39},
        {10, 2.0, true},
        {10, 0.0, false},
        {10, nan, none},
        {11, 65.0, none},
        {16, 1.0, none},
    };
    // Three rules show in the rows. Fractions written to a whole-number type round with halves to
    // even, so 12.5 gives 12 and 13.5 gives 14. A value out of range is refused, not clipped: 255
    // fits type 1 and 256 doesn't. Type 9 has a float's precision and range, so 0.1 becomes 0.1f
    // and 1e39 is refused, while type 18 keeps 1e39.
    for (const auto &c : cases) {
        const std::optional<QVariant> held = SimDataTypes::converted(c.code, c.written);
        EXPECT_EQ(held.has_value(), c.held.isValid()) << c.code << " " << c.written.toDouble();
        // Either both sides are empty, with nothing left to compare, or the check above has
        // already failed. Dereferencing an empty optional would be undefined.
        if (!held || !c.held.isValid())
            continue;
        // The type is compared by itself because QVariant's comparison converts between number
        // types and would take a qint64 and a double of the same value as equal.
        EXPECT_EQ(held->typeId(), c.held.typeId()) << c.code;
        // NaN is not equal to itself, so it needs its own check.
        if (c.held.typeId() == QMetaType::Double && std::isnan(c.held.toDouble()))
            EXPECT_TRUE(std::isnan(held->toDouble()));
        else
            EXPECT_EQ(*held, c.held) << c.code << " " << c.written.toDouble();
    }
}

TEST_F(PollsAndVariablesTest, AManualPollTellsItsProgressStepByStepThenItsOutcome)
{
    // The clock has run 600 seconds since the start, and records every 5, 15 and 25 seconds make
    // the 120, 40 and 24 counted below.
    poll(9);
    EXPECT_TRUE(received().isEmpty()) << "the link carries nothing before the first step";
    // Public 26 values (9 numbers, a 16-character text and a time), Status 292, and 120, 40 and
    // 24 records of 8 values.
    const qint32 expected = 26 + 292 + 120 * 8 + 40 * 8 + 24 * 8;
    // The first step takes the 26 + 292 = 318 values of Public and Status, then 22 records of 8
    // values, which makes 494. A 23rd record would bring it to 502.
    QList<Frame> frames = advance(Step);
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(progress(frames[0], 1009, 9), qMakePair(expected, 494));

    // Two full steps add 496 each, giving 990 and 1486, and the last brings the remaining 304 to
    // reach 1790. The outcome follows in the same step as the last progress, and the rest of the
    // second stays quiet.
    frames = advance(Second);
    ASSERT_EQ(frames.size(), 4);
    EXPECT_EQ(progress(frames[0], 1009, 9), qMakePair(expected, 990));
    EXPECT_EQ(progress(frames[1], 1009, 9), qMakePair(expected, 1486));
    EXPECT_EQ(progress(frames[2], 1009, 9), qMakePair(expected, expected));
    EXPECT_EQ(ackOutcome(frames[3], 254, 9), 1u);
    EXPECT_TRUE(advance(Second).isEmpty());

    // The next poll collects what came since: the newest values of the one-record tables and
    // the one record that Data5s has made.
    advance(4 * Second);
    // The clock now stands 0.1 + 1 + 1 + 4 = 6.1 seconds after the first poll: past one 5-second
    // mark, but not yet at 15 or 25.
    poll(10);
    frames = advance(Step);
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(progress(frames[0], 1009, 10), qMakePair(26 + 292 + 8, 26 + 292 + 8));
}

TEST_F(PollsAndVariablesTest, APollOfOneAreaCollectsItsTableOnly)
{
    // The area is found although its name is written in lower case. Its 40 records of 8 values
    // make 320, few enough for one step.
    pollTable(3, QStringLiteral("data15s"));
    const QList<Frame> frames = advance(Step);
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(progress(frames[0], 1008, 3), qMakePair(320, 320));
    EXPECT_EQ(ackOutcome(frames[1], 334, 3), 1u);

    // An unknown area is refused at once, without the clock moving and without any progress.
    pollTable(4, QStringLiteral("NoSuchArea"));
    EXPECT_EQ(outcome(334, 4), 3u);
}

TEST_F(PollsAndVariablesTest, AStopEndsThePollAndOnlyThatPoll)
{
    // A manual poll and an area's poll may run side by side on one session, which is what lets
    // this test stop one and watch the other.
    poll(1);
    pollTable(2, QStringLiteral("Data25s"));
    stop(367, 1);
    // A stopped manual poll ends with outcome 7, a stopped area's poll with 8 further down.
    EXPECT_EQ(outcome(254, 1), 7u);
    stop(367, 1);
    EXPECT_TRUE(received().isEmpty()) << "a poll that ended has nothing to stop";

    const QList<Frame> frames = advance(Step);
    ASSERT_EQ(frames.size(), 2) << "the area's poll goes on";
    EXPECT_EQ(progress(frames[0], 1008, 2), qMakePair(192, 192));
    EXPECT_EQ(ackOutcome(frames[1], 334, 2), 1u);

    pollTable(5, QStringLiteral("Data5s"));
    stop(333, 5);
    EXPECT_EQ(outcome(334, 5), 8u);
    // The sum lacks the 24 * 8 = 192 values of Data25s, because the area's poll above collected
    // them. The records of Data5s are still counted, since the poll that was stopped on them had
    // not taken a step.
    poll(6);
    EXPECT_EQ(progress(advance(Step).value(0), 1009, 6).first, 26 + 292 + 120 * 8 + 40 * 8)
        << "a stopped poll stored nothing that a later one does not collect";
}

TEST_F(PollsAndVariablesTest, OnePollAtATimeAndNoneOnAStationThatCannotBeReached)
{
    poll(1);
    // The second manual poll is refused while the first still runs. The outcome is the one a busy
    // station gives.
    poll(2);
    EXPECT_EQ(outcome(254, 2), 10u);

    const struct
    {
        TSimFailure failure;
        quint32 manual, selective;
    } cases[] = {
        {TSimFailure::Unreachable, 4, 6},
        {TSimFailure::CommunicationDisabled, 6, 5},
        {TSimFailure::Busy, 10, 10},
    };
    // Each failure has its own outcome for either kind of poll: an unreachable station answers 4
    // to a manual poll and 6 to an area's. The refusals come at once, as the clock stands still in
    // this test.
    for (const auto &c : cases) {
        state.station(QStringLiteral("QL95_Field"), [&](TSimStation &station, const TSimDevice &) {
            station.failure = c.failure;
            return false;
        });
        poll(7);
        EXPECT_EQ(outcome(254, 7), c.manual);
        pollTable(8, QStringLiteral("Public"));
        EXPECT_EQ(outcome(334, 8), c.selective);
    }
}

TEST_F(PollsAndVariablesTest, PollsEndWithTheirSession)
{
    poll(1);
    pollTable(2, QStringLiteral("Status"));
    // Message 2 closes the session. Neither poll sends an outcome of its own, so the closing is
    // the one frame left.
    send(Device, 2, {});
    EXPECT_EQ(received().size(), 1) << "only the session's closing";
    EXPECT_TRUE(advance(Second).isEmpty());
    // No due time is left either: an ended poll must not keep the protocol waking up for a session
    // that is gone.
    EXPECT_FALSE(protocol.nextDue().has_value());
}

TEST_F(PollsAndVariablesTest, ASessionEndingMidRewriteLeavesTheOldFileAndCollectsAgain)
{
    QString path;
    state.collectAreas(QStringLiteral("QL95_Field"), [&](TSimCollectAreas &areas) {
        TSimCollectArea &area = *areas.find(QStringLiteral("Data5s"));
        EXPECT_EQ(areas.set(area, TSimCollectArea::DataFileOption,
                      SimValues::uint4(TSimCollectArea::ReplaceFile)),
            TSimCollectAreas::SettingSet);
        // The path is kept for the checks below, made after the session and its poll have ended.
        path = area.outputPath();
        return true;
    });
    // 120 records of 8 values take two steps: the session ends after the first.
    pollTable(1, QStringLiteral("Data5s"));
    // One step stores 62 of the 120 records, 62 * 8 = 496 values, so the poll is caught halfway
    // through. The assertion guards that: a finished poll would make the checks after it
    // meaningless.
    ASSERT_EQ(progress(advance(Step).value(0), 1008, 1), qMakePair(960, 496));
    send(Device, 2, {});
    received();
    // While a file is being replaced, the new content belongs in a file beside it with this
    // ending. An ended session must not leave it behind.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".part")));
    EXPECT_FALSE(QFile::exists(path)) << "the half-written file never replaced the old one";

    // Opens the station again under the number of the closed session, so the helpers work on as
    // before.
    send(1, 114, body([](TVmrStream &s) {
        s.appendUnicodeString(QStringLiteral("QL95_Field"));
        s.appendUInt4(Device);
    }));
    received();
    pollTable(2, QStringLiteral("Data5s"));
    // Had the 496 values of the ended poll counted as collected, 464 would be expected here.
    EXPECT_EQ(progress(advance(Step).value(0), 1008, 2).first, 960)
        << "what the ended poll wrote counts as not collected";
}

TEST_F(PollsAndVariablesTest, WrittenValuesAreConvertedToTheFieldsTypeOrRefused)
{
    // Makes a writer for a value without subscripts: a count of 0, then the four bytes of a float.
    const auto float4 = [](float value) {
        return [value](TVmrStream &s) {
            s.appendUInt4(0);
            s.appendIeee4(value);
        };
    };
    const QString publicTable = QStringLiteral("Public");
    const QString status = QStringLiteral("Status");
    const struct
    {
        QString table, field;
        quint32 code;
        std::function<void(TVmrStream &)> value;
        // 1 means written. The refusals are 2 for a field that can't be written, such as one in a
        // data table, 3 for an unknown table, 4 for an unknown field, 5 for a value the field
        // can't hold, 10 for text where a number belongs or the reverse, and 11 for a subscript
        // outside the field.
        quint32 outcome;
    } cases[] = {
        {publicTable, "BattV", 9, float4(13.25f), 1},
        {publicTable, "counter", 6,
            [](TVmrStream &s) {
                // The field is found although its name is in lower case here. The 12.5 written
                // further down replaces this -42.
                s.appendUInt4(0);
                s.appendInt4(-42);
            },
            1},
        {publicTable, "Flag", 10,
            [](TVmrStream &s) {
                // One subscript follows, and it is 2: the second element is the one written.
                s.appendUInt4(1);
                s.appendUInt4(2);
                s.appendBool(true);
            },
            1},
        {status, "StationName", 11,
            [](TVmrStream &s) {
                s.appendUInt4(0);
                s.appendAsciiString(QStringLiteral("Ridge 7"));
            },
            1},
        // A number from a client that takes the field for a float: rounded, halves to even.
        {publicTable, "Counter", 9, float4(12.5f), 1},
        {publicTable, "Counter", 9, float4(1e10f), 5},
        {status, "StationName", 11,
            [](TVmrStream &s) {
                s.appendUInt4(0);
                // One character more than the 32 the field holds. It is refused whole, not cut to
                // fit.
                s.appendAsciiString(QString(33, 'x'));
            },
            5},
        {status, "StationName", 9, float4(1), 10},
        {publicTable, "BattV", 11,
            [](TVmrStream &s) {
                s.appendUInt4(0);
                s.appendAsciiString(QStringLiteral("1"));
            },
            10},
        {publicTable, "Flag", 10,
            [](TVmrStream &s) {
                s.appendUInt4(1);
                // Flag has four elements, as the read below shows, so 5 lies outside it.
                s.appendUInt4(5);
                s.appendBool(true);
            },
            11},
        {status, "CardBytesFree", 6, float4(1), 2},
        {QStringLiteral("Data5s"), "BattV", 9, float4(1), 2},
        {QStringLiteral("NoTable"), "BattV", 9, float4(1), 3},
        {publicTable, "NoField", 9, float4(1), 4},
    };
    // The order of the cases matters to the reads below, which expect the last accepted value of
    // each field. They also show that a refusal leaves the field alone: 1e10 comes after 12.5, and
    // Counter still holds 12.
    for (const auto &c : cases)
        EXPECT_EQ(setVariable(c.table, c.field, c.code, c.value), c.outcome)
            << c.table.toStdString() << "." << c.field.toStdString() << " " << c.code;

    quint32 type = 0;
    QByteArray values;
    ASSERT_EQ(getVariable(publicTable, "BattV", {}, 1, &type, &values), 1u);
    EXPECT_EQ(type, 9u);
    EXPECT_EQ(TVmrStream(values).readIeee4(), 13.25f);
    ASSERT_EQ(getVariable(publicTable, "Counter", {}, 1, &type, &values), 1u);
    EXPECT_EQ(type, 6u);
    EXPECT_EQ(TVmrStream(values).readInt4(), 12);
    // Nine values are asked for and four come back. True travels as the byte ff, in second place
    // where the write with subscript 2 put it.
    ASSERT_EQ(getVariable(publicTable, "Flag", {}, 9, &type, &values), 1u);
    EXPECT_EQ(values.toHex(), "00ff0000") << "the rest of the field, not beyond";
    ASSERT_EQ(getVariable(status, "StationName", {}, 1, &type, &values), 1u);
    EXPECT_EQ(type, 11u);
    // Text is held at its full length of 32, filled up with zero bytes.
    EXPECT_EQ(values, QByteArray("Ridge 7").leftJustified(32, '\0'));
}

TEST_F(PollsAndVariablesTest, AMalformedWriteIsRejected)
{
    send(Device, 276, body([](TVmrStream &s) {
        s.appendUInt4(5);
        s.appendUnicodeString(QStringLiteral("Public"));
        s.appendUnicodeString(QStringLiteral("BattV"));
        s.appendUInt4(9);
        s.appendUInt4(0);
        // One byte short of the four that a value of type 9 takes.
        s.appendRaw(QByteArray(3, '\0'));
    }));
    // A rejection carries no transaction. Its first field is the reason, so the 2 passed here as
    // the transaction is really the reason that answer() compares.
    TVmrStream rejected = answer(4, 2);
    rejected.readUInt4();
    EXPECT_EQ(rejected.readUInt4(), Device);
    // The rejection also names the session and the type of the message it refuses.
    EXPECT_EQ(rejected.readUInt4(), 276u);
}

TEST_F(PollsAndVariablesTest, ALoggersPacketNetworkAddressIsTheOneItsPathAndStatusName)
{
    const QString ridge = QStringLiteral("QL60_Ridge");
    send(1, 114, body([&](TVmrStream &s) {
        s.appendUnicodeString(ridge);
        s.appendUInt4(21);
    }));
    // From here on the variable helpers talk to the second station, on session 21.
    session = 21;
    received();
    quint16 path = 0;
    state.station(ridge, [&](TSimStation &station, const TSimDevice &) {
        path = TSimStations::packetAddress(station.settings);
        return false;
    });
    // Zero is refused as an address below, so with it neither the comparison nor the step to path
    // + 1 would say anything.
    ASSERT_NE(path, 0);
    const auto address = [&] {
        QByteArray values;
        EXPECT_EQ(getVariable("Status", "ZorvikAddress", {}, 1, nullptr, &values), 1u);
        return TVmrStream(values).readUint2();
    };
    const auto write = [&](quint16 value) {
        return setVariable("Status", "ZorvikAddress", 2, [value](TVmrStream &s) {
            s.appendUInt4(0);
            s.appendUint2(value);
        });
    };
    EXPECT_EQ(address(), path);
    // The address it already has changes nothing; another one is where it answers from then
    // on, so a path that names the old one no longer reaches it until it names the new one.
    EXPECT_EQ(write(path), 1u);
    EXPECT_EQ(address(), path);
    // A refused address must not move the logger. The write after it still gets through on the old
    // path.
    EXPECT_EQ(write(0), 5u);
    EXPECT_EQ(write(path + 1), 1u);
    // The write itself was answered, but this read goes to the old address, where the logger no
    // longer answers.
    EXPECT_NE(getVariable("Status", "ZorvikAddress", {}, 1), 1u);
    state.station(ridge, [&](TSimStation &station, const TSimDevice &) {
        EXPECT_EQ(station.address, path + 1);
        // The logger's own address and the one in the path's settings are held apart. Just the
        // second is changed here, and that is enough to reach the logger again.
        station.settings[TSimStations::PacketAddress] = SimValues::uint2(path + 1);
        return true;
    });
    EXPECT_EQ(address(), path + 1);
}

TEST_F(PollsAndVariablesTest, TheUsrDriveSizeHoldsItsFreeBytes)
{
    session = 21;
    send(1, 114, body([&](TVmrStream &s) {
        s.appendUnicodeString(QStringLiteral("QL40_Meadow"));
        s.appendUInt4(session);
    }));
    received();
    const auto read = [&](const QString &field) {
        QByteArray values;
        EXPECT_EQ(getVariable("Status", field, {}, 1, nullptr, &values), 1u);
        return TVmrStream(values).readInt4();
    };
    EXPECT_GT(read("USRDriveFree"), 0);
    // This also keeps the difference taken below from being negative.
    EXPECT_GE(read("USRDriveSize"), read("USRDriveFree"));
    // A size written leaves what the drive's files take, the rest free.
    const qint32 used = read("USRDriveSize") - read("USRDriveFree");
    EXPECT_EQ(setVariable("Status", "USRDriveSize", 6,
                  [](TVmrStream &s) {
                      s.appendUInt4(0);
                      s.appendInt4(131072);
                  }),
        1u);
    EXPECT_EQ(read("USRDriveSize"), 131072);
    EXPECT_EQ(read("USRDriveFree"), 131072 - used);
}

TEST_F(PollsAndVariablesTest, StatusArraysAreReadByTableAndCpuOrCard)
{
    QByteArray values;
    // Subscript 3 is the third data table. Names are held at 24 bytes, filled up with zeros.
    ASSERT_EQ(getVariable(QStringLiteral("Status"), "DataTableName", {3}, 1, nullptr, &values), 1u);
    EXPECT_EQ(values, QByteArray("Data25s").leftJustified(24, '\0'));
    // A single subscript stands for the first element of its row, so {2} starts at {2,1}. The two
    // values read are then the second table's records in the logger, 40, and on the card, 0.
    ASSERT_EQ(
        getVariable(QStringLiteral("Status"), "DataRecordSize", {2}, 2, nullptr, &values), 1u);
    TVmrStream sizes(values);
    // Only the first table is copied to the card.
    EXPECT_EQ(sizes.readInt4(), 40);
    EXPECT_EQ(sizes.readInt4(), 0);
    EXPECT_TRUE(sizes.allRead());
    // There are three tables, so 4 lies outside the first dimension. The next check gives three
    // subscripts to a field that has two dimensions. Both get the same outcome.
    EXPECT_EQ(getVariable(QStringLiteral("Status"), "DataRecordSize", {4, 1}, 1), 11u);
    EXPECT_EQ(getVariable(QStringLiteral("Status"), "DataRecordSize", {1, 1, 1}, 1), 11u);
}

TEST_F(PollsAndVariablesTest, AResetTableStartsItsRecordsAgain)
{
    send(Device, 354, body([](TVmrStream &s) {
        s.appendUInt4(8);
        s.appendUnicodeString(QStringLiteral("data5s"));
    }));
    EXPECT_EQ(outcome(355, 8), 1u);
    QByteArray values;
    // Reads how many records the first table, Data5s, holds in the logger itself, and not on the
    // card.
    const auto stored = [&] {
        getVariable(QStringLiteral("Status"), "DataRecordSize", {1, 1}, 1, nullptr, &values);
        return TVmrStream(values).readInt4();
    };
    // The ten minutes of records made in SetUp() are gone at once, before the clock moves.
    EXPECT_EQ(stored(), 0);
    advance(5 * Second);
    EXPECT_EQ(stored(), 1);
    const std::shared_ptr<const TSimLogger> logger = state.logger(QStringLiteral("QL95_Field"));
    // Record numbers start at 0, so the single record stored after the reset is number 0, not 1.
    EXPECT_EQ(logger->newestRecord(*logger->table("Data5s"), state.clock().now()), 0u);

    send(Device, 354, body([](TVmrStream &s) {
        s.appendUInt4(9);
        s.appendUnicodeString(QStringLiteral("NoTable"));
    }));
    // The logger refuses: 3 would say the link failed.
    EXPECT_EQ(outcome(355, 9), 2u);
}

} // namespace
