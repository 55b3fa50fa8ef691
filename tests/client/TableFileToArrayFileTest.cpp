/*
 * Checks the merging of logger tables into one file of comma-separated lines in time order,
 * comparing output byte for byte and error texts in full or by their ending. Small helpers build
 * the table text, and a list of cases drives one parameterised test that writes the inputs, adds
 * them to a converter, merges and compares. Separate tests cover what a case can't express:
 * progress, line length, tracing, deletion, failed writes, appending to cut files and merging on a
 * second thread. Each test works in its fixture's temporary folder, and sets the files, options
 * and handlers before it starts the merge.
 */
#include "client/datafile/TableFileToArrayFile.h"
#include "client/datafile/LineReader.h"
#include "platform/TraceSink.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <optional>
#include <sys/resource.h>

// A case names only the fields that differ from their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// The three header lines that a merge skips.
const QByteArray skipped = "\"TOA5\",\"Stn\",\"CR1000\"\r\n"
                           "\"TIMESTAMP\",\"RECORD\",\"A\",\"B\",\"C\",\"D\"\r\n"
                           "\"TS\",\"RN\",\"\",\"\",\"\",\"\"\r\n";

QByteArray table(const QByteArray &processing, const QByteArray &records)
{
    return skipped + processing + "\r\n" + records;
}

// The two empty names stand over the time stamp and the record number, which leaves two value
// columns. A record passed here should carry two values unless the case is about a wrong count.
QByteArray twoValues(const QByteArray &records)
{
    return table("\"\",\"\",\"Smp\",\"Smp\"", records);
}

// Only the stamp gets quotes. The values go in as they stand, so the caller writes their commas
// and quotes, and a malformed stamp such as month 13 passes through unchanged.
QByteArray rec(const char *stamp, int number, const char *values)
{
    return QByteArray("\"") + stamp + "\"," + QByteArray::number(number) + "," + values + "\r\n";
}

// The ID leads each output line and so shows which input a line came from. Inputs that keep the
// default options write 101 there.
TCustomCSVOptions arrayId(quint32 id)
{
    TCustomCSVOptions options;
    options.array_id_mask = id;
    return options;
}

// Only the array ID and the values, so a line shows what a value column became.
TCustomCSVOptions valuesOf(quint32 id)
{
    // With ID 1 and the values a,1 the expected line is just 1,a,1. Cases about order or values
    // use this to stay independent of the time columns.
    TCustomCSVOptions options = arrayId(id);
    options.timestamp_seconds = options.timestamp_hour_min = false;
    options.timestamp_julian_day = options.timestamp_year = false;
    return options;
}

// The member pointer picks the flag, and the options are taken by value, so the caller's stay
// unchanged and calls can be nested to set two flags, as the "Neither" input does.
TCustomCSVOptions with(TCustomCSVOptions options, bool TCustomCSVOptions::*flag, bool value)
{
    options.*flag = value;
    return options;
}

// A Missing input is added to the converter but never created. A Directory has a path that exists
// but can't be read as a file, which is expected to fail the merge where a missing file does not.
enum class TKind { File, Missing, Directory };

// The cases fill these fields by position, so a new field belongs at the end, with a default. The
// label names the file on disk and the placeholder in error texts, so it must be unique within a
// case.
struct TInput
{
    const char *label;
    QByteArray content;
    TCustomCSVOptions options;
    TKind kind = TKind::File;
    // Passed on as the place in the converter's list. INT_MAX puts the input last; 0 puts it
    // first, so A, then B at 0, then C gives the order B, A, C.
    int position = INT_MAX;
};

struct TMergeCase
{
    const char *name;
    std::vector<TInput> inputs;
    bool done = true;
    // A null array, written {}, means that no output file may exist after the merge. An empty file
    // would need a non-null empty array.
    QByteArray output;
    // The texts of the errors reported, in order; {X} stands for the path of input X and {out}
    // for the output's, and a text that starts with "…" is the end of the error's text.
    QStringList errors;
    bool append = false;
    // Content the output has before the merge. Without a value no file is written beforehand,
    // which differs from starting with an empty one.
    std::optional<QByteArray> before;
    // Relative to the case's folder. A name such as "missing/out.dat" points into a folder that is
    // never made, so opening it fails.
    const char *outputName = "out.dat";
};

