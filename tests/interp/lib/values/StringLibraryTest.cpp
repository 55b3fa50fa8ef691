/*
 * Checks the string routines that scripts call by name, and the number formatting behind them.
 * Positions count from 1 and strings hold at most 255 characters, so the tables concentrate on
 * positions outside the text, counts near the integer limit and results that have to be cut.
 * insert, delete and val change one of their parameters, which the tests read back after the call,
 * while the other routines are judged by their result. Conversion failures are reported in two
 * ways: val returns a position, and strToInt clears Ok.
 */
#include "interp/lib/values/StringLibrary.h"
#include "interp/lib/RunTimeError.h"
#include "tests/interp/LibraryCall.h"

#include <limits>

namespace {

using namespace interp;

class StringLibraryTest : public ::testing::Test
{
protected:
    TLibraryCall routines {TStringLibrary::Routines()};
};

TEST_F(StringLibraryTest, CopyLengthAndPos)
{
    const std::string long255(255, 'x');
    // An index below 1 counts as 1 and the count is kept whole, so index 0 with count 2 gives
    // "ab". The rows with 2147483647 would overflow if index and count were simply added.
    const struct
    {
        std::string s;
        double index;
        double count;
        std::string expected;
    } copies[] = {
        {"abc", 0, 2, "ab"},
        {"abc", -5, 1, "a"},
        {"abc", 4, 1, ""},
        {"abc", 2, 99, "bc"},
        {"abc", 2, -1, ""},
        {"abc", 2, 0, ""},
        {"", 1, 1, ""},
        {"abc", 2147483647, 2147483647, ""},
        {long255, 255, 2147483647, "x"},
    };
    for (const auto &c : copies) {
        EXPECT_EQ(routines.call("copy", {str(c.s), integer(c.index), integer(c.count)})
                      .Result()
                      .GetAsString(),
            c.expected)
            << c.s << " " << c.index << " " << c.count;
    }
    EXPECT_EQ(routines.call("length", {str("")}).Result().GetAsInteger(), 0);
    EXPECT_EQ(routines.call("length", {str(long255)}).Result().GetAsInteger(), 255);
    // An empty text is found nowhere, so the answer is 0 and not 1.
    EXPECT_EQ(routines.call("pos", {str(""), str("abc")}).Result().GetAsInteger(), 0);
    EXPECT_EQ(routines.call("pos", {str("c"), str("abc")}).Result().GetAsInteger(), 3);
    EXPECT_EQ(routines.call("pos", {str("bc"), str("abcbc")}).Result().GetAsInteger(), 2);
    EXPECT_EQ(routines.call("pos", {str("abcd"), str("abc")}).Result().GetAsInteger(), 0);
}

TEST_F(StringLibraryTest, InsertAndDeleteChangeTheirVariable)
{
    // A position below 1 inserts in front, and one past the end appends. In the last row 2 + 254
    // characters make 256, so the final "a" falls off.
    const struct
    {
        std::string s;
        std::string d;
        double at;
        std::string expected;
    } inserts[] = {
        {"XY", "abc", 2, "aXYbc"},
        {"XY", "abc", 0, "XYabc"},
        {"XY", "abc", -7, "XYabc"},
        {"XY", "abc", 4, "abcXY"},
        {"XY", "abc", 99, "abcXY"},
        {"", "abc", 2, "abc"},
        {"XY", std::string(254, 'a'), 1, "XY" + std::string(253, 'a')},
    };
    for (const auto &c : inserts) {
        TProcParms &parms = routines.call("insert", {str(c.s), str(c.d), integer(c.at)});
        EXPECT_EQ(parms.GetParameter(2).GetAsString(), c.expected) << c.d << " " << c.at;
    }
    // Unlike copy, delete does not move a start of 0 up to 1; it leaves the text alone.
    const struct
    {
        std::string s;
        double at;
        double count;
        std::string expected;
    } deletes[] = {
        {"abcdef", 2, 3, "aef"},
        {"abcdef", 0, 3, "abcdef"},
        {"abcdef", 7, 1, "abcdef"},
        {"abcdef", 2, 0, "abcdef"},
        {"abcdef", 2, -1, "abcdef"},
        {"abcdef", 4, 99, "abc"},
        {"abcdef", 6, 2147483647, "abcde"},
    };
    for (const auto &c : deletes) {
        TProcParms &parms = routines.call("delete", {str(c.s), integer(c.at), integer(c.count)});
        EXPECT_EQ(parms.GetParameter(1).GetAsString(), c.expected) << c.at << " " << c.count;
    }
}

TEST_F(StringLibraryTest, CharactersAndTheirCodes)
{
    EXPECT_EQ(routines.call("chr", {byte(65)}).Result().GetAsChar(), 'A');
    EXPECT_EQ(routines.call("chr", {byte(0)}).Result().GetAsChar(), '\0');
    // This character is negative where char is signed; its code must still come out as 233.
    EXPECT_EQ(routines.call("ord", {character('\xE9')}).Result().GetAsByte(), 0xE9);
}

// The result is 0 on success and otherwise a position counted from 1, with the value set to 0.
// Text that stops too early gives the position just past its end, so "1e" gives 3. Leading blanks
// are allowed and trailing ones are not. A number too large is reported where it starts, so "
// 1e400" gives 2, while one too small is simply 0.
TEST_F(StringLibraryTest, ValGivesThePositionOfTheFirstBadCharacter)
{
    const struct
    {
        std::string text;
        int code;
        double value;
    } cases[] = {
        {"12", 0, 12},
        {"  -1.5e2", 0, -150},
        {"+.5", 0, 0.5},
        {"3.", 0, 3},
        {"1E-400", 0, 0},
        {"12x", 3, 0},
        {"", 1, 0},
        {"-", 2, 0},
        {"1e", 3, 0},
        {"1.5.2", 4, 0},
        {"12 ", 3, 0},
        {"abc", 1, 0},
        {" 1e400", 2, 0},
        {"$1F", 1, 0},
    };
    for (const auto &c : cases) {
        // Starts the variable at 99, so an expected 0 proves that the routine wrote it.
        TProcParms &parms = routines.call("val", {str(c.text), real(99)});
        EXPECT_EQ(parms.Result().GetAsInteger(), c.code) << c.text;
        EXPECT_EQ(parms.GetParameter(2).GetAsReal(), c.value) << c.text;
    }
}

TEST_F(StringLibraryTest, StrToIntAndIntToStr)
{
    // Hexadecimal text may use the full 32 bits, so $FFFFFFFF is -1, while decimal text has to fit
    // the signed range. The value in a failing row is not checked.
    const struct
    {
        std::string text;
        bool ok;
        int32_t value;
    } cases[] = {
        {"42", true, 42},
        {" -17", true, -17},
        {"$1F", true, 31},
        {"-$10", true, -16},
        {"$FFFFFFFF", true, -1},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, std::numeric_limits<int32_t>::min()},
        {"2147483648", false, 0},
        {"$100000000", false, 0},
        {"99999999999999999999999", false, 0},
        {"abc", false, 0},
        {"", false, 0},
        {"$", false, 0},
        {"12 ", false, 0},
        {"1.5", false, 0},
    };
    for (const auto &c : cases) {
        routines.call("intToStr", {longint(0)});
        // Leaves 7 as the latest result before the conversion, a value that no row expects.
        routines.call("length", {str("seven..")});
        TProcParms &parms = routines.call("strToInt", {str(c.text)});
        EXPECT_EQ(parms.Ok, c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(parms.Result().GetAsLongint(), c.value) << c.text;
        } else {
            EXPECT_EQ(parms.ErrorText, "StrToInt can not convert this value");
        }
    }
    // The lowest value has no positive counterpart in 32 bits, so negating it before printing
    // would overflow.
    EXPECT_EQ(
        routines.call("intToStr", {longint(-2147483648.0)}).Result().GetAsString(), "-2147483648");
    EXPECT_EQ(routines.call("intToStr", {longint(0)}).Result().GetAsString(), "0");
}

