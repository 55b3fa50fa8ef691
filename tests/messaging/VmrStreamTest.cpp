/*
 * Pins down the byte format of the message stream and its behaviour at the edges. Appends and
 * reads share one position: a test writes fields, rewinds, and reads them back in the same order,
 * or starts from bytes given in hex. Reads beyond the end yield zero or what is left and set
 * overrun, so callers can read a whole message and check once at the end. The remaining tests
 * cover overwriting, sharing of the underlying bytes and long messages.
 */
#include "messaging/wire/VmrStream.h"
#include "HexBytes.h"

#include <QByteArray>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Runs one append on an empty stream and returns the bytes. The position must end up at the size,
// so that a following append continues behind the field.
QByteArray written(const std::function<void(TVmrStream &)> &append)
{
    TVmrStream stream;
    append(stream);
    EXPECT_EQ(stream.position(), stream.size());
    return stream.data();
}

} // namespace

TEST(VmrStream, WritesEveryFieldBigEndian)
{
    struct Case
    {
        const char *name;
        std::function<void(TVmrStream &)> append;
        const char *bytes;
    };
    // Counts differ by kind: the ascii string counts bytes, so the euro sign (3) and é (2) give 5,
    // while the Unicode string counts 16-bit units, so one character outside the basic plane gives
    // 2. An empty byte array still writes a zero count, but an empty number array writes nothing
    // at all.
    const Case cases[] = {
        {"Byte", [](TVmrStream &s) { s.appendByte(0xAB); }, "AB"},
        {"Uint2", [](TVmrStream &s) { s.appendUint2(0x1234); }, "1234"},
        {"Int2", [](TVmrStream &s) { s.appendInt2(-2); }, "FFFE"},
        {"UInt4", [](TVmrStream &s) { s.appendUInt4(0x01020304); }, "01020304"},
        {"UInt31", [](TVmrStream &s) { s.appendUInt31(0x7FFFFFFF); }, "7FFFFFFF"},
        {"Int4 -1", [](TVmrStream &s) { s.appendInt4(-1); }, "FFFFFFFF"},
        {"Int4 min", [](TVmrStream &s) { s.appendInt4(INT32_MIN); }, "80000000"},
        {"Int8 1", [](TVmrStream &s) { s.appendInt8(1); }, "0000000000000001"},
        {"Int8 halves", [](TVmrStream &s) { s.appendInt8(0x0102030405060708); },
            "0102030405060708"},
        {"Int8 min", [](TVmrStream &s) { s.appendInt8(INT64_MIN); }, "8000000000000000"},
        {"Ieee4 1.0", [](TVmrStream &s) { s.appendIeee4(1.0f); }, "3F800000"},
        {"Ieee4 -2.5", [](TVmrStream &s) { s.appendIeee4(-2.5f); }, "C0200000"},
        {"Ieee8 1.0", [](TVmrStream &s) { s.appendIeee8(1.0); }, "3FF0000000000000"},
        {"Bool true", [](TVmrStream &s) { s.appendBool(true); }, "FF"},
        {"Bool false", [](TVmrStream &s) { s.appendBool(false); }, "00"},
        {"ByteArray", [](TVmrStream &s) { s.appendByteArray("\x01\x02", 2); }, "000000020102"},
        {"ByteArray empty", [](TVmrStream &s) { s.appendByteArray(QByteArray()); }, "00000000"},
        {"AsciiString AB", [](TVmrStream &s) { s.appendAsciiString("AB"); }, "000000024142"},
        {"AsciiString euro", [](TVmrStream &s) { s.appendAsciiString(u"\u20AC\u00E9"_qs); },
            "00000005E282ACC3A9"},
        {"AsciiString sigma", [](TVmrStream &s) { s.appendAsciiString(u"\u03A3_A"_qs); },
            "00000004CEA35F41"},
        {"UnicodeString empty", [](TVmrStream &s) { s.appendUnicodeString(QString()); },
            "00000000"},
        {"UnicodeString AB", [](TVmrStream &s) { s.appendUnicodeString("AB"); },
            "0000000200410042"},
        {"UnicodeString surrogates",
            [](TVmrStream &s) { s.appendUnicodeString(QString::fromUtf8("\U0001F600")); },
            "00000002D83DDE00"},
        {"Uint31Array",
            [](TVmrStream &s) {
                // The count 2 comes first, then 4 bytes for each element.
                s.appendUint31Array({1, 0x0A0B0C0D});
            },
            "00000002000000010A0B0C0D"},
        {"Uint31Array empty", [](TVmrStream &s) { s.appendUint31Array({}); }, ""},
        {"Raw", [](TVmrStream &s) { s.appendRaw(hex("C0FFEE")); }, "C0FFEE"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(written(c.append).toHex().toUpper(), QByteArray(c.bytes)) << c.name;
}

TEST(VmrStream, ReadsBackExtremes)
{
    TVmrStream s;
    const float nan4 = std::numeric_limits<float>::quiet_NaN();
    // The length 11 is 2 + 3 + 4 bytes for the three characters, one for the zero and one for x.
    // Without it the text would end at the zero, which has to survive the round trip.
    const QString unicode = QString::fromUtf8("\u00E9\u4E2D\U0001F600\0x", 11);
    const QString ascii = QString::fromUtf8("caf\u00E9 \u20AC \u0141\u00F3d\u017A_\u03A9mega");
    s.appendByte(255);
    s.appendUint2(65535);
    s.appendInt2(INT16_MIN);
    s.appendUInt4(UINT32_MAX);
    s.appendUInt31(INT32_MAX);
    s.appendInt4(INT32_MIN);
    s.appendInt8(INT64_MIN);
    s.appendInt8(INT64_MAX);
    s.appendIeee4(nan4);
    s.appendIeee4(-std::numeric_limits<float>::infinity());
    s.appendIeee8(std::numeric_limits<double>::denorm_min());
    s.appendBool(true);
    // This byte and the next are read back as another type: 1 as a bool, although true is written
    // as FF, and 0x80 as a character, which Windows-1252 maps to the euro sign.
    s.appendByte(1);
    s.appendByte(0x80);
    s.appendAsciiString(QString());
    s.appendAsciiString(ascii);
    s.appendUnicodeString(unicode);
    s.appendByteArray(hex("00FF"));
    s.appendUint31Array({INT32_MIN, 0, INT32_MAX});

    // From here the reads must follow the order of the appends, since the stream holds no type
    // marks.
    s.rewind();
    EXPECT_EQ(s.readByte(), 255);
    EXPECT_EQ(s.readUint2(), 65535);
    EXPECT_EQ(s.readInt2(), INT16_MIN);
    EXPECT_EQ(s.readUInt4(), UINT32_MAX);
    EXPECT_EQ(s.readUInt31(), INT32_MAX);
    EXPECT_EQ(s.readInt4(), INT32_MIN);
    EXPECT_EQ(s.readInt8(), INT64_MIN);
    EXPECT_EQ(s.readInt8(), INT64_MAX);
    // NaN is unequal to itself, so an equality check would fail even on a correct value.
    EXPECT_TRUE(std::isnan(s.readIeee4()));
    EXPECT_EQ(s.readIeee4(), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(s.readIeee8(), std::numeric_limits<double>::denorm_min());
    EXPECT_TRUE(s.readBool());
    EXPECT_TRUE(s.readBool()) << "a stored 1 reads as true";
    EXPECT_EQ(s.readAscii(), QChar(0x20AC));
    EXPECT_EQ(s.readAsciiString(), QString());
    EXPECT_EQ(s.readAsciiString(), ascii);
    EXPECT_EQ(s.readUnicodeString(), unicode);
    EXPECT_EQ(s.readByteArray(), hex("00FF"));
    EXPECT_EQ(s.readUint31Array(), (QList<qint32> {INT32_MIN, 0, INT32_MAX}));
    EXPECT_TRUE(s.allRead());
}

TEST(VmrStream, ReadsPastTheEndGiveZeroAndShowTheShortfall)
{
    struct Case
    {
        const char *name;
        const char *bytes;
        // Returns true when the read gave the zero or empty result; for the raw read it means that
        // just the one existing byte came back.
        std::function<bool(TVmrStream &)> readIsEmpty;
    };
    // The count 7FFFFFFF has no data behind it. The result must be empty, so the count cannot be
    // trusted as a size. Other rows stop inside a field, such as 3 of the 4 bytes of an integer.
    const Case cases[] = {
        {"Byte", "", [](TVmrStream &s) { return s.readByte() == 0; }},
        {"Uint2", "01", [](TVmrStream &s) { return s.readUint2() == 0; }},
        {"Int4", "010203", [](TVmrStream &s) { return s.readInt4() == 0; }},
        {"Int8", "01020304050607", [](TVmrStream &s) { return s.readInt8() == 0; }},
        {"Ieee8", "3FF0", [](TVmrStream &s) { return s.readIeee8() == 0.0; }},
        {"Bool", "", [](TVmrStream &s) { return !s.readBool(); }},
        {"count missing", "0000", [](TVmrStream &s) { return s.readUnicodeString().isEmpty(); }},
        {"hostile AsciiString", "7FFFFFFF",
            [](TVmrStream &s) { return s.readAsciiString().isEmpty(); }},
        {"hostile UnicodeString", "7FFFFFFF",
            [](TVmrStream &s) { return s.readUnicodeString().isEmpty(); }},
        {"hostile ByteArray", "7FFFFFFF",
            [](TVmrStream &s) { return s.readByteArray().isEmpty(); }},
        {"hostile Uint31Array", "7FFFFFFF",
            [](TVmrStream &s) { return s.readUint31Array().isEmpty(); }},
        {"Raw", "01", [](TVmrStream &s) { return s.readRaw(0x7FFFFFFF).size() == 1; }},
    };
    for (const Case &c : cases) {
        TVmrStream s(hex(c.bytes));
        EXPECT_TRUE(c.readIsEmpty(s)) << c.name;
        EXPECT_TRUE(s.overrun()) << c.name;
        // The position is at the end, yet allRead must be false: it also requires that nothing was
        // missing.
        EXPECT_FALSE(s.allRead()) << c.name;
        // A partly present field is used up, so its leftover bytes are not taken for the next
        // field.
        EXPECT_EQ(s.position(), s.size()) << c.name;
        EXPECT_EQ(s.readInt4(), 0) << c.name << ": later reads stay at the end";
    }
}

TEST(VmrStream, LongCountsReadOnlyWhatIsThere)
{
    // The count says 16 and 2 bytes follow; those 2 are returned and the shortfall is recorded.
    TVmrStream ascii(hex("00000010"
                         "4142"));
    EXPECT_EQ(ascii.readAsciiString(), QStringLiteral("AB"));
    EXPECT_TRUE(ascii.overrun());

    // An older peer's Windows-1252 reads right.
    TVmrStream older(hex("0000000280E9"));
    // 80 cannot start a UTF-8 character, so these bytes are not valid UTF-8 and are read as
    // Windows-1252 instead.
    EXPECT_EQ(older.readAsciiString(), QString::fromUtf8("\u20AC\u00E9"));

    // Two whole units and half of a third are present. The half is dropped rather than turned into
    // a character.
    TVmrStream unicode(hex("00000003"
                           "00410042"
                           "00"));
    EXPECT_EQ(unicode.readUnicodeString(), QStringLiteral("AB"));
    EXPECT_TRUE(unicode.overrun());

    TVmrStream array(hex("00000003"
                         "00000001"
                         "000000"));
    EXPECT_EQ(array.readUint31Array(), QList<qint32> {1});
    EXPECT_TRUE(array.overrun());
}

TEST(VmrStream, CountsOfZeroOrLessReadNothingMore)
{
    // As signed numbers these are 0, -1 and the smallest 32-bit value. Only the 4 count bytes are
    // read, and the 0041 behind them stays for the next field.
    for (const char *count : {"00000000", "FFFFFFFF", "80000000"}) {
        TVmrStream s(hex(count) + hex("0041"));
        EXPECT_TRUE(s.readUnicodeString().isEmpty()) << count;
        EXPECT_EQ(s.position(), 4) << count;
        EXPECT_FALSE(s.overrun()) << count;
    }
}

TEST(VmrStream, AppendsOverwriteAtThePositionAndRewindClearsTheShortfall)
{
    TVmrStream s;
    s.appendUInt4(0x11111111);
    s.appendUInt4(0x22222222);
    // The append replaces bytes 2 to 5 and the size stays 8. That leaves the position at 6, so the
    // 8-byte read finds 2 bytes and overruns.
    s.setPosition(2);
    s.appendUInt4(0xAABBCCDD);
    EXPECT_EQ(s.data(), hex("1111AABBCCDD2222"));
    s.readInt8();
    EXPECT_TRUE(s.overrun());
    s.rewind();
    EXPECT_FALSE(s.overrun());
    EXPECT_EQ(s.readUint2(), 0x1111);
}

TEST(VmrStream, ToStringShowsTheWholeStreamInHex)
{
    EXPECT_EQ(TVmrStream().toString(), QString());
    TVmrStream s(hex("0AFF"));
    // Moves the position to 1 to show that the text still begins with the first byte.
    s.readByte();
    EXPECT_EQ(s.toString(), QStringLiteral("0A FF "));
}

TEST(VmrStream, SwapUnicodeCharactersSwapsEachCodeUnit)
{
    char16_t units[] = {0x0041, 0xD83D, 0x1234};
    // The length is 2 units, so the third must keep its value.
    SwapUnicodeCharacters(units, 2);
    EXPECT_EQ(units[0], 0x4100);
    EXPECT_EQ(units[1], 0x3DD8);
    EXPECT_EQ(units[2], 0x1234);
}

TEST(VmrStream, WritesNeverChangeBytesHandedOutOrTakenIn)
{
    const QByteArray given = hex("0102");
    TVmrStream s(given);
    // A stream made from bytes starts at position 0, so this overwrites 01. The array it came from
    // may share its memory, and must not change with it.
    s.appendByte(0xFF);
    EXPECT_EQ(given, hex("0102"));
    const QByteArray handedOut = s.data();
    // Written from position 1, it replaces 02 and extends the stream to 5 bytes, while the array
    // handed out earlier keeps FF02.
    s.appendUInt4(0xA0B0C0D0);
    EXPECT_EQ(handedOut, hex("FF02"));
    TVmrStream copy = s;
    // The copy has its own position and, once written to, its own bytes.
    copy.rewind();
    copy.appendByte(0x11);
    EXPECT_EQ(s.data(), hex("FFA0B0C0D0"));
    EXPECT_EQ(copy.data(), hex("11A0B0C0D0"));
}

TEST(VmrStream, ALongMessageWrittenFieldByFieldKeepsEveryField)
{
    TVmrStream s;
    // Each round adds 8 bytes plus the digits of i, 118890 bytes in all, so the stream has to grow
    // many times without losing earlier fields.
    for (qint32 i = 0; i < 10000; ++i) {
        s.appendUInt31(i);
        s.appendAsciiString(QString::number(i));
    }
    // QByteArray keeps a zero behind its last byte, and that must hold however the stream grows
    // its storage.
    EXPECT_EQ(s.data().constData()[s.size()], '\0');
    s.rewind();
    for (qint32 i = 0; i < 10000; ++i) {
        // ASSERT stops at the first mismatch, because one wrong field would shift the thousands
        // after it.
        ASSERT_EQ(s.readUInt31(), i);
        ASSERT_EQ(s.readAsciiString(), QString::number(i));
    }
    EXPECT_TRUE(s.allRead());
}