// TMx and tmn mark value columns that hold time stamps, and the lower-case name must be recognised
// as well. By default 14:05:09 is written as the two columns 1405 and 9, and 00:07:03 as 7 and 3,
// without leading zeros.
const QByteArray embeddedRecord
    = rec("2007-06-30 14:10:00", 3, "25.5,\"2007-06-30 14:05:09\",-1.5,\"2007-06-30 00:07:03\"");
const QByteArray embeddedTable = table("\"\",\"\",\"Max\",\"TMx\",\"Min\",\"tmn\"", embeddedRecord);
// Only an exact midnight may become 2400 of the day before: half a second past it stays hour 0 of
// the new day. 2008 is a leap year, so 1 March is day 61 and its midnight becomes day 60, while
// that of 1 January becomes day 365 of 2007.
const QByteArray midnights
    = twoValues(rec("2008-01-01 00:00:00", 1, "1,a") + rec("2008-01-01 00:00:00.5", 2, "2,b")
        + rec("2008-01-01 00:05:07", 3, "3,c") + rec("2008-03-01 00:00:00", 4, "4,d"));
const QByteArray oneAtNine = twoValues(rec("2007-06-30 09:05:30", 1, "1.5,x"));

// The constants above must stay above, since globals in one source file are initialised in order
// and these cases copy them. Output columns are array ID, year, day of year, hour and minute as
// one number, seconds, then values: 2007-06-30 10:05:00 from input 2 gives 2,2007,181,1005,0. The
// processing line fixes the number of values, so with four columns "a",5 is padded to "a",5,, and
// 1,2,3,4,5,6 is cut to 1,2,3,4.
const std::vector<TMergeCase> mergeCases = {
    {"InterleavedTimeStampsMergeInTimeOrder",
        {{"A",
             twoValues(rec("2007-06-30 10:00:00", 1, "1,2") + rec("2007-06-30 10:15:00", 2, "3,4")),
             arrayId(1)},
            {"B", twoValues(rec("2007-06-30 10:05:00", 7, "5,6")), arrayId(2)}},
        true, "1,2007,181,1000,0,1,2\r\n2,2007,181,1005,0,5,6\r\n1,2007,181,1015,0,3,4\r\n"},
    {"EqualTimeStampsGoInListOrder",
        {{"A", twoValues(rec("2007-06-30 10:00:00", 1, "a,1")), valuesOf(1)},
            {"B", twoValues(rec("2007-06-30 10:00:00", 1, "b,1")), valuesOf(2), TKind::File, 0},
            {"C", twoValues(rec("2007-06-30 10:00:00", 1, "c,1")), valuesOf(3)}},
        true, "2,b,1\r\n1,a,1\r\n3,c,1\r\n"},
    {"FractionalSecondsAreOrderedAndWriteWholeSeconds",
        {{"A", twoValues(rec("2007-06-30 10:00:00.25", 1, "a,1")), arrayId(1)},
            {"B", twoValues(rec("2007-06-30 10:00:00", 1, "b,1")), arrayId(2)}},
        true, "2,2007,181,1000,0,b,1\r\n1,2007,181,1000,0,a,1\r\n"},
    {"EmbeddedTimeStampsUnderEachOption",
        {{"Both", embeddedTable, valuesOf(1)},
            {"Text", embeddedTable,
                with(valuesOf(2), &TCustomCSVOptions::embedded_as_string, true)},
            {"HourMinute", embeddedTable,
                with(valuesOf(3), &TCustomCSVOptions::embedded_seconds, false)},
            {"Seconds", embeddedTable,
                with(valuesOf(4), &TCustomCSVOptions::embedded_hour_min, false)},
            {"Neither", embeddedTable,
                with(with(valuesOf(5), &TCustomCSVOptions::embedded_hour_min, false),
                    &TCustomCSVOptions::embedded_seconds, false)}},
        true,
        "1,25.5,1405,9,-1.5,7,3\r\n"
        "2,25.5,\"2007-06-30 14:05:09\",-1.5,\"2007-06-30 00:07:03\"\r\n"
        "3,25.5,1405,-1.5,7\r\n"
        "4,25.5,9,-1.5,3\r\n"
        "5,25.5,,-1.5,\r\n"},
    {"MidnightAs2400BelongsToThePreviousDay",
        {{"Off", midnights, arrayId(1)},
            {"On", midnights, with(arrayId(2), &TCustomCSVOptions::midnight_is_2400, true)}},
        true,
        "1,2008,1,0,0,1,a\r\n2,2007,365,2400,0,1,a\r\n"
        "1,2008,1,0,0,2,b\r\n2,2008,1,0,0,2,b\r\n"
        "1,2008,1,5,7,3,c\r\n2,2008,1,5,7,3,c\r\n"
        "1,2008,61,0,0,4,d\r\n2,2008,60,2400,0,4,d\r\n"},
    {"EachColumnOption",
        {{"Defaults", oneAtNine, TCustomCSVOptions()},
            {"NoArrayId", oneAtNine, with(arrayId(1), &TCustomCSVOptions::include_array_id, false)},
            {"NoYear", oneAtNine, with(arrayId(25), &TCustomCSVOptions::timestamp_year, false)},
            {"NoDay", oneAtNine, with(arrayId(5), &TCustomCSVOptions::timestamp_julian_day, false)},
            {"NoHourMinute", oneAtNine,
                with(arrayId(15), &TCustomCSVOptions::timestamp_hour_min, false)},
            {"NoSeconds", oneAtNine,
                with(arrayId(4294967295u), &TCustomCSVOptions::timestamp_seconds, false)}},
        true,
        "101,2007,181,905,30,1.5,x\r\n2007,181,905,30,1.5,x\r\n25,181,905,30,1.5,x\r\n"
        "5,2007,905,30,1.5,x\r\n15,2007,181,30,1.5,x\r\n4294967295,2007,181,905,1.5,x\r\n"},
    {"ValuesFollowTheColumnsOfTheProcessingLine",
        {{"Four",
             table("\"\",\"\",\"Smp\",\"Smp\",\"Avg\",\"Tot\"",
                 rec("2007-06-30 10:00:00", 1, "\"a\",5")
                     + rec("2007-06-30 10:01:00", 2, "1,2,3,4,5,6")
                     + "\"2007-06-30 10:02:00\"\r\n"),
             valuesOf(4)},
            {"None", table("\"\",\"\"", rec("2007-06-30 10:03:00", 3, "1,2")), valuesOf(0)}},
        true, "4,\"a\",5,,\r\n4,1,2,3,4\r\n4,,,,\r\n0\r\n"},
    {"LineEndsAndALastLineWithoutOne",
        {{"A",
             "info\nnames\nunits\n\"\",\"\",\"Smp\"\n\"2007-06-30 10:00:00\",1,7\n"
             "\"2007-06-30 10:01:00\",2,8",
             valuesOf(1)},
            {"B", twoValues(rec("2007-06-30 10:00:30", 1, "9,9") + "\r\n"), valuesOf(2)}},
        true, "1,7\r\n2,9,9\r\n1,8\r\n"},
    {"MissingEmptyAndHeaderOnlyFilesTakeNoPart",
        {{"Missing", "", arrayId(1), TKind::Missing}, {"Empty", "", arrayId(2)},
            {"Header", "one\r\ntwo\r\nthree\r\n", arrayId(3)},
            {"Data", twoValues(rec("2007-06-30 10:00:00", 1, "1,2")), valuesOf(4)}},
        true, "4,1,2\r\n"},
    // A line whose time stamp cannot be read costs that line only: the records after it are
    // merged in their time order. Only a file's first such line is reported.
    {"ABadLineCostsOnlyItselfAndIsReportedOnce",
        {{"A",
             twoValues(rec("2007-06-30 10:00:00", 1, "a,1") + rec("2007-06-30 10:10:00", 2, "a,2")
                 + rec("2007-06-30 10:20:00", 3, "a,3")),
             valuesOf(1)},
            {"B",
                twoValues(rec("2007-06-30 10:05:00", 1, "b,1")
                    + rec("2007-13-01 10:06:00", 2, "b,2") + rec("2007-06-30 10:15:00", 3, "b,3")
                    + "garbage\r\n" + rec("2007-06-30 10:25:00", 5, "b,5")),
                valuesOf(2)}},
        true, "1,a,1\r\n2,b,1\r\n1,a,2\r\n2,b,3\r\n1,a,3\r\n2,b,5\r\n",
        {"Line 6: '2007-13-01 10:06:00' is not a valid date and time: Error reading {B}"}},
    // A damaged embedded time stamp costs its line, as a damaged record time does, rather than
    // the whole merge: a merge that failed on one damaged record would fail again at every
    // collection, and collection would never move on.
    {"AnUnreadableEmbeddedTimeStampIsABadLine",
        {{"A",
             table("\"\",\"\",\"Max\",\"TMx\"",
                 rec("2007-06-30 10:00:00", 1, "1,\"2007-06-30 09:59:00\"")
                     + rec("2007-06-30 10:01:00", 2, "2,\"soon\"")
                     + rec("2007-06-30 10:02:00", 3, "3,\"2007-06-30 10:01:30\"")),
             valuesOf(1)},
            {"B", twoValues(rec("2007-06-30 10:01:30", 1, "b,1")), valuesOf(2)}},
        true, "1,1,959,0\r\n2,b,1\r\n1,3,1001,30\r\n",
        {"Line 6: 'soon' is not a valid date and time: Error reading {A}"}},
    {"AppendAddsToWhatTheFileHeld",
        {{"A", twoValues(rec("2007-06-30 10:00:00", 1, "1,2")), valuesOf(1)}}, true,
        "old line\r\n1,1,2\r\n", {}, true, "old line\r\n"},
    {"AppendMakesAFileThatIsMissing",
        {{"A", twoValues(rec("2007-06-30 10:00:00", 1, "1,2")), valuesOf(1)}}, true, "1,1,2\r\n",
        {}, true},
    {"CreateReplacesWhatTheFileHeld",
        {{"A", twoValues(rec("2007-06-30 10:00:00", 1, "1,2")), valuesOf(1)}}, true, "1,1,2\r\n",
        {}, false, "old line\r\n"},
    {"AnUnreadableFileEndsTheMergeBeforeTheOutput",
        {{"A", twoValues(rec("2007-06-30 10:00:00", 1, "1,2")), valuesOf(1)},
            {"D", "", valuesOf(2), TKind::Directory}},
        false, "old line\r\n", {"…: Error reading {D}"}, true, "old line\r\n"},
    {"AnOutputThatCannotBeOpened",
        {{"A", twoValues(rec("2007-06-30 10:00:00", 1, "1,2")), valuesOf(1)}}, false, {},
        {"…: Error opening {out}"}, false, std::nullopt, "missing/out.dat"},
};

