// A logger's clock set back an hour and forward again while clients watch every table of it by
// data advise: each table keeps delivering, its record numbers keep rising, and what the records
// after the set back hold was measured then, not copied from the records stamped an hour before.
#include "messaging/wire/VmrStream.h"
#include "messaging/wire/VmrTypes.h"
#include "stand-ins/commserver/ServerState.h"
#include "tests/stand-ins/LoggersOnServerTime.h"
#include "tests/stand-ins/ProtocolFixture.h"
#include "tests/stand-ins/StandInClock.h"

#include <gtest/gtest.h>

#include <QMap>

using namespace commserver;

namespace {

// What the advise of one table delivered: each record's number and stamp in order, and the values
// of the records stamped before the set back by their stamps.
struct Delivered
{
    qint64 interval = 0;
    QList<quint32> numbers;
    QMap<qint64, QByteArray> before;
    // Records stamped again with a time a record before the set back had, and how many of them
    // hold the same values.
    int repeatedStamps = 0;
    int repeatedValues = 0;
};

class ClockSetTest : public ProtocolFixture, public ::testing::WithParamInterface<const char *>
{
protected:
    void SetUp() override
    {
        openAndLogOn();
        startClockShownByEveryLogger(state, startTime());
        station = QString::fromLatin1(GetParam());
        TVmrStream open;
        open.appendUInt4(0);
        open.appendUnicodeString(station);
        open.appendUInt4(Broker);
        send(1, 151, open.data());
        // An array-based logger shows its input locations through an area of the session's: the
        // supply and the case, since a supply drifting slowly can read the same to the millivolt
        // an hour apart.
        state.collectAreas(station, [&](TSimCollectAreas &areas) {
            if (!TTessaroDevice::IsArrayBased(areas.logger()->type()))
                return false;
            return areas.createInputLocations(
                       QStringLiteral("MonInLocs"), {{1, "Supply_V"}, {2, "Case_C"}}, {0, Broker})
                == TSimCollectAreas::InLocsCreated;
        });
        advance(10 * Minute);
        received();
        quint32 transaction = 1;
        for (const TSimTable &table : state.logger(station)->tables()) {
            tables.insert(transaction, table.name);
            delivered[table.name].interval = table.interval;
            startAdvise(transaction++, table.name);
        }
    }

    void startAdvise(quint32 transaction, const QString &table)
    {
        TVmrStream body;
        body.appendUInt4(transaction);
        body.appendUnicodeString(table);
        body.appendUInt31(0);
        body.appendUInt4(1000);
        body.appendUInt4(1);
        body.appendBool(false);
        // From the newest record on.
        body.appendUInt4(3);
        body.appendUInt4(0);
        body.appendUInt4(0);
        body.appendInt8(0);
        body.appendBool(false);
        send(Broker, 405, body.data());
    }

    void advance(qint64 nanoseconds)
    {
        state.advanceClock(nanoseconds);
        protocol.refresh();
    }

    // Takes every block the advises sent, asking each for more, until none has more to give.
    // Returns the tables that delivered.
    QSet<QString> deliver()
    {
        QSet<QString> delivering;
        for (QList<Frame> frames = received(); !frames.isEmpty(); frames = received())
            for (const Frame &frame : frames) {
                if (frame.type != 407)
                    continue;
                TVmrStream block(frame.body);
                const quint32 transaction = block.readUInt4();
                EXPECT_EQ(block.readUInt4(), 1u);
                const QString table = tables.value(transaction);
                read(block, delivered[table]);
                delivering.insert(table);
                TVmrStream next;
                next.appendUInt4(transaction);
                next.appendBool(false);
                send(Broker, 408, next.data());
            }
        return delivering;
    }

    void read(TVmrStream &block, Delivered &table)
    {
        const quint32 count = block.readUInt4();
        for (quint32 i = 0; i < count && !block.overrun(); ++i) {
            table.numbers.append(block.readUInt4());
            block.readUInt4();
            const qint64 stamp = block.readInt8();
            const QByteArray values = block.readRaw(block.readUInt4());
            if (!setBack) {
                table.before.insert(stamp, values);
            } else if (table.before.contains(stamp)) {
                ++table.repeatedStamps;
                table.repeatedValues += table.before.value(stamp) == values ? 1 : 0;
            }
        }
        EXPECT_TRUE(block.allRead());
    }

    // Runs the clock on for the time in steps of half a minute: every table that records at
    // least that often delivers at each step.
    void runFor(qint64 time)
    {
        for (qint64 run = 0; run < time; run += Minute / 2) {
            advance(Minute / 2);
            const QSet<QString> delivering = deliver();
            for (auto table = delivered.cbegin(); table != delivered.cend(); ++table)
                if (table->interval <= Minute / 2) {
                    EXPECT_TRUE(delivering.contains(table.key()))
                        << table.key().toStdString() << " at "
                        << VmrTimetoDateTime(state.clock().now()).toString().toStdString();
                }
        }
    }

    void setClock(qint64 offsetMs)
    {
        state.station(station, [&](TSimStation &kept, const TSimDevice &) {
            kept.clock.set(VmrTimetoDateTime(state.clock().now()), offsetMs);
            return true;
        });
        protocol.refresh();
    }

    QString station;
    QMap<quint32, QString> tables;
    QMap<QString, Delivered> delivered;
    bool setBack = false;
};

INSTANTIATE_TEST_SUITE_P(
    ClockSet, ClockSetTest, ::testing::Values("QL40_Meadow", "QL5_Weir", "QL95_Field"));

TEST_P(ClockSetTest, EveryTableGoesOnAcrossASetBackAndForwardWithNewMeasurements)
{
    runFor(70 * Minute);
    // Back to before the server started, and so before the first record of some tables.
    setBack = true;
    setClock(-Hour / 1000000);
    runFor(70 * Minute);
    setClock(0);
    runFor(5 * Minute);
    ASSERT_FALSE(delivered.isEmpty());
    for (auto table = delivered.cbegin(); table != delivered.cend(); ++table) {
        SCOPED_TRACE(table.key().toStdString());
        ASSERT_FALSE(table->numbers.isEmpty());
        // A table of the newest values holds one record: it passes over those it no longer has.
        for (qsizetype i = 1; i < table->numbers.size(); ++i)
            ASSERT_GT(table->numbers[i], table->numbers[i - 1]) << i;
        // An hour of repeated times brings records stamped as earlier ones, measured anew.
        EXPECT_GT(table->repeatedStamps, 0);
        if (table.key() != "Status" && table.key() != "ports_and_flags") {
            EXPECT_EQ(table->repeatedValues, 0);
        }
    }
}

} // namespace
