/*
 * Checks the small text helpers used for versions, names, units, list items and instruction codes,
 * and the counter TOrdinalNumber. These tests need no session or files: each passes a text in and
 * compares what comes out, with stress on odd input such as empty texts, unknown words and missing
 * numbers. Most helpers answer such input with the text itself, an empty text or a given default
 * instead of an error.
 */
#include "model/Kzmisc.h"
#include "model/program/OrdinalNumber.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(KzmiscTexts, VersionsZerosAndRepetitionNumbers)
{
    // The word "version" in front is dropped in any letter case, and so is what follows the number
    // after a blank.
    const struct
    {
        const char *text;
        const char *version;
    } versions[] = {
        {"2.1.4 Beta", "2.1.4"},
        {"Version 2.6", "2.6"},
        {"version 3.0 release", "3.0"},
        {"  2.6  ", "2.6"},
        {"2.6", "2.6"},
    };
    for (const auto &c : versions)
        EXPECT_EQ(Kzmisc::ExtractVersionNumber(QLatin1String(c.text)), QLatin1String(c.version))
            << c.text;

    // A text of zeros keeps one, so "000" gives "0"; an empty text stays empty.
    const struct
    {
        const char *text;
        const char *stripped;
    } zeros[] = {{"000", "0"}, {"0012", "12"}, {"0", "0"}, {"", ""}, {"120", "120"}, {"00a", "a"}};
    for (const auto &c : zeros)
        EXPECT_EQ(Kzmisc::StripLeadingZeros(QLatin1String(c.text)), QLatin1String(c.stripped))
            << c.text;

    // The number after the last underscore counts, so "Temp_1_12" gives 12 and not 1. Without a
    // number there the answer is 0, the same as for a name with no underscore.
    const struct
    {
        const char *name;
        int number;
    } reps[] = {{"Temp_3", 3}, {"Temp_1_12", 12}, {"Temp", 0}, {"Temp_", 0}, {"Temp_x", 0},
        {"Temp_-2", -2}};
    for (const auto &c : reps)
        EXPECT_EQ(Kzmisc::RepNumberOf(QLatin1String(c.name)), c.number) << c.name;
}

TEST(KzmiscTexts, NameRules)
{
    // The three rules share the same letters and differ in length: "TenLetter1" has 10 characters
    // and fails the limit of 9, "Seventeen_letters" has 17 and fails that of 16 but is still a
    // valid handle. A digit may not come first, and the accented letter shows that only plain
    // ASCII letters count.
    const struct
    {
        const char *name;
        bool name9;
        bool name16;
        bool handle;
    } cases[] = {
        {"_T1", true, true, true},
        {"T", true, true, true},
        {"Batt_Volt", true, true, true},
        {"1T", false, false, false},
        {"T-1", false, false, false},
        {"", false, false, false},
        {"TenLetter1", false, true, true},
        {"Seventeen_letters", false, false, true},
        {"Temp\xe9", false, false, false},
        {"A B", false, false, false},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(Kzmisc::IsValidName9(name), c.name9) << c.name;
        EXPECT_EQ(Kzmisc::IsValidName16(name), c.name16) << c.name;
        EXPECT_EQ(Kzmisc::IsValidHandle(name), c.handle) << c.name;
    }
}

TEST(KzmiscTexts, UnitNames)
{
    const struct
    {
        const char *code;
        const char *longName;
        const char *shortName;
    } cases[] = {{"USEC", "Microseconds", "uSec"}, {"msec", "Milliseconds", "mSec"},
        {"Sec", "Seconds", "Sec"}, {"MIN", "Minutes", "Min"}, {"hr", "Hours", "Hr"}};
    for (const auto &c : cases) {
        EXPECT_EQ(Kzmisc::UnitsLongName(QLatin1String(c.code)), QLatin1String(c.longName));
        // The way back starts from the long name, upper-cased here to show that case does not
        // matter.
        EXPECT_EQ(Kzmisc::UnitsShortName(QString::fromLatin1(c.longName).toUpper()),
            QLatin1String(c.shortName));
    }
    EXPECT_EQ(Kzmisc::UnitsLongName(QStringLiteral("Days")), "Days");
    // "SEC" is a code and not a long name, so it comes back unchanged, just as unknown units do.
    EXPECT_EQ(Kzmisc::UnitsShortName(QStringLiteral("SEC")), "SEC");
}