// GoogleTest builds a new fixture for each case, so no case sees another's files.
class TableMergeCases : public ::testing::TestWithParam<TMergeCase>
{
protected:
    TempDir m_dir;
};

// A file that can't be opened reads as empty, and Qt compares null and empty arrays as equal. A
// test that must tell a missing file from an empty one has to ask QFile::exists as well.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT leaves only this function, not the test that called it, and needs a void return
// type. The file is closed on return, so its content is on disk before a merge reads it.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content), content.size());
}

} // namespace

// Runs one case from start to end: inputs are made and added in the case's order, the old output
// is written if there is one, then the merge result, the events, the output and the folder's
// content are compared.
TEST_P(TableMergeCases, WritesTheExpectedLinesAndErrors)
{
    const TMergeCase &c = GetParam();
    TTableFileToArrayFile converter;
    QMap<QString, QString> paths;
    for (const TInput &input : c.inputs) {
        const QString path = m_dir.file(QString::fromLatin1(input.label) + ".dat");
        paths.insert(QString::fromLatin1(input.label), path);
        // A Missing input matches neither branch, so nothing is created for it, yet it is still
        // added below.
        if (input.kind == TKind::File) {
            writeFile(path, input.content);
        } else if (input.kind == TKind::Directory) {
            ASSERT_TRUE(QDir().mkdir(path));
        }
        // The options are set through the returned entry, which must happen before the merge reads
        // them.
        converter.addDataFile(path, input.position)->CSVOptions = input.options;
    }
    const QString output = m_dir.file(QString::fromLatin1(c.outputName));
    paths.insert(QStringLiteral("out"), output);
    if (c.before)
        writeFile(output, *c.before);

    QStringList errors;
    int completions = 0;
    // The text is copied at the moment of the event, since lastError holds just one text and a
    // later error could replace it.
    converter.OnError = [&](QObject *sender) {
        EXPECT_EQ(sender, &converter);
        errors << converter.lastError;
    };
    converter.OnComplete = [&](QObject *) { ++completions; };
    EXPECT_EQ(converter.mergeFiles(output, c.append), c.done);

    // A merge that succeeds reports completion exactly once, even if it also reported bad lines
    // through OnError. One that fails reports no completion.
    EXPECT_EQ(completions, c.done ? 1 : 0);
    EXPECT_EQ(QFile::exists(output), !c.output.isNull());
    EXPECT_EQ(contentOf(output), c.output);
    // Must be an ASSERT: the loop below indexes both lists with the same number, and would run
    // past the end of the shorter one.
    ASSERT_EQ(errors.size(), c.errors.size()) << errors.join('\n').toStdString();
    for (qsizetype i = 0; i < errors.size(); ++i) {
        QString expected = c.errors[i];
        // Puts the real paths in place of {A}, {out} and so on, as the temporary folder isn't
        // known when the case list is built.
        for (auto path = paths.cbegin(); path != paths.cend(); ++path)
            expected.replace('{' + path.key() + '}', path.value());
        // The first character is dropped and the rest compared with the end of the text, so the
        // case leaves open the reason that comes before it.
        if (expected.startsWith(u'…')) {
            EXPECT_TRUE(errors[i].endsWith(expected.mid(1))) << errors[i].toStdString();
        } else {
            EXPECT_EQ(errors[i], expected);
        }
    }
    // No temporary file is left beside the output.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(),
        qsizetype(std::count_if(c.inputs.begin(), c.inputs.end(), [](const TInput &input) {
            // Missing inputs were never created and QDir::Files leaves out directories, so only
            // inputs of kind File count, plus the output if it exists.
            return input.kind == TKind::File;
        })) + (QFile::exists(output) ? 1 : 0));
}

