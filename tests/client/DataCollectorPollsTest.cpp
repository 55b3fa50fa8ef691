// Polls, variables and table resets of the data collector against the stand-in server: a poll's
// progress and outcome as the stand-in's clock moves on, values written and read back as the
// logger's own types hold them, and a reset table whose records start again while its advise
// goes on.
#include "StandInFixture.h"

#include "client/collector/DataCollector.h"
#include "stand-ins/commserver/world/SimClock.h"
#include "tests/client/StandInStations.h"

namespace {

// Puts the values in one line for comparison, so the Booleans true and false become "true false".
QString text(const QVariantList &values)
{
    QStringList parts;
    for (const QVariant &value : values)
        parts.append(value.toString());
    return parts.join(QLatin1Char(' '));
}

class DataCollectorPollsTest : public StandInFixture
{
protected:
    void SetUp() override
    {
        // The base sets up the server and the connection, which the lines below use. The clock
        // then starts at a fixed time, so the record numbers and byte counts in the tests are the
        // same on every run.
        StandInFixture::SetUp();
        startClockAtFixedNoon();
        collector.OnError = [this](QObject *, int code, const QString &text) {
            log.append(QStringLiteral("error %1 %2").arg(code).arg(text));
        };
        // The other stations are defined at their own pace; only this one's matters here.
        collector.OnStationDefined = [this](QObject *, const QString &station, int code) {
            if (station == Field)
                log.append(QStringLiteral("defined %1 %2").arg(station).arg(code));
        };
        collector.OnStationPollUpdate = [this](QObject *, const QString &station, quint32 expected,
                                            quint32 stored) {
            log.append(QStringLiteral("update %1 %2 %3").arg(station).arg(expected).arg(stored));
        };
        collector.OnStationPolled = [this](QObject *, const QString &station, int code) {
            log.append(QStringLiteral("polled %1 %2").arg(station).arg(code));
        };
        collector.OnTablePollUpdate = [this](QObject *, const QString &, const QString &table,
                                          quint32 expected, quint32 stored) {
            log.append(
                QStringLiteral("table update %1 %2 %3").arg(table).arg(expected).arg(stored));
        };
        collector.OnTablePolled
            = [this](QObject *, const QString &, const QString &table, int code) {
                  log.append(QStringLiteral("table polled %1 %2").arg(table).arg(code));
              };
        collector.OnVariableSet = [this](QObject *, const QString &, const QString &table,
                                      const QString &field, int code) {
            // The field arrives here with its subscript attached: setting "Flag" at "(2)" logs
            // "set Public.Flag(2) 1".
            log.append(QStringLiteral("set %1.%2 %3").arg(table, field).arg(code));
        };
        collector.OnVariableGotten
            = [this](QObject *, quint32 code, const QString &, const QString &table,
                  const QString &field, const QString &start, const QVariantList &values) {
                  // The values are stored before the line is logged, so whoever waits for the log
                  // finds them in place. Here the start comes apart from the field and without
                  // parentheses, which the format adds: "Flag(2)" arrives as "Flag" and "2".
                  gotten = values;
                  log.append(QStringLiteral("got %1 %2.%3(%4) %5")
                                 .arg(code)
                                 .arg(table, field, start)
                                 .arg(values.size()));
              };
        collector.OnTableReset
            = [this](QObject *, const QString &, const QString &table, int code) {
                  log.append(QStringLiteral("reset %1 %2").arg(table).arg(code));
              };
        collector.OnData = [this](QObject *, const QString &, const QString &table, int count) {
            log.append(QStringLiteral("data %1 %2").arg(table).arg(count));
        };
        collector.SetServerConnection(&*connection);
        connection->Connect();
        // The tables must be known before a test can poll or read them. If this wait fails, the
        // test's body is not run.
        ASSERT_TRUE(waitForLog(QStringLiteral("defined %1 1").arg(Field)));
        // Ten minutes of records.
        server.state().advanceClock(600 * Second);
        log.clear();
    }

    void TearDown() override
    {
        // The collector lets go of the connection before the base takes it down.
        collector.SetServerConnection(nullptr);
        StandInFixture::TearDown();
    }