TEST(StrCommandTest, FormatsWithWidthAndDecimals)
{
    // Width is a minimum filled with blanks on the left, and ties round to even, so 2.5 gives "2"
    // and -1.25 gives "-1.2". Fractions of width and decimals are dropped: 3.9 and 1.9 count as 3
    // and 1, and "7.0" already fills 3. Negative values act as 0, width stops at 255 and decimals
    // at 30.
    const struct
    {
        double x;
        double width;
        double decimals;
        std::string expected;
    } cases[] = {
        {3.14159, 8, 2, "    3.14"},
        {3.14159, 0, 0, "3"},
        {2.5, 0, 0, "2"},
        {-1.25, 6, 1, "  -1.2"},
        {42, 1, 0, "42"},
        {42, -5, -3, "42"},
        {7, 3.9, 1.9, "7.0"},
        {1, 1e12, 0, std::string(254, ' ') + "1"},
        {1, 0, 1e12, "1." + std::string(30, '0')},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TStringLibrary::StrText(c.x, c.width, c.decimals), c.expected) << c.x;
    // 1e300 has 301 digits before its point, so the text is cut to the string limit.
    EXPECT_EQ(TStringLibrary::StrText(1e300, 0, 2).size(), 255u);
    EXPECT_THROW(
        TStringLibrary::StrText(std::numeric_limits<double>::quiet_NaN(), 0, 0), ERunTimeError);
    EXPECT_THROW(
        TStringLibrary::StrText(std::numeric_limits<double>::infinity(), 0, 0), ERunTimeError);
}

} // namespace