// The case name becomes part of the test name. GoogleTest requires such names to be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Merge, TableMergeCases, ::testing::ValuesIn(mergeCases),
    [](const ::testing::TestParamInfo<TMergeCase> &info) { return std::string(info.param.name); });

namespace {

// A merge of generated files in a folder of its own.
class TableMergeTest : public ::testing::Test
{
protected:
    // A table of count records a minute apart from the given minute on, one value each.
    QString generate(const QString &name, int count, int firstMinute = 0, int step = 1)
    {
        // A count of 0 gives a file with its four header lines and no records, which the append
        // test uses.
        QByteArray records;
        for (int i = 0; i < count; ++i) {
            // The step widens the spacing: from minute 0 with step 2, record 3 is stamped
            // 00:06:00. Using UTC keeps the spacing even, with no hour skipped or repeated for
            // daylight saving, and the 64-bit factor keeps the product from overflowing int.
            const QDateTime at = QDateTime(QDate(2007, 6, 1), QTime(0, 0), Qt::UTC)
                                     .addSecs(60 * (firstMinute + qint64(i) * step));
            // The pointer from constData is valid only until the end of this statement, which is
            // enough because rec copies the text. The value v in each record lets a test count
            // records in the output.
            records
                += rec(at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1().constData(), i,
                    QByteArray::number(i) + ",v");
        }
        const QString path = m_dir.file(name);
        writeFile(path, twoValues(records));
        return path;
    }

