/*
 * Checks Windows1252 both ways: single bytes to Unicode and back, and a question mark for a
 * character with no code.
 */
#include "platform/Windows1252.h"

#include <gtest/gtest.h>

TEST(Windows1252, MapsTheCodesThatDifferFromLatin1)
{
    struct Case
    {
        unsigned char byte;
        char16_t unit;
    };
    // 0x81 has no character in Windows-1252, yet must survive the round trip as U+0081.
    const Case cases[] = {{'A', u'A'}, {0x80, u'\u20AC'}, {0x99, u'\u2122'}, {0x9F, u'\u0178'},
        {0xE9, u'\u00E9'}, {0x81, u'\u0081'}, {0x00, u'\0'}};
    for (const Case &c : cases) {
        const QByteArray byte(1, static_cast<char>(c.byte));
        EXPECT_EQ(Windows1252::toUnicode(byte), QString(QChar(c.unit))) << int(c.byte);
        EXPECT_EQ(Windows1252::fromUnicode(QString(QChar(c.unit))), byte) << int(c.byte);
    }
}

TEST(Windows1252, UnmappableCharactersBecomeQuestionMarks)
{
    EXPECT_EQ(Windows1252::fromUnicode(QString::fromUtf8("a\u4E2Db")), QByteArray("a?b"));
}