TEST(KzmiscTexts, SmallTexts)
{
    EXPECT_EQ(Kzmisc::CommaPrefix(QStringLiteral("AVG")), ", AVG");
    EXPECT_EQ(Kzmisc::CommaPrefix(QString()), "");
    // The first argument is the list so far: the comma appears only when something already stands
    // before the new item.
    EXPECT_EQ(Kzmisc::ListItemText(QString(), QStringLiteral("MAX")), "MAX");
    EXPECT_EQ(Kzmisc::ListItemText(QStringLiteral("AVG"), QStringLiteral("MAX")), ", MAX");
    EXPECT_EQ(Kzmisc::CountText(2, 5), " (2 of 5)");
    // No count is shown when the first number is zero or the total is negative.
    EXPECT_EQ(Kzmisc::CountText(0, 5), "");
    EXPECT_EQ(Kzmisc::CountText(2, -1), "");
    // The number limits the result after blanks are gone, so three letters remain and "d" is lost.
    EXPECT_EQ(Kzmisc::RemoveBlanks(QStringLiteral(" a b  c d "), 3), "abc");
    EXPECT_EQ(Kzmisc::StripAt(QStringLiteral("@@x")), "@x");
    EXPECT_EQ(Kzmisc::StripAt(QStringLiteral("x@")), "x@");
    // Control characters vanish and the ends are trimmed, but the blank between the words stays.
    EXPECT_EQ(Kzmisc::CleanLine(QStringLiteral("\t  a\x01 b\x1f \r\n")), "a b");
    EXPECT_EQ(Kzmisc::InstructionCode(QStringLiteral("Average~P71")), "71");
    EXPECT_EQ(Kzmisc::InstructionCode(QStringLiteral("p70")), "70");
    // The text after the first "~" counts, and a P is dropped only at its very start, so "b~PP1"
    // stays whole.
    EXPECT_EQ(Kzmisc::InstructionCode(QStringLiteral("a~b~PP1")), "b~PP1");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[1-9]\\d?/[1-9]\\d?/\\d{4}$"))
                    .match(Kzmisc::DateText())
                    .hasMatch());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"))
                    .match(Kzmisc::TimeText())
                    .hasMatch());
}

TEST(KzmiscTexts, DefinitionKeys)
{
    const QStringList lines = {QStringLiteral("QL7X"), QStringLiteral("Extension = .X"),
        QStringLiteral("compiler=\"tbc.exe\" 'x'"), QStringLiteral("Compiler=second"),
        QStringLiteral("Tarbasic=TRUE"), QStringLiteral("Seconds=yes"),
        QStringLiteral("HasStar4=false"), QStringLiteral("Star4=true")};
    // The key matches in any case and despite its own blank before "=", quotes of both kinds are
    // removed from the value, and the first of two matching lines wins.
    EXPECT_EQ(Kzmisc::ReadKeyValue(lines, QStringLiteral("Compiler ="), QStringLiteral("none")),
        "tbc.exe x");
    // A blank before "=" in the file hides the key.
    EXPECT_EQ(
        Kzmisc::ReadKeyValue(lines, QStringLiteral("Extension="), QStringLiteral(".DLD")), ".DLD");
    EXPECT_TRUE(Kzmisc::ReadYesNoKey(lines, QStringLiteral("tarbasic="), false));
    // "yes" is neither true nor false to this reader, so the given default comes back both times.
    EXPECT_TRUE(Kzmisc::ReadYesNoKey(lines, QStringLiteral("Seconds="), true));
    EXPECT_FALSE(Kzmisc::ReadYesNoKey(lines, QStringLiteral("Seconds="), false));
    // The first line holding the key anywhere wins.
    EXPECT_FALSE(Kzmisc::ReadYesNoKey(lines, QStringLiteral("Star4="), true));
    EXPECT_TRUE(Kzmisc::ReadYesNoKey(lines, QStringLiteral("Wireless="), true));
}

TEST(KzmiscTexts, OrdinalNumbersStartAtOne)
{
    TOrdinalNumber ids;
    // The counter holds the last number given out; Next raises it first, so 0 means none so far.
    EXPECT_EQ(ids.CurrentOrdinalNumber, 0);
    EXPECT_EQ(ids.Next(), 1);
    EXPECT_EQ(ids.Next(), 2);
    EXPECT_EQ(ids.CurrentOrdinalNumber, 2);
}
