// What the stand-in never sends to the data collector: hostile advise blocks, table lists with
// deletions, answers to advises that are gone, from a scripted fake server.
#include "FakeServerFixture.h"

#include "client/collector/DataCollector.h"

namespace {

// A field as the fake server describes it; empty dims mean a scalar.
struct FieldDef
{
    QString name;
    quint32 type;
    QList<qint32> dims;
};

// The definition after transaction and outcome: one piece over each array, no aliases.
QByteArray definition(const QList<FieldDef> &fields)
{
    TVmrStream body;
    body.appendInt8(1000000000);
    body.appendUInt31(10);
    body.appendUInt31(10);
    body.appendInt4(qint32(fields.size()));
    for (const FieldDef &field : fields) {
        body.appendUnicodeString(field.name);
        body.appendUnicodeString(QString());
        body.appendInt4(qint32(field.type));
        body.appendInt4(0);
        body.appendUnicodeString(QString());
        body.appendUnicodeString(QString());
        // The number of dimensions comes first, then each size. The product is kept for the piece
        // below: {3} gives 3 elements, {2, 4} would give 8.
        body.appendInt4(qint32(field.dims.size()));
        qint32 elements = 1;
        for (qint32 size : field.dims) {
            body.appendInt4(size);
            elements *= size;
        }
        // A scalar has no piece. An array has one that covers all its elements and starts at
        // subscript 1 in each dimension.
        body.appendInt4(field.dims.isEmpty() ? 0 : 1);
        if (!field.dims.isEmpty()) {
            body.appendInt4(elements);
            body.appendInt4(qint32(field.dims.size()));
            for (qsizetype i = 0; i < field.dims.size(); ++i)
                body.appendInt4(1);
        }
        body.appendInt4(0);
    }
    return body.data();
}

// The start answer after the transaction and outcome: the field's elements 1..count of its only
// dimension, or the scalar.
QByteArray advised(const FieldDef &field)
{
    TVmrStream body;
    // Only the first dimension is used, so the field may have one at most. {8} gives eight entries
    // with the subscripts 1 to 8, and a scalar gives one entry without a subscript.
    const qint32 count = field.dims.isEmpty() ? 1 : field.dims.first();
    body.appendInt4(count);
    for (qint32 i = 1; i <= count; ++i) {
        body.appendUnicodeString(field.name);
        body.appendInt4(qint32(field.type));
        body.appendInt4(0);
        body.appendUnicodeString(QString());
        body.appendUnicodeString(QString());
        // The number of subscripts that follow: none for a scalar, one for an array element.
        body.appendInt4(field.dims.isEmpty() ? 0 : 1);
        if (!field.dims.isEmpty())
            body.appendInt4(i);
    }
    return body.data();
}

// A block's records after the count: number, file mark, time stamp, value length, values.
QByteArray record(quint32 number, const QByteArray &values)
{
    // The length is that of the values passed in, so a shortened value still makes a record that
    // agrees with itself; it is only too short for the field's type. A record with one four-byte
    // value takes 4 + 4 + 8 + 4 + 4 = 24 bytes.
    return FakeServer::uint4(number) + FakeServer::uint4(0) + QByteArray(8, '\0')
        + FakeServer::uint4(quint32(values.size())) + values;
}

// Runs a real collector against scripted answers. A test calls serve once, which connects the
// collector and waits for its station, and then starts the advise whose block is under test.
class DataCollectorFaultsTest : public FakeServerFixture
{
protected:
    // Serves one logger "L" whose table "T" holds the field, and answers an advise start with the
    // block.
    void serve(const FieldDef &field, const QByteArray &block)
    {
        // The map and the answers are set up before the collector connects, because it asks for
        // the tables and their definitions as soon as it knows the station.
        serveMap({{ldiQL95, 2, "L", 1}});
        // After the outcome comes a list of one change: table "T" with code 1, which adds it.
        server.on(400, [](const FakeFrame &request) {
            return std::vector<FakeFrame> {answer(request, 401,
                FakeServer::uint4(1) + FakeServer::uint4(1) + FakeServer::unicode("T")
                    + FakeServer::uint4(1))};
        });
        // The field is captured by value because the handler runs long after serve has returned.
        server.on(430, [field](const FakeFrame &request) {
            return std::vector<FakeFrame> {
                answer(request, 431, FakeServer::uint4(1) + definition({field}))};
        });
        // The block follows the start answer at once, so a test gets its records without asking
        // for more or moving a clock.
        server.on(405, [field, block](const FakeFrame &request) {
            return std::vector<FakeFrame> {
                answer(request, 406, FakeServer::uint4(1) + advised(field)),
                answer(request, 407, FakeServer::uint4(1) + block)};
        });
        collector.OnError = [this](QObject *, int code, const QString &text) {
            log.append(QStringLiteral("error %1 %2").arg(code).arg(text));
        };
        collector.OnStationDefined = [this](QObject *, const QString &station, int code) {
            log.append(QStringLiteral("defined %1 %2").arg(station).arg(code));
        };
        collector.OnData = [this](QObject *, const QString &, const QString &table, int count) {
            log.append(QStringLiteral("data %1 %2").arg(table).arg(count));
        };
        // Connecting comes last, when the handlers and the answers are in place. The log is
        // emptied once the station is defined, so a test sees only what its own calls bring about.
        connectComponent(collector);
        ASSERT_TRUE(logHas({"defined L 1"}));
        log.clear();
    }

