#include "platform/CodePage.h"

#include "platform/Windows1252.h"

#include <algorithm>

namespace {

// The length of the UTF-8 sequence a byte would start; 1 for a byte that starts none.
qsizetype sequenceLength(uchar lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 1;
}

} // namespace

namespace CodePage {

bool isAscii(QStringView text)
{
    char16_t any = 0; // a bool stops the vectoriser
    for (const QChar c : text)
        any |= c.unicode();
    return any < 0x80;
}

QString toUnicode(QByteArrayView bytes)
{
    unsigned char any = 0; // a bool stops the vectoriser
    for (const char c : bytes)
        any |= static_cast<unsigned char>(c);
    if (any < 0x80)
        return QString::fromLatin1(bytes.data(), bytes.size());
    if (bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    QString text;
    text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const qsizetype length = sequenceLength(uchar(bytes[i]));
        // The check of the whole sequence also refuses overlong forms and surrogates.
        if (length > 1 && i + length <= bytes.size() && bytes.sliced(i, length).isValidUtf8()) {
            text += QString::fromUtf8(bytes.sliced(i, length));
            i += length;
        } else {
            char16_t unit;
            Windows1252::toUnicode(bytes.data() + i, 1, &unit);
            text += QChar(unit);
            ++i;
        }
    }
    return text;
}

QByteArray fromUnicode(QStringView text)
{
    return text.toUtf8();
}

QByteArray fromUnicode(QStringView text, qsizetype maxBytes)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= maxBytes)
        return bytes;
    qsizetype end = std::max<qsizetype>(maxBytes, 0);
    // Back to the start of the character the cut falls into: continuation bytes are 10xxxxxx.
    while (end > 0 && (uchar(bytes[end]) & 0xC0) == 0x80)
        --end;
    bytes.truncate(end);
    return bytes;
}

} // namespace CodePage
