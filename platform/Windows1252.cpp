#include "platform/Windows1252.h"

#include <array>

namespace {

// 0x80-0x9F differ from Latin-1; 0 marks the five codes that Windows-1252 leaves undefined,
// which read as the C1 control of the same value.
constexpr std::array<char16_t, 32> kHighControls = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026,
    0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C,
    0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

char16_t decode(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F && kHighControls[byte - 0x80] != 0)
        return kHighControls[byte - 0x80];
    return byte;
}

char encode(char16_t unit)
{
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return static_cast<char>(unit);
    for (size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == unit)
            return static_cast<char>(0x80 + i);
    }
    if (unit >= 0x80 && unit <= 0x9F && kHighControls[unit - 0x80] == 0)
        return static_cast<char>(unit);
    return '?';
}

} // namespace

namespace Windows1252 {

// Both directions first convert as Latin-1, in a loop the compiler vectorises, and go over the
// text again only when it holds a character where the two code pages differ.

void toUnicode(const char *bytes, qsizetype count, char16_t *text)
{
    unsigned char differs = 0; // a bool stops the vectoriser
    for (qsizetype i = 0; i < count; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text[i] = byte;
        differs |= (byte & 0xE0) == 0x80;
    }
    if (differs) {
        for (qsizetype i = 0; i < count; ++i)
            text[i] = decode(static_cast<unsigned char>(bytes[i]));
    }
}

void fromUnicode(const char16_t *text, qsizetype count, char *bytes)
{
    char16_t differs = 0; // a bool stops the vectoriser
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t unit = text[i];
        bytes[i] = static_cast<char>(unit);
        differs |= (unit & 0xFF00) | ((unit & 0xE0) == 0x80 ? 1 : 0);
    }
    if (differs) {
        for (qsizetype i = 0; i < count; ++i)
            bytes[i] = encode(text[i]);
    }
}

QString toUnicode(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    if (!bytes.isEmpty())
        toUnicode(bytes.constData(), bytes.size(), reinterpret_cast<char16_t *>(text.data()));
    return text;
}

QByteArray fromUnicode(const QString &text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    if (!text.isEmpty())
        fromUnicode(
            reinterpret_cast<const char16_t *>(text.constData()), text.size(), bytes.data());
    return bytes;
}

} // namespace Windows1252
