/*
 * Checks the text helpers below the scanner: cutting words out of a line, folding case, and
 * turning numbers into text. Word positions count from 1, and NextWord moves the position it is
 * given, so repeated calls walk through a line.
 */
#include "interp/scan/ScannerText.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace interp;

const TCharSet blanks = charSet("\t ");

struct TWordCase
{
    std::string text;
    int from;
    bool upperCase;
    std::string word;
    int after;
};

TEST(ScannerTextTest, NextWordTakesTheRunUpToADelimiter)
{
    // In the first row the word fills columns 3 to 9, so the position ends at 10. A blank line
    // leaves it one past the end, and a start beyond the text stays unchanged.
    const TWordCase cases[] = {
        {"  label1: x", 1, true, "LABEL1:", 10},
        {"   ", 1, true, "", 4},
        {"", 1, false, "", 1},
        {"abc", 7, false, "", 7},
        {"\tMixed case", 1, false, "Mixed", 7},
        {"a\xe9z b", 1, true, "A\xe9Z", 4},
        // A marker ending a word is handed back on its own by the next call.
        {"name\xff rest", 1, false, "name", 5},
        {"\xff", 1, false, "\xff", 2},
    };
    for (const TWordCase &c : cases) {
        int position = c.from;
        // The old content shows that the word is emptied when none is found.
        std::string word = "old";
        NextWord(c.text, position, word, blanks, c.upperCase);
        EXPECT_EQ(word, c.word) << c.text;
        EXPECT_EQ(position, c.after) << c.text;
    }
}

TEST(ScannerTextTest, AMarkerAfterAWordIsTheNextWord)
{
    const std::string text = "END\xff";
    int position = 1;
    std::string word;
    NextWord(text, position, word, blanks, false);
    EXPECT_EQ(word, "END");
    NextWord(text, position, word, blanks, false);
    EXPECT_EQ(word, "\xff");
    EXPECT_EQ(position, 5);
}

TEST(ScannerTextTest, AWordStopsAtPunctuationDelimiters)
{
    int position = 1;
    std::string word;
    // The delimiter is not consumed: the position stays on the first slash.
    NextWord("x//remark", position, word, charSet("\t ()*+,-/:;<=>[]"), true);
    EXPECT_EQ(word, "X");
    EXPECT_EQ(position, 2);
}

TEST(ScannerTextTest, UpperAsciiFoldsOnlyATooZ)
{
    EXPECT_EQ(UpperAscii("azAZ09_.{}\x80\xe4\xff"), "AZAZ09_.{}\x80\xe4\xff");
}

TEST(ScannerTextTest, NumbersBecomeText)
{
    EXPECT_EQ(IntToText(0), "0");
    // Written as a subtraction because 2147483648 does not fit an int.
    EXPECT_EQ(IntToText(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(IntToText(2147483647), "2147483647");

    // A width of -1 selects exponent form, where the decimals are ignored and a positive number
    // has a blank in place of its sign. Otherwise negative decimals count as 0, and a width too
    // small cuts nothing.
    const struct
    {
        int width;
        int decimals;
        double value;
        std::string text;
    } cases[] = {
        {8, 2, 3.14159, "    3.14"},
        {1, 3, -2.5, "-2.500"},
        {0, 0, 7.0, "7"},
        {4, -3, 2.0, "   2"},
        {-1, 0, 0.0, " 0.00000000000000E+0000"},
        {-1, 5, 1234.5, " 1.23450000000000E+0003"},
        {-1, 0, -0.015, "-1.50000000000000E-0002"},
        {5, 1, std::numeric_limits<double>::infinity(), " +Inf"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatReal(c.width, c.decimals, c.value), c.text) << c.value;

    // A width far beyond any buffer gives a short string's worth, not a fault.
    EXPECT_EQ(FormatReal(100000, 2, 1.0).size(), 255u);
    // Decimals are held to 255, and the leading 1. adds two characters.
    EXPECT_EQ(FormatReal(0, 100000, 1.0).size(), 257u);
    EXPECT_EQ(FormatReal(0, 0, 1e308).size(), 309u);
}

TEST(ScannerTextTest, SignOfZeroIsPositive)
{
    EXPECT_EQ(SignOf(0.0), 1.0);
    EXPECT_EQ(SignOf(2.5), 1.0);
    EXPECT_EQ(SignOf(-0.1), -1.0);
}

} // namespace