    // The values of one read, once its answer is in.
    QVariantList read(const QString &table, const QString &field, quint32 count)
    {
        // The log is emptied so that its first new line is the answer. Any other line would end
        // the wait just as well, so call this only when nothing else is due to be logged.
        log.clear();
        EXPECT_TRUE(collector.GetVariable(Field, table, field, count));
        EXPECT_TRUE(waitFor([&] { return !log.isEmpty(); })) << field.toStdString();
        return gotten;
    }

    // The stand-in's clock may only move once the server has a command sent before: it handles a
    // connection's messages in order, so a read sent after it answers after it.
    void serverHasWhatWasSent()
    {
        // One station name is 32 characters long, so a read of one value gives 32. The start is
        // empty because no subscript is asked for.
        const QString answer = QStringLiteral("got 1 Status.StationName() 32");
        ASSERT_TRUE(collector.GetVariable(
            Field, QStringLiteral("Status"), QStringLiteral("StationName"), 1));
        ASSERT_TRUE(waitForLog(answer));
        // The line is taken out again, so a test can still compare the whole log with what its own
        // commands caused.
        log.removeOne(answer);
    }

    // Every callback that SetUp installs writes into the fixture's log, so the order of the lines
    // is the order of the events.
    TDataCollector collector;
    QVariantList gotten;
};

TEST_F(DataCollectorPollsTest, AStationPollShowsItsProgressThenItsOutcome)
{
    ASSERT_TRUE(collector.PollStation(Field, true));
    // A second poll of the same station and a poll of an unknown one are both refused at once by
    // the return value; neither leaves a line in the log.
    EXPECT_FALSE(collector.PollStation(Field, true)) << "one poll at a time";
    EXPECT_FALSE(collector.PollStation(QStringLiteral("Nowhere"), true));
    // The poll must have reached the server before the clock moves, or the two seconds would pass
    // without it.
    serverHasWhatWasSent();
    server.state().advanceClock(2 * Second);
    ASSERT_TRUE(waitForLog(QStringLiteral("polled QL95_Field 1")));
    // The first number is what is expected, the second the running total: 494, then 496 more
    // twice, then the last 304 to reach 1790. The outcome comes only after the total is complete.
    EXPECT_EQ(log,
        (QStringList {"update QL95_Field 1790 494", "update QL95_Field 1790 990",
            "update QL95_Field 1790 1486", "update QL95_Field 1790 1790", "polled QL95_Field 1"}));

    EXPECT_FALSE(collector.StopStationPoll(Field)) << "no poll runs";
    log.clear();
    ASSERT_TRUE(collector.PollStation(Field, true)) << "a finished poll makes room";
    ASSERT_TRUE(collector.StopStationPoll(Field));
    // A stopped poll still reports an outcome, code 7 in place of 1. The clock has not moved since
    // the poll began, so no progress comes before it.
    ASSERT_TRUE(waitForLog(QStringLiteral("polled QL95_Field 7")));
    EXPECT_EQ(log, QStringList {"polled QL95_Field 7"});
}

TEST_F(DataCollectorPollsTest, ATablePollPollsTheAreaNamedLikeTheTable)
{
    // The table's name is matched without regard to case, and the reports use the table's own
    // spelling. The next call names the same table, so it is refused because that poll is already
    // running.
    ASSERT_TRUE(collector.PollTable(Field, QStringLiteral("data15s"), false));
    EXPECT_FALSE(collector.PollTable(Field, QStringLiteral("Data15s"), false));
    EXPECT_FALSE(collector.PollTable(Field, QStringLiteral("NoTable"), false));
    serverHasWhatWasSent();
    server.state().advanceClock(Second);
    ASSERT_TRUE(waitForLog(QStringLiteral("table polled Data15s 1")));
    EXPECT_EQ(log, (QStringList {"table update Data15s 320 320", "table polled Data15s 1"}));
    // The finished poll no longer blocks the table.
    EXPECT_TRUE(collector.PollTable(Field, QStringLiteral("Data15s"), false));
}

TEST_F(DataCollectorPollsTest, AVariableIsSetAndReadBack)
{
    const QString publicTable = QStringLiteral("Public");
    const QString status = QStringLiteral("Status");
    ASSERT_TRUE(collector.SetVariable(Field, publicTable, QStringLiteral("BattV"), {}, 13.25));
    // Counter is an integer, so the 12.5 is cut to 12, as the read further down shows.
    ASSERT_TRUE(collector.SetVariable(Field, publicTable, QStringLiteral("Counter"), {}, 12.5));
    ASSERT_TRUE(collector.SetVariable(Field, publicTable, QStringLiteral("Flag"), "(2)", true));
    ASSERT_TRUE(collector.SetVariable(Field, status, QStringLiteral("StationName"), "Ridge 7"));
    // True means only that the write was sent. Whether it was accepted comes with the answer, here
    // code 2 for a field that cannot be set.
    ASSERT_TRUE(collector.SetVariable(Field, status, QStringLiteral("CardBytesFree"), {}, 1.0));
    // An unknown field is refused by the return value, while a subscript or a value that cannot be
    // converted throws. 3e9 is above 2147483647, the largest value of a four-byte signed integer.
    EXPECT_FALSE(collector.SetVariable(Field, status, QStringLiteral("NoField"), {}, 1.0));
    EXPECT_THROW(collector.SetVariable(Field, publicTable, QStringLiteral("Flag"), "x", true),
        EDataCollectorConvert);
    EXPECT_THROW(collector.SetVariable(Field, publicTable, QStringLiteral("Counter"), {}, 3e9),
        EDataCollectorConvert);
    // The answers come in the order of the writes, so waiting for the last one is enough. The
    // exact list also shows that the three refused calls sent nothing.
    ASSERT_TRUE(waitForLog(QStringLiteral("set Status.CardBytesFree 2")));
    EXPECT_EQ(log,
        (QStringList {"set Public.BattV 1", "set Public.Counter 1", "set Public.Flag(2) 1",
            "set Status.StationName 1", "set Status.CardBytesFree 2"}));

    // 13.25 has an exact binary form, so it can be compared without a tolerance.
    EXPECT_EQ(read(publicTable, QStringLiteral("BattV"), 1).value(0).toDouble(), 13.25);
    EXPECT_EQ(log, QStringList {"got 1 Public.BattV() 1"});
    EXPECT_EQ(read(publicTable, QStringLiteral("Counter"), 1), QVariantList {qint32(12)});
    // The read starts at element 2 and takes two: the one just set and its neighbour, which is
    // still false.
    EXPECT_EQ(text(read(publicTable, QStringLiteral("Flag(2)"), 2)), "true false");
    EXPECT_EQ(log, QStringList {"got 1 Public.Flag(2) 2"});
    const QVariantList name = read(status, QStringLiteral("StationName"), 1);
    EXPECT_EQ(name.size(), 32);
    QString joined;
    for (const QVariant &character : name)
        joined += character.toString();
    // The read gives the full 32 characters, and the text ends at the first NUL.
    EXPECT_EQ(joined.left(joined.indexOf(QChar(0))), "Ridge 7");

    // Unlike a write, a read of an unknown field is sent, and the logger answers with code 4 and
    // no values.
    EXPECT_TRUE(read(publicTable, QStringLiteral("NoSuchField"), 1).isEmpty());
    EXPECT_EQ(log, QStringList {"got 4 Public.NoSuchField() 0"});
    // The read leaves behind a field object for the unknown name, marked as temporary to tell it
    // from the table's defined fields.
    EXPECT_TRUE(collector.GetField(Field, publicTable, QStringLiteral("NoSuchField"))->FTemporary);
}

// What a user writes to a station's text reads back as written, whatever its letters: by a read
// of the variable and in the station's records. A text that needs more bytes than its field holds
// is refused before it is sent, with the field's size.
TEST_F(DataCollectorPollsTest, AStationsTextsReadBackAsWritten)
{
    // The texts mix letters of one to four bytes. The "e" with a separate accent must not come
    // back joined into one letter, and the sign above U+FFFF takes two UTF-16 units, which must
    // stay together.
    const struct
    {
        const char *table;
        const char *field;
        QString text;
    } cases[] = {
        {"Status", "StationName", u"\u03A3\u03C4\u03B1\u03B8\u03BC\u03CC\u03C2 \u03A9"_qs},
        {"Public", "SiteNote", u"\u0141\u0105ka Caf\u00E9"_qs},
        {"Public", "SiteNote", u"Caf\u00E9 M\u00FCller"_qs},
        {"Status", "StationName", u"e\u0301 \U0001F327 \u6C34\u4F4D"_qs},
        {"Status", "StationName", u"Ridge 7"_qs},
    };
    // The same fields are written more than once, so an advise that began at an older record could
    // deliver the text of an earlier case.
    collector.SetStartOpt(TStartOpt::AtNewest);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QString table = QLatin1String(c.table);
        const QString field = QLatin1String(c.field);
        log.clear();
        ASSERT_TRUE(collector.SetVariable(Field, table, field, c.text));
        ASSERT_TRUE(waitForLog(QStringLiteral("set %1.%2 1").arg(table, field)));
        QString read;
        // The local text has the same name as the fixture's method, so the method must be called
        // through this.
        for (const QVariant &character : this->read(table, field, 1))
            read += character.toString();
        EXPECT_EQ(read.left(read.indexOf(QChar(0))), c.text);

        // The advise covers the one field and not the whole table. It checks the second way back:
        // the text as the station's records hold it, not as a read of the variable gives it.
        ASSERT_TRUE(collector.StartDataAdvise(Field, table, field));
        ASSERT_TRUE(waitFor([&] { return log.join(' ').contains("data " + table); }));
        EXPECT_EQ(collector.GetStrDataValue(Field, table, field, 0), c.text);
        EXPECT_EQ(collector.GetDataValue(Field, table, field, 0), c.text);
    }

