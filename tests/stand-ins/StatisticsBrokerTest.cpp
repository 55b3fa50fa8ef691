// The statistics broker: listed among the data brokers only when asked, its tables announced as
// loggers come and go, and a record sent to a following client whenever a link or a program
// changes.
#include "messaging/wire/VmrStream.h"
#include "stand-ins/commserver/ServerState.h"
#include "stand-ins/commserver/protocol/RouteTable.h"
#include "stand-ins/commserver/world/SimStatistics.h"
#include "tests/stand-ins/ProtocolFixture.h"

#include <gtest/gtest.h>

using namespace commserver;

namespace {

// One entry of a table list. The defaulted comparison lets a test check whole lists at once, so
// the order of the entries counts too.
struct Announcement
{
    QString table;
    // 1 for a table that is listed or has been added, 2 for one that is gone.
    qint32 change;
    bool operator==(const Announcement &) const = default;
};

class StatisticsBrokerTest : public ProtocolFixture
{
protected:
    void SetUp() override { openAndLogOn(); }

    // Takes everything received so far and drops the frames of other types, so a test that needs
    // two types from one exchange calls received() itself and sorts them.
    QList<Frame> ofType(quint32 type)
    {
        QList<Frame> frames;
        for (const Frame &frame : received())
            if (frame.type == type)
                frames.append(frame);
        return frames;
    }

    // Opens the broker from session 1 and gives it the session number Broker, on which the list
    // and advise requests are then sent, so a test calls this before any of them. The second field
    // of the answer must be 1.
    void openBroker()
    {
        TVmrStream open;
        open.appendUInt4(0);
        open.appendUnicodeString(StatisticsBrokerFamily::BrokerName);
        open.appendUInt4(Broker);
        send(1, 151, open.data());
        const QList<Frame> acks = ofType(152);
        ASSERT_EQ(acks.size(), 1);
        TVmrStream ack(acks[0].body);
        ack.readUInt4();
        ASSERT_EQ(ack.readUInt4(), 1u);
    }

    // The announcements of a table list notification.
    static QList<Announcement> announcements(const Frame &frame)
    {
        // The 3 is the number listTables() sends. Later changes carry it too, so this reads both
        // the first list and what follows it.
        TVmrStream body(frame.body);
        EXPECT_EQ(body.readUInt4(), 3u);
        EXPECT_EQ(body.readUInt4(), 1u);
        QList<Announcement> list;
        // A count larger than the body holds ends the loop at the overrun, and one that is too
        // small leaves bytes that the allRead() check reports.
        for (qint32 count = body.readInt4(); count > 0 && !body.overrun(); --count) {
            const QString table = body.readUnicodeString();
            list.append({table, body.readInt4()});
        }
        EXPECT_TRUE(body.allRead());
        return list;
    }

    void listTables()
    {
        TVmrStream list;
        list.appendUInt4(3);
        list.appendBool(true);
        send(Broker, 400, list.data());
    }

    // The transaction comes back as the first field of the advise's notifications, which is how a
    // test tells whose they are. With describe set, each field in the 406 answer carries one more
    // string.
    void startAdvise(quint32 transaction, const QString &table, bool describe)
    {
        TVmrStream start;
        start.appendUInt4(transaction);
        start.appendUnicodeString(table);
        start.appendUInt4(0);
        start.appendUInt4(72);
        start.appendUInt4(4);
        start.appendBool(true);
        start.appendUInt4(3);
        start.appendUInt4(0);
        start.appendUInt4(0);
        start.appendInt8(0);
        start.appendBool(describe);
        send(Broker, 405, start.data());
    }

    // After a notification of records the broker holds back further ones until this request
    // arrives for the same transaction.
    void continueAdvise(quint32 transaction)
    {
        TVmrStream next;
        next.appendUInt4(transaction);
        next.appendBool(false);
        send(Broker, 408, next.data());
    }