    // The Boolean of every continue or stop sent so far.
    QList<bool> continuesAndStops()
    {
        // The Boolean is the byte after the four-byte transaction number. True is a stop and false
        // a continue, so a list of just one true means that one stop and no continue was sent.
        QList<bool> sent;
        for (const FakeFrame &frame : server.received())
            if (frame.type == 408)
                sent.append(frame.body.at(4) != 0);
        return sent;
    }

    TDataCollector collector;
};

constexpr quint32 Float4 = 9;
// The whole log line that OnError writes for such a block, code and text together.
const QString NotAtEnd
    = QStringLiteral("error 7 Internal Error! Not at end of message in \"DataAdviseNotification\"");

} // namespace

// One block that does not match what the definition and the count promise, with the field it is
// read against.
struct HostileBlock
{
    const char *what;
    FieldDef field;
    QByteArray block;
    // The records were whole: they are delivered before the error.
    bool delivered = false;
};

class HostileBlockTest : public DataCollectorFaultsTest,
                         public testing::WithParamInterface<HostileBlock>
{
};

TEST_P(HostileBlockTest, EndsInTheNotAtEndErrorWithNothingHalfRead)
{
    // The bad block is scripted before the advise starts, since it goes out together with the
    // start answer.
    serve(GetParam().field, GetParam().block);
    ASSERT_TRUE(collector.StartDataAdvise("L", "T"));
    // Here the fault lies behind the last record, so the record is kept and reported before the
    // error. In the other cases nothing of the block may remain.
    if (GetParam().delivered) {
        EXPECT_TRUE(logHas({"data T 1", NotAtEnd}));
        EXPECT_EQ(collector.GetDataValue("L", "T", "V", 0), QVariant::fromValue(10.0f));
        return;
    }
    EXPECT_TRUE(logHas({NotAtEnd}));
    EXPECT_FALSE(collector.GetDataValue("L", "T", "V", 0).isValid());
    // The record's number stands before the value that fails, yet it must not be kept either: a
    // record is stored whole or not at all.
    EXPECT_FALSE(collector.GetDataValue("L", "T", "RecNum", 0).isValid());
    // A block that cannot be read ends the advise at the server.
    EXPECT_TRUE(waitFor([&] { return continuesAndStops() == QList<bool> {true}; }));
}

// These are the bits of 10.0 as a four-byte float: the exponent 130 - 127 = 3 and the fraction
// 1.25 give 1.25 * 8 = 10.
const QByteArray TenAsFloat = FakeServer::uint4(0x41200000);