    // 16 characters, 20 bytes.
    const QString tooLong = u"\u0141\u0105ka Caf\u00E9 M\u00FCller"_qs;
    // Four of the letters take two bytes each, so 16 characters need 16 + 4 = 20 bytes. The text
    // would fit by its characters; only its bytes make it too long.
    log.clear();
    try {
        collector.SetVariable(Field, "Public", "SiteNote", tooLong);
        // Reached only if nothing was thrown. The failure is recorded and the test goes on to the
        // check of what was sent.
        ADD_FAILURE() << "a text longer than its field was sent";
    } catch (const EDataCollectorConvert &error) {
        // The message goes on with where it was raised.
        EXPECT_TRUE(error.message().startsWith(
            "The text is too long for SiteNote, which holds 16 characters from A to Z, digits, "
            "spaces and signs; any other letter counts as two to four. This text counts 20."))
            << error.message().toStdString();
    }
    // Nothing went: a write would be answered before the read that follows it.
    read("Public", "SiteNote", 1);
    // The read empties the log and waits for the first new line, which would be the answer to the
    // write if one had been sent.
    EXPECT_TRUE(log.filter("set ").isEmpty()) << log.join(", ").toStdString();
}

TEST_F(DataCollectorPollsTest, AResetTableStartsItsRecordsAgainAndItsAdviseGoesOn)
{
    // Starting after the newest record leaves out the ten minutes already stored, so the first
    // data is the record made by the next step of the clock.
    collector.SetStartOpt(TStartOpt::AfterNewest);
    ASSERT_TRUE(collector.StartDataAdvise(Field, QStringLiteral("Data5s")));
    serverHasWhatWasSent();
    server.state().advanceClock(5 * Second);
    ASSERT_TRUE(waitForLog(QStringLiteral("data Data5s 1")));
    // 600 seconds at one record every 5 seconds give 120 records, numbered 0 to 119; the next one
    // is 120.
    EXPECT_EQ(collector.GetDataValue(Field, "Data5s", "RecNum", 0).toUInt(), 120u);
    // The advise hands out its next records once the ones before are acknowledged, so this must
    // come before the reset for the later record to arrive.
    ASSERT_TRUE(collector.ContinueDataAdvise(Field, QStringLiteral("Data5s")));

    log.clear();
    ASSERT_TRUE(collector.ResetTable(Field, QStringLiteral("Data5s")));
    EXPECT_FALSE(collector.ResetTable(Field, QStringLiteral("NoTable")));
    ASSERT_TRUE(waitForLog(QStringLiteral("reset Data5s 1")));
    // The size reads zero after the reset, so the old records are gone before the clock moves
    // again.
    EXPECT_EQ(read(QStringLiteral("Status"), QStringLiteral("DataRecordSize(1,1)"), 1),
        QVariantList {qint32(0)});

    log.clear();
    server.state().advanceClock(5 * Second);
    ASSERT_TRUE(waitForLog(QStringLiteral("data Data5s 1")));
    // The number is 0 and not 121, and it arrives without a new StartDataAdvise: the numbering has
    // begun again under the advise that was already running.
    EXPECT_EQ(collector.GetDataValue(Field, "Data5s", "RecNum", 0).toUInt(), 0u);
}

} // namespace
