#include "platform/CodePage.h"

#include "platform/Windows1252.h"

#include <algorithm>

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
    // Decided for the whole text: an older build's Windows-1252 often holds letter pairs that
    // happen to form UTF-8 ("É»" is the sequence of "ɻ"), but hardly ever nothing but those.
    if (bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    QString text(bytes.size(), Qt::Uninitialized);
    Windows1252::toUnicode(bytes.data(), bytes.size(), reinterpret_cast<char16_t *>(text.data()));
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