    TempDir m_dir;
};

} // namespace

// Runs the same checks on a tiny, a small and a large merge, since a report tied only to a number
// of bytes might never come for a tiny file.
TEST_F(TableMergeTest, ProgressFollowsTheBytesReadUpToOneEvenForSmallFiles)
{
    // The second file gets 1, 2 and 6667 records and starts at minute 30, so in the large run the
    // two files overlap in time.
    for (const int records : {1, 3, 20000}) {
        TTableFileToArrayFile converter;
        converter.addDataFile(generate("a.dat", records), 0);
        converter.addDataFile(generate("b.dat", records / 3 + 1, 30), 1);
        std::vector<float> fractions;
        converter.OnProgress = [&](QObject *sender, float fraction) {
            EXPECT_EQ(sender, &converter);
            fractions.push_back(fraction);
        };
        ASSERT_TRUE(converter.mergeFiles(m_dir.file("out.dat"), false));
        // Must stop the test here, as front and back of an empty vector are undefined.
        ASSERT_FALSE(fractions.empty()) << records;
        EXPECT_GT(fractions.front(), 0.0f);
        EXPECT_EQ(fractions.back(), 1.0f);
        EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
        // Many records, few reports: a thousandth apart at least.
        EXPECT_LE(fractions.size(), 1001u);
        // The upper bound alone would also hold for a single report, so the large merge must give
        // more than 500 as well.
        if (records == 20000) {
            EXPECT_GT(fractions.size(), 500u);
        }
    }
}

