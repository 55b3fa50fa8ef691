/*
 * Checks the numbered message texts and the filling of their placeholders. LoadMessage yields a
 * text by number, and FormatMessage then replaces one %s per call, so a message with several needs
 * its result passed in again for each value, in order.
 */
#include "model/Kzmsg.h"

#include <gtest/gtest.h>

TEST(Kzmsg, MessagesAsTheProgramQuotesThem)
{
    const struct
    {
        int number;
        const char *text;
    } cases[] = {
        {0, "%s has been changed. Save?"},
        {1, "File %s already exists.  Overwrite?"},
        {14, "File not found: "},
        {26, "Unknown file I/O error"},
        {86, "Input is required in this field"},
        {110, "WVT"},
        {112, "AVG"},
        {123, "STD"},
        {144, "With units of %s, the scan interval must range from %s to %s."},
        {159, "The measurement name '%s' has been used more than once"},
        {161, "Table name '%s' is used more than once'"},
        {176, "The offset must be less than the interval. This field must range from %s to %s."},
        {177, "The calculation writes its result into '%s'%s, which it does not read: give the "
              "result its own name in '%s'"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(kzmsg::LoadMessage(c.number), QString::fromLatin1(c.text)) << c.number;
}

TEST(Kzmsg, NumbersWithoutATextGiveNothing)
{
    // The numbers 111, 121 and 122 are gaps within the range, and the others lie outside 0 to 177;
    // all give an empty text, not an error.
    for (const int number : {-1, 111, 121, 122, 178, 100000})
        EXPECT_TRUE(kzmsg::LoadMessage(number).isEmpty()) << number;
    for (int number = 0; number <= 177; ++number) {
        if (number != 111 && number != 121 && number != 122) {
            EXPECT_FALSE(kzmsg::LoadMessage(number).isEmpty()) << number;
        }
    }
}

TEST(Kzmsg, FormatFillsOnePlaceholderPerCall)
{
    QString text = kzmsg::LoadMessage(144);
    for (const char *value : {"Seconds", "0.0125", "6553"})
        text = kzmsg::FormatMessage(text, QLatin1String(value));
    EXPECT_EQ(text, "With units of Seconds, the scan interval must range from 0.0125 to 6553.");

    // Without a placeholder the text comes back as it was and the value is dropped.
    EXPECT_EQ(kzmsg::FormatMessage(QStringLiteral("No errors detected"), QStringLiteral("x")),
        "No errors detected");
    // A %s inside the value is not filled in the same call, but a further call could not tell it
    // from the message's own.
    EXPECT_EQ(kzmsg::FormatMessage(QStringLiteral("%s%s"), QStringLiteral("%s")), "%s%s");
    const QString filled = kzmsg::FormatMessage(QStringLiteral("<%s>"), QString(300, 'a'));
    // The result is cut at 255 characters: the opening bracket and 254 letters remain, and the
    // closing bracket is lost.
    EXPECT_EQ(filled.size(), 255);
    EXPECT_TRUE(filled.startsWith(QStringLiteral("<aaa")));
}