// The counts promise more records than the single one that follows, and all bits set would be -1
// if read as a signed number. The truncated value has 2 of its 4 bytes and the truncated array 8
// of its 12. The texts also name the tests, so each must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Blocks, HostileBlockTest,
    testing::Values(HostileBlock {"CountBeyondTheBody", {"V", Float4, {}},
                        FakeServer::uint4(1000) + record(1, TenAsFloat)},
        HostileBlock {"CountOfAllBitsSet", {"V", Float4, {}},
            FakeServer::uint4(0xFFFFFFFF) + record(1, TenAsFloat)},
        HostileBlock {
            "UnknownDataType", {"V", 40, {}}, FakeServer::uint4(1) + record(1, TenAsFloat)},
        HostileBlock {"TruncatedValue", {"V", Float4, {}},
            FakeServer::uint4(1) + record(1, TenAsFloat.left(2))},
        HostileBlock {"TruncatedArray", {"V", Float4, {3}},
            FakeServer::uint4(1) + record(1, TenAsFloat + TenAsFloat)},
        HostileBlock {"BytesAfterTheRecords", {"V", Float4, {}},
            FakeServer::uint4(1) + record(1, TenAsFloat) + "x", true}),
    [](const testing::TestParamInfo<HostileBlock> &info) { return info.param.what; });

TEST_F(DataCollectorFaultsTest, ACharacterFieldReadsUpToItsFirstNul)
{
    // The length is given because the text holds NULs, which would otherwise end it after "AB".
    // The "C" behind the first NUL shows that reading stops there and does not merely trim the
    // end.
    const QByteArray characters("AB\0C\0\0\0\0", 8);
    // The field is an array of eight one-byte characters, but both getters below give it back as
    // one text under the bare name.
    serve({"Name", 11, {8}}, FakeServer::uint4(1) + record(1, characters));
    ASSERT_TRUE(collector.StartDataAdvise("L", "T"));
    ASSERT_TRUE(logHas({"data T 1"}));
    EXPECT_EQ(collector.GetDataValue("L", "T", "Name", 0), "AB");
    EXPECT_EQ(collector.GetStrDataValue("L", "T", "Name", 0), "AB");
    // The record's own number is read like a field, as an unsigned value.
    EXPECT_EQ(collector.GetDataValue("L", "T", "RecNum", 0), QVariant::fromValue(1u));
}

TEST_F(DataCollectorFaultsTest, RecordsOfAnAdviseNoTableHoldsAreAnsweredWithAStop)
{
    // A normal advise runs first, so the stray records below arrive at a collector that is already
    // receiving data.
    serve({"V", Float4, {}}, FakeServer::uint4(1) + record(1, TenAsFloat));
    ASSERT_TRUE(collector.StartDataAdvise("L", "T"));
    ASSERT_TRUE(logHas({"data T 1"}));
    // The stray block must travel in the session the collector opened for its advise, which is
    // known only from the start request it sent.
    quint32 brokerSession = 0;
    for (const FakeFrame &frame : server.received())
        if (frame.type == 405)
            brokerSession = frame.session;
    // The first number is the transaction, and 999 belongs to no advise here. The outcome, a count
    // of one and a well-formed record follow, so only the transaction can be the reason for the
    // stop.
    server.send({brokerSession, 407,
        FakeServer::uint4(999) + FakeServer::uint4(1) + FakeServer::uint4(1)
            + record(2, TenAsFloat)});
    // One stop and nothing else: the first block, taken in the normal way, has not led to a
    // continue by itself. The log stays as it was, so the stray record gives neither data nor an
    // error.
    EXPECT_TRUE(waitFor([&] { return continuesAndStops() == QList<bool> {true}; }));
    EXPECT_EQ(log, QStringList({"data T 1"}));
}