TEST_F(TableMergeTest, LinesBeyondTheLimitAreRefusedNotBuffered)
{
    // The value alone exceeds the limit by one byte, so its line does too, whatever else it holds.
    // The expected messages below spell the limit out as 1048576 and must change along with it.
    const QByteArray longValue(TLineReader::defaultMaxLine + 1, 'x');
    // A record line over the limit ends its file's part; a header line over it ends the merge.
    const QString longRecord = m_dir.file("record.dat");
    writeFile(longRecord,
        twoValues(rec("2007-06-30 10:00:00", 1, "1,2") + rec("2007-06-30 10:01:00", 2, longValue)
            + rec("2007-06-30 10:02:00", 3, "5,6")));
    // Only the record before the long line is merged. The third record, 5,6, is lost although it
    // is well formed, yet the merge as a whole still succeeds.
    TTableFileToArrayFile converter;
    converter.addDataFile(longRecord, 0)->CSVOptions = valuesOf(1);
    QStringList errors;
    converter.OnError = [&](QObject *) { errors << converter.lastError; };
    const QString output = m_dir.file("out.dat");
    ASSERT_TRUE(converter.mergeFiles(output, false));
    EXPECT_EQ(contentOf(output), "1,1,2\r\n");
    EXPECT_EQ(errors,
        QStringList {
            QStringLiteral("Line 6 is longer than 1048576 bytes: Error reading ") + longRecord});

    const QString longHeader = m_dir.file("header.dat");
    writeFile(longHeader, longValue + "\r\n" + twoValues(rec("2007-06-30 10:00:00", 1, "1,2")));
    converter.clearDataFiles();
    converter.addDataFile(longHeader, 0);
    errors.clear();
    // The file from the first merge must still hold its one line, although this merge was to
    // append to it.
    EXPECT_FALSE(converter.mergeFiles(output, true));
    EXPECT_EQ(contentOf(output), "1,1,2\r\n");
    EXPECT_EQ(errors,
        QStringList {
            QStringLiteral("Line 1 is longer than 1048576 bytes: Error reading ") + longHeader});
}

TEST_F(TableMergeTest, AMissingFileIsTraced)
{
    // The reader has to be bound before the merge starts, or the message could be sent with nobody
    // there to receive it.
    TTraceReader reader(QStringLiteral("trace"));
    ASSERT_TRUE(reader.isBound()) << reader.errorString().toStdString();
    TTableFileToArrayFile converter;
    const QString missing = m_dir.file("gone.dat");
    converter.addDataFile(missing, 0);
    converter.addDataFile(generate("a.dat", 2), 1);
    ASSERT_TRUE(converter.mergeFiles(m_dir.file("out.dat"), false));
    bool traced = false;
    // Reads until nothing more is waiting, because other trace messages may come before or after
    // the one that names the missing path.
    while (const auto text = reader.receive(0))
        traced = traced || QString::fromUtf8(*text).contains(missing);
    EXPECT_TRUE(traced);
}

// The line that could not be read is in no output: its file stays for the user to look into.
TEST_F(TableMergeTest, DeletingKeepsOnlyFilesWithABadLine)
{
    // The positions 0, 1 and 2 given below are also the indexes that dataFile takes. The third
    // file never exists, so neither the merge nor the deletion may stumble over it.
    const QString good = generate("good.dat", 3);
    const QString bad = m_dir.file("bad.dat");
    writeFile(bad,
        twoValues(rec("2007-06-30 10:00:00", 1, "1,2") + "garbage\r\n"
            + rec("2007-06-30 10:01:00", 3, "3,4")));
    TTableFileToArrayFile converter;
    converter.addDataFile(good, 0);
    converter.addDataFile(bad, 1);
    converter.addDataFile(m_dir.file("missing.dat"), 2);
    ASSERT_TRUE(converter.mergeFiles(m_dir.file("out.dat"), true));
    EXPECT_FALSE(converter.dataFile(0)->damaged());
    EXPECT_TRUE(converter.dataFile(1)->damaged());
    // Has to follow the merge, which finds out which files are damaged. The good file goes, the
    // one with the garbage line stays, and the output isn't touched.
    converter.deleteFiles();
    EXPECT_FALSE(QFile::exists(good));
    EXPECT_TRUE(QFile::exists(bad));
    EXPECT_TRUE(QFile::exists(m_dir.file("out.dat")));
}

