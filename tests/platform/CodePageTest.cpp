/*
 * Runs byte strings through the decoder and a QString through the encoder, comparing whole
 * results. Decoding is one choice for the entire text, so one invalid byte changes how its valid
 * pairs read too. Encoding is tried with and without a byte limit.
 */
#include "platform/CodePage.h"

#include <gtest/gtest.h>

// UTF-8 reads as UTF-8; a text holding any byte outside a valid UTF-8 sequence reads wholly as
// Windows-1252, as an older build wrote it, even where some of its letters form UTF-8 pairs.
TEST(CodePage, ReadsUtf8AndOlderWindows1252)
{
    struct Case
    {
        const char *label;
        QByteArray bytes;
        QString text;
    };
    // Literals are split after an escape where the next letter is a hex digit, as in "\xB3" "d",
    // since the escape would take it in. ED A0 80 would encode the surrogate U+D800, so it falls
    // back to three Windows-1252 characters.
    const Case cases[] = {
        {"ascii", "Weir_2", u"Weir_2"_qs},
        {"utf-8",
            "\xC5\x81\xC3\xB3"
            "d\xC5\xBA_\xCE\xA9mega",
            u"\u0141\u00F3d\u017A_\u03A9mega"_qs},
        {"windows-1252", "M\xFCller \x80", u"M\u00FCller \u20AC"_qs},
        {"windows-1252 with a pair that is utf-8",
            "\xAB"
            "CAF\xC9\xBB M\xFCller",
            u"\u00AB"
            "CAF\u00C9\u00BB M\u00FCller"_qs},
        {"windows-1252 quotes around a pair that is utf-8", "\x84Ma\xDF\x93",
            u"\u201EMa\u00DF\u201C"_qs},
        {"utf-8 beside a byte that is not", "\xCE\xA3 M\xFCller", u"\u00CE\u00A3 M\u00FCller"_qs},
        {"cut sequence at the end", "A\xCE", u"A\u00CE"_qs},
        {"overlong", "\xC0\xAF", u"\u00C0\u00AF"_qs},
        {"surrogate", "\xED\xA0\x80", u"\u00ED\u00A0\u20AC"_qs},
        {"four bytes", "\xF0\x9F\x98\x80", u"\U0001F600"_qs},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CodePage::toUnicode(c.bytes), c.text) << c.label;
}

TEST(CodePage, WritesUtf8CutBeforeACharacterThatWouldNotFitWhole)
{
    const QString name = u"\u03A3\u03A9\U0001F600"_qs; // 2 + 2 + 4 bytes
    EXPECT_EQ(CodePage::fromUnicode(name), QByteArray("\xCE\xA3\xCE\xA9\xF0\x9F\x98\x80"));
    // A limit of 7 leaves 4 bytes, because the last character needs bytes 5 to 8; a limit of 1
    // leaves nothing.
    const struct
    {
        qsizetype maxBytes;
        QByteArray bytes;
    } cases[] = {{8, "\xCE\xA3\xCE\xA9\xF0\x9F\x98\x80"}, {7, "\xCE\xA3\xCE\xA9"},
        {4, "\xCE\xA3\xCE\xA9"}, {3, "\xCE\xA3"}, {1, ""}, {0, ""}};
    for (const auto &c : cases)
        EXPECT_EQ(CodePage::fromUnicode(name, c.maxBytes), c.bytes) << c.maxBytes;
}
