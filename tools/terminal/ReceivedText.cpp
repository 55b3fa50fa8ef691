/*
 * Converts a received block to terminal text and counts the backspaces at its start.
 */
#include "tools/terminal/ReceivedText.h"

#include "platform/Windows1252.h"

namespace ReceivedText {

QString FromBytes(const QByteArray &bytes)
{
    QByteArray erase;
    QByteArray text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        // The bytes 8, "a", "b", 8, "c" give one leading backspace and "ac".
        if (c != 8)
            text += c;
        else if (!text.isEmpty())
            text.chop(1);
        else
            erase += c;
    }
    text.replace("\n", "\r\n");
    // A received CR LF is CR CR LF by now; this restores it.
    text.replace("\r\r", "\r");
    return Windows1252::toUnicode(erase + text);
}

qsizetype LeadingBackspaces(const QString &text)
{
    qsizetype count = 0;
    while (count < text.size() && text[count] == Backspace)
        ++count;
    return count;
}

} // namespace ReceivedText
