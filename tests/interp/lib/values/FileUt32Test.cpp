/*
 * Checks functions that split text into words and fields. Words are runs of characters between
 * delimiters, so repeated delimiters make no empty words, whereas NextField gives an empty field
 * between two neighbouring delimiters. NextField keeps its place in a cursor that the caller
 * starts at 0 and passes back in until it becomes -1.
 */
#include "interp/lib/values/FileUt32.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Built from a QChar because a NUL inside a string literal would end the text.
const QString nul(QChar(u'\0'));

TEST(FileUt32Test, WordsAreRunsBetweenDelimiters)
{
    const struct
    {
        QString text;
        QString delimiters;
        QString first;
        QString last;
        // Without delimiters the whole text is one word; with nothing but delimiters there is
        // none.
        unsigned count;
    } cases[] = {
        {"  alpha beta", " ", "alpha", "beta", 2},
        {"alpha beta  ", " ", "alpha", "beta", 2},
        {",,,", ",", "", "", 0},
        {"a b", "", "a b", "a b", 1},
        {"", " ", "", "", 0},
        {"x,,y;z", ",;", "x", "z", 3},
        {"Sensors\\Temp\\T107", "\\", "Sensors", "T107", 3},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(fileUt32::FirstWord(c.text, c.delimiters), c.first) << qPrintable(c.text);
        EXPECT_EQ(fileUt32::LastWord(c.text, c.delimiters), c.last) << qPrintable(c.text);
        EXPECT_EQ(fileUt32::WordCount(c.text, c.delimiters), c.count) << qPrintable(c.text);
    }
}

TEST(FileUt32Test, ExtractWordCountsFromOne)
{
    // Numbers below 1 or past the last word give an empty text. In the last row the leading,
    // doubled and trailing commas count for nothing, so "bc" is word 2.
    const struct
    {
        int n;
        QString text;
        QString word;
    } cases[] = {{1, "a,b", "a"}, {2, "a,b", "b"}, {3, "a,b", ""}, {0, "a,b", ""}, {-1, "a,b", ""},
        {2, ",,a,,,bc,", "bc"}};
    for (const auto &c : cases)
        EXPECT_EQ(fileUt32::ExtractWord(c.n, c.text, ","), c.word) << c.n << qPrintable(c.text);
}

// Only the counting treats NUL as a quote; the last word is then taken by plain words.
TEST(FileUt32Test, NulQuotesDelimitersWhileCounting)
{
    // Counting sees "a", the quoted "b c" and "d", which is 3. Split plainly there are four words,
    // and the third of them is "c" with its NUL.
    const QString quoted = "a " + nul + "b c" + nul + " d";
    EXPECT_EQ(fileUt32::WordCount(quoted, " "), 3u);
    EXPECT_EQ(fileUt32::WordCount(nul + nul, nul), 1u);
    EXPECT_EQ(fileUt32::LastWord(quoted, " "), QString("c" + nul));
}

TEST(FileUt32Test, ResultsAreShortStrings)
{
    const QString longWord(300, QChar(u'w'));
    EXPECT_EQ(fileUt32::FirstWord(longWord, " ").size(), 255);
    // The text is cut at 255 characters before it is counted, so the "x" behind 300 letters is
    // lost.
    EXPECT_EQ(fileUt32::WordCount(longWord + " x", " "), 1u);
}

TEST(FileUt32Test, NextFieldWalksFieldByField)
{
    const struct
    {
        QString text;
        QString delimiter;
        QStringList fields;
        // A cursor is the index behind the delimiter: in "ab,cd" the comma is at 2, so it becomes
        // 3. A delimiter at the very end still leaves one empty field. Of ", " just the comma
        // splits, and the blank stays in the field.
        QList<int> cursors;
    } cases[] = {
        {"ab,cd", ",", {"ab", "cd", ""}, {3, -1, -1}},
        {"ab,", ",", {"ab", ""}, {3, -1}},
        {"", ",", {""}, {-1}},
        {"a,,b", ",", {"a", "", "b"}, {2, 3, -1}},
        {"a, b", ", ", {"a", " b"}, {2, -1}},
        {"a,b", "", {"a,b"}, {-1}},
    };
    for (const auto &c : cases) {
        int cursor = 0;
        for (qsizetype i = 0; i < c.fields.size(); ++i) {
            EXPECT_EQ(fileUt32::NextField(c.text, cursor, c.delimiter), c.fields[i])
                << qPrintable(c.text) << " field " << i;
            EXPECT_EQ(cursor, c.cursors[i]) << qPrintable(c.text) << " field " << i;
        }
    }
}

TEST(FileUt32Test, NextFieldBeyondTheTextEnds)
{
    // The largest int, to which nothing can be added without overflow.
    int cursor = 2147483647;
    EXPECT_EQ(fileUt32::NextField("abc", cursor, ","), QString());
    EXPECT_EQ(cursor, -1);
}

} // namespace
