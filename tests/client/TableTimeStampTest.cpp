/*
 * Checks two helpers of the table file code: parsing a time stamp and working out its days, and
 * reading a file line by line. The time stamp tests compare whole values, nanoseconds included.
 * The reader test writes a temporary file and reads it twice, first to its end and then with a
 * length limit. A reader is opened first, and its line is read after a next that returned Line.
 */
#include "client/datafile/TableTimeStamp.h"
#include "client/datafile/LineReader.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(TableTimeStamp, ReadsTheTableFormsAndRefusesTheRest)
{
    struct TCase
    {
        const char *text;
        std::optional<TTableTimeStamp> stamp;
    };
    // The last number is in nanoseconds, so .125 must become 125000000. A date may stand without a
    // time, but an hour may not stand without minutes. 2000 is a leap year and 1900 is not, as a
    // century year must divide by 400.
    const TCase cases[] = {
        {"2007-06-30 14:05:09", TTableTimeStamp {2007, 6, 30, 14, 5, 9, 0}},
        {"2007-6-3 4:05:09.125", TTableTimeStamp {2007, 6, 3, 4, 5, 9, 125000000}},
        {"2008-02-29 23:59", TTableTimeStamp {2008, 2, 29, 23, 59, 0, 0}},
        {"2008-02-29", TTableTimeStamp {2008, 2, 29, 0, 0, 0, 0}},
        {"2000-02-29 00:00:00.000000001", TTableTimeStamp {2000, 2, 29, 0, 0, 0, 1}},
        {"2007-02-29 10:00:00", std::nullopt},
        {"1900-02-29 10:00:00", std::nullopt},
        {"2007-06-31 10:00:00", std::nullopt},
        {"2007-06-30 24:00:00", std::nullopt},
        {"2007-06-30 10:60:00", std::nullopt},
        {"2007-06-30 10:00:60", std::nullopt},
        {"2007-06-30T10:00:00", std::nullopt},
        {"2007-06-30 10:00:00 ", std::nullopt},
        {"2007-06-30 10:00:00.", std::nullopt},
        {"2007-06-30 10", std::nullopt},
        {"0000-01-01 10:00:00", std::nullopt},
        {"20070-01-01", std::nullopt},
        {"", std::nullopt},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(TTableTimeStamp::parse(c.text), c.stamp) << c.text;
}

TEST(TableTimeStamp, DaysOfTheYearAndTheDayBefore)
{
    const TTableTimeStamp newYear {2008, 1, 1, 0, 0, 0, 0};
    EXPECT_EQ(newYear.dayOfYear(), 1);
    EXPECT_EQ(newYear.previousDay(), (TTableTimeStamp {2007, 12, 31, 0, 0, 0, 0}));
    EXPECT_EQ(newYear.previousDay().dayOfYear(), 365);
    EXPECT_EQ((TTableTimeStamp {2008, 3, 1}).previousDay(), (TTableTimeStamp {2008, 2, 29}));
    EXPECT_EQ((TTableTimeStamp {2008, 12, 31}).dayOfYear(), 366);
    EXPECT_LT((TTableTimeStamp {2007, 12, 31, 23, 59, 59, 999}), newYear);
}

TEST(LineReader, StreamsLinesAcrossItsBufferWithTheirBytesCounted)
{
    TempDir dir;
    const QString path = dir.file("lines.txt");
    QByteArray content;
    std::vector<QByteArray> lines;
    for (int i = 0; i < 40000; ++i) {
        // The number at the end makes the lines distinct, so a lost or doubled line shows at once.
        lines.push_back(QByteArray(i % 97, char('a' + i % 26)) + QByteArray::number(i));
        content += lines.back() + (i % 3 ? "\r\n" : "\n");
    }
    content += "last";
    lines.push_back("last");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    TLineReader reader(path);
    ASSERT_TRUE(reader.open());
    EXPECT_EQ(reader.size(), content.size());
    for (const QByteArray &line : lines) {
        ASSERT_EQ(reader.next(), TLineReader::TResult::Line);
        ASSERT_EQ(QByteArray(reader.line().data(), qsizetype(reader.line().size())), line);
    }
    EXPECT_EQ(reader.next(), TLineReader::TResult::End);
    // The count takes in the line ends, of one or two bytes, and the last line, which has none.
    EXPECT_EQ(reader.consumed(), content.size());
    EXPECT_EQ(reader.lineNumber(), qint64(lines.size()));

    // A line of exactly the limit passes, one byte more does not.
    // The first line over 100 bytes is line 10088 (10087 written after 96 letters).
    TLineReader bounded(path, 100);
    ASSERT_TRUE(bounded.open());
    TLineReader::TResult result;
    while ((result = bounded.next()) == TLineReader::TResult::Line)
        ASSERT_LE(bounded.line().size(), 100u);
    EXPECT_EQ(result, TLineReader::TResult::Error);
    EXPECT_EQ(bounded.lineNumber(), 10087);
    EXPECT_EQ(bounded.errorString(), QStringLiteral("Line 10088 is longer than 100 bytes"));
}