    // The record numbers of an advise notification of records.
    static QList<quint32> recordNumbers(const Frame &frame)
    {
        TVmrStream body(frame.body);
        body.readUInt4();
        // 1 marks a notification that carries records; an advise whose table has gone gets a 2
        // here instead.
        EXPECT_EQ(body.readUInt4(), 1u);
        QList<quint32> numbers;
        for (quint32 count = body.readUInt4(); count > 0 && !body.overrun(); --count) {
            numbers.append(body.readUInt4());
            body.readUInt4();
            body.readInt8();
            // The inner read takes the length first, then that many bytes of values are skipped to
            // reach the next record.
            body.readRaw(body.readUInt4());
        }
        EXPECT_TRUE(body.allRead());
        return numbers;
    }
};

TEST_F(StatisticsBrokerTest, ListsTheStatisticsBrokerOnlyWhenAsked)
{
    // Drops what the logon brought, so that the list counted below can only be the answer to this
    // search.
    received();
    TVmrStream search;
    search.appendUInt31(5);
    send(1, 146, search.data());
    const QList<Frame> lists = ofType(147);
    ASSERT_EQ(lists.size(), 1);
    TVmrStream body(lists[0].body);
    EXPECT_EQ(body.readUInt4(), 5u);
    EXPECT_EQ(body.readUInt4(), 1u);
    QList<QPair<qint32, QString>> brokers;
    for (qint32 count = body.readInt4(); count > 0 && !body.overrun(); --count) {
        body.readInt4();
        body.readInt4();
        const qint32 kind = body.readInt4();
        brokers.append({kind, body.readUnicodeString()});
    }
    EXPECT_TRUE(body.allRead());
    EXPECT_EQ(brokers,
        (QList<QPair<qint32, QString>> {{1, "QL95_Field"}, {1, "QL7XTD_Pump"}, {1, "QL5_Weir"},
            {1, "QL60_Ridge"}, {1, "QL40_Meadow"}, {1, "QL1_Orchard"},
            {4, StatisticsBrokerFamily::BrokerName}}));

    // A failed link changes a logger's statistics but not the set of brokers, so the refresh must
    // not send the list again.
    state.linkFailed("QL95_Field");
    protocol.refresh();
    EXPECT_TRUE(ofType(147).isEmpty());
}

TEST_F(StatisticsBrokerTest, AnnouncesTablesAsLoggersComeAndGo)
{
    openBroker();
    listTables();
    QList<Frame> lists = ofType(401);
    ASSERT_EQ(lists.size(), 1);
    const QList<Announcement> first = announcements(lists[0]);
    // The controller's table plus a _std and a _hist table for each of the six loggers: 1 + 6 * 2
    // = 13.
    ASSERT_EQ(first.size(), 13);
    EXPECT_EQ(first[0], (Announcement {TSimStatistics::ControllerTable, 1}));
    EXPECT_EQ(first[1], (Announcement {"QL95_Field_std", 1}));
    EXPECT_EQ(first[2], (Announcement {"QL95_Field_hist", 1}));

    // Follows a table that the rename is about to remove; its answer and first record are dropped
    // so that only the effects of the rename are read below.
    startAdvise(20, "QL5_Weir_std", false);
    received();
    ASSERT_EQ(
        state.editNetwork(state.network().version(),
            [](TSimNetwork &network) { return network.renameDevice(9, "QL5_Weir", "QL5_Dam"); }),
        TSimNetwork::Done);
    protocol.refresh();
    const QList<Frame> frames = received();
    QList<Announcement> changes;
    bool adviseEnded = false;
    for (const Frame &frame : frames) {
        // Changes are gathered over all list frames, so it doesn't matter whether they arrive in
        // one frame or several.
        if (frame.type == 401)
            changes += announcements(frame);
        if (frame.type == 407) {
            TVmrStream body(frame.body);
            // The && keeps the reads in wire order: the transaction, then the 2 that ends the
            // advise. If several such frames came, the last would decide.
            adviseEnded = body.readUInt4() == 20 && body.readUInt4() == 2;
        }
    }
    // A rename shows as new tables and lost ones, with the additions announced first.
    EXPECT_EQ(changes,
        (QList<Announcement> {
            {"QL5_Dam_std", 1}, {"QL5_Dam_hist", 1}, {"QL5_Weir_std", 2}, {"QL5_Weir_hist", 2}}));
    EXPECT_TRUE(adviseEnded);
}

// The field list names each field without blanks and describes it only when asked to.
TEST_F(StatisticsBrokerTest, DescribesFieldsWhenAsked)
{
    openBroker();
    for (const bool describe : {false, true}) {
        // Gives transaction 30 without descriptions and 31 with them, so the two advises on the
        // one session stay apart.
        startAdvise(30 + describe, "QL95_Field_std", describe);
        const QList<Frame> acks = ofType(406);
        ASSERT_EQ(acks.size(), 1);
        TVmrStream body(acks[0].body);
        body.readUInt4();
        ASSERT_EQ(body.readUInt4(), 1u);
        ASSERT_EQ(body.readUInt4(), 33u);
        QStringList names;
        QStringList descriptions;
        for (int i = 0; i < 33 && !body.overrun(); ++i) {
            names.append(body.readUnicodeString());
            body.readInt4();
            body.readUInt4();
            body.readUnicodeString();
            body.readUnicodeString();
            if (describe)
                descriptions.append(body.readUnicodeString());
            body.readRaw(qsizetype(body.readUInt4()) * 4);
        }
        // Holds only if the description string is there exactly when asked for; one too many or
        // too few would shift every read after it.
        EXPECT_TRUE(body.allRead()) << describe;
        EXPECT_EQ(names[18], "LineState");
        EXPECT_EQ(names[32], "TableDefsState");
        // Without descriptions the list is empty, and value() then gives an empty string where
        // indexing would run past the end.
        EXPECT_EQ(descriptions.value(18), describe ? "Line State" : "");
    }
}

TEST_F(StatisticsBrokerTest, ARecordFollowsEachChangeOfLinkOrProgram)
{
    openBroker();
    startAdvise(40, "QL95_Field_std", false);
    QList<Frame> records = ofType(407);
    // Starting the advise sends the table's present state at once, as record 0.
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(recordNumbers(records[0]), QList<quint32>({0}));

    // Nothing goes out before the client asks for more; then every change since, in order.
    state.linkFailed("QL95_Field");
    state.definitionsOutdated("QL95_Field");
    state.tablesChanged("QL95_Field");
    protocol.refresh();
    EXPECT_TRUE(ofType(407).isEmpty());
    continueAdvise(40);
    records = ofType(407);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(recordNumbers(records[0]), QList<quint32>({1, 2, 3}));

    // The lower-case spelling must find the table as well.
    const std::optional<TSimStatTable> table = state.statisticsTable("ql95_field_std");
    ASSERT_TRUE(table);
    QList<qint64> lineStates;
    QList<qint64> definitionStates;
    for (const TSimStatRecord &record : table->records) {
        // Positions 18 and 32 are LineState and TableDefsState in the field list.
        lineStates.append(record.values[18].toLongLong());
        definitionStates.append(record.values[32].toLongLong());
    }
    // 3: the line failed.
    EXPECT_EQ(lineStates, QList<qint64>({1, 3, 3, 3}));
    // Record by record: 2 at the start, still 2 after the link failure, 1 once the definitions are
    // outdated, and 2 again when the tables have changed.
    EXPECT_EQ(definitionStates, QList<qint64>({2, 2, 1, 2}));

    // A change that changes nothing adds no record.
    state.tablesChanged("QL95_Field");
    // The definitions already stand at 2, so even a client asking for more gets nothing.
    continueAdvise(40);
    EXPECT_TRUE(ofType(407).isEmpty());
}

} // namespace