namespace {

// Writes beyond the given file size fail (EFBIG) while it lives, as on a full disc.
class TFileSizeLimit
{
public:
    // The limit applies to the whole process, so every thread and every file is affected while the
    // object lives. Keep its scope as short as the write under test.
    explicit TFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        // By default SIGXFSZ ends the process. Ignoring it makes the write return EFBIG instead,
        // and this must be in place before the limit is set.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the
        // soft one again without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit()
    {
        // The limit goes back first: restoring the handler earlier would leave a moment in which a
        // large write could end the process.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old {};
    void (*m_oldHandler)(int) = nullptr;
};

} // namespace

// Tried with append and without, as neither may lose the old content when writing fails after many
// lines have already gone out.
TEST_F(TableMergeTest, AMergeThatFailsPartWayLeavesTheOutputAsItWas)
{
    const QString a = generate("a.dat", 40000);
    const QString b = generate("b.dat", 40000, 0, 2);
    const QString output = m_dir.file("out.dat");
    const QByteArray before = "101,2007,1,0,0,old,line\r\n";
    for (const bool append : {true, false}) {
        writeFile(output, before);
        TTableFileToArrayFile converter;
        converter.addDataFile(a, 0);
        converter.addDataFile(b, 1);
        QStringList errors;
        converter.OnError = [&](QObject *) { errors << converter.lastError; };
        bool done = true;
        {
            // This is 3 × 524288 = 1572864 bytes. The 80000 merged lines take at least 22 bytes
            // each, 1760000 in all, so the merge must hit the limit, while the old content fits
            // easily. The block ends the limit before the checks run.
            const TFileSizeLimit limit(3 << 19);
            done = converter.mergeFiles(output, append);
        }
        EXPECT_FALSE(done) << append;
        EXPECT_EQ(contentOf(output), before) << append;
        // The system's reason, although the failing write took part of its bytes.
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors[0],
            QString::fromLocal8Bit(std::strerror(EFBIG)) + QStringLiteral(": Error writing ")
                + output);
        // The two inputs and the output; a fourth file would be a leftover of the failed merge.
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 3);
    }
}

// A file whose last line lost its end (a merge killed while it wrote, another program's crash, a
// copy cut short) keeps that line, and what is appended starts on a line of its own rather than
// being fused into it. A merge that adds nothing leaves the file as it is.
TEST_F(TableMergeTest, AppendingToAFileCutInItsLastLineStartsALineOfItsOwn)
{
    const QString output = m_dir.file("out.dat");
    // Kept is what the file must begin with after records are appended. A cut line gets a full
    // line end, a file ending in a lone carriage return gets just the missing newline, and a whole
    // last line gets nothing.
    const struct
    {
        QByteArray before;
        QByteArray kept;
    } cases[] = {
        {"5,2007,1,0,0,whole\r\n5,2007,1,5", "5,2007,1,0,0,whole\r\n5,2007,1,5\r\n"},
        {"5,2007,1,0,0,whole\r\n", "5,2007,1,0,0,whole\r\n"},
        {"5,2007,1,0,0,whole\r", "5,2007,1,0,0,whole\r\n"},
        {"5,2007,1,5", "5,2007,1,5\r\n"},
        {QByteArray(9000, 'x') + "\n" + QByteArray(5000, 'y'),
            QByteArray(9000, 'x') + "\n" + QByteArray(5000, 'y') + "\r\n"},
    };
    // With 0 records the input has headers only, so the merge succeeds but adds nothing, and even
    // a cut last line must stay without its end.
    for (const int records : {2, 0}) {
        const QString a = generate("a.dat", records);
        for (const auto &c : cases) {
            // Names the case in failure messages; the cut at 40 bytes keeps the long content of
            // the last case out of them.
            SCOPED_TRACE(c.before.left(40).toStdString() + " " + std::to_string(records));
            writeFile(output, c.before);
            TTableFileToArrayFile converter;
            converter.addDataFile(a, 0);
            ASSERT_TRUE(converter.mergeFiles(output, true));
            const QByteArray after = contentOf(output);
            if (records == 0) {
                EXPECT_EQ(after, c.before);
                continue;
            }
            EXPECT_TRUE(after.startsWith(c.kept));
            // Two records must give exactly two line ends after the kept part. A third would mean
            // that a blank line was put in between.
            EXPECT_EQ(after.mid(c.kept.size()).count('\n'), 2);
            EXPECT_EQ(after.mid(c.kept.size()).count(",v"), 2);
            EXPECT_TRUE(after.endsWith('\n'));
        }
    }
}

