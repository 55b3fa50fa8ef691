/*
 * Checks how numbers and comma-separated fields are read from text, where a value may be decimal
 * or hexadecimal and a line may end in a "--" comment. LeadingInteger takes what it can and falls
 * back to 0, whereas ToInteger accepts the whole text or nothing.
 */
#include "model/Kzcomma.h"

#include <gtest/gtest.h>

TEST(Kzcomma, LeadingInteger)
{
    // Reading stops at the first character that does not fit, and a sign may precede the
    // hexadecimal mark: "-$10" is -16.
    const struct
    {
        const char *text;
        int value;
    } cases[] = {
        {"12", 12},
        {"  -7 apples", -7},
        {"+5", 5},
        {"$1F", 31},
        {"0x1f,", 31},
        {"-$10", -16},
        {"12:AVG", 12},
        {"abc", 0},
        {"", 0},
        {"-", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Kzcomma::LeadingInteger(QLatin1String(c.text)), c.value) << c.text;
}

TEST(Kzcomma, WholeTextAsInteger)
{
    // Leading blanks are accepted but trailing ones are not, and a value one past the int range
    // gives no result instead of wrapping.
    const struct
    {
        const char *text;
        std::optional<int> value;
    } cases[] = {
        {"12", 12},
        {"  -7", -7},
        {"$1F", 31},
        {"0x1f", 31},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"12 ", std::nullopt},
        {"1.5", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"0x", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Kzcomma::ToInteger(QLatin1String(c.text)), c.value) << c.text;
}

TEST(Kzcomma, FieldsOfInstructionLines)
{
    // Fields count from 0, so field 1 of "1,2,3" is "2"; a line without a comma comes back whole
    // for field 1. CommaField cuts at "--" but keeps the blank before it. The cut applies within
    // one field: in "2 --reps,5" the comma after the comment still starts field 2.
    const struct
    {
        int n;
        const char *line;
        const char *field;
        const char *raw;
    } cases[] = {
        {1, "12:Sample a value --comment", "12:Sample a value ", "12:Sample a value --comment"},
        {1, "1,2,3", "2", "2"},
        {2, "1,2,3", "3", "3"},
        {1, "01:P71,2 --reps,5", "2 ", "2 --reps"},
        {2, "01:P71,2 --reps,5", "5", "5"},
        {3, "4,$10,0x20,77 -- note", "77 ", "77 -- note"},
        {1, "a,,b", "", ""},
    };
    for (const auto &c : cases) {
        const QString line = QLatin1String(c.line);
        EXPECT_EQ(Kzcomma::CommaField(c.n, line), QLatin1String(c.field)) << c.line;
        EXPECT_EQ(Kzcomma::CommaFieldRaw(c.n, line), QLatin1String(c.raw)) << c.line;
    }
    EXPECT_EQ(Kzcomma::CommaFieldInt(1, QStringLiteral("4,$10,0x20")), 16);
    EXPECT_EQ(Kzcomma::CommaFieldInt(2, QStringLiteral("4,$10,0x20")), 32);
    EXPECT_EQ(Kzcomma::FirstFieldInt(QStringLiteral(" 03:P70,1")), 3);
    EXPECT_EQ(Kzcomma::FirstFieldInt(QStringLiteral("-2")), -2);
}
