/*
 * Checks that source lines are stored, replaced, removed and found by number in a code table.
 * TSourceLines works on the table it is given, so the tests count rows there directly.
 */
#include "interp/scan/SourceLines.h"

#include <gtest/gtest.h>

namespace {

using namespace interp;

TEST(SourceLinesTest, LinesAreFoundByNumberAndCutTo255)
{
    TCODE code;
    TSourceLines lines(code);
    for (int32_t n = 1; n <= 3; ++n)
        lines.Store(n, "line " + std::to_string(n));
    // The cut at 255 also drops the closing slashes.
    lines.Store(TSourceLines::statementLine, std::string(300, 'x') + "//");
    std::string text;
    ASSERT_TRUE(lines.Text(2, text));
    EXPECT_EQ(text, "line 2");
    ASSERT_TRUE(lines.Text(TSourceLines::statementLine, text));
    EXPECT_EQ(text, std::string(255, 'x'));
    EXPECT_FALSE(lines.Text(4, text));
    EXPECT_EQ(code.RowCount(), 4);

    lines.Store(2, "again");
    ASSERT_TRUE(lines.Text(2, text));
    EXPECT_EQ(text, "again");
    EXPECT_EQ(code.RowCount(), 4);

    lines.Remove(TSourceLines::statementLine);
    EXPECT_FALSE(lines.Text(TSourceLines::statementLine, text));
    lines.Store(TSourceLines::prototypeLine, "procedure P//");
    ASSERT_TRUE(lines.Text(TSourceLines::prototypeLine, text));
    EXPECT_EQ(text, "procedure P//");
    ASSERT_TRUE(lines.Text(1, text));
    EXPECT_EQ(text, "line 1");

    lines.Clear();
    EXPECT_EQ(code.RowCount(), 0);
    EXPECT_FALSE(lines.Text(1, text));
}

// A line row whose handle names no text (say, read from another run's table file) has none.
TEST(SourceLinesTest, AForeignHandleNamesNoText)
{
    TCODE code;
    TSourceLines lines(code);
    // The row is posted by hand with a handle that no Store call made. Its text cannot be found,
    // yet Remove still deletes the row.
    code.Row().set(TCODE::Text, 77u);
    code.PostLine(5);
    std::string text;
    EXPECT_FALSE(lines.Text(5, text));
    lines.Remove(5);
    EXPECT_EQ(code.RowCount(), 0);
}

} // namespace