TEST_F(TableMergeTest, AMergeOnItsOwnThreadReportsOnTheCallersThread)
{
    const QString a = generate("a.dat", 30000);
    const QString b = generate("b.dat", 30000, 0, 3);
    TTableFileToArrayFile converter;
    converter.addDataFile(a, 0);
    converter.addDataFile(b, 1);
    const QString together = m_dir.file("together.dat");
    // The merge on the calling thread provides the reference: the threaded merge of the same files
    // must give the same bytes.
    ASSERT_TRUE(converter.mergeFiles(together, false));

    std::vector<float> fractions;
    int completions = 0;
    int errors = 0;
    // The handlers compare against this thread. The counters and the vector are plain variables
    // without a lock, which is right only while the handlers run here.
    QThread *const here = QThread::currentThread();
    converter.OnProgress = [&](QObject *, float fraction) {
        EXPECT_EQ(QThread::currentThread(), here);
        fractions.push_back(fraction);
    };
    converter.OnComplete = [&](QObject *) {
        EXPECT_EQ(QThread::currentThread(), here);
        ++completions;
    };
    converter.OnError = [&](QObject *) { ++errors; };
    const QString output = m_dir.file("out.dat");
    ASSERT_TRUE(converter.startMerge(output, false));
    EXPECT_TRUE(converter.isMerging());
    // While one merge runs, a second is refused by return value alone, whichever way it is
    // started. The error count checked later is still 0, so a refusal raises no error event.
    EXPECT_FALSE(converter.startMerge(output, false));
    EXPECT_FALSE(converter.mergeFiles(output, false));
    // The list may change meanwhile without touching the running merge.
    converter.clearDataFiles();
    // Waits for either outcome, so a merge that fails ends the wait at once and shows up in the
    // counts below instead of as a timeout.
    ASSERT_TRUE(waitFor([&] { return completions + errors > 0; }, 30000));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(errors, 0);
    EXPECT_FALSE(converter.isMerging());
    ASSERT_FALSE(fractions.empty());
    EXPECT_EQ(fractions.back(), 1.0f);
    EXPECT_EQ(contentOf(output), contentOf(together));

    // A failure arrives as an event too, and nothing is thrown.
    converter.addDataFile(a, 0);
    // Starting succeeds even though the output can't be opened: the failure comes later, through
    // OnError. The completion count stays at the 1 left by the first merge.
    ASSERT_TRUE(converter.startMerge(m_dir.file("missing/out.dat"), false));
    ASSERT_TRUE(waitFor([&] { return errors > 0; }, 30000));
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(converter.lastError.endsWith(": Error opening " + m_dir.file("missing/out.dat")));
}

TEST_F(TableMergeTest, DestroyingTheConverterStopsItsMergeWithoutAnEvent)
{
    const QString a = generate("a.dat", 60000);
    const QString output = m_dir.file("out.dat");
    writeFile(output, "kept\r\n");
    // Declared outside the block because the handlers hold a reference to it and it is read after
    // the converter is gone.
    int events = 0;
    {
        TTableFileToArrayFile converter;
        converter.addDataFile(a, 0);
        converter.OnComplete = [&](QObject *) { ++events; };
        converter.OnError = [&](QObject *) { ++events; };
        ASSERT_TRUE(converter.startMerge(output, true));
    }
    // Gives an event that was still queued when the converter was destroyed the chance to arrive
    // and be counted.
    runEventsFor(50);
    EXPECT_EQ(events, 0);
    // Stopped part way the output is as it was; a merge that won the race appended all of it.
    const QByteArray after = contentOf(output);
    // The old line and 60000 records make 60001 line ends. Any count in between would mean that a
    // stopped merge had left part of its lines.
    EXPECT_TRUE(after == "kept\r\n" || after.count('\n') == 60001) << after.size();
}