TEST_F(DataCollectorFaultsTest, TheStationIsDefinedOnceTheTablesAskedForAreDefined)
{
    serveMap({{ldiQL95, 2, "L", 1}});
    // Two tables added around a deletion: two definitions are asked for, and only two.
    server.on(400, [](const FakeFrame &request) {
        // The count is of changes and not of tables: three changes leave two tables, because code
        // 2 takes "Gone" away.
        QByteArray changes = FakeServer::uint4(3);
        for (const auto &[name, code] :
            {std::pair {"A", 1}, std::pair {"Gone", 2}, std::pair {"B", 1}})
            changes += FakeServer::unicode(name) + FakeServer::uint4(quint32(code));
        return std::vector<FakeFrame> {answer(request, 401, FakeServer::uint4(1) + changes)};
    });
    // Both tables get the same definition; the answers differ only in the request they belong to.
    server.on(430, [](const FakeFrame &request) {
        return std::vector<FakeFrame> {
            answer(request, 431, FakeServer::uint4(1) + definition({{"V", Float4, {}}}))};
    });
    collector.OnStationDefined = [this](QObject *, const QString &station, int code) {
        log.append(QStringLiteral("defined %1 %2").arg(station).arg(code));
    };
    collector.OnTableDefinitions
        = [this](QObject *, const QString &, const QString &table, int code) {
              log.append(QStringLiteral("definition %1 %2").arg(table).arg(code));
          };
    connectComponent(collector);
    EXPECT_TRUE(logHas({"definition A 1", "definition B 1", "defined L 1"}));
    // A request for the deleted table would go unanswered by a real definition, so the station
    // must wait for exactly the two that were added.
    EXPECT_EQ(server.receivedCount(430), 2);
    // Each name ends with a line break, the last one too.
    EXPECT_EQ(collector.GetTables("L"), "A\r\nB\r\n");
}

TEST_F(DataCollectorFaultsTest, AnEmptyTableListDefinesTheStationAtOnce)
{
    serveMap({{ldiQL95, 2, "L", 1}});
    // The outcome is success and the count zero. No definition is left to wait for, so the station
    // is defined by this answer alone.
    server.on(400, [](const FakeFrame &request) {
        return std::vector<FakeFrame> {
            answer(request, 401, FakeServer::uint4(1) + FakeServer::uint4(0))};
    });
    collector.OnStationDefined = [this](QObject *, const QString &station, int code) {
        log.append(QStringLiteral("defined %1 %2").arg(station).arg(code));
    };
    connectComponent(collector);
    EXPECT_TRUE(logHas({"defined L 1"}));
    // A table the station does not have is refused on the spot, without an answer from the server.
    EXPECT_FALSE(collector.StartDataAdvise("L", "T"));
}

// A variable read back carries code 4 as a character, where a record carries it as a byte; an
// answer that matches no read names nothing, not even the station.
TEST_F(DataCollectorFaultsTest, AReadOfCodeFourGivesCharactersAndAnUnmatchedAnswerNamesNothing)
{
    serve({"V", Float4, {}}, FakeServer::uint4(1) + record(1, TenAsFloat));
    // After the outcome come the type code 4, a count of 2 and two bytes. The byte E9 stands for
    // U+00E9, so each byte becomes one character.
    const QByteArray characters = FakeServer::uint4(1) + FakeServer::uint4(4) + FakeServer::uint4(2)
        + QByteArray("A\xe9", 2);
    server.on(1010, [characters](const FakeFrame &request) {
        // The first answer belongs to the read. The second has the same contents under a
        // transaction number 100 higher, which no read has used.
        return std::vector<FakeFrame> {answer(request, 1011, characters),
            {request.session, 1011, FakeServer::uint4(transactionOf(request) + 100) + characters}};
    });
    QList<QStringList> names;
    QList<QVariantList> values;
    collector.OnVariableGotten
        = [&](QObject *, quint32 code, const QString &station, const QString &table,
              const QString &field, const QString &start, const QVariantList &read) {
              names.append({QString::number(code), station, table, field, start});
              values.append(read);
          };
    ASSERT_TRUE(collector.GetVariable("L", "T", "V", 2));
    // Both answers must be reported, the unmatched one as well, so the wait is for two calls of
    // the handler.
    ASSERT_TRUE(waitFor([&] { return names.size() == 2; }));
    EXPECT_EQ(names[0], (QStringList {"1", "L", "T", "V", ""}));
    EXPECT_EQ(values[0], (QVariantList {QStringLiteral("A"), QStringLiteral("\u00e9")}));
    // The outcome code still comes through, but without the read there is no station, table or
    // field to name, and the values are dropped.
    EXPECT_EQ(names[1], (QStringList {"1", "", "", "", ""}));
    EXPECT_TRUE(values[1].isEmpty());
}
