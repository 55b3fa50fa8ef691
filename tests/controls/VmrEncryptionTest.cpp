/*
 * Checks password encryption against known results, in round trips and with damaged input.
 * EncryptPassword yields bytes that StringToHex turns into text for storing; HexToString and
 * DecryptPassword lead back. Both return steps give an optional, which is empty when the input
 * cannot be used.
 */
#include "controls/VmrEncryption.h"

#include <gtest/gtest.h>

// Computed with a separate Blowfish (tables from the digits of pi, checked against the published
// vectors) reading each half little-endian, under the key "4KPW362R".
TEST(VmrEncryption, StoresKnownPasswordsAsKnownHex)
{
    struct Case
    {
        const char *password;
        const char *hex;
    };
    // The cipher comes in blocks of eight bytes, or 16 digits. An empty password still fills one
    // block, eight characters need no second one, and nine need two.
    const Case cases[] = {
        {"", "B3878A8D0DBDDA14"},
        {"x", "C65AF14BCB995B27"},
        {"secret", "EEDB79CC40100E47"},
        {"12345678", "0F7400E9AD5E063E"},
        {"123456789", "0F7400E9AD5E063EBC1EA1D936118ED6"},
        {"Pass word  ", "9E8EB269E8853322E67795ECEE41ABEC"},
        {"\u00C4\u00D6\u00FC\u20AC", "F9303069EA717CD5"},
        {"abcdefghijklmnopqrstuvwxyz",
            "45F46B43C68985EE1455E3AB3100287CEDFC7E563E211030F04826AFA75DD22C"},
    };
    for (const Case &c : cases) {
        const QString password = QString::fromUtf8(c.password);
        EXPECT_EQ(StringToHex(EncryptPassword(password)), QLatin1String(c.hex)) << c.password;
        // The hex digits are accepted in lower case too, although StringToHex writes capitals.
        const auto bytes = HexToString(QString::fromLatin1(c.hex).toLower());
        ASSERT_TRUE(bytes.has_value());
        // Blanks at the end do not survive: "Pass word  " comes back without them.
        EXPECT_EQ(DecryptPassword(*bytes), password.trimmed()) << c.password;
    }
}

TEST(VmrEncryption, EveryLengthUpTo64RoundTrips)
{
    const QString alphabet = QString::fromUtf8("aZ0 ~!\u00E9\u20AC#q");
    for (int length = 0; length <= 64; ++length) {
        QString password;
        for (int i = 0; i < length; ++i)
            password += alphabet[(i * 7 + length) % alphabet.size()];
        // The alphabet contains a blank, which would be lost at the end of the password, so the
        // last character is fixed to a letter.
        if (length > 0)
            password[length - 1] = u'x';
        const QByteArray cipher = EncryptPassword(password);
        // Rounds up to whole blocks: 8 gives 15 / 8 * 8 = 8 and 9 gives 16 / 8 * 8 = 16. Length 0
        // would give 0 and is therefore handled apart.
        EXPECT_EQ(cipher.size(), length == 0 ? 8 : (length + 7) / 8 * 8) << length;
        const auto back = HexToString(StringToHex(cipher));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(DecryptPassword(*back), password) << length;
    }
}

TEST(VmrEncryption, DamagedStoredValuesGiveNoPassword)
{
    // An odd number of digits, a letter beyond F, a blank and a sign each make the text unusable.
    for (const char *hex : {"B3878A8D0DBDDA1", "B3878A8D0DBDDA1G", "B3878A8D 0DBDDA14", "-1"})
        EXPECT_FALSE(HexToString(QString::fromLatin1(hex)).has_value()) << hex;
    // Proper hex, but 6, 9 and 1 bytes are not whole blocks of eight.
    for (const char *hex : {"B3878A8D0DBD", "B3878A8D0DBDDA14AB", "00"}) {
        const auto bytes = HexToString(QString::fromLatin1(hex));
        ASSERT_TRUE(bytes.has_value());
        EXPECT_FALSE(DecryptPassword(*bytes).has_value()) << hex;
    }
    // No bytes at all count as an empty password, not as damage.
    EXPECT_EQ(DecryptPassword({}), QString());
}
